/*
 * Shows the single cost row of an article revision as a panel of four cost versions by six lines,
 * with the last operation and the costs by quantity beside and below it. CaricaCostiArticolo
 * chooses the revision, reads the row into costi_, adds one if none exists and binds it to the
 * editors; mostra then refreshes everything derived from it. Typed cells reach costi_ through
 * legami_, and the totals are worked out again when a cell is left. Valuations first have pending
 * changes saved, run on the database and then read the row again. The window is reached only
 * through the callbacks in ospite_.
 */
#include "masterdata/articoli/TFrameCostiArticolo.h"
#include "core/Gestione.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "masterdata/articoli/CostiArticolo.h"
#include "masterdata/articoli/TFrameCostiQuantitaArticolo.h"
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

// These names are the keys used both to ask the window registry whether a window exists and to
// open it, so a button is shown and acts on the same key.
const QString TFrameCostiArticolo::ClasseProduzioneArticoli = QStringLiteral("TFormVisualizzazioneProduzioneArticoli");
const QString TFrameCostiArticolo::ClasseCommesse = QStringLiteral("TFormCommesse");
const QString TFrameCostiArticolo::ClasseDDTIngresso = QStringLiteral("TFormIngressoDDT");

namespace {

// The row's column of each cell, version by version.
const char* const costiPannelloCampi[4][6] = {
    {"costo_standard_mp", "costo_standard_mo", "costo_standard_oh_fisso", "costo_standard_oh_variabile",
     "costo_standard_cl", "costo_totale_standard"},
    {"costo_previsionale_standard_mp", "costo_previsionale_standard_mo", "costo_previsionale_standard_oh_fisso",
     "costo_previsionale_standard_oh_variabile", "costo_previsionale_standard_cl", "costo_totale_previsionale"},
    {"costo_ultimo_mp", "costo_ultimo_mo", "costo_ultimo_oh_fisso", "costo_ultimo_oh_variabile", "costo_ultimo_cl",
     "costo_totale_ultimo"},
    {"costo_consuntivo_mp", "costo_consuntivo_mo", "costo_consuntivo_ohf", "costo_consuntivo_ohv",
     "costo_consuntivo_cl", "costo_totale_consuntivo"},
};
// Same order as the first index of costiPannelloCampi. Captions, object names, columns and cells
// are all reached by the same version number, so a reordering has to touch every table.
const char* const costiPannelloVersioni[4] = {"Standard", "Previsione", "Ultimo", "Consuntivo"};
const char* const costiPannelloLinee[6] = {"Materia prima", "Manodopera", "Overheads F", "Overheads V", "C/Lavoro",
                                           "Totale"};
const char* const costiPannelloNomiVersioni[4] = {"Standard", "Previsione", "Ultimo", "Consuntivo"};
const char* const costiPannelloNomiLinee[6] = {"MP", "MO", "OHFisso", "OHVariabile", "CL", "Totale"};

const QString costiMascheraLotto = QStringLiteral("#,##0.####;-#,##0.####");

// A function, not a constant, so the mask is not asked during static initialisation. The totals
// ask it at each refresh, while the bound cells receive it once, when they are built.
QString costiMaschera() { return formati::mascheraValuta(); }

}  // namespace

TFrameCostiArticolo::TFrameCostiArticolo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameCostiArticolo"));
    // Has to exist before creaPannello, which binds the cost cells to it.
    legami_ = new LegameCampi(this);
    auto* colonna = new QVBoxLayout(this);
    auto* sopra = new QHBoxLayout;
    creaPannello();
    creaUltimaOperazione();
    // The group is found by the object name given in creaPannello, so the two strings must stay
    // equal.
    sopra->addWidget(findChild<QGroupBox*>(QStringLiteral("gbCosti")));
    sopra->addWidget(gbUltimaOperazione);
    sopra->addStretch(1);
    colonna->addLayout(sopra);
    frameQuantita = new TFrameCostiQuantitaArticolo(this);
    colonna->addWidget(frameQuantita, 1);
    // The editor belongs to the quantity frame but is bound to this frame's row, so the economic
    // lot is stored and saved together with the costs.
    legami_->decimale(frameQuantita->edLottoEconomico, QStringLiteral("lotto_economico"), costiMascheraLotto)
        .larghezzaCaratteri(10);
    connect(frameQuantita->edLottoEconomico, &QLineEdit::editingFinished, this, [this] {
        // The highlighted row follows the lot.
        frameQuantita->gridCostiXQuantita->modello()->rigaCambiata();
    });
    // The quantity frame asks article, revision and lot each time it needs them and keeps no link
    // to costi_. Without a cost row the lot counts as 1.
    frameQuantita->impostaOspite({[this] { return ospite_.codiceArticolo ? ospite_.codiceArticolo() : QString(); },
                                  [this] { return revisioneCorrente(); },
                                  [this] {
                                      return costi_.isEmpty() ? Decimal(1)
                                                              : costi_.at(0, "lotto_economico").asDecimal();
                                  }});
    // Filling the editors in mostra can raise the same signal as typing. lettura_ is true during
    // that filling, so showing a row does not mark the article as modified.
    connect(legami_, &LegameCampi::modificato, this, [this] {
        if (!lettura_) emit modificato();
    });
}

// costi_ is a member and is destroyed before the child objects, among them legami_. Unbinding
// first keeps legami_ from holding a pointer to a destroyed row set.
TFrameCostiArticolo::~TFrameCostiArticolo() { legami_->impostaRowSet(nullptr); }

// Some callbacks are tested before use, but codiceArticolo and salva are called directly by the
// valuations, so the host has to supply them before those can start.
void TFrameCostiArticolo::impostaOspite(Ospite ospite) { ospite_ = std::move(ospite); }

void TFrameCostiArticolo::creaPannello() {
    auto* gruppo = new QGroupBox(QStringLiteral("Costi"), this);
    gruppo->setObjectName(QStringLiteral("gbCosti"));
    auto* griglia = new QGridLayout(gruppo);
    const QPixmap avviso = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);
    // Columns: caption, standard, forecast, warning, last, "=", actual, explanation.
    const int colonnaDi[4] = {1, 2, 4, 6};
    // Version v goes to grid column colonnaDi[v]: the last cost, index 2, lands in column 4, which
    // leaves column 3 for the warnings and column 5 for the equals sign.
    for (int v = 0; v < 4; ++v) {
        intestazioni_[v] = new QLabel(QString::fromLatin1(costiPannelloVersioni[v]), gruppo);
        intestazioni_[v]->setAlignment(Qt::AlignCenter);
        griglia->addWidget(intestazioni_[v], 0, colonnaDi[v]);
    }
    for (int l = 0; l < 6; ++l) {
        etichetteLinee_[l] = new QLabel(QString::fromLatin1(costiPannelloLinee[l]), gruppo);
        griglia->addWidget(etichetteLinee_[l], l + 1, 0);
        for (int v = 0; v < 4; ++v) {
            auto* e = new QLineEdit(gruppo);
            e->setObjectName(QStringLiteral("editCosto") + QString::fromLatin1(costiPannelloNomiVersioni[v]) +
                             QString::fromLatin1(costiPannelloNomiLinee[l]));
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            celle_[v][l] = e;
            griglia->addWidget(e, l + 1, colonnaDi[v]);
            // Totals are not bound to legami_: mostraTotali writes their text from the row, and
            // the user can neither type in them nor tab to them.
            if (l == Totale) {
                e->setReadOnly(true);
                e->setFocusPolicy(Qt::NoFocus);
                Stili::applica(e, "StileControlliReadOnly");
            } else {
                legami_->decimale(e, QString::fromLatin1(costiPannelloCampi[v][l]), costiMaschera())
                    .larghezzaCaratteri(14);
                connect(e, &QLineEdit::editingFinished, this, [this] { cellaConfermata(); });
            }
        }
        auto* immagine = new QLabel(gruppo);
        immagine->setObjectName(QStringLiteral("imgAvviso") + QString::fromLatin1(costiPannelloNomiLinee[l]));
        immagine->setPixmap(avviso);
        immagine->setToolTip(QStringLiteral("Costo Previsione Diverso da Costo Standard"));
        // Stays hidden until SegnalaCostiPrevisionali finds that the forecast of this line differs
        // from the standard.
        immagine->setVisible(false);
        avvisi_[l] = immagine;
        if (l < CL) griglia->addWidget(immagine, l + 1, 3);
    }
    celle_[Ultimo][Totale]->setToolTip(QStringLiteral("COSTO ULTIMO ACQUISTO (MP) O ULTIMA COMMESSA (PR o SL)"));
    celle_[Consuntivo][Totale]->setToolTip(
        QStringLiteral("COSTO MEDIO DELLE COMMESSE FATTE PER IL PRODOTTO NELL'ULTIMO ANNO"));
    labelUgualeConsuntivo = new QLabel(QStringLiteral("="), gruppo);
    griglia->addWidget(labelUgualeConsuntivo, Totale + 1, 5);
    labelSpiegazioneConsuntivo = new QLabel(QStringLiteral("<-Costo medio delle commesse"), gruppo);
    griglia->addWidget(labelSpiegazioneConsuntivo, Totale + 1, 7);
    labelSpiegazioneUltimo = new QLabel(QStringLiteral("<-Costo ultima operazione"), gruppo);
    griglia->addWidget(labelSpiegazioneUltimo, Totale + 2, 4, 1, 2);

    btnValorizzaStandard = new QPushButton(QStringLiteral("Aggiorna"), gruppo);
    btnValorizzaStandard->setObjectName(QStringLiteral("btnValorizzaStandard"));
    btnPrevisionale = new QPushButton(QStringLiteral("Aggiorna"), gruppo);
    btnPrevisionale->setObjectName(QStringLiteral("btnPrevisionale"));
    griglia->addWidget(btnValorizzaStandard, Totale + 2, 1);
    griglia->addWidget(btnPrevisionale, Totale + 2, 2);
    connect(btnValorizzaStandard, &QPushButton::clicked, this,
            [this] { TFrameCostiQuantitaArticolo::protetto([this] { btnValorizzaStandardClick(); }); });
    connect(btnPrevisionale, &QPushButton::clicked, this,
            [this] { TFrameCostiQuantitaArticolo::protetto([this] { btnPrevisionaleClick(); }); });
}

void TFrameCostiArticolo::creaUltimaOperazione() {
    gbUltimaOperazione = new QGroupBox(QStringLiteral("Ultima Operazione"), this);
    gbUltimaOperazione->setObjectName(QStringLiteral("gbUltimaOperazione"));
    auto* griglia = new QGridLayout(gbUltimaOperazione);
    // Builds one read-only field with its caption on the given grid row. The fields only display
    // the row; mostra fills them.
    auto campo = [&](const char* nome, const QString& etichetta, int riga) {
        auto* e = new QLineEdit(gbUltimaOperazione);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        Stili::applica(e, "StileControlliReadOnly");
        auto* l = new QLabel(etichetta, gbUltimaOperazione);
        l->setBuddy(e);
        griglia->addWidget(l, riga, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(e, 1);
        griglia->addLayout(h, riga, 1);
        return e;
    };
    editDataUltimoCosto = campo("editDataUltimoCosto", QStringLiteral("Data Calcolo Ultimo"), 0);
    editUltimoDDTIngresso = campo("editUltimoDDTIngresso", QStringLiteral("Ultimo Documento di Ingresso"), 1);
    editUltimaCommessa = campo("editUltimaCommessa", QStringLiteral("Ultima Commessa Lavorazione"), 2);
    btnShortCutDDTIngresso = new TbtnShortCut(gbUltimaOperazione, editUltimoDDTIngresso, [this](TbtnShortCut*) {
        TFrameCostiQuantitaArticolo::protetto([this] { ApriUltimoDDTIngresso(); });
    });
    btnShortCutDDTIngresso->setObjectName(QStringLiteral("btnShortCutUltimoDDTIngresso"));
    btnShortCutCommessa = new TbtnShortCut(gbUltimaOperazione, editUltimaCommessa, [this](TbtnShortCut*) {
        TFrameCostiQuantitaArticolo::protetto([this] { ApriUltimaCommessa(); });
    });
    btnShortCutCommessa->setObjectName(QStringLiteral("btnShortCutUltimaCommessa"));
    // QLineEdit has no signal for a double click, so it is caught in eventFilter.
    editUltimaCommessa->installEventFilter(this);
    btnApriProduzione = new QPushButton(QStringLiteral("Apri"), gbUltimaOperazione);
    btnApriProduzione->setObjectName(QStringLiteral("btnApriProduzione"));
    griglia->addWidget(btnApriProduzione, 3, 1, Qt::AlignRight);
    connect(btnApriProduzione, &QPushButton::clicked, this,
            [this] { TFrameCostiQuantitaArticolo::protetto([this] { ApriProduzioneArticolo(); }); });
}

// ---- the row ------------------------------------------------------------------------------------------

int TFrameCostiArticolo::revisioneCorrente() const {
    // A negative number means that no revision is selected; a missing callback counts as the same.
    return ospite_.revisioneSelezionata ? ospite_.revisioneSelezionata() : -1;
}

void TFrameCostiArticolo::Attiva() {
    // Comes first because the quantity frame asks this frame for the economic lot, which is known
    // only once the cost row is loaded.
    ControlloCosti();
    const bool manufatturato = ospite_.manufatturato && ospite_.manufatturato();
    // The database is asked for a revision only when the article is manufactured. A manufactured
    // article without revisions gets an empty quantity grid, like a purchased one.
    if (!manufatturato ||
        !costiArticolo::ultimaRevisione(ConnessionePrincipale(), ospite_.codiceArticolo()).has_value())
        frameQuantita->Svuota();
    else
        frameQuantita->BtnCaricaQuantitaClick();
}

void TFrameCostiArticolo::ControlloCosti() {
    CaricaCostiArticolo();
    applicaTipoArticolo();
    SegnalaCostiPrevisionali();
}

// Loads the row for the revision that applies now. A purchased article uses the fixed
// RevisioneAcquisto, a manufactured one the selected revision. If revision 3 was shown and the
// selection becomes -1, 3 is kept; if the number kept is negative, 0 is used. The read replaces
// costi_, so edits not yet saved are lost unless the caller preserves them, as
// rileggiMantenendoLotto does for the lot.
void TFrameCostiArticolo::CaricaCostiArticolo() {
    const bool manufatturato = ospite_.manufatturato && ospite_.manufatturato();
    const QString codice = ospite_.codiceArticolo ? ospite_.codiceArticolo() : QString();
    // A manufactured article without a chosen revision keeps the one it had.
    if (!manufatturato)
        revisione_ = costiArticolo::RevisioneAcquisto;
    else if (revisioneCorrente() >= 0)
        revisione_ = revisioneCorrente();
    else if (revisione_ < 0)
        revisione_ = 0;
    costi_ = costiArticolo::leggiCosti(ConnessionePrincipale(), codice, revisione_);
    aperto_ = true;
    const bool nuova = costi_.isEmpty();
    // An article without a cost row gets one in memory only. For this reason the host is told
    // below that there is something to save, after the panel already shows the new row.
    if (nuova) costiArticolo::aggiungiRiga(costi_, codice, revisione_);
    legami_->impostaRowSet(&costi_);
    mostra();
    if (nuova && ospite_.segnaModificato) ospite_.segnaModificato();
}

// Once costi_ is empty and unbound, mostra blanks the totals and the last operation. revisione_
// keeps its value.
void TFrameCostiArticolo::Chiudi() {
    costi_ = RowSet();
    aperto_ = false;
    legami_->impostaRowSet(nullptr);
    mostra();
}

// Brings the whole panel in line with costi_, with or without a row. Call it after replacing the
// row or changing it from code, because the totals and the last operation are not bound and do not
// follow by themselves.
void TFrameCostiArticolo::mostra() {
    lettura_ = true;
    legami_->carica();
    lettura_ = false;
    mostraTotali();
    const bool riga = !costi_.isEmpty();
    // Without a row, at(0, ...) would have nothing to read, so each field falls back to an empty
    // value. An invalid date is shown as blank as well.
    const QDate data = riga ? costi_.at(0, "data_ultimo_costo").asDate() : QDate();
    editDataUltimoCosto->setText(data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    editUltimoDDTIngresso->setText(riga ? costi_.at(0, "id_ddt_ultimo_costo").asString() : QString());
    editUltimaCommessa->setText(riga ? costi_.at(0, "commessa_ultimo_costo").asString() : QString());
    applicaTipoArticolo();
    SegnalaCostiPrevisionali();
}

void TFrameCostiArticolo::mostraTotali() {
    for (int v = 0; v < 4; ++v) {
        const Campo totale =
            costi_.isEmpty() ? Campo() : costi_.at(0, QString::fromLatin1(costiPannelloCampi[v][Totale]));
        // A null total gives an empty cell, which keeps "never calculated" distinct from a cost of
        // zero.
        celle_[v][Totale]->setText(totale.isNull() ? QString()
                                                   : formati::formattaMaschera(totale.asDecimal(), costiMaschera()));
    }
}

void TFrameCostiArticolo::cellaConfermata() {
    // editingFinished also comes when a cell is left without typing. A row that is still unchanged
    // is therefore not recalculated, and moving through the cells does not turn it into a modified
    // one.
    if (costi_.isEmpty() || costi_.stato(0) == RowSet::Stato::Invariata) return;
    costiArticolo::ricalcolaTotali(costi_, 0);
    mostraTotali();
    SegnalaCostiPrevisionali();
}

// Adapts the panel to the kind of article. A manufactured one shows all 24 cells, none of them
// editable, since its costs come from the valuations. A purchased one shows six, raw material and
// total for standard, forecast and last, and only the raw material of standard and forecast can be
// typed.
void TFrameCostiArticolo::applicaTipoArticolo() {
    const bool manufatturato = ospite_.manufatturato && ospite_.manufatturato();
    for (int v = 0; v < 4; ++v) {
        for (int l = 0; l < 6; ++l) {
            QLineEdit* e = celle_[v][l];
            const bool visibile = manufatturato || (l == MP && v != Consuntivo) || (l == Totale && v != Consuntivo);
            e->setVisible(visibile);
            const bool modificabile = !manufatturato && l == MP && (v == Standard || v == Previsione);
            e->setReadOnly(!modificabile);
            Stili::applica(e, modificabile ? "StileControlli" : "StileControlliReadOnly");
        }
    }
    // Counts on MO to CL being consecutive line numbers. The captions of raw material and total
    // stay visible for both kinds of article.
    for (int l = MO; l <= CL; ++l) etichetteLinee_[l]->setVisible(manufatturato);
    intestazioni_[Consuntivo]->setVisible(manufatturato);
    labelUgualeConsuntivo->setVisible(manufatturato);
    labelSpiegazioneConsuntivo->setVisible(manufatturato);
    btnValorizzaStandard->setEnabled(manufatturato);
    btnPrevisionale->setEnabled(manufatturato);
    frameQuantita->setVisible(manufatturato);
    // A shortcut appears only if its target window is registered, whatever the kind of article.
    const RegistroFinestre& r = registroFinestre();
    btnApriProduzione->setVisible(r.haFinestra(ClasseProduzioneArticoli));
    btnShortCutCommessa->setVisible(r.haFinestra(ClasseCommesse));
    btnShortCutDDTIngresso->setVisible(r.haFinestra(ClasseDDTIngresso));
}

void TFrameCostiArticolo::SegnalaCostiPrevisionali() {
    const bool manufatturato = ospite_.manufatturato && ospite_.manufatturato();
    for (costiArticolo::Componente c : costiArticolo::Componenti) {
        // The component's number is used directly as the index of the warning, so the components
        // must be numbered like the panel's lines. On a purchased article only raw material can
        // raise a warning, because its other lines are hidden.
        const int l = int(c);
        avvisi_[l]->setVisible((manufatturato || l == MP) && costiArticolo::previsioneDiversa(costi_, 0, c));
    }
}

// ---- valuations ---------------------------------------------------------------------------------------

std::optional<int> TFrameCostiArticolo::preparaValorizzazione(bool ancheSenzaRevisioni) {
    // The valuation runs on the database and the row is read again afterwards, so changes still in
    // memory would be left out and then overwritten. Unless the answer is yes, nothing is saved
    // and nothing is valued.
    if (ospite_.datiModificati && ospite_.datiModificati()) {
        if (Dlg::MessaggioDlg(costiArticolo::TestoSalvaPrimaDiValorizzare, Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
            Dlg::EsitoSi)
            return std::nullopt;
        // A refused save raises: the valuation does not start.
        ospite_.salva();
    }
    // Asked after the save, so that a revision just written by it is found.
    const std::optional<int> ultima = costiArticolo::ultimaRevisione(ConnessionePrincipale(), ospite_.codiceArticolo());
    // An article without revisions is valued as revision 0 when the caller allows it, as the
    // forecast does. For the standard valuation the empty result means that nothing is done.
    if (!ultima && ancheSenzaRevisioni) return 0;
    return ultima;
}

// The row in memory predates the valuation and has to be read again. The valuation works on the
// latest revision, while this read follows the selected one, so the two can differ.
void TFrameCostiArticolo::dopoValorizzazione() {
    CaricaCostiArticolo();
    if (ospite_.segnaModificato) ospite_.segnaModificato();
    SegnalaCostiPrevisionali();
}

void TFrameCostiArticolo::btnValorizzaStandardClick() {
    // With false, an article that has no revision ends here without a message.
    const std::optional<int> revisione = preparaValorizzazione(false);
    if (!revisione) return;
    costiArticolo::valorizzaStandard(ConnessionePrincipale(), ospite_.codiceArticolo(), *revisione);
    dopoValorizzazione();
}

void TFrameCostiArticolo::btnPrevisionaleClick() {
    // With true, a missing revision becomes 0, so an empty result can only mean that the user did
    // not agree to save.
    const std::optional<int> revisione = preparaValorizzazione(true);
    if (!revisione) return;
    costiArticolo::valorizzaPrevisionale(ConnessionePrincipale(), ospite_.codiceArticolo(), *revisione);
    dopoValorizzazione();
}

void TFrameCostiArticolo::rileggiMantenendoLotto() {
    // The economic lot typed and not saved yet survives the reading.
    const bool pendente = !costi_.isEmpty() && costi_.stato(0) != RowSet::Stato::Invariata;
    // The lot is copied out before CaricaCostiArticolo replaces the row. It is the only pending
    // value carried over; the other cells take what the database holds.
    const QVariant lotto = pendente ? costi_.value(0, "lotto_economico") : QVariant();
    CaricaCostiArticolo();
    // Compared as decimals, so a typed 10 equals a stored 10.00 and the fresh row stays
    // unmodified.
    if (!pendente || costi_.isEmpty() ||
        Campo(costi_.value(0, "lotto_economico")).asDecimal() == Campo(lotto).asDecimal())
        return;
    // Writing the lot back makes the fresh row count as changed again, so the next save still
    // includes it. mostra is needed because the value was set from code.
    costi_.setValue(0, "lotto_economico", lotto);
    mostra();
}

// Values the standard costs at the latest revision before printing, without the question about
// pending changes. An article without revisions skips this and goes straight to the print.
void TFrameCostiArticolo::StampaEsplosoCosti(QObject* frameDistinta) {
    const QString codice = ospite_.codiceArticolo();
    if (const std::optional<int> ultima = costiArticolo::ultimaRevisione(ConnessionePrincipale(), codice)) {
        costiArticolo::valorizzaStandard(ConnessionePrincipale(), codice, *ultima);
        // Only an open panel needs the new costs; otherwise Attiva reads them when the page is
        // next shown.
        if (aperto_) rileggiMantenendoLotto();
    }
    // The print is called by name through Qt's meta-object system, so this file does not depend on
    // the frame's class. The method there must be a slot or invokable and keep exactly this name.
    if (frameDistinta) QMetaObject::invokeMethod(frameDistinta, "StampaEsplosoCosti");
}

// ---- the linked windows ---------------------------------------------------------------------------------

void TFrameCostiArticolo::ApriProduzioneArticolo() {
    QWidget* finestra = registroFinestre().apri(ClasseProduzioneArticoli, window());
    // qobject_cast gives null for a null pointer or a window of another class, and then no article
    // is passed on.
    if (auto* f = qobject_cast<TFormGestione*>(finestra))
        f->ApriConParametri({ospite_.codiceArticolo(), QString()});
}

void TFrameCostiArticolo::ApriUltimaCommessa() {
    // The code is taken from the field, which mostra fills from the row; with no last order the
    // double click and the shortcut do nothing.
    const QString codice = editUltimaCommessa->text();
    if (codice.isEmpty()) return;
    QWidget* finestra = registroFinestre().apri(ClasseCommesse, window());
    if (auto* f = qobject_cast<TFormGestione*>(finestra))
        f->PosizionaSuRecord(QStringLiteral("codice_commessa"), codice, 0);
}

void TFrameCostiArticolo::ApriUltimoDDTIngresso() {
    // The id is read from the row as a number, not from the field's text. A null is tested first,
    // since asInteger alone would not tell it from a real id.
    if (costi_.isEmpty() || costi_.value(0, "id_ddt_ultimo_costo").isNull()) return;
    const int id = costi_.at(0, "id_ddt_ultimo_costo").asInteger();
    QWidget* finestra = registroFinestre().apri(ClasseDDTIngresso, window());
    if (auto* f = qobject_cast<TFormGestione*>(finestra))
        f->PosizionaSuRecord(QStringLiteral("id_ddt_ingresso"), id, 0);
}

bool TFrameCostiArticolo::eventFilter(QObject* oggetto, QEvent* evento) {
    // Returning true stops the event here, so the double click does not also select the text. When
    // the orders window is not registered the event takes its normal course.
    if (oggetto == editUltimaCommessa && evento->type() == QEvent::MouseButtonDblClick &&
        registroFinestre().haFinestra(ClasseCommesse)) {
        TFrameCostiQuantitaArticolo::protetto([this] { ApriUltimaCommessa(); });
        return true;
    }
    return QWidget::eventFilter(oggetto, evento);
}

// ---- save -------------------------------------------------------------------------------------------------

gestione::ParteSalvataggio TFrameCostiArticolo::parteSalvataggio() {
    // The part works on the address of costi_, so it sees the row as it is at save time and must
    // not outlive the frame.
    gestione::ParteSalvataggio p = costiArticolo::parteCosti(&costi_);
    // After the save the row counts as unchanged again, which is what cellaConfermata and
    // rileggiMantenendoLotto test to tell pending edits from saved values.
    p.conferma = [this] {
        costi_.commitUpdates();
        mostra();
    };
    // Undo goes back to the last committed values held in memory, without reading the database.
    // The panel must then be shown again, because totals and warnings were worked out from the
    // discarded values.
    p.annulla = [this] {
        costi_.cancelUpdates();
        mostra();
    };
    return p;
}
