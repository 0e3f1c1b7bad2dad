/*
 * Shows the work records of one operator on one day and lets the user add, change, delete and
 * assign them to tickets. The selectors at the top choose area, operator and day, and each change
 * goes through CaricaLavorazioni, which first offers to save pending edits. What is in the list
 * belongs to operatoreCaricato_ and giornoCaricato_, not to the selectors, and the save uses that
 * pair. Deleted rows leave the grid at once but are only noted in eliminate_ until the save.
 * caricamento_ is raised while the form itself replaces the rows, so that this does not count as
 * an edit.
 */
#include "shopfloor/incorso/TFormLavorazioniOperatori.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDate.h"
#include "shopfloor/incorso/avvioLavorazioni.h"
#include "shopfloor/incorso/lavorazioniOperatori.h"
#include <QComboBox>
#include <QDateEdit>
#include "core/PannelloAutoNascosto.h"
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace lo = lavorazioniOperatori;

namespace {

// ImpostaBolla compares this name with the source of a drop, so the registry must be created under
// it.
const QString lopRegistroBolle = QStringLiteral("FrameRegistroBolle");
// Fields copied from a dropped ticket; registry and list use the same names, so one name serves
// for reading and writing.
const QStringList lopCampiBolla = {"codice_bolla_lavoro", "codice_attivita", "descrizione_fase", "codice_commessa",
                                   "descrizione_commessa"};

}  // namespace

TFormLavorazioniOperatori::TFormLavorazioniOperatori(QWidget* owner)
    : TFormGestione(owner), db_(ConnessionePrincipale()) {
    setObjectName("TFormLavorazioniOperatori");
    setWindowTitle("Lavorazioni Operatori");
    // The selectors come first because creaLista reads the day from editData.
    creaSelettori();
    creaLista();
    creaRegistro();
    PannelloAutoNascosto::Dichiara(this, {{"dpBolle", Qt::RightDockWidgetArea}});
    SetStato(fgIniziale);
    SetDatiModificati(false);
}

void TFormLavorazioniOperatori::creaSelettori() {
    auto* l = new QVBoxLayout(AreaGestione());
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel("Data Lavorazioni", AreaGestione()));
    editData = new QDateEdit(db_.oggi(), AreaGestione());
    editData->setObjectName("editData");
    editData->setDisplayFormat("dd/MM/yyyy");
    editData->setCalendarPopup(true);
    barra->addWidget(editData);
    btnMeno = new QPushButton("-", AreaGestione());
    btnMeno->setObjectName("btnMeno");
    btnPiu = new QPushButton("+", AreaGestione());
    btnPiu->setObjectName("btnPiu");
    barra->addWidget(btnMeno);
    barra->addWidget(btnPiu);
    barra->addWidget(new QLabel("Area", AreaGestione()));
    lkArea = new QComboBox(AreaGestione());
    lkArea->setObjectName("lkArea");
    const RowSet aree = db_.query("SELECT codice_area, nome_area FROM aree ORDER BY codice_area");
    for (int i = 0; i < aree.rowCount(); ++i)
        lkArea->addItem(aree.at(i, "nome_area").asString(), aree.value(i, "codice_area"));
    // A combo box selects its first entry as soon as it is filled. The selection is removed so the
    // form opens with no area, and this happens before the signals are connected, so nothing is
    // loaded.
    lkArea->setCurrentIndex(-1);
    barra->addWidget(lkArea);
    barra->addWidget(new QLabel("Operatore", AreaGestione()));
    lkOperatore = new QComboBox(AreaGestione());
    lkOperatore->setObjectName("lkOperatore");
    barra->addWidget(lkOperatore);
    barra->addStretch();
    l->addLayout(barra);
    l->addStretch();

    connect(editData, &QDateEdit::dateChanged, this, [this] {
        if (!caricamento_) eseguiProtetto([this] { CaricaLavorazioni(); });
    });
    connect(btnMeno, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { GiornoPrecedente(); }); });
    connect(btnPiu, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { GiornoSuccessivo(); }); });
    connect(lkArea, &QComboBox::currentIndexChanged, this, [this] {
        if (caricamento_) return;
        eseguiProtetto([this] {
            // The operators are replaced first, which leaves none selected, and the load then
            // shows the list for no operator. Edits still pending are saved correctly even so,
            // because salvaDati uses the operator that was loaded.
            caricaOperatori();
            CaricaLavorazioni();
        });
    });
    connect(lkOperatore, &QComboBox::currentIndexChanged, this, [this] {
        if (!caricamento_) eseguiProtetto([this] { CaricaLavorazioni(); });
    });
}

void TFormLavorazioniOperatori::creaLista() {
    auto* dock = new QDockWidget("Lavorazioni Effettuate", this);
    dock->setObjectName("dpLavorazioni");
    auto* pannello = new QWidget(dock);
    auto* h = new QHBoxLayout(pannello);
    gridLavorazioni = new KvaGriglia(pannello, "gridLavorazioni");
    // Operator 0 stands for no selection; this first read gives the table its columns before the
    // grid is bound to it.
    lavorazioni_ = lo::leggiLavorazioni(db_, 0, editData->date());
    FormatoColonna ora;
    ora.formatoData = "hh:mm";
    FormatoColonna ore;
    ore.decimali = 2;
    // Ticket, id and hours cannot be typed: the ticket comes from a drop, the id marks new or
    // stored rows, and the hours are computed from the two times. The footer adds up the hours.
    gridLavorazioni->modello()->impostaColonne(
        {colonnaGriglia("id_lavorazione", "ID Lav", 60),
         colonnaGriglia("data_ora_inizio", "Ora Inizio", 80,
                        {.modificabile = true, .tipo = TipoDato::DataOra, .formato = ora}),
         colonnaGriglia("data_ora_fine", "Ora Fine", 80,
                        {.modificabile = true, .tipo = TipoDato::DataOra, .formato = ora}),
         colonnaGriglia("ore_lavoro", "Ore", 60, {.formato = ore, .somma = TipoSomma::Somma}),
         colonnaGriglia("codice_bolla_lavoro", "Bolla di Lavoro", 110),
         colonnaGriglia("codice_attivita", "Cod. Attività", 80, {.modificabile = true}),
         colonnaGriglia("descrizione_fase", "Nome Attività", 160, {.modificabile = true}),
         colonnaGriglia("codice_commessa", "Cod Commessa", 90, {.modificabile = true}),
         colonnaGriglia("descrizione_commessa", "Commessa", 160, {.modificabile = true})});
    gridLavorazioni->impostaRowSet(&lavorazioni_);
    gridLavorazioni->mostraPiede(true);
    // Rows not yet stored stand out until the save reads them back with a real id.
    gridLavorazioni->modello()->impostaStileRiga([this](int riga) {
        return lavorazioni_.at(riga, "id_lavorazione").asInteger() == lo::IdNuova
                   ? QStringLiteral("cxStyleRigaDispariStandard")
                   : QString();
    });
    // The target row of the drop is not used; the ticket goes to the current row.
    gridLavorazioni->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return ImpostaBolla(p); });
    connect(gridLavorazioni->modello(), &KvaRowSetModel::cellaModificata, this,
            [this](int riga, const QString& campo) {
                // Only the two times start the calculation. aggiornaOre writes another field, so
                // it cannot set itself off again.
                if (campo == "data_ora_inizio" || campo == "data_ora_fine") aggiornaOre(riga);
            });
    connect(gridLavorazioni->modello(), &KvaRowSetModel::datiModificati, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
    h->addWidget(gridLavorazioni, 1);

    FrameNavBarGriglia1 = (new TFrameNavBarGriglia(pannello))->ImpostaGriglia(gridLavorazioni);
    FrameNavBarGriglia1->setObjectName("FrameNavBarGriglia1");
    FrameNavBarGriglia1->ImpostaTitoloStampa("Lavorazioni Effettuate");
    auto* bar = FrameNavBarGriglia1;
    // Removes the navigation bar's own handlers for these two buttons. With them still connected a
    // click would also run the bar's standard action next to the one of this form.
    for (QAction* a : {bar->nbiAggiungi, bar->nbiElimina}) disconnect(a, &QAction::triggered, bar, nullptr);
    connect(bar->nbiAggiungi, &QAction::triggered, this, [this] { eseguiProtetto([this] { AggiungiLavorazione(); }); });
    connect(bar->nbiElimina, &QAction::triggered, this, [this] { eseguiProtetto([this] { EliminaLavorazione(); }); });
    QAction* modifica = bar->nbiAusiliario[2];
    modifica->setText("Modifica");
    bar->nbgRighe->aggiungiVoce(modifica);
    h->addWidget(FrameNavBarGriglia1);

    dock->setWidget(pannello);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
}

void TFormLavorazioniOperatori::creaRegistro() {
    registroBolle = aggiungiRegistro("Bolle di Lavoro", "dpBolle", lopRegistroBolle, Qt::RightDockWidgetArea);
    TFrameRegistroSpalla* r = registroBolle;
    // Opened without an area; ApriPerOperatore later sets the condition for the area then
    // selected.
    r->Applica(avvioLavorazioni::registroBolle(lo::condizioneBolle(db_, QString())));
    r->Apri();
}

int TFormLavorazioniOperatori::OperatoreScelto() const {
    // 0 means no operator, the value the rest of the form tests for.
    return lkOperatore->currentIndex() < 0 ? 0 : lkOperatore->currentData().toInt();
}

QString TFormLavorazioniOperatori::AreaScelta() const {
    return lkArea->currentIndex() < 0 ? QString() : lkArea->currentData().toString();
}

void TFormLavorazioniOperatori::caricaOperatori() {
    // clear and addItem would change the selection and start a load for each change. The signals
    // stay blocked and the caller loads once afterwards.
    const QSignalBlocker blocco(lkOperatore);
    lkOperatore->clear();
    const RowSet op = lo::leggiOperatori(db_, AreaScelta());
    for (int i = 0; i < op.rowCount(); ++i)
        lkOperatore->addItem(op.at(i, "operatore").asString(), op.value(i, "id_operatore"));
    lkOperatore->setCurrentIndex(-1);
}

// Reloads the list for the present selectors and returns false only when the user wanted to save
// and the save failed. The callers that move the day depend on this result.
bool TFormLavorazioniOperatori::CaricaLavorazioni() {
    // Deletions are tested separately, because a deleted row is no longer in the list. Answering
    // no discards the edits, since the list is replaced below.
    if (DatiModificati() || lavorazioni_.hasPendingUpdates() || !eliminate_.isEmpty()) {
        if (Dlg::MessaggioDlg("Salvare le Modifiche Apportate?", Dlg::TipoConferma, Dlg::Si | Dlg::No) ==
            Dlg::EsitoSi) {
            // A refused save keeps the list as edited.
            if (!eseguiProtetto([this] { salvaDati(); })) return false;
        }
    }
    caricamento_ = true;
    // Remembered together with the rows, so a later save goes to the operator and day they were
    // read for even if the selectors have moved since.
    operatoreCaricato_ = OperatoreScelto();
    giornoCaricato_ = editData->date();
    gridLavorazioni->modello()->sostituisci(lo::leggiLavorazioni(db_, operatoreCaricato_, giornoCaricato_));
    eliminate_.clear();
    caricamento_ = false;
    SetDatiModificati(false);
    return true;
}

void TFormLavorazioniOperatori::GiornoPrecedente() {
    // Pending edits are settled before the date moves, so a refused save leaves both day and list
    // as they were. Changing the date then loads again through dateChanged, and this second load
    // finds nothing to save and asks nothing.
    if (!CaricaLavorazioni()) return;
    editData->setDate(editData->date().addDays(-1));
}

void TFormLavorazioniOperatori::GiornoSuccessivo() {
    // Same order as for the previous day, for the same reason.
    if (!CaricaLavorazioni()) return;
    editData->setDate(editData->date().addDays(1));
}

void TFormLavorazioniOperatori::AggiungiLavorazione() {
    // Without an operator the list stays closed.
    if (operatoreCaricato_ == 0) return;
    KvaRowSetModel* m = gridLavorazioni->modello();
    const int riga = m->aggiungiRiga();
    // A new row starts and ends at the beginning of the loaded day, which gives 0 hours until the
    // user enters the times. The day is the loaded one, so the row belongs to the list it is added
    // to.
    const QDateTime inizio = KvaDate::InizioGiorno(giornoCaricato_);
    m->scrivi(riga, "id_lavorazione", lo::IdNuova);
    m->scrivi(riga, "data_ora_inizio", inizio);
    m->scrivi(riga, "data_ora_fine", inizio);
    m->scrivi(riga, "ore_lavoro", 0.0);
    m->rigaCambiata(riga);
    gridLavorazioni->impostaRigaCorrente(riga);
    ImpostaDatiModificati();
}

void TFormLavorazioniOperatori::EliminaLavorazione() {
    const int riga = gridLavorazioni->rigaCorrente();
    if (riga < 0 || riga >= lavorazioni_.rowCount()) return;
    if (Dlg::MessaggioDlg("Eliminare la Lavorazione Selezionata?", Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    // The id is read before the row is removed, because afterwards the index no longer points to
    // it. A stored record is noted for deletion by the save; a row that was never stored just
    // disappears.
    const int id = lavorazioni_.at(riga, "id_lavorazione").asInteger();
    if (id != lo::IdNuova) eliminate_ << id;
    gridLavorazioni->modello()->eliminaRiga(riga);
    ImpostaDatiModificati();
}

bool TFormLavorazioniOperatori::ImpostaBolla(const PayloadRegistro& payload) {
    // Accepts only tickets from the registry of this form. Of several dropped rows only the first
    // is used, as one record belongs to one ticket.
    if (payload.registro != lopRegistroBolle || payload.isEmpty()) return false;
    const int riga = gridLavorazioni->rigaCorrente();
    // Without a current row there is nothing to assign the ticket to, and the drop is refused.
    if (riga < 0 || riga >= lavorazioni_.rowCount()) return false;
    KvaRowSetModel* m = gridLavorazioni->modello();
    for (const QString& campo : lopCampiBolla) m->scrivi(riga, campo, payload.valore(0, campo));
    m->rigaCambiata(riga);
    ImpostaDatiModificati();
    return true;
}

void TFormLavorazioniOperatori::aggiornaOre(int riga) {
    if (riga < 0 || riga >= lavorazioni_.rowCount()) return;
    // Computed from the stored times on every change, so the hours shown follow the two time
    // fields.
    gridLavorazioni->modello()->scrivi(riga, "ore_lavoro",
                                       lo::oreLavoro(lavorazioni_.at(riga, "data_ora_inizio").asDateTime(),
                                                     lavorazioni_.at(riga, "data_ora_fine").asDateTime()));
    gridLavorazioni->modello()->rigaCambiata(riga);
}

void TFormLavorazioniOperatori::salvaDati() {
    // With no operator loaded there is nothing to write, and only the state of the form is reset.
    if (operatoreCaricato_ != 0) {
        QList<lo::Riga> righe;
        // Every row is passed on, not just the changed ones. Each carries its id, which marks new
        // rows, a flag for modified ones and the version it was read with.
        for (int i = 0; i < lavorazioni_.rowCount(); ++i)
            righe << lo::Riga{lavorazioni_.at(i, "id_lavorazione").asInteger(),
                              lavorazioni_.at(i, "data_ora_inizio").asDateTime(),
                              lavorazioni_.at(i, "data_ora_fine").asDateTime(),
                              lavorazioni_.at(i, "codice_bolla_lavoro").asString(),
                              lavorazioni_.stato(i) == RowSet::Stato::Modificata,
                              lavorazioni_.at(i, "versione").asString()};
        lo::salva(db_, operatoreCaricato_, giornoCaricato_, righe, eliminate_);
        caricamento_ = true;
        // Read back so that new rows get their stored ids and all rows their current versions;
        // otherwise a second save would still treat the new ones as new. The flag around it keeps
        // the replacement from counting as an edit.
        gridLavorazioni->modello()->sostituisci(lo::leggiLavorazioni(db_, operatoreCaricato_, giornoCaricato_));
        eliminate_.clear();
        caricamento_ = false;
    }
    SetStato(fgIniziale);
    SetDatiModificati(false);
}

void TFormLavorazioniOperatori::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    caricamento_ = true;
    // The edits are taken back in the table itself, so the model has to be refreshed to show it.
    lavorazioni_.cancelUpdates();
    gridLavorazioni->modello()->aggiorna();
    // The noted deletions go with the edits, or the next save would still carry them out.
    eliminate_.clear();
    caricamento_ = false;
    SetStato(fgIniziale);
    SetDatiModificati(false);
}

void TFormLavorazioniOperatori::ApriPerOperatore(const QVariantList& parametri) {
    const QVariant area = parametri.value(0);
    if (!area.isNull() && area.isValid()) {
        // Selecting the area runs its handler at once, and that fills the operator list. The
        // operator can be looked up only after this, so the order matters. A value that is not
        // found gives -1, which leaves nothing selected.
        lkArea->setCurrentIndex(lkArea->findData(area.toString()));
        const int operatore = parametri.value(1).toInt();
        if (operatore != 0) lkOperatore->setCurrentIndex(lkOperatore->findData(operatore));
    }
    // Done also when no area was given; the condition then follows whatever area is selected, or
    // none.
    registroBolle->ImpostaCondizioneFissa(lo::condizioneBolle(db_, AreaScelta()));
    registroBolle->RefreshFiltro();
    // Opening is not an edit, so the form starts unchanged whatever the selections above have set
    // off.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}
