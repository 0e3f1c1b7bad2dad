/*
 * Shows the single row of company parameters in bound fields and the yearly counters in a grid,
 * and keeps both in memory until the host saves. Loading runs in a fixed order: the parameters are
 * read, given a row if there is none and bound to the fields, then the counters are read and
 * placed on the fiscal year taken from the parameters. The two sets of data are saved through
 * separate parts, so the host can put each at its own point of the save. Both parts wrap the undo
 * step so that the screen goes back together with the data.
 */
#include "masterdata/azienda/TFrameParametriAziendali.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/azienda/ParametriAziendali.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace frameParametri {

// The columns follow contatoriAnnuali(), one for each entry after the year, so a counter added
// there appears in the grid without a change here.
std::vector<ColonnaGriglia> colonneContatori() {
    auto intero = [](const char* campo, const char* didascalia) {
        return colonnaGriglia(campo, didascalia, -1, {.modificabile = true, .tipo = TipoDato::Intero});
    };
    std::vector<ColonnaGriglia> colonne{intero("anno", "Anno")};
    for (const parametriAziendali::ContatoreAnnuale& c : parametriAziendali::contatoriAnnuali()) {
        colonne.push_back(intero(c.campo, c.didascalia));
        // Production work tickets are numbered with the fiscal year by the
        // program alone: nobody sets that counter by hand.
        if (qstrcmp(c.campo, "id_bolla_lavoro_pro") == 0) colonne.back().visibile = false;
    }
    return colonne;
}

}  // namespace frameParametri

TFrameParametriAziendali::TFrameParametriAziendali(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFrameParametriAziendali"));
    // The binder must exist before creaParametri, which registers the fields on it. creaParametri
    // in turn must run before creaContatori, which adds to the layout it installs.
    legami_ = new LegameCampi(this);
    creaParametri();
    creaContatori();
}

TFrameParametriAziendali::~TFrameParametriAziendali() = default;

void TFrameParametriAziendali::creaParametri() {
    auto* pannello = new QWidget(this);
    pannello->setObjectName(QStringLiteral("panelParametri"));
    auto* griglia = new QGridLayout(pannello);

    auto* lAnno = new QLabel(QStringLiteral("Anno Esercizio"), pannello);
    editAnnoEsercizio = new QLineEdit(pannello);
    editAnnoEsercizio->setObjectName(QStringLiteral("editAnnoEsercizio"));
    auto* lSoglia = new QLabel(QStringLiteral("Soglia qualificazione Fornitori"), pannello);
    editSogliaQualificazioneFornitori = new QLineEdit(pannello);
    editSogliaQualificazioneFornitori->setObjectName(QStringLiteral("editSogliaQualificazioneFornitori"));
    chkGestioneNC = new QCheckBox(QStringLiteral("Gestione Non Conformità"), pannello);
    chkGestioneNC->setObjectName(QStringLiteral("chkGestioneNC"));
    chkSnCreatiInProduzione = new QCheckBox(QStringLiteral("Crea Sn in Produzione"), pannello);
    chkSnCreatiInProduzione->setObjectName(QStringLiteral("chkSnCreatiInProduzione"));

    griglia->addWidget(lAnno, 0, 0);
    griglia->addWidget(editAnnoEsercizio, 0, 1);
    griglia->addWidget(lSoglia, 1, 0);
    griglia->addWidget(editSogliaQualificazioneFornitori, 1, 1);
    griglia->addWidget(chkGestioneNC, 0, 2);
    griglia->addWidget(chkSnCreatiInProduzione, 1, 2);
    // Column 3 holds no widget; it takes the spare width and keeps the fields together on the
    // left.
    griglia->setColumnStretch(3, 1);

    legami_->decimale(editAnnoEsercizio, QStringLiteral("anno_esercizio"), QStringLiteral("0;-0"), lAnno)
        .larghezzaCaratteri(8);
    legami_->decimale(editSogliaQualificazioneFornitori, QStringLiteral("soglia_qualificazione_fornitori"),
                      QStringLiteral(" ,0.#;- ,0.#"), lSoglia)
        .larghezzaCaratteri(10);
    legami_->booleano(chkGestioneNC, QStringLiteral("gestione_nc"));
    legami_->booleano(chkSnCreatiInProduzione, QStringLiteral("sn_creati_in_produzione"));
    // Edits in the bound fields reach the host through this one connection; the counters grid has
    // its own.
    connect(legami_, &LegameCampi::modificato, this, [this] { avvisaModifica(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pannello);
}

void TFrameParametriAziendali::creaContatori() {
    auto* riquadro = new QWidget(this);
    auto* orizzontale = new QHBoxLayout(riquadro);
    orizzontale->setContentsMargins(0, 0, 0, 0);
    gridContatori = new KvaGriglia(riquadro, QStringLiteral("gridContatori"));
    gridContatori->impostaRowSet(&contatori_);
    gridContatori->modello()->impostaColonne(frameParametri::colonneContatori());
    gridContatori->vista()->header()->setDefaultAlignment(Qt::AlignCenter);
    navBarContatori = new TFrameNavBarGriglia(riquadro);
    navBarContatori->setObjectName(QStringLiteral("navBarContatori"));
    navBarContatori->ImpostaGriglia(gridContatori);
    navBarContatori->ImpostaTitoloStampa(QStringLiteral("Contatori"));
    orizzontale->addWidget(gridContatori, 1);
    orizzontale->addWidget(navBarContatori);
    connect(gridContatori->modello(), &KvaRowSetModel::datiModificati, this, [this] { avvisaModifica(); });
    // The cast relies on creaParametri having set a QVBoxLayout on the page. The stretch of 1
    // gives the extra height to the counters, since the parameters panel was added without one.
    static_cast<QVBoxLayout*>(layout())->addWidget(riquadro, 1);
}

void TFrameParametriAziendali::leggiParametri() {
    try {
        parametri_ = parametriAziendali::leggiParametri(MDPrincipale->DB2);
    } catch (const EDatabaseError&) {
        // Dropping the old rows keeps the values of an earlier load from staying on screen as if
        // they had just been read. Only database errors are handled here; others leave the method.
        parametri_ = RowSet();
        KvaMessageDialog::MostraMessaggio(QStringLiteral("Errore apertura loghi..."),
                                          QCoreApplication::applicationName(), -1, KvaMessageDialog::Ok, false, {});
    }
    // A row has to be there before the fields are bound and filled, whether the table was empty or
    // the read failed. From here on both cases follow the same path as a normal load.
    parametriAziendali::assicuraRiga(parametri_);
    legami_->impostaRowSet(&parametri_);
    legami_->carica();
}

void TFrameParametriAziendali::caricaPer(const gestione::ChiaviRecord&) {
    // One company, one parameters row: the keys add nothing to the reads.
    leggiParametri();
    // The counters come after the parameters and before the positioning, which needs the fiscal
    // year from the first and the rows from the second. Both reads use MDPrincipale directly, so
    // the data module must exist by now.
    ricaricaContatori();
    posizionaContatori();
}

bool TFrameParametriAziendali::modificato() const {
    // The parameters have a test of their own because their row may be the blank one added by
    // assicuraRiga, which needs storing only once something is put in it.
    return parametriAziendali::daScrivere(parametri_) || contatori_.hasPendingUpdates();
}

gestione::ParteSalvataggio TFrameParametriAziendali::parteSalvataggio() {
    gestione::ParteSalvataggio p = parametriAziendali::parteContatori(contatori_);
    // The original function is copied before it is replaced; a wrapper that called p.annulla would
    // call itself.
    auto annulla = p.annulla;
    p.annulla = [this, annulla] {
        annulla();
        gridContatori->modello()->aggiorna();
    };
    return p;
}

gestione::ParteSalvataggio TFrameParametriAziendali::parteParametri() {
    gestione::ParteSalvataggio p = parametriAziendali::parteParametri(parametri_);
    // Decimals typed and not yet left reach the row before it is written.
    p.valida = [this] { legami_->confermaEditorAttivo(); };
    auto annulla = p.annulla;
    p.annulla = [this, annulla] {
        annulla();
        // The fields have no grid model behind them, so the restored values must be loaded into
        // them again.
        legami_->carica();
    };
    return p;
}

void TFrameParametriAziendali::ricaricaContatori() {
    // Replaces the rows through the model, so the grid and contatori_, bound to it in
    // creaContatori, change together.
    gridContatori->modello()->sostituisci(parametriAziendali::leggiContatori(MDPrincipale->DB2));
}

// Answers from the row in memory, so a year that has reached the row counts even before it is
// saved.
int TFrameParametriAziendali::annoEsercizio() const { return parametriAziendali::annoEsercizio(parametri_); }

void TFrameParametriAziendali::posizionaContatori() {
    const int riga = parametriAziendali::rigaAnno(contatori_, annoEsercizio());
    // With no row for the year, riga is negative and the grid stays where it is.
    if (riga >= 0) gridContatori->impostaRigaCorrente(riga);
}

// Passes on the row as it stands in memory, pending edits included, which is why it belongs after
// the save. Without a data module it does nothing.
void TFrameParametriAziendali::applicaAlModuloDati() const {
    if (MDPrincipale) parametriAziendali::applicaAlModuloDati(parametri_, *MDPrincipale);
}
