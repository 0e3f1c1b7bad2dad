/*
 * Finds a line of a pick by code, takes the returned quantity and store for it, and at the end
 * confirms the return of the whole pick. ApriRiversamento has to run first: it sets the pick id,
 * the header version and the store list that the later steps use. cercaRiga then chooses a line
 * and opens the entry panel, btnInserisciClick writes the entry and reloads, and btnAnnullaClick
 * goes back to the search. They share riga_, the index in righe_ of the line being entered, or -1
 * when no entry is open.
 */
#include "shopfloor/prelievi/TFormRiversamentoPrelievi.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shopfloor/prelievi/PrelievoMateriali.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace pm = prelievoMateriali;
namespace Dlg = KvaMessageDialog;

namespace {

// EKvaError carries its own text in messaggio(), so it is tried first; other exceptions give
// what(), read as UTF-8.
QString frpTestoErrore(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

}  // namespace

TFormRiversamentoPrelievi::TFormRiversamentoPrelievi(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("FormRiversamentoPrelievi");
    setWindowTitle("Riversamento Prelievi");
    // close() also destroys the form, so a pointer to it must not be used after closing and each
    // opening needs a new instance.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    auto* cerca = new QHBoxLayout;
    edLotto = new QLineEdit(this);
    edLotto->setObjectName("edLotto");
    btnCerca = new QPushButton("Cerca", this);
    btnCerca->setObjectName("btnCerca");
    cerca->addWidget(new QLabel("Lotto/CodiceArticolo", this));
    cerca->addWidget(edLotto, 1);
    cerca->addWidget(btnCerca);
    v->addLayout(cerca);
    gridRighe = new KvaGriglia(this, "gridRighe");
    // The grid works on the form's own row set: replacing the rows through the model in ricarica()
    // also changes what righe_.at() returns.
    gridRighe->impostaRowSet(&righe_);
    gridRighe->modello()->impostaSolaLettura(true);
    gridRighe->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Articolo", 100), colonnaGriglia("id_lotto_materiale", "ID Lotto", 60),
         colonnaGriglia("descrizione_articolo", "Descrizione", 200), colonnaGriglia("codice_unita_misura", "UM", 40),
         colonnaGriglia("quantita_movimentata", "Quantità Prelevata", 90),
         colonnaGriglia("codice_magazzino_prelievo", "MAG Prelievo", 70),
         colonnaGriglia("quantita_riversata", "Quantita Riversata", 90),
         colonnaGriglia("codice_magazzino_riversamento", "Magazzino Riversamento", 100)});
    // The order of the tests decides the colour. A line in another pick is grey whatever its
    // quantity; a zeroed lot is red with a return above 0, otherwise cancelled. For the rest, null
    // (nothing entered yet) is white, 0 is yellow and 2.5 is green.
    gridRighe->modello()->impostaStileRiga([this](int r) -> QString {
        const Campo riversata = righe_.at(r, "quantita_riversata");
        if (righe_.at(r, "presente_in_altro_prelievo").asBoolean()) return "cxStyleCasellaGrigia";
        if (righe_.at(r, "lotto_azzerato_in_produzione").asBoolean())
            return !riversata.isNull() && riversata.asDecimal() > Decimal(0) ? "cxStyleCasellaRossa"
                                                                             : "cxStyleRigaAnnullata";
        if (riversata.isNull()) return "cxStyleCasellaBianca";
        return riversata.asDecimal() == Decimal(0) ? "cxStyleCasellaGialla" : "cxStyleCasellaVerde";
    });
    v->addWidget(gridRighe, 1);
    pnlInserimento = new QWidget(this);
    auto* g = new QGridLayout(pnlInserimento);
    edDaRiversare = new QLineEdit(pnlInserimento);
    edDaRiversare->setObjectName("edDaRiversare");
    lkMagazzino = new QComboBox(pnlInserimento);
    lkMagazzino->setObjectName("lkMagazzino");
    btnInserisci = new QPushButton("Inserisci", pnlInserimento);
    btnAnnulla = new QPushButton("Annulla", pnlInserimento);
    g->addWidget(new QLabel("Da Riversare", pnlInserimento), 0, 0);
    g->addWidget(edDaRiversare, 0, 1);
    g->addWidget(new QLabel("Magazzino", pnlInserimento), 0, 2);
    g->addWidget(lkMagazzino, 0, 3);
    g->addWidget(btnInserisci, 0, 4);
    g->addWidget(btnAnnulla, 0, 5);
    pnlInserimento->setVisible(false);
    v->addWidget(pnlInserimento);
    btnConfermaRiversamento = new QPushButton("Conferma Riversamento", this);
    btnConfermaRiversamento->setObjectName("btnConfermaRiversamento");
    v->addWidget(btnConfermaRiversamento);
    connect(edLotto, &QLineEdit::returnPressed, this, [this] { protetto([this] { cercaRiga(); }); });
    connect(btnCerca, &QPushButton::clicked, this, [this] { protetto([this] { cercaRiga(); }); });
    connect(btnInserisci, &QPushButton::clicked, this, [this] { protetto([this] { btnInserisciClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { btnAnnullaClick(); });
    connect(btnConfermaRiversamento, &QPushButton::clicked, this,
            [this] { protetto([this] { btnConfermaRiversamentoClick(); }); });
    resize(900, 500);
}

// The members are destroyed before QWidget deletes the child widgets, so the grid must let go of
// righe_ here or it would outlive the rows it points to.
TFormRiversamentoPrelievi::~TFormRiversamentoPrelievi() {
    gridRighe->impostaRowSet(nullptr);
}

// Runs a slot body and hands what it throws to the main module, because an exception must not
// escape into Qt's event loop. Without MDPrincipale it goes on to the caller.
void TFormRiversamentoPrelievi::protetto(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

void TFormRiversamentoPrelievi::ApriRiversamento(int idPrelievo) {
    idPrelievo_ = idPrelievo;
    // Read once at the opening and not refreshed by ricarica(), so the confirmation is made
    // against the header the user started from.
    versione_ = pm::versionePrelievo(ConnessionePrincipale(), idPrelievo);
    const RowSet m = ConnessionePrincipale().query(
        "SELECT codice_magazzino FROM magazzini WHERE magazzino_stoccaggio ORDER BY codice_magazzino");
    lkMagazzino->clear();
    for (int i = 0; i < m.rowCount(); ++i)
        lkMagazzino->addItem(m.at(i, "codice_magazzino").asString(), m.at(i, "codice_magazzino").asString());
    ricarica();
    // Subtracting half the window from the screen's centre gives the top left corner: centre (959,
    // 519) and a 900 x 500 window give (510, 270).
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    show();
}

void TFormRiversamentoPrelievi::ricarica() {
    gridRighe->modello()->sostituisci(pm::righeRiversamento(ConnessionePrincipale(), idPrelievo_));
}

void TFormRiversamentoPrelievi::cercaRiga() {
    const QString codice = edLotto->text().trimmed();
    // The code is already copied, so the field is empty for the next reading even when the search
    // fails.
    edLotto->clear();
    const int r = pm::trovaRigaRiversamento(ConnessionePrincipale(), righe_, codice);
    if (r < 0) return;
    if (righe_.at(r, "presente_in_altro_prelievo").asBoolean()) {
        Dlg::MessaggioDlg("Impossibile riversare, Lotto presente in altro prelievo aperto", Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    riga_ = r;
    gridRighe->impostaRigaCorrente(r);
    // The grid stays disabled during the entry, so the highlighted line remains the one riga_
    // refers to.
    gridRighe->setEnabled(false);
    edDaRiversare->setText(righe_.at(r, "quantita_movimentata").asDecimal().toString());
    // The combo lists storage stores; if the picking store is not one of them, the selection stays
    // as it was.
    const int i = lkMagazzino->findData(righe_.at(r, "codice_magazzino_prelievo").asString());
    if (i >= 0) lkMagazzino->setCurrentIndex(i);
    pnlInserimento->setVisible(true);
    edDaRiversare->setFocus();
}

void TFormRiversamentoPrelievi::btnInserisciClick() {
    if (riga_ < 0) return;
    if (righe_.at(riga_, "lotto_azzerato_in_produzione").asBoolean() &&
        Dlg::MessaggioDlg("Il lotto è stato azzerato in produzione! Sicuri di riversare questa quantità?",
                          Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    Decimal quantita;
    // A decimal comma is accepted: "12,5" is parsed as 12.5. The exception leaves the panel and
    // riga_ as they are, so the text can be corrected.
    if (!Decimal::tryParse(edDaRiversare->text().trimmed().replace(',', '.'), quantita))
        throw EKvaValidation("Quantità da riversare non valida");
    pm::scriviRiversato(ConnessionePrincipale(), righe_.at(riga_, "id_dettaglio_prelievo").asInteger(), quantita,
                        lkMagazzino->currentData().toString());
    ricarica();
    // Closes the entry after a successful write too, and resets riga_, whose index belonged to the
    // rows before the reload.
    btnAnnullaClick();
}

void TFormRiversamentoPrelievi::btnAnnullaClick() {
    riga_ = -1;
    gridRighe->setEnabled(true);
    pnlInserimento->setVisible(false);
    edLotto->setFocus();
}

void TFormRiversamentoPrelievi::btnConfermaRiversamentoClick() {
    if (Dlg::MessaggioDlg("Confermare il riversamento nei Magazzini?", Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    // Errors are caught here and not left to protetto, because the lines must be reloaded and the
    // window must stay open.
    try {
        // Gone before the window opened: there is no copy to return.
        if (!versione_.isValid()) throw ERecordModificato();
        pm::confermaRiversamento(ConnessionePrincipale(), idPrelievo_, versione_);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg("Errore! " + frpTestoErrore(e), Dlg::TipoAttenzione, Dlg::Ok);
        ricarica();
        return;
    }
    // Reached after a successful return; the signal goes out before close(), which starts the
    // deletion of the form.
    emit confermato();
    close();
}
