// The tabs of the machines window: memberships and activities, the set-up
// panel "Allestimento" and the light maintenance panel "Manutenzioni".
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "risorse/macchine/TFormRisorseTecnologiche.h"
#include "risorse/macchine/TFrameTagsRisorsa.h"
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBox>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace rt = risorseTecnologiche;

namespace {

// The name carried by rows dragged out of the grid of Wp lots. creaAllestimento registers the drag
// under it and rilascioLotti refuses a payload with another name, so both ends must use this one
// constant.
const QString RegistroLottiWp = QStringLiteral("gridLottiWp");

// A code chosen from a list, shown by the list's description; the editor lists code and name.
class DelegatoListaMacchina : public QStyledItemDelegate {
public:
    // The list is shared, not copied, so rows loaded into it later are seen by the cells and by
    // editors opened afterwards. `colonnaNome` is the column printed after the code in the editor;
    // the cell itself uses the list's own description.
    DelegatoListaMacchina(std::shared_ptr<ListaLookup> lista, QString colonnaNome, QObject* parent)
        : QStyledItemDelegate(parent), lista_(std::move(lista)), colonnaNome_(std::move(colonnaNome)) {}

    // Falls back to the plain value when the list does not know the code, so a row holding a code
    // that has left the list still shows it instead of an empty cell.
    QString displayText(const QVariant& valore, const QLocale& locale) const override {
        if (lista_->indiceDi(valore) >= 0) return lista_->descrizioneDi(valore);
        return QStyledItemDelegate::displayText(valore, locale);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        // The empty first entry has a null value and lets the user clear the field. It also shifts
        // the rest by one: row 0 of the list becomes entry 1, which setEditorData counts on.
        c->addItem(QString(), QVariant());
        const RowSet& righe = lista_->righe();
        // The text joins code and name for reading, while the entry's data is the raw code.
        // setModelData stores the data, so the wording can change without touching what is saved.
        for (int i = 0; i < righe.rowCount(); ++i)
            c->addItem(righe.at(i, lista_->colonnaCodice()).asString() + QStringLiteral(" - ") +
                           righe.at(i, colonnaNome_).asString(),
                       righe.value(i, lista_->colonnaCodice()));
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        const int i = lista_->indiceDi(indice.data(Qt::EditRole));
        // A code found at row 2 of the list selects entry 3; a code the list does not hold selects
        // the empty entry 0.
        c->setCurrentIndex(i < 0 ? 0 : i + 1);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        // The entry's data goes to the model, not its text, so the empty entry stores a null value
        // rather than an empty string.
        modello->setData(indice, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
    }

private:
    std::shared_ptr<ListaLookup> lista_;
    QString colonnaNome_;
};

// Binds the grid to a row set owned by the form and passed by address, so the set must live as
// long as the grid uses it. Code that changes the rows directly has to call aggiorna() on the
// model afterwards, as the drop handlers do.
KvaGriglia* grigliaMacchina(QWidget* parent, const char* nome, RowSet* righe, std::vector<ColonnaGriglia> colonne) {
    auto* g = new KvaGriglia(parent, nome);
    g->impostaRowSet(righe);
    g->modello()->impostaColonne(std::move(colonne));
    return g;
}

// A grid with its bar on the right; the bar offers only the items named.
TFrameNavBarGriglia* barraMacchina(QWidget* contenitore, KvaGriglia* griglia, const char* nome, bool aggiungi) {
    // The layout is installed on `contenitore`, which must not have one yet. The addWidget calls
    // below also make the grid and the bar its children.
    auto* h = new QHBoxLayout(contenitore);
    h->setContentsMargins(0, 0, 0, 0);
    auto* barra = new TFrameNavBarGriglia(contenitore);
    barra->setObjectName(nome);
    barra->ImpostaGriglia(griglia);
    barra->nbiAggiungi->setVisible(aggiungi);
    for (QAction* a : {barra->nbiStampa, barra->nbiEsportaCSV, barra->nbiEsportaXLS}) a->setVisible(false);
    // Stretch 1, against 0 for the bar, gives the grid the extra width when the window grows.
    h->addWidget(griglia, 1);
    h->addWidget(barra);
    return barra;
}

// The bar's item runs `azione` in place of its own handler.
void sostituisciVoce(TFrameNavBarGriglia* barra, QAction* voce, QObject* contesto, std::function<void()> azione) {
    // Without this the bar's own handler would run as well as `azione`. The null slot drops every
    // connection from this signal to the bar; other receivers of the item keep theirs.
    QObject::disconnect(voce, &QAction::triggered, barra, nullptr);
    // The connection ends when `contesto` is destroyed, so an action that captures the form cannot
    // run after the form has gone.
    QObject::connect(voce, &QAction::triggered, contesto, std::move(azione));
}

QGroupBox* gruppoMacchina(const QString& titolo, QWidget* parent, QWidget* contenuto) {
    auto* g = new QGroupBox(titolo, parent);
    auto* v = new QVBoxLayout(g);
    v->setContentsMargins(2, 2, 2, 2);
    // The grid was created under another parent, such as the splitter; here it moves into the box,
    // which from then on owns it.
    contenuto->setParent(g);
    v->addWidget(contenuto);
    return g;
}

}  // namespace

// Tabs appear in the order they are added. creaAllestimento and creaManutenzioni append their own
// tab to schedeDettagli, so it must exist before they run, and the place of their calls decides
// where their tabs stand.
void TFormRisorseTecnologiche::creaSchede() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");

    auto* paginaClassi = new QWidget(schedeDettagli);
    paginaClassi->setObjectName("tabClassi");
    gridClassi = grigliaMacchina(
        paginaClassi, "gridClassi", &dati_.classi,
        {{.campo = "codice_classe_risorsa", .didascalia = "Codice", .modificabile = false, .larghezza = 120},
         {.campo = "descrizione_classe_risorsa",
          .didascalia = "Descrizione",
          .modificabile = false,
          .larghezza = 300}});
    // No add item: new memberships come from rows dropped on the grid, which rilascioClassi
    // handles.
    navBarClassi = barraMacchina(paginaClassi, gridClassi, "navBarClassi", false);
    gridClassi->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioClassi(p); });
    // A membership removed: the activities follow.
    connect(gridClassi->modello(), &KvaRowSetModel::datiModificati, this, [this] {
        // A change reported while a record is loading is not the user's. Without this guard a
        // record just opened would reload its activities and count as modified.
        if (caricamento_) return;
        // The activities depend on the memberships, so dati_ is brought up to date first and only
        // then shown; the other way round the tab would still list the old ones.
        rt::ricaricaAttivita(ConnessionePrincipale(), dati_);
        mostraAttivita();
        ImpostaDatiModificati();
    });
    schedeDettagli->addTab(paginaClassi, "Classe di Appartenenza");

    gridAttivita = grigliaMacchina(
        schedeDettagli, "gridAttivita", &dati_.attivita,
        {{.campo = "codice_attivita", .didascalia = "Codice", .modificabile = false, .larghezza = 120},
         {.campo = "nome_attivita", .didascalia = "Descrizione", .modificabile = false, .larghezza = 300}});
    gridAttivita->modello()->impostaSolaLettura(true);
    schedeDettagli->addTab(gridAttivita, "Attività");

    creaAllestimento();
    creaManutenzioni();

    frameTags = new TFrameTagsRisorsa(schedeDettagli);
    frameTags->setObjectName("frameTags");
    // The tags panel keeps its own row set, outside dati_, so it has to report its changes for the
    // form to count as modified.
    frameTags->impostaAvvisoModifica([this] { modificato(); });
    schedeDettagli->addTab(frameTags, "Tags di Acquisizione");
    schedeDettagli->setCurrentIndex(0);
}

// Builds one toolbox with three pages: raw material lots, equipment and machine programs. On the
// first two the source of the drag stands beside the grid that receives it, and the drop handlers
// copy the dragged rows into dati_.
void TFormRisorseTecnologiche::creaAllestimento() {
    barraAllestimento = new QToolBox(schedeDettagli);
    barraAllestimento->setObjectName("nbAllestimento");

    auto* lotti = new QSplitter(Qt::Horizontal, barraAllestimento);
    lotti->setObjectName("splitterLotti");
    auto* sinistra = new QSplitter(Qt::Vertical, lotti);
    gridArticoliWp = grigliaMacchina(
        sinistra, "gridArticoliWp", &articoliWp_,
        {{.campo = "codice_articolo", .didascalia = "Codice Articolo", .modificabile = false, .larghezza = 120},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false, .larghezza = 200},
         {.campo = "quantita", .didascalia = "Q.tà", .modificabile = false, .larghezza = 70}});
    gridLottiWp = grigliaMacchina(
        sinistra, "gridLottiWp", &lottiWp_,
        {{.campo = "id_lotto_materiale", .didascalia = "ID Lotto Ingresso", .modificabile = false, .larghezza = 110},
         {.campo = "quantita", .didascalia = "Q.tà", .modificabile = false, .larghezza = 70}});
    // Both grids only show what was read for the Wp warehouse. The lots can be dragged out of
    // theirs, but neither grid is edited.
    for (KvaGriglia* g : {gridArticoliWp, gridLottiWp}) g->modello()->impostaSolaLettura(true);
    gridLottiWp->impostaTrascinamento(RegistroLottiWp, {"id_lotto_materiale"});
    sinistra->addWidget(gruppoMacchina("Articoli presi in Wp", sinistra, gridArticoliWp));
    sinistra->addWidget(gruppoMacchina("Lotti Presenti in Wp", sinistra, gridLottiWp));
    // Choosing an article reloads the lots below it. rilascioLotti relies on this link, because it
    // takes the article of a dropped lot from the current row here.
    connect(gridArticoliWp, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int r) { eseguiProtetto([this, r] { articoloFocalizzato(r); }); });
    auto* destra = new QWidget(lotti);
    gridLotti = grigliaMacchina(
        destra, "gridLotti", &dati_.lotti,
        {{.campo = "id_lotto_materiale", .didascalia = "ID Lotto", .modificabile = false, .larghezza = 90},
         {.campo = "codice_articolo", .didascalia = "Codice Articolo", .modificabile = false, .larghezza = 120},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false, .larghezza = 200},
         {.campo = "quantita_lotto", .didascalia = "Q.tà", .modificabile = false, .larghezza = 70}});
    navBarLotti = barraMacchina(destra, gridLotti, "navBarLotti", false);
    gridLotti->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioLotti(p); });
    // The order of these two calls puts the Wp lists on the left and the machine's lots on the
    // right.
    lotti->addWidget(sinistra);
    lotti->addWidget(destra);
    barraAllestimento->addItem(lotti, "Lotti Materia Prima");

    auto* attrezzature = new QSplitter(Qt::Horizontal, barraAllestimento);
    attrezzature->setObjectName("splitterAttrezzature");
    auto* montate = new QWidget(attrezzature);
    gridAttrezzature = grigliaMacchina(
        montate, "gridAttrezzature", &dati_.attrezzature,
        {{.campo = "codice_attrezzatura", .didascalia = "Codice Attrezzatura", .modificabile = false, .larghezza = 150},
         {.campo = "descrizione_attrezzatura",
          .didascalia = "Descrizione Attrezzatura",
          .modificabile = false,
          .larghezza = 250}});
    navBarAttrezzature = barraMacchina(montate, gridAttrezzature, "navBarAttrezzature", false);
    gridAttrezzature->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioAttrezzature(p); });
    // rilascioAttrezzature recognises the rows dragged from this register by the frame's object
    // name, so the name has to stay unique among the drag sources.
    TFrameRegistroSpalla* r = frameRegistroAttrezzature =
        new TFrameRegistroSpalla(attrezzature, "frameRegistroAttrezzature");
    // Fields, table, order, columns and filter are all set before Apri, so the register opens with
    // its settings complete.
    r->Inizializza(false);
    r->ImpostaCampi("codice_attrezzatura,descrizione_attrezzatura");
    r->ImpostaTabella("attrezzature");
    r->ImpostaOrdinamento("codice_attrezzatura");
    r->AggiungiColonna("codice_attrezzatura", "Codice", true, true, 110);
    r->AggiungiColonna("descrizione_attrezzatura", "Descrizione", false, true, 140);
    r->AggiungiFiltro("codice_attrezzatura,descrizione_attrezzatura", "Codice o Descrizione Attrezzatura");
    r->Apri();
    attrezzature->addWidget(montate);
    attrezzature->addWidget(r);
    barraAllestimento->addItem(attrezzature, "Attrezzature");

    gridProgrammi = grigliaMacchina(
        barraAllestimento, "gridProgrammi", &dati_.programmi,
        {{.campo = "id_file", .didascalia = "ID File", .modificabile = false, .larghezza = 80},
         {.campo = "nome_file", .didascalia = "Nome File", .modificabile = false, .larghezza = 200},
         {.campo = "titolo_documento", .didascalia = "Titolo Documento", .modificabile = false, .larghezza = 250}});
    gridProgrammi->modello()->impostaSolaLettura(true);
    barraAllestimento->addItem(gridProgrammi, "Programmi Macchina");

    // Changes made inside these two grids mark the form through their models, while the drop
    // handlers mark it themselves. The programs grid is read only and needs no connection.
    for (KvaGriglia* g : {gridLotti, gridAttrezzature})
        connect(g->modello(), &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    schedeDettagli->addTab(barraAllestimento, "Allestimento");
}

// Maintenance jobs stand above and the interventions of the current job below. The lower grid has
// no fixed row set: mostraInterventi gives it another one each time the current job changes.
void TFormRisorseTecnologiche::creaManutenzioni() {
    auto* pagina = new QSplitter(Qt::Vertical, schedeDettagli);
    pagina->setObjectName("tabManutenzioni");
    auto* alto = new QWidget(pagina);
    gridManutenzioni =
        grigliaMacchina(alto, "gridManutenzioni", &dati_.manutenzioni,
                        {{.campo = "descrizione_attivita", .didascalia = "Descrizione Intervento", .larghezza = 250},
                         {.campo = "periodicita", .didascalia = "Periodicità", .larghezza = 80},
                         {.campo = "unita_misura_periodicita", .didascalia = "U.M. Periodicità", .larghezza = 100},
                         {.campo = "attivita_esterna", .didascalia = "Intervento Esterno", .larghezza = 100},
                         {.campo = "codice_soggetto", .didascalia = "Fornitore", .larghezza = 200}});
    navBarManutenzioni = barraMacchina(alto, gridManutenzioni, "navBarManutenzioni", true);
    sostituisciVoce(navBarManutenzioni, navBarManutenzioni->nbiAggiungi, this,
                    [this] { eseguiProtetto([this] { AggiungiManutenzione(); }); });
    // Deleting a job also removes its interventions, which the lower grid may be showing at that
    // moment. The bar's own handler is replaced so that EliminaManutenzione can release them
    // first.
    sostituisciVoce(navBarManutenzioni, navBarManutenzioni->nbiElimina, this,
                    [this] { eseguiProtetto([this] { EliminaManutenzione(); }); });
    // The style is worked out from dati_ for the row asked for, so no overdue flag is stored. An
    // empty name leaves the row with its normal look.
    gridManutenzioni->modello()->impostaStileRiga([this](int riga) {
        return rt::scaduta(dati_, riga) ? QStringLiteral("cxStyleManutenzioneScaduta") : QString();
    });
    connect(gridManutenzioni, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraInterventi(); });

    auto* basso = new QWidget(pagina);
    const ColonnaGriglia costo = {
        .campo = "costo_materiali", .didascalia = "Costo Materiali", .larghezza = 110, .formato = {.valuta = true}};
    const ColonnaGriglia data = {.campo = "data_esecuzione_attivita",
                                 .didascalia = "Data Esecuzione Intervento",
                                 .larghezza = 150,
                                 .tipo = TipoDato::DataOra};
    // The grid starts on the empty set because no job is current yet. This also gives its model
    // the columns that the delegate below looks up.
    gridInterventi = grigliaMacchina(
        basso, "gridInterventi", &nessunIntervento_,
        {data,
         {.campo = "tempo_impiegato", .didascalia = "Tempo Impiegato", .larghezza = 100},
         {.campo = "unita_misura_tempo_impiegato", .didascalia = "U.M. Tempo Impiegato", .larghezza = 120},
         costo,
         {.campo = "note_intervento", .didascalia = "Note Intervento", .larghezza = 250},
         {.campo = "rif_rapporto_intervento", .didascalia = "Riferimento Rapporto Intervento", .larghezza = 180}});
    navBarInterventi = barraMacchina(basso, gridInterventi, "navBarInterventi", true);
    // Only adding is replaced here; the other items of this bar keep the bar's own handlers.
    sostituisciVoce(navBarInterventi, navBarInterventi->nbiAggiungi, this,
                    [this] { eseguiProtetto([this] { AggiungiIntervento(); }); });

    auto delega = [](KvaGriglia* g, const QString& campo, std::shared_ptr<ListaLookup> lista, const char* nome) {
        // The column is found by field name, so the model must already have its columns. The view
        // does not take ownership of a delegate, which is why the grid is passed as its parent.
        g->vista()->setItemDelegateForColumn(g->modello()->colonnaDi(campo),
                                             new DelegatoListaMacchina(std::move(lista), nome, g));
    };
    delega(gridManutenzioni, "unita_misura_periodicita", unita_, "nome_unita_misura");
    delega(gridManutenzioni, "codice_soggetto", fornitori_, "nome_soggetto");
    delega(gridInterventi, "unita_misura_tempo_impiegato", unita_, "nome_unita_misura");
    for (KvaGriglia* g : {gridManutenzioni, gridInterventi})
        connect(g->modello(), &KvaRowSetModel::datiModificati, this, [this] { modificato(); });

    pagina->addWidget(alto);
    pagina->addWidget(basso);
    schedeDettagli->addTab(pagina, "Manutenzioni");
}

// ---- showing -------------------------------------------------------------------------------

void TFormRisorseTecnologiche::mostraElenchi() {
    // Refreshes the grids after their row sets were filled directly. The interventions are left
    // out of the loop because their grid may need a different row set, not just a refresh.
    for (KvaGriglia* g : {gridClassi, gridAttivita, gridLotti, gridAttrezzature, gridProgrammi, gridManutenzioni,
                          gridArticoliWp, gridLottiWp})
        g->modello()->aggiorna();
    mostraInterventi();
}

void TFormRisorseTecnologiche::mostraInterventi() {
    RowSet* interventi = rt::interventiDi(ConnessionePrincipale(), dati_, gridManutenzioni->rigaCorrente());
    // With no interventions to show, the grid gets the empty set instead of a null pointer, so it
    // keeps a valid row set to work on.
    gridInterventi->impostaRowSet(interventi ? interventi : &nessunIntervento_);
}

void TFormRisorseTecnologiche::caricaArticoliWp() {
    // The warehouse is kept in a member because articoloFocalizzato needs it later for each
    // article chosen. It must be set before either query, and it comes from the saved code, not
    // from one still being edited.
    magazzinoWp_ = rt::magazzinoDiRiferimento(ConnessionePrincipale(), dati_.codiceSalvato());
    gridArticoliWp->modello()->sostituisci(rt::leggiArticoliWp(ConnessionePrincipale(), magazzinoWp_));
    // The lots are reloaded at once, for the first article or for none, so they never remain those
    // of the previous machine even if the grid reports no change of row.
    articoloFocalizzato(articoliWp_.rowCount() > 0 ? 0 : -1);
}

void TFormRisorseTecnologiche::articoloFocalizzato(int riga) {
    // With three articles, rows 0 to 2 give a code, while -1 and 3 give a null one. A null code
    // empties the lots without running a query.
    const QVariant articolo =
        riga >= 0 && riga < articoliWp_.rowCount() ? articoliWp_.value(riga, "codice_articolo") : QVariant();
    gridLottiWp->modello()->sostituisci(articolo.isNull()
                                            ? RowSet()
                                            : rt::leggiLottiWp(ConnessionePrincipale(), articolo, magazzinoWp_));
}

// ---- drag and drop -------------------------------------------------------------------------

bool TFormRisorseTecnologiche::rilascioAttrezzature(const PayloadRegistro& payload) {
    // Rows from another source, or an empty payload, are refused before anything is changed.
    if (payload.registro != frameRegistroAttrezzature->objectName() || payload.isEmpty()) return false;
    bool aggiunte = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        // Each dragged row is tried on its own. If three are dropped and one is already mounted,
        // two are added and one message appears.
        if (rt::aggiungiAttrezzatura(dati_, payload.valore(i, "codice_attrezzatura"),
                                     payload.valore(i, "descrizione_attrezzatura")))
            aggiunte = true;
        else
            Dlg::MessaggioDlg(rt::MessaggioAttrezzaturaPresente, Dlg::TipoInformazione, Dlg::Ok);
    }
    // The grid is refreshed once, after the loop, and the form is marked only if something was
    // really added. The drop still counts as handled when all its rows were already there.
    if (aggiunte) {
        gridAttrezzature->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

bool TFormRisorseTecnologiche::rilascioLotti(const PayloadRegistro& payload) {
    if (payload.registro != RegistroLottiWp || payload.isEmpty()) return false;
    // The dragged lots do not say which article they belong to here, so code and description come
    // from the current article, whose lots the source grid is showing.
    const int articolo = gridArticoliWp->rigaCorrente();
    if (articolo < 0 || articolo >= articoliWp_.rowCount()) return false;
    bool aggiunti = false;
    for (int i = 0; i < payload.righe.size(); ++i)
        aggiunti |= rt::aggiungiLotto(dati_, payload.valore(i, "id_lotto_materiale"), payload.valore(i, "quantita"),
                                      articoliWp_.value(articolo, "codice_articolo"),
                                      articoliWp_.value(articolo, "descrizione_articolo"));
    if (aggiunti) {
        gridLotti->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

// ---- maintenance ---------------------------------------------------------------------------

void TFormRisorseTecnologiche::AggiungiManutenzione() {
    const int riga = rt::aggiungiManutenzione(dati_);
    // The model has to learn of the new row before the grid can make it current.
    gridManutenzioni->modello()->aggiorna();
    gridManutenzioni->impostaRigaCorrente(riga);
    ImpostaDatiModificati();
}

void TFormRisorseTecnologiche::EliminaManutenzione() {
    const int riga = gridManutenzioni->rigaCorrente();
    // Covers an empty list or no current row, so no question is asked about a row that does not
    // exist.
    if (riga < 0 || riga >= dati_.manutenzioni.rowCount()) return;
    if (Dlg::MessaggioDlg(QStringLiteral("Eliminare la riga selezionata?"), Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    // The grid lets go of the interventions before they go.
    gridInterventi->impostaRowSet(&nessunIntervento_);
    rt::eliminaManutenzione(dati_, riga);
    gridManutenzioni->modello()->aggiorna();
    // Another job, or none, is current after the deletion, so the lower grid leaves the empty set
    // for the interventions of that one.
    mostraInterventi();
    ImpostaDatiModificati();
}

void TFormRisorseTecnologiche::AggiungiIntervento() {
    const int manutenzione = gridManutenzioni->rigaCorrente();
    Connection& db = ConnessionePrincipale();
    const int riga = rt::aggiungiIntervento(db, dati_, manutenzione, db.adesso());
    // A negative row means no intervention was added; the form is then neither refreshed nor
    // marked as modified.
    if (riga < 0) return;
    // A new intervention can change whether the job is overdue, so its row is drawn again with the
    // style worked out afresh.
    gridManutenzioni->modello()->rigaCambiata(manutenzione);
    // The lower grid is bound to the job's interventions first, then refreshed, and only then is
    // the new row made current, since the row number has a meaning only in that set.
    mostraInterventi();
    gridInterventi->modello()->aggiorna();
    gridInterventi->impostaRigaCorrente(riga);
    ImpostaDatiModificati();
}
