/*
 * Lets operators be dragged onto the work tickets of one day and writes each drop or deletion to
 * the database at once. CaricaGiorno is the one path by which rows come in: the date change, the
 * first load, the save and each assignment or deletion end there. A drop passes through
 * RilascioOperatore to AssegnaOperatore, which takes its tickets from the grid selection. The
 * operator rows under a ticket are not queried one ticket at a time but picked out of
 * assegnazioni_ by operatoriDellaBolla. Row numbers refer to the rows now loaded, so they must be
 * turned into codes before the next CaricaGiorno.
 */
#include "planning/schedulazione/TFormAssegnaRisorseABolle.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "planning/schedulazione/AssegnaRisorseBolle.h"
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

namespace ar = assegnaRisorse;

// The operator grid stamps its drags with this name and RilascioOperatore compares against it, so
// both sides must keep using the same constant.
const QString TFormAssegnaRisorseABolle::RegistroOperatori = QStringLiteral("Operatori");

TFormAssegnaRisorseABolle::TFormAssegnaRisorseABolle(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormAssegnaRisorseABolle");
    setWindowTitle("Assegna Risorse a Bolle");
    auto* layout = new QVBoxLayout(AreaGestione());
    auto* barra = new QHBoxLayout;
    auto* etichetta = new QLabel("Data Assegnazione", AreaGestione());
    editDataAssegnazione = new QDateEdit(ConnessionePrincipale().oggi(), AreaGestione());
    editDataAssegnazione->setObjectName("editDataAssegnazione");
    editDataAssegnazione->setCalendarPopup(true);
    etichetta->setBuddy(editDataAssegnazione);
    chkOpzioniAvanzate = new QCheckBox("Opzioni Avanzate", AreaGestione());
    chkOpzioniAvanzate->setObjectName("chkOpzioniAvanzate");
    barra->addWidget(etichetta);
    barra->addWidget(editDataAssegnazione);
    barra->addWidget(chkOpzioniAvanzate);
    barra->addStretch(1);
    layout->addLayout(barra);

    gridBolle = new KvaGriglia(AreaGestione(), "gridBolleLavoro");
    gridBolle->modello()->impostaColonne(
        {colonnaGriglia("articolo", "Articolo", 200), colonnaGriglia("codice_commessa", "Commessa", 90),
         colonnaGriglia("codice_bolla_lavoro", "Codice Bolla", 90), colonnaGriglia("fase", "Fase", 45),
         colonnaGriglia("codice_attivita", "Attivita", 80), colonnaGriglia("descrizione_fase", "Descrizione", 200),
         colonnaGriglia("percentuale_uomo", "% Uomo", 60),
         colonnaGriglia("impegno_ore", "Impegno Ore", 80, {.formato = {.maschera = "0.00"}, .somma = TipoSomma::Somma})});
    // The grid is given the address of the member, and the replacement done in CaricaGiorno is
    // what fills bolle_ itself.
    gridBolle->impostaRowSet(&bolle_);
    gridBolle->raggruppa({"articolo", "codice_commessa"});
    gridBolle->impostaSelezioneMultipla(true);
    gridBolle->mostraPiede(true);
    // The row under the mouse is ignored: the tickets assigned are the selected ones, which is why
    // multiple selection is switched on above.
    gridBolle->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return RilascioOperatore(p); });
    // Under each ticket its operators, one column without caption.
    gridBolle->impostaDettaglio([this](int riga) { return operatoriDellaBolla(riga); });
    // The detail grid can be null here, in which case the bar still needs a parent and is built on
    // the work area; the deletion handler below tests the pointer again for the same reason.
    if (KvaGriglia* dettaglio = gridBolle->dettaglio()) {
        dettaglio->setObjectName("gridOperatoriBolla");
        dettaglio->modello()->impostaColonne({colonnaGriglia("operatore", " ", 200)});
        navOperatoriBolla = new TFrameNavBarGriglia(dettaglio);
    } else {
        navOperatoriBolla = new TFrameNavBarGriglia(AreaGestione());
    }
    navOperatoriBolla->setObjectName("navOperatoriBolla");
    navOperatoriBolla->ImpostaGriglia(gridBolle->dettaglio());
    navOperatoriBolla->nbiAggiungi->setVisible(false);
    navOperatoriBolla->nbgStampe->setVisible(false);
    // A deletion goes to the table at once.
    disconnect(navOperatoriBolla->nbiElimina, nullptr, navOperatoriBolla, nullptr);
    // Takes the place of the bar's own handler, disconnected just above; a row of -1, when nothing
    // has the focus, is turned away by EliminaAssegnazione.
    connect(navOperatoriBolla->nbiElimina, &QAction::triggered, this, [this] {
        if (gridBolle->dettaglio()) EliminaAssegnazione(gridBolle->dettaglio()->rigaCorrente());
    });
    // Starts hidden to match the unticked "Opzioni Avanzate", whose toggle then drives the
    // visibility.
    navOperatoriBolla->setVisible(false);
    layout->addWidget(gridBolle, 1);
    layout->addWidget(navOperatoriBolla);
    connect(chkOpzioniAvanzate, &QCheckBox::toggled, navOperatoriBolla, &QWidget::setVisible);

    dpOperatori = new QDockWidget("Operatori", this);
    dpOperatori->setObjectName("dpOperatori");
    gridOperatori = new KvaGriglia(dpOperatori, "gridOperatori");
    gridOperatori->modello()->impostaColonne(
        {colonnaGriglia("cognome_operatore", "Cognome", 120), colonnaGriglia("nome_operatore", "Nome", 120),
         colonnaGriglia("impegno_ore", "Ore Impegno", 80, {.formato = {.maschera = "0.00"}})});
    gridOperatori->impostaRowSet(&operatori_);
    gridOperatori->impostaTrascinamento(RegistroOperatori, {"id_operatore"});
    gridOperatori->modello()->impostaStileRiga([this](int riga) {
        return ar::sovraccarico(operatori_.value(riga, "impegno_ore")) ? QStringLiteral("cxStyleinRitardo") : QString();
    });
    dpOperatori->setWidget(gridOperatori);
    addDockWidget(Qt::RightDockWidgetArea, dpOperatori);

    // Connected after both grids exist, because CaricaGiorno writes into them. Setting the initial
    // date above therefore loads nothing; the first load comes from showEvent.
    connect(editDataAssegnazione, &QDateEdit::dateChanged, this, [this] { CaricaGiorno(); });
}

// The row sets are members and are destroyed before the base class deletes the child grids, so the
// grids must let go of them here or they would keep dangling pointers.
TFormAssegnaRisorseABolle::~TFormAssegnaRisorseABolle() {
    gridBolle->impostaRowSet(nullptr);
    gridOperatori->impostaRowSet(nullptr);
}

void TFormAssegnaRisorseABolle::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    // The load depends on the result of the sizing call, so a later show for which it returns
    // false keeps the rows and the focus as they are.
    if (dimensionaAllaPrimaApertura(0.8)) CaricaGiorno();
}

QDate TFormAssegnaRisorseABolle::DataAssegnazione() const { return editDataAssegnazione->date(); }

void TFormAssegnaRisorseABolle::ImpostaDataAssegnazione(const QDate& giorno) {
    // Setting the date already shown emits no dateChanged, so the reload has to be called
    // directly; with a different date the signal does it, and calling both would read the day
    // twice.
    if (giorno == DataAssegnazione()) CaricaGiorno();
    else editDataAssegnazione->setDate(giorno);
}

void TFormAssegnaRisorseABolle::CaricaGiorno() {
    Connection& db = MDPrincipale->DB2;
    const QDate giorno = DataAssegnazione();
    // The assignments first: the focused ticket's operator rows are drawn
    // from them as soon as the tickets are replaced.
    assegnazioni_ = ar::leggiAssegnazioni(db, giorno);
    gridBolle->modello()->sostituisci(ar::leggiBolle(db, giorno));
    gridOperatori->modello()->sostituisci(ar::leggiOperatori(db, giorno));
    gridBolle->espandiTutto();
}

// Copies the day's assignments whose ticket code equals that of the given row. The result has the
// columns of assegnazioni_ even when empty, which also covers a row out of range, so the cells can
// be copied by column number.
RowSet TFormAssegnaRisorseABolle::operatoriDellaBolla(int rigaBolla) const {
    RowSet righe(assegnazioni_.colonne());
    if (rigaBolla < 0 || rigaBolla >= bolle_.rowCount()) return righe;
    const QString bolla = bolle_.at(rigaBolla, "codice_bolla_lavoro").asString();
    for (int i = 0; i < assegnazioni_.rowCount(); ++i) {
        if (assegnazioni_.at(i, "codice_bolla_lavoro").asString() != bolla) continue;
        const int r = righe.appendRow();
        for (int c = 0; c < assegnazioni_.columnCount(); ++c) righe.setValue(r, c, assegnazioni_.value(i, c));
    }
    righe.commitUpdates();
    return righe;
}

// Null when no ticket row has the focus. The rows belong to the grid, so the pointer should not be
// kept across a reload.
RowSet* TFormAssegnaRisorseABolle::OperatoriBolla() {
    const int riga = gridBolle->rigaCorrente();
    return riga < 0 ? nullptr : gridBolle->rowSetDettaglio(riga);
}

// Returns false for a payload from another grid or without rows. Only row 0 of the payload is
// read, so one drop assigns one operator, to as many tickets as are selected.
bool TFormAssegnaRisorseABolle::RilascioOperatore(const PayloadRegistro& payload) {
    if (payload.registro != RegistroOperatori || payload.righe.isEmpty()) return false;
    const int idOperatore = payload.valore(0, "id_operatore").toInt();
    AssegnaOperatore(idOperatore, gridBolle->righeSelezionate());
    return true;
}

// Row numbers are turned into ticket and activity codes before anything is written, as the reload
// below replaces the rows they point to. Negative rows are skipped.
void TFormAssegnaRisorseABolle::AssegnaOperatore(int idOperatore, const std::vector<int>& righeBolle) {
    std::vector<ar::BollaScelta> scelte;
    for (int riga : righeBolle) {
        if (riga < 0 || riga >= bolle_.rowCount()) continue;
        scelte.push_back({bolle_.at(riga, "codice_bolla_lavoro").asString(), bolle_.at(riga, "codice_attivita").asString()});
    }
    ar::assegnaOperatore(MDPrincipale->DB2, idOperatore, DataAssegnazione(), scelte);
    const int corrente = gridBolle->rigaCorrente();
    CaricaGiorno();
    // The focus returns by position, not by ticket: with row 7 focused and only 5 rows after the
    // reload, it is left where the grid puts it.
    if (corrente >= 0 && corrente < bolle_.rowCount()) gridBolle->impostaRigaCorrente(corrente);
}

void TFormAssegnaRisorseABolle::EliminaAssegnazione(int riga) {
    RowSet* operatori = OperatoriBolla();
    if (!operatori || riga < 0 || riga >= operatori->rowCount()) return;
    // The ticket, operator and working day together name the assignment. They are read from the
    // row before CaricaGiorno replaces the detail rows, and the pointer is not used after that.
    ar::eliminaAssegnazione(MDPrincipale->DB2, operatori->at(riga, "codice_bolla_lavoro").asString(),
                            operatori->value(riga, "id_operatore"), operatori->value(riga, "data_di_lavoro"));
    const int corrente = gridBolle->rigaCorrente();
    CaricaGiorno();
    if (corrente >= 0 && corrente < bolle_.rowCount()) gridBolle->impostaRigaCorrente(corrente);
}

void TFormAssegnaRisorseABolle::salvaDati() {
    // Every assignment was written when made: the save confirms it by
    // showing the day as stored.
    try {
        CaricaGiorno();
        // Reached only if the reload did not throw; after an error the form stays marked as
        // modified and the message is shown.
        SetDatiModificati(false);
    } catch (const EKvaError& e) {
        KvaMessageDialog::MessaggioDlg("ERRORE SALVATAGGIO:" + e.messaggio(), KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
    }
}
