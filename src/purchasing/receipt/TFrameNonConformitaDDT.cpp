/*
 * Shows and edits the non-conformities of one incoming delivery note in a grid, with the report of
 * the focused row above it. The rows live in lista_, which the grid and the nc_ddt functions work
 * on directly; new rows come from the button bar, from note rows dropped on the grid, or from
 * proposals, and stay pending until the note is saved. Saving runs through the steps handed out by
 * parteSalvataggio, which write a copy of the list and swap it in at confirmation. idDDT_ and
 * idRnc_ hold the note and its report, with 0 standing for none. Loading a note sets both, and
 * code that adds rows reads them afterwards.
 */
#include "purchasing/receipt/TFrameNonConformitaDDT.h"
#include "core/Immagini.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include <QAction>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// The "RNC" button drawn in its column.
class NcDdtDelegatoRnc : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class is not called, so the cell shows nothing but the button, drawn one pixel
    // inside the cell on each side. It is a picture: the click is caught by the view's clicked
    // signal in creaGriglia.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        pulsanteCella::Disegna(painter, option.rect.adjusted(1, 1, -1, -1), QStringLiteral("RNC"));
    }
};

// Key of the button column, used to place the delegate, to recognise a click and to show or hide
// the column. The report's number itself is in the field id_rnc.
const QString NcDdtColonnaRnc = QStringLiteral("rnc");

// The state's picture: code to assign, dispositions to assign, closed.
int ImmagineStatoNc(int stato) {
    // State 0 falls into the default, so an unexpected value also shows the warning picture.
    switch (stato) {
    case 2: return immagini::Completato;
    case 1: return immagini::Informazione;
    default: return immagini::Attenzione;
    }
}

}  // namespace

// The order matters: the lookup lists must exist before creaGriglia hands them to the columns, and
// lista_ must be loaded before the grid is bound to it. mostraTestata comes last because it needs
// the grid, the list and the three edits.
TFrameNonConformitaDDT::TFrameNonConformitaDDT(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFrameNonConformitaDDT"));
    Connection& db = ConnessionePrincipale();
    // codiceScelto reads necessita_segregazione from these rows, so the query has to deliver more
    // than the code and description used for display.
    codici_ = ListaLookup::crea(db,
                                "SELECT * FROM codifica_non_conformita"
                                " JOIN classi_codici_non_conformita USING(codice_classe_nc) ORDER BY codice_nc",
                                "codice_nc", "descrizione_nc");
    articoli_ = ListaLookup::crea(db,
                                  "SELECT codice_articolo,descrizione_articolo FROM articoli"
                                  " ORDER BY codice_articolo",
                                  "codice_articolo", "descrizione_articolo");
    magazzini_ = ListaLookup::crea(db, "SELECT * FROM magazzini ORDER BY codice_magazzino", "codice_magazzino",
                                   "nome_magazzino");
    origini_ = ListaLookup::crea(db, "SELECT * FROM origini_nc ORDER BY codice_origine_nc", "codice_origine_nc",
                                 "descrizione_origine_nc");
    operatori_ = ListaLookup::crea(db,
                                   "SELECT id_operatore, nome_operatore || ' ' || cognome_operatore AS nome"
                                   "  FROM operatori ORDER BY id_operatore",
                                   "id_operatore", "nome");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* testa = new QHBoxLayout;
    editRNC = new QLineEdit(this);
    editRNC->setObjectName(QStringLiteral("editRNC"));
    editRilevataDa = new QLineEdit(this);
    editRilevataDa->setObjectName(QStringLiteral("editRilevataDa"));
    edNomeRilevatore = new QLineEdit(this);
    edNomeRilevatore->setObjectName(QStringLiteral("edNomeRilevatore"));
    // The detector is the note's unloading operator: shown, not typed.
    for (QLineEdit* e : {editRNC, editRilevataDa, edNomeRilevatore}) e->setReadOnly(true);
    editRNC->setMaximumWidth(110);
    editRilevataDa->setMaximumWidth(60);
    auto* etichetta = new QLabel(QStringLiteral("RNC N°"), this);
    etichetta->setBuddy(editRNC);
    testa->addWidget(etichetta);
    testa->addWidget(editRNC);
    testa->addWidget(new QLabel(QStringLiteral("Rilevata da"), this));
    testa->addWidget(editRilevataDa);
    testa->addWidget(edNomeRilevatore, 1);
    layout->addLayout(testa);

    auto* corpo = new QHBoxLayout;
    gridNC = new KvaGriglia(this, QStringLiteral("gridNC"));
    FrameNavBarGrigliaNC = new TFrameNavBarGriglia(this);
    FrameNavBarGrigliaNC->setObjectName(QStringLiteral("FrameNavBarGrigliaNC"));
    corpo->addWidget(FrameNavBarGrigliaNC);
    corpo->addWidget(gridNC, 1);
    layout->addLayout(corpo, 1);

    // Id 0 is also what caricaPer passes for a note not stored yet, so the frame starts in the
    // same state as for a new note.
    lista_ = nc_ddt::CaricaLista(db, 0);
    creaGriglia();
    creaBarra();
    impostaDidascalia(false);
    mostraTestata();
}

// lista_ is destroyed before the QWidget base deletes its child widgets, so the grid would outlive
// the rows it points to. It is detached first.
TFrameNonConformitaDDT::~TFrameNonConformitaDDT() { gridNC->impostaRowSet(nullptr); }

void TFrameNonConformitaDDT::creaGriglia() {
    // The grid keeps the address of lista_. Later code therefore replaces the content of this
    // object and never the object itself.
    gridNC->impostaRowSet(&lista_);
    // The columns share ownership of the same ListaLookup objects the frame holds, which is why
    // RicaricaListe can refresh them without rebuilding the columns.
    auto lookup = [](std::shared_ptr<ListaLookup> lista, std::vector<std::pair<QString, QString>> colonne) {
        return std::make_shared<LookupGriglia>(LookupGriglia{.lista = std::move(lista), .colonne = std::move(colonne)});
    };
    const auto codici = lookup(codici_, {{"codice_nc", "Codice"}, {"descrizione_nc", "Descrizione"}});
    const auto articoli = lookup(articoli_, {{"codice_articolo", "Articoli"}, {"descrizione_articolo", "Descrizione"}});
    const auto magazzini = lookup(magazzini_, {{"codice_magazzino", "Magazzino"}, {"nome_magazzino", "Descrizione"}});
    const bool conRnc = registroFinestre().haFinestra(FinestraNC);
    const auto origini = lookup(origini_, {{"codice_origine_nc", "Origine"}, {"descrizione_origine_nc", "Descrizione"}});
    const auto rilevatori = lookup(operatori_, {{"id_operatore", "ID"}, {"nome", "Nome"}});
    auto nascosta = [](const QString& campo, const QString& didascalia) {
        return ColonnaGriglia{.campo = campo, .didascalia = didascalia, .modificabile = false, .visibile = false};
    };
    // Unlike nascosta, this leaves modificabile at its default: an edit of
    // responsabile_rilevazione is answered by rilevatoreScelto.
    auto nascostaConLista = [](const QString& campo, const QString& didascalia, std::shared_ptr<LookupGriglia> l) {
        return ColonnaGriglia{.campo = campo, .didascalia = didascalia, .visibile = false, .lookup = std::move(l)};
    };
    // The picture and the tooltip of stato_nc are both worked out from StatoNc at display time, so
    // they follow the row without a refresh of their own. An open row with a code gives 1 and
    // shows the Informazione picture.
    gridNC->modello()->impostaColonne({
        {.campo = "data_ora_rilevazione", .didascalia = "Data", .modificabile = false, .larghezza = 75,
         .formato = {.formatoData = "dd/MM/yyyy"}},
        {.campo = "codice_nc", .didascalia = "Codice NC", .larghezza = 80, .lookup = codici},
        {.campo = "descrizione_nc", .didascalia = "Note", .larghezza = 160},
        {.campo = "codice_articolo", .didascalia = "Articolo", .larghezza = 100, .lookup = articoli},
        {.campo = "revisione_articolo", .didascalia = "Rev.", .larghezza = 35},
        {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false, .larghezza = 180},
        {.campo = "quantita", .didascalia = "Q.tà", .larghezza = 60, .formato = {.maschera = ",0.#####;-,0.#####"}},
        {.campo = "id_nc", .didascalia = "ID NC", .modificabile = false, .larghezza = 45},
        {.campo = NcDdtColonnaRnc, .didascalia = "", .modificabile = false, .visibile = conRnc, .larghezza = 40},
        {.campo = "id_lotto_materiale", .didascalia = "Id Lotto Materiale", .larghezza = 80},
        {.campo = "codice_magazzino", .didascalia = "Magazzino", .larghezza = 70, .lookup = magazzini},
        {.campo = "stato_nc", .didascalia = "", .modificabile = false, .larghezza = 30,
         .immagine = [](const RowSet& righe, int r) { return ImmagineStatoNc(nc_ddt::StatoNc(righe, r)); },
         .soloImmagine = true,
         .suggerimento = [this](int r) { return nc_ddt::DescrizioneStato(nc_ddt::StatoNc(lista_, r)); }},
        nascosta("hint", "Natura NC"),
        nascostaConLista("responsabile_rilevazione", "ID Rilevatore", rilevatori),
        nascosta("nome_rilevatore", "Nome"),
        nascostaConLista("codice_origine_nc", "Origine", origini),
        nascosta("id_ddt_ingresso", "Id DDT"),
        nascosta("numero_riga", "Riga DDT"),
        nascosta("id_ordine_fornitore", "Ordine Fornitore"),
        nascosta("sn", "SN"),
        nascosta("lotto_produzione", "Lotto Produzione"),
        nascosta("chiusa", "NC Chiusa"),
    });
    KvaRowSetModel* m = gridNC->modello();
    // The column index is ignored: a closed row answers no for every column, including those
    // declared editable above.
    m->impostaModificabilita([this](int riga, int) { return !lista_.at(riga, "chiusa").asBoolean(); });
    // The two style names are the ones creaBarra uses for the legend. Changing one here means
    // changing it there, or the legend no longer explains the rows.
    m->impostaStileRiga([this](int riga) {
        return lista_.at(riga, "chiusa").asBoolean() ? QStringLiteral("cxStyleMovimentiMagazzinoPositivi")
                                                     : QStringLiteral("cxStyleMovimentiMagazzinoNegativi");
    });
    QTreeView* vista = gridNC->vista();
    // The delegate is bound to a column index, so the columns must already be set. The view does
    // not take ownership of a delegate, hence the view as its parent.
    vista->setItemDelegateForColumn(m->colonnaDi(NcDdtColonnaRnc), new NcDdtDelegatoRnc(vista));
    connect(vista, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        if (gridNC->modello()->colonna(i.column()).campo != NcDdtColonnaRnc) return;
        // The view's index is turned into a row of lista_, because ApriRapporto indexes the list
        // and not the view.
        const int r = gridNC->rigaSorgente(i);
        eseguiGestito([this, r] { ApriRapporto(r); });
    });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { avvisaModifica(); });
    // Three fields carry a dependent text: the code sets dnc, the article sets its description,
    // the detector sets the name. A change to another field needs nothing more here.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int r, const QString& campo) {
        if (r < 0 || r >= lista_.rowCount()) return;
        eseguiGestito([&] {
            if (campo == "codice_nc") codiceScelto(r);
            if (campo == "codice_articolo") articoloScelto(r);
            if (campo == "responsabile_rilevazione") rilevatoreScelto(r);
        });
    });
    connect(gridNC, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraTestata(); });
    // preso stays false unless rilascioRighe returns true, so a drop interrupted by an error
    // inside eseguiGestito does not count as taken.
    gridNC->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        bool preso = false;
        eseguiGestito([&] { preso = rilascioRighe(p); });
        return preso;
    });
    gridNC->impostaTestoVuoto(QStringLiteral("<Nessuna Non Conformità>"));
}

void TFrameNonConformitaDDT::creaBarra() {
    TFrameNavBarGriglia* bar = FrameNavBarGrigliaNC;
    bar->ImpostaGriglia(gridNC);
    bar->ImpostaTitoloStampa(nc_ddt::Didascalia);
    bar->nbgRighe->intestazione()->setText(QStringLiteral("NC"));
    bar->nbiAggiungi->setText(QStringLiteral("Nuova"));
    QAction* duplica = bar->nbiAusiliario[0];
    duplica->setText(QStringLiteral("Duplica Riga"));
    duplica->setVisible(true);
    bar->nbgRighe->aggiungiVoce(duplica);
    // Removes every receiver of the bar's add action, so that a click runs NuovaRiga alone, which
    // fills in the note, report and detector. It must stand before the connect below, which it
    // would otherwise undo as well.
    disconnect(bar->nbiAggiungi, &QAction::triggered, nullptr, nullptr);
    connect(bar->nbiAggiungi, &QAction::triggered, this, [this] { eseguiGestito([this] { NuovaRiga(); }); });
    connect(duplica, &QAction::triggered, this, [this] { eseguiGestito([this] { DuplicaRiga(); }); });

    bar->ImpostaLegenda(
        {{TFrameNavBarGriglia::ColoreStile("cxStyleMovimentiMagazzinoPositivi"), QStringLiteral("NC Chiuse")},
         {TFrameNavBarGriglia::ColoreStile("cxStyleMovimentiMagazzinoNegativi"), QStringLiteral("NC Aperte")}});
}

// ---- showing ----------------------------------------------------------------------------

int TFrameNonConformitaDDT::corrente() const {
    // The result is a valid index of lista_, or -1 for an empty list. When the grid has no usable
    // row the first one stands in: with three rows and a grid row of -1 the result is 0.
    const int r = gridNC->rigaCorrente();
    if (r >= 0 && r < lista_.rowCount()) return r;
    return lista_.isEmpty() ? -1 : 0;
}

void TFrameNonConformitaDDT::aggiornaGriglia(int riga) {
    // The model is refreshed before the row is focused, so that a row just appended exists in the
    // grid. A riga outside the list, such as -1, leaves the focus alone.
    gridNC->modello()->aggiorna();
    impostaDidascalia(!lista_.isEmpty());
    if (riga >= 0 && riga < lista_.rowCount()) gridNC->impostaRigaCorrente(riga);
    mostraTestata();
}

// The report of the focused row with its detector; empty for a row not in a report.
void TFrameNonConformitaDDT::mostraTestata() {
    const int r = corrente();
    // The test on r comes first because corrente gives -1 for an empty list, and no field may be
    // read then.
    const bool conRapporto = r >= 0 && !lista_.value(r, "id_rnc").isNull();
    editRNC->setText(conRapporto ? lista_.at(r, "id_rnc").asString() : QString());
    editRilevataDa->setText(conRapporto ? lista_.at(r, "responsabile_rilevazione").asString() : QString());
    edNomeRilevatore->setText(conRapporto ? lista_.at(r, "nome_rilevatore").asString() : QString());
}

void TFrameNonConformitaDDT::impostaDidascalia(bool conRighe) {
    // The asterisk means that the note has non-conformities, not that there are unsaved changes;
    // those are reported by modificato.
    const QString testo = conRighe ? nc_ddt::Didascalia + QStringLiteral(" *") : nc_ddt::Didascalia;
    setWindowTitle(testo);
    // The cast gives null when the frame has no parent or sits in something other than a dock, and
    // then just the frame's own title changes.
    if (auto* dock = qobject_cast<QDockWidget*>(parentWidget())) dock->setWindowTitle(testo);
}

void TFrameNonConformitaDDT::mostraColonna(const QString& campo, bool visibile) {
    KvaRowSetModel* m = gridNC->modello();
    m->modificaColonna(m->colonnaDi(campo), [visibile](ColonnaGriglia& c) { c.visibile = visibile; });
}

// ---- FrameGestione ----------------------------------------------------------------------

void TFrameNonConformitaDDT::caricaPer(const gestione::ChiaviRecord& chiavi) {
    // A missing key and a provisional one both become 0, the value the rest of the frame reads as
    // "note not stored yet".
    const QVariant chiave = chiavi.value(QStringLiteral("id_ddt_ingresso"));
    CaricaNonConformita(chiave.isNull() || gestione::eProvvisoria(chiave) ? 0 : Campo(chiave).asInteger());
}

bool TFrameNonConformitaDDT::modificato() const { return lista_.hasPendingUpdates(); }

// Written after the note, in its unit of work, on a copy of the list: a
// save that rolls back leaves the rows and the report id as they were.
gestione::ParteSalvataggio TFrameNonConformitaDDT::parteSalvataggio() {
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("non_conformita");
    p.modificata = [this] { return lista_.hasPendingUpdates(); };
    // The codes are checked when something is pending, so a list left untouched does not hold up
    // the saving of the note.
    p.valida = [this] {
        if (lista_.hasPendingUpdates()) nc_ddt::ControllaCodici(lista_);
    };
    // The note's id is taken from chiavi and not from idDDT_, which is still 0 for a note first
    // stored in this same save. The report id is parked in rapportoScritto_ until conferma, and an
    // idRnc_ of 0 lets RegistraNonConformita find or number the report.
    p.scrivi = [this](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        scritta_ = lista_;
        rapportoScritto_ = nc_ddt::RegistraNonConformita(
            uow.db(), scritta_, Campo(chiavi.value(QStringLiteral("id_ddt_ingresso"))).asInteger(), idRnc_);
    };
    // Relies on scrivi having filled scritta_ and rapportoScritto_. The focused row is read before
    // the list is replaced, and commitUpdates then clears the pending state, without which the
    // frame would still count as modified.
    p.conferma = [this] {
        const int riga = corrente();
        lista_ = std::move(scritta_);
        scritta_ = RowSet();
        lista_.commitUpdates();
        idRnc_ = rapportoScritto_;
        haNonConformita_ = true;
        aggiornaGriglia(riga);
    };
    // Dropping the copy is enough, since scrivi touched neither lista_ nor idRnc_.
    p.ripristina = [this] { scritta_ = RowSet(); };
    p.annulla = [this] { ScartaModifiche(); };
    return p;
}

// ---- FrameNonConformitaDDT --------------------------------------------------------------

void TFrameNonConformitaDDT::CaricaNonConformita(int idDDTIngresso) {
    Connection& db = ConnessionePrincipale();
    idDDT_ = idDDTIngresso;
    nota_ = idDDT_ > 0 ? nc_ddt::LeggiNota(db, idDDT_) : nc_ddt::DatiNota();
    // The new rows go in through the model, which is bound to lista_; the lines below already read
    // them there. Pending changes of the previous content are lost.
    gridNC->modello()->sostituisci(nc_ddt::CaricaLista(db, idDDT_));
    haNonConformita_ = !lista_.isEmpty();
    // The first row's report stands for the whole note. With no rows the id is 0, and the next
    // write looks for a report or numbers a new one.
    idRnc_ = haNonConformita_ ? lista_.at(0, "id_rnc").asInteger() : 0;
    impostaDidascalia(haNonConformita_);
    // Puts back the columns that ProponiNonConformita and rilascioRighe may have switched for the
    // previous note.
    mostraColonna("hint", false);
    mostraColonna("codice_magazzino", true);
    mostraColonna(NcDdtColonnaRnc, registroFinestre().haFinestra(FinestraNC));
    aggiornaGriglia(haNonConformita_ ? 0 : -1);
}

void TFrameNonConformitaDDT::ProponiNonConformita(int idDDTIngresso) {
    Connection& db = ConnessionePrincipale();
    // The note's data are read again for another note, or when no subject is known yet. The list
    // is not reloaded: proposals are added to the rows already there, pending ones included.
    if (idDDTIngresso != idDDT_ || nota_.soggetto.isEmpty()) {
        idDDT_ = idDDTIngresso;
        nota_ = nc_ddt::LeggiNota(db, idDDT_);
    }
    mostraColonna("hint", false);
    // Rows are appended, so the old count is the index of the first new one: with 2 rows and 3
    // proposals the new rows are 2, 3 and 4, and the focus goes to 2.
    const int prima = lista_.rowCount();
    // A missing report is passed as a null value and not as 0, because mostraTestata,
    // IdRncCorrente and ApriRapporto recognise a row without a report by isNull.
    const int aggiunte = nc_ddt::Proponi(db, lista_, idDDT_, idRnc_ > 0 ? QVariant(idRnc_) : QVariant(), nota_,
                                         db.adesso());
    if (aggiunte > 0) {
        // The reason of the proposals takes the place of the warehouse, which may stay empty here
        // because it is filled in when the list is written.
        mostraColonna("codice_magazzino", false);
        mostraColonna("hint", true);
    }
    aggiornaGriglia(aggiunte > 0 ? prima : corrente());
}

QVariant TFrameNonConformitaDDT::IdNcRilevataCorrente() const {
    const int r = corrente();
    // Without a report the result is null, even if a row is focused.
    if (idRnc_ <= 0 || r < 0) return {};
    return lista_.value(r, "id_nc_rilevata");
}

QVariant TFrameNonConformitaDDT::IdRncCorrente() const {
    const int r = corrente();
    // The row's own report comes before the frame's; the latter serves for rows not yet written
    // and for an empty list.
    if (r >= 0 && !lista_.value(r, "id_rnc").isNull()) return lista_.value(r, "id_rnc");
    return idRnc_ > 0 ? QVariant(idRnc_) : QVariant();
}

void TFrameNonConformitaDDT::ScartaModifiche() {
    // corrente is called after the cancel, since undoing added rows can shorten the list and make
    // the earlier index invalid.
    lista_.cancelUpdates();
    aggiornaGriglia(corrente());
}

void TFrameNonConformitaDDT::DimenticaRapporto() {
    // Rows already in the list keep their id_rnc, so the header and IdRncCorrente still show it
    // for them. What changes is that new rows start without a report and the next write is given
    // 0.
    idRnc_ = 0;
    mostraTestata();
}

// ---- commands ---------------------------------------------------------------------------

void TFrameNonConformitaDDT::RicaricaListe() {
    for (const auto& lista : {codici_, articoli_, magazzini_, origini_, operatori_}) lista->ricarica();
    // The lists are reloaded in place and no row changes, so the view has to be told to repaint
    // the descriptions.
    gridNC->vista()->viewport()->update();
}

bool TFrameNonConformitaDDT::notaSalvata() {
    // May ask the user and save the whole form, which can reload this frame. Callers therefore
    // call it before they read idDDT_, idRnc_, nota_ or the row count.
    if (idDDT_ > 0) return true;
    auto* finestra = qobject_cast<TFormGestione*>(window());
    // A frame outside a TFormGestione, or in a form that is idle, is refused without a question,
    // as there is no note to save.
    if (!finestra || finestra->Stato() == fgIniziale || finestra->Stato() == fgInactive) return false;
    if (Dlg::MessaggioDlg(nc_ddt::DomandaSalvaNota, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return false;
    finestra->actSalvaExecute();
    // The outcome is judged by idDDT_ and not by the save command: if the save fails or is given
    // up, the id is still 0 and the caller stops.
    return idDDT_ > 0;
}

int TFrameNonConformitaDDT::NuovaRiga() {
    if (!notaSalvata()) return -1;
    // idNc keeps its default 0, which marks the row as one to be numbered when the list is
    // written.
    nc_ddt::NuovaNonConformita n;
    n.idRnc = idRnc_ > 0 ? QVariant(idRnc_) : QVariant();
    n.idDDT = idDDT_;
    n.nomeRilevatore = nota_.nomeResponsabile;
    n.origine = nota_.soggetto;
    n.rilevazione = ConnessionePrincipale().adesso();
    const int r = nc_ddt::Accoda(lista_, n);
    // NuovaNonConformita has no warehouse field, so the value is set after the row exists.
    lista_.setValue(r, "codice_magazzino", nc_ddt::MagazzinoNuovaRiga);
    aggiornaGriglia(r);
    avvisaModifica();
    return r;
}

int TFrameNonConformitaDDT::DuplicaRiga() {
    // With no focused row the first one is copied; -1 is returned when the list is empty.
    const int sorgente = corrente();
    if (sorgente < 0) return -1;
    const int r = nc_ddt::Duplica(lista_, sorgente, idRnc_ > 0 ? QVariant(idRnc_) : QVariant(), nota_,
                                  ConnessionePrincipale().adesso());
    aggiornaGriglia(r);
    avvisaModifica();
    return r;
}

bool TFrameNonConformitaDDT::rilascioRighe(const PayloadRegistro& payload) {
    // notaSalvata stands last because it can open a question and save: a drop from another grid or
    // an empty one is turned away before that.
    if (payload.registro != FrameNonConformitaDDT::SorgenteRigheDDT || payload.isEmpty() || !notaSalvata())
        return false;
    const int prima = lista_.rowCount();
    // A count of 0 means that no dropped row had an article. The drop is then refused, and the
    // form is not marked as modified.
    if (nc_ddt::AccodaRigheNota(lista_, payload, idDDT_, idRnc_ > 0 ? QVariant(idRnc_) : QVariant(), nota_,
                                ConnessionePrincipale().adesso()) == 0)
        return false;
    mostraColonna("hint", true);
    mostraColonna("id_lotto_materiale", true);
    aggiornaGriglia(prima);
    avvisaModifica();
    return true;
}

void TFrameNonConformitaDDT::ApriRapporto(int riga) {
    // A row not yet written to a report has nothing to open, so a click on its button does
    // nothing.
    if (riga < 0 || riga >= lista_.rowCount() || lista_.value(riga, "id_rnc").isNull()) return;
    if (!registroFinestre().haFinestra(FinestraNC)) return;
    const QVariant id = lista_.value(riga, "id_rnc");
    if (auto* w = qobject_cast<TFormGestione*>(registroFinestre().apri(FinestraNC, window(), Apertura::S)))
        w->PosizionaSuRecord(QStringLiteral("id_rnc"), id, 1);
}

// A code whose class needs segregation does not fit a documentary row.
void TFrameNonConformitaDDT::codiceScelto(int riga) {
    const QString codice = lista_.at(riga, "codice_nc").asString().trimmed();
    // An empty code gives -1. So does one missing from the list, as the tests on i below assume,
    // and both count as needing no segregation.
    const int i = codice.isEmpty() ? -1 : codici_->indiceDi(codice);
    const bool segregazione = i >= 0 && codici_->righe().at(i, "necessita_segregazione").asBoolean();
    if (nc_ddt::CodiceNonAmmesso(lista_.at(riga, "tipononconformita").asString(), segregazione)) {
        // Code and description are cleared together and the row is redrawn before the message, so
        // the grid no longer shows the refused code while the user reads it. For example, a
        // TipoQuantitaDiversa row given a code with necessita_segregazione true ends up without a
        // code.
        lista_.setValue(riga, "codice_nc", QVariant());
        lista_.setValue(riga, "dnc", QVariant());
        gridNC->modello()->rigaCambiata(riga);
        Dlg::MessaggioDlg(nc_ddt::AvvisoSegregazione, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // Written even when no code is found, so that dnc does not keep the description of the
    // previous code.
    lista_.setValue(riga, "dnc", i >= 0 ? QVariant(codici_->descrizione(i)) : QVariant());
    gridNC->modello()->rigaCambiata(riga);
}

void TFrameNonConformitaDDT::rilevatoreScelto(int riga) {
    const QVariant id = lista_.value(riga, "responsabile_rilevazione");
    // Clearing the detector clears the name too. The header shows both, hence the mostraTestata
    // below.
    lista_.setValue(riga, "nome_rilevatore", id.isNull() ? QVariant() : QVariant(operatori_->descrizioneDi(id)));
    gridNC->modello()->rigaCambiata(riga);
    mostraTestata();
}

void TFrameNonConformitaDDT::articoloScelto(int riga) {
    const QString codice = lista_.at(riga, "codice_articolo").asString().trimmed();
    // Emptying the article leaves the description as it was.
    if (codice.isEmpty()) return;
    lista_.setValue(riga, "descrizione_articolo", articoli_->descrizioneDi(codice));
    gridNC->modello()->rigaCambiata(riga);
}
