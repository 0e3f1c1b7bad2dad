/*
 * Shows agents' commissions over a period as three linked grids: totals per agent, the instalments
 * behind them, and the lines of the focused invoice. Calcola copies the typed dates into dal_ and
 * al_, has the database refresh the commissions, then fills totali_; the two lower grids load
 * through callbacks that depend on the row focused above them. Saving instalments or editing an
 * invoice's percentages ends in riapri, which reads the totals again for the stored period and
 * looks for the same agent. Both printouts go through stampa, which hands the report the totals, a
 * set of detail rows and their invoices' lines.
 */
#include "invoicing/provvigioni/TFormCalcoloProvvigioniAgenti.h"
#include "core/KvaEditData.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "invoicing/provvigioni/Provvigioni.h"
#include "invoicing/provvigioni/TFormGestioneProvvigioniSuOrdini.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

const QString TFormCalcoloProvvigioniAgenti::ReportDettaglio = QStringLiteral("dettaglio_provvigioni.fr3");
const QString TFormCalcoloProvvigioniAgenti::ReportAgente = QStringLiteral("stampa_provvigioni_agente.fr3");
const QString TFormCalcoloProvvigioniAgenti::ClasseFatture = QStringLiteral("TFormFattureVendita");
const QString TFormCalcoloProvvigioniAgenti::ClasseNote = QStringLiteral("TFormNoteAccredito");

namespace {

// The invoices of the detail rows, each once.
QVariantList provvFattureDi(const RowSet& dettaglio) {
    // Rows with a null invoice are skipped and the order of first appearance is kept: invoices 7,
    // 7, null, 9 give 7, 9.
    QVariantList fatture;
    for (int r = 0; r < dettaglio.rowCount(); ++r) {
        const QVariant id = dettaglio.value(r, "id_fattura_vendita");
        if (!id.isNull() && !fatture.contains(id)) fatture << id;
    }
    return fatture;
}

// The object name is given apart from the caption and need not match the member: btnReportAgente
// is named "cxButton1".
QPushButton* provvPulsante(QWidget* parent, const char* nome, const QString& testo) {
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    return b;
}

}  // namespace

TFormCalcoloProvvigioniAgenti::TFormCalcoloProvvigioniAgenti(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormCalcoloProvvigioniAgenti");
    setWindowTitle("Calcolo Provvigioni Agenti");
    // Closing the window destroys it, so it has to be created with new, and a pointer to it must
    // not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* centrale = new QWidget(this);
    setCentralWidget(centrale);
    auto* layout = new QVBoxLayout(centrale);
    layout->addWidget(creaPeriodo(centrale));
    // Must run before the layout below, because it creates both gridTotali and navBarDettaglio.
    creaGriglie(centrale);
    auto* griglie = new QHBoxLayout;
    griglie->addWidget(gridTotali, 1);
    griglie->addWidget(navBarDettaglio);
    layout->addLayout(griglie, 1);
    resize(1000, 680);
}

// gridTotali also points at totali_. Members are destroyed before the QWidget base deletes its
// children, so leaving the grid to its parent would let it outlive its own rows.
TFormCalcoloProvvigioniAgenti::~TFormCalcoloProvvigioniAgenti() {
    // The detail grids show row sets the master grid owns: it goes first.
    delete gridTotali;
}

QWidget* TFormCalcoloProvvigioniAgenti::creaPeriodo(QWidget* parent) {
    auto* pannello = new QWidget(parent);
    pannello->setObjectName("pnlPeriodo");
    auto* riga = new QHBoxLayout(pannello);
    riga->setContentsMargins(0, 0, 0, 0);
    editDallaData = new KvaEditData(pannello);
    editDallaData->setObjectName("editDallaData");
    editAllaData = new KvaEditData(pannello);
    editAllaData->setObjectName("editAllaData");
    // Both fields start on today as the connection gives it, a period of one day. This fills the
    // fields alone: dal_ and al_ are set when CalcolaProvvigioni runs.
    const QDate oggi = ConnessionePrincipale().oggi();
    editDallaData->impostaData(oggi);
    editAllaData->impostaData(oggi);
    auto* etichettaDal = new QLabel("Dalla Data", pannello);
    etichettaDal->setBuddy(editDallaData);
    auto* etichettaAl = new QLabel("alla Data", pannello);
    etichettaAl->setBuddy(editAllaData);
    btnCalcolaProvvigioni = provvPulsante(pannello, "btnCalcolaProvvigioni", "Calcola");
    btnStampa = provvPulsante(pannello, "btnStampa", "Stampa Dettagli Agente");
    btnReportAgente = provvPulsante(pannello, "cxButton1", "Report per Agente");
    // The element type is spelled out because the pointers are of different classes and would not
    // deduce to one list type. The order here is the left-to-right order on screen.
    for (QWidget* w : std::initializer_list<QWidget*>{etichettaDal, editDallaData, etichettaAl, editAllaData,
                                                      btnCalcolaProvvigioni, btnStampa, btnReportAgente})
        riga->addWidget(w);
    riga->addStretch(1);
    connect(btnCalcolaProvvigioni, &QPushButton::clicked, this, [this] { CalcolaProvvigioni(); });
    connect(btnStampa, &QPushButton::clicked, this, [this] { StampaDettagliAgente(); });
    connect(btnReportAgente, &QPushButton::clicked, this, [this] { ReportPerAgente(); });
    return pannello;
}

// Builds the grids from the top down: each lower grid is obtained from the one above it after that
// one has its loader, and the navigation bar comes last because it is bound to gridDettaglio.
void TFormCalcoloProvvigioniAgenti::creaGriglie(QWidget* parent) {
    gridTotali = new KvaGriglia(parent, "gridTotali");
    gridTotali->impostaRowSet(&totali_);
    gridTotali->modello()->impostaSolaLettura(true);
    gridTotali->modello()->impostaColonne({
        colonnaGriglia("codice_agente", "Agente", 90),
        colonnaGriglia("nome_agente", "Nome Agente", 220),
        colonnaGriglia("sum", "Totale Provvigione", 120, {.formato = {.decimali = 2}}),
    });
    // Runs when an agent's instalments are needed, which can be long after Calcola. It uses dal_
    // and al_, not the date fields, so the instalments belong to the same period as the totals
    // even if other dates have been typed since.
    gridTotali->impostaDettaglio([this](int riga) {
        return provvigioni::Dettaglio(ConnessionePrincipale(), dal_, al_, totali_.value(riga, "codice_agente"));
    });

    gridDettaglio = gridTotali->dettaglio();
    const OpzioniColonna importo{.formato = {.decimali = 2}};
    // The two editable columns, data_movimento and effettuato, are the ones SalvaScadenze writes.
    // Making another column editable here would also need that routine to write it.
    gridDettaglio->modello()->impostaColonne({
        colonnaGriglia("codice_agente", "Agente", 70, {.visibile = false}),
        colonnaGriglia("id_fattura_vendita", "ID Fattura", 70),
        colonnaGriglia("numero_fattura", "Numero Fattura", 80),
        colonnaGriglia("id_nota_accredito_addebito_vendita", "ID Nota Accredito", 80),
        colonnaGriglia("numero_nota_accredito_vendita", "Numero Nota Accredito", 80),
        colonnaGriglia("nome_soggetto", "Cliente", 180),
        colonnaGriglia("totale", "Totale Fattura", 90, importo),
        colonnaGriglia("dare", "Incasso", 90, importo),
        colonnaGriglia("avere", "Nota di Credito", 90, importo),
        colonnaGriglia("perc", "Rate", 60, {.visibile = false}),
        colonnaGriglia("data_movimento", "Data Scadenza", 90, {.modificabile = true}),
        colonnaGriglia("prov_totale", "Prov. Totale", 90, importo),
        colonnaGriglia("provvigione", "Provvigione", 90, importo),
        colonnaGriglia("effettuato", "Effettuato", 70, {.modificabile = true}),
        colonnaGriglia("id_scadenza", "ID Scadenza", 70, {.visibile = false}),
    });
    // The lambda keeps campo as a bare pointer, which stays valid because it points to a string
    // literal. The invoice number opens the invoice; the note's id and number both lead to the
    // note.
    for (const char* campo : {"numero_fattura", "id_nota_accredito_addebito_vendita", "numero_nota_accredito_vendita"})
        pulsanteCella::ImpostaColonna(gridDettaglio, campo,
                                      [this, campo](int riga) { ApriDocumento(riga, QString::fromLatin1(campo)); });
    gridDettaglio->impostaDettaglio([this](int riga) {
        // The row set is asked for at call time, since gridDettaglio shows a different one for
        // each focused agent; a pointer captured here would go stale.
        const RowSet* dettaglio = gridDettaglio->rowSet();
        return provvigioni::RigheFatture(ConnessionePrincipale(), {dettaglio->value(riga, "id_fattura_vendita")});
    });

    gridRigheFatture = gridDettaglio->dettaglio();
    // Percentages are changed in the editor opened by GestioneProvvigioni, not in this grid.
    gridRigheFatture->modello()->impostaSolaLettura(true);
    gridRigheFatture->modello()->impostaColonne({
        colonnaGriglia("numero_riga", "Riga", 45),
        colonnaGriglia("codice_articolo", "Codice Articolo", 130),
        colonnaGriglia("descrizione_riga", "Descrizione", 220),
        colonnaGriglia("quantita", "Quantità", 70),
        colonnaGriglia("prezzo_unitario", "Prezzo", 80),
        colonnaGriglia("id_ordine_cliente", "Ordine", 70),
        colonnaGriglia("percentuale_provvigioni", "% Provv.", 60),
        colonnaGriglia("provvigione", "Provvigione", 90, {.formato = {.decimali = 3}}),
    });

    navBarDettaglio = new TFrameNavBarGriglia(parent);
    navBarDettaglio->setObjectName("FrameNavBarGriglia2");
    navBarDettaglio->ImpostaGriglia(gridDettaglio);
    // The rows are results of a query, so they are neither added nor removed here; the bar's two
    // auxiliary actions take over for saving and for the commission editor.
    navBarDettaglio->nbiAggiungi->setVisible(false);
    navBarDettaglio->nbiElimina->setVisible(false);
    nbiSalvaModifiche = navBarDettaglio->nbiAusiliario[0];
    nbiGestioneProvvigioni = navBarDettaglio->nbiAusiliario[1];
    nbiSalvaModifiche->setText("Salva Modifiche");
    nbiGestioneProvvigioni->setText("Gestione Prov.");
    for (QAction* a : {nbiSalvaModifiche, nbiGestioneProvvigioni}) {
        a->setVisible(true);
        navBarDettaglio->nbgAusiliario1->aggiungiVoce(a);
    }
    navBarDettaglio->nbgAusiliario1->show();
    connect(nbiSalvaModifiche, &QAction::triggered, this, [this] { SalvaModifiche(); });
    connect(nbiGestioneProvvigioni, &QAction::triggered, this, [this] { GestioneProvvigioni(); });
}

// Null when no agent's instalments are shown, so callers test it. The rows belong to the master
// grid: do not keep the pointer across riapri, which replaces the totals they depend on.
RowSet* TFormCalcoloProvvigioniAgenti::DettaglioCorrente() const { return gridDettaglio->rowSet(); }

// ---- computing ---------------------------------------------------------------------------

void TFormCalcoloProvvigioniAgenti::CalcolaProvvigioni() {
    dal_ = editDallaData->data();
    al_ = editAllaData->data();
    // Has to come before the totals are read, otherwise they would be summed from commissions the
    // database has not yet recomputed.
    provvigioni::AggiornaProvvigioniPeriodo(ConnessionePrincipale(), dal_, al_);
    riapri({});
}

// The totals of the period read again (the details follow as they are
// focused), the focus back on the agent it was on.
void TFormCalcoloProvvigioniAgenti::riapri(const QVariant& agente) {
    gridTotali->modello()->sostituisci(provvigioni::TotaliAgenti(ConnessionePrincipale(), dal_, al_));
    // The model works on totali_ itself, so after the replacement locate searches the new rows and
    // leaves the cursor on the match. An agent no longer in the totals is not found, and no row is
    // focused here.
    if (!agente.isNull() && totali_.locate("codice_agente", agente)) gridTotali->impostaRigaCorrente(totali_.cursore());
}

void TFormCalcoloProvvigioniAgenti::confermaModificaInCorso() {
    // A cell still being edited has not yet reached the row set. Qt's item delegates commit an
    // editor when it loses focus, so moving the focus to the view brings the typed value in.
    // Nothing happens when the focus is on the view itself or outside it.
    QTreeView* vista = gridDettaglio->vista();
    QWidget* editor = QApplication::focusWidget();
    if (editor && editor != vista && vista->isAncestorOf(editor)) vista->setFocus();
}

void TFormCalcoloProvvigioniAgenti::SalvaModifiche() {
    confermaModificaInCorso();
    std::vector<RowSet*> dettagli;
    // Takes the loaded details of all agents, not just the focused one, so edits made under
    // several agents are written together.
    for (const auto& [riga, righe] : gridTotali->dettagliCaricati()) dettagli.push_back(righe);
    // The agent's code is copied before saving because row numbers may change once riapri has
    // replaced the totals. When nothing was written, the grids are left as they are.
    const int riga = gridTotali->rigaCorrente();
    const QVariant agente = riga >= 0 ? totali_.value(riga, "codice_agente") : QVariant();
    if (provvigioni::SalvaScadenze(ConnessionePrincipale(), dettagli)) riapri(agente);
}

void TFormCalcoloProvvigioniAgenti::GestioneProvvigioni() {
    const RowSet* dettaglio = DettaglioCorrente();
    const int riga = gridDettaglio->rigaCorrente();
    if (!dettaglio || riga < 0) return;
    // The invoice and the agent are copied out before the editor opens, as riapri later replaces
    // the rows they come from. A row without an invoice has nothing to edit.
    const QVariant fattura = dettaglio->value(riga, "id_fattura_vendita");
    if (fattura.isNull()) return;
    const int rigaAgente = gridTotali->rigaCorrente();
    const QVariant agente = rigaAgente >= 0 ? totali_.value(rigaAgente, "codice_agente") : QVariant();
    // Each line the editor posted is already written, so the lines are
    // recomputed and read again whichever way it closed.
    TFormGestioneProvvigioniSuOrdini::Modifica(this, fattura);
    provvigioni::AggiornaProvvigioniFattura(ConnessionePrincipale(), fattura);
    riapri(agente);
}

// ---- documents and reports -----------------------------------------------------------------

void TFormCalcoloProvvigioniAgenti::ApriDocumento(int riga, const QString& campo) {
    const RowSet* dettaglio = DettaglioCorrente();
    if (!dettaglio || riga < 0 || riga >= dettaglio->rowCount()) return;
    const bool fattura = campo == QLatin1String("numero_fattura");
    // The key serves twice: as the detail column holding the id, and as the field the opened
    // window is positioned on.
    const QString chiave = fattura ? QStringLiteral("id_fattura_vendita")
                                   : QStringLiteral("id_nota_accredito_addebito_vendita");
    const QVariant id = dettaglio->value(riga, chiave);
    if (id.isNull()) return;
    // A note number of 0 counts as no number, so its button opens nothing; this test does not
    // apply to the note id's button.
    if (campo == QLatin1String("numero_nota_accredito_vendita") &&
        dettaglio->at(riga, "numero_nota_accredito_vendita").asString() == QLatin1String("0"))
        return;
    // The cast gives null when the registry returns no window or one of another type, and then no
    // positioning is attempted.
    if (auto* f = qobject_cast<TFormGestione*>(
            registroFinestre().apri(fattura ? ClasseFatture : ClasseNote, this, Apertura::S)))
        f->PosizionaSuRecord(chiave, id);
}

void TFormCalcoloProvvigioniAgenti::StampaDettagliAgente() {
    const RowSet* dettaglio = DettaglioCorrente();
    if (!dettaglio) return;
    // Prints the focused agent's rows as the grid holds them, without reading them again.
    stampa(ReportDettaglio, *dettaglio);
}

void TFormCalcoloProvvigioniAgenti::ReportPerAgente() {
    // With no agent passed, the instalments of all agents in the stored period are read afresh.
    // They go into a member because report_, which is given their address, outlives this call.
    dettaglioReport_ = provvigioni::Dettaglio(ConnessionePrincipale(), dal_, al_);
    stampa(ReportAgente, dettaglioReport_);
}

// The report's invoice lines are those of every invoice of its detail, so
// each instalment prints with its own invoice's lines.
void TFormCalcoloProvvigioniAgenti::stampa(const QString& nomeReport, const RowSet& dettaglio) {
    const QString percorso = KvaDBUtils::GetPercorsoReport(nomeReport);
    QFile file(percorso);
    // Fails before report_ or righeReport_ is touched, so both keep their earlier contents.
    if (!file.open(QIODevice::ReadOnly)) throw EKvaError("Errore:report " + nomeReport + " non trovato!");
    report_.CaricaDaTesto(QString::fromUtf8(file.readAll()));
    // The report is named after its file without the last suffix: "dettaglio_provvigioni.fr3"
    // becomes "dettaglio_provvigioni".
    report_.ImpostaNome(QFileInfo(nomeReport).completeBaseName());
    righeReport_ = provvigioni::RigheFatture(ConnessionePrincipale(), provvFattureDi(dettaglio));
    // The row sets are passed by address, so they must stay in place while the report uses them.
    report_.ImpostaDataset("frxCalcoloProvvigioni", &totali_);
    report_.ImpostaDataset("frxDettaglioProvvigioni", &dettaglio);
    report_.ImpostaDataset("frxDettaglioFatture", &righeReport_);
    report_.ImpostaVariabile("PeriodoInizio", editDallaData->testo());
    report_.ImpostaVariabile("PeriodoFine", editAllaData->testo());
    logoReport::ImpostaLoghiDocumento(report_);
    TFormAnteprimaReport::Mostra(report_, this);
}
