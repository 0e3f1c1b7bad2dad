/*
 * Builds the shared pieces of the production progress windows (toolbar commands, grids, docks,
 * side registries and the whole serial number section) and converts between their in-memory row
 * sets and the avanzamento structures. The user edits RowSet tables shown by grids; the righe...
 * functions and mostraSerialNumbers fill those tables from loaded data, and the ...Di functions
 * and datiSerialNumbers read them back. Contesto gives every builder the owner of the connections,
 * the wrapper that runs handlers, and the window's change mark. Handlers keep references to the
 * caller's row sets, grid pointers and SezioneSn, so these must outlive the widgets and stay at
 * the same address. The suspensions dock has to be built before the concomitant one, and the
 * serial registry before its condition is applied.
 */
#include "shopfloor/PannelliAvanzamento.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/forms/TFormProgress.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include "core/KvaEditData.h"
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace Dlg = KvaMessageDialog;
namespace av = avanzamento;

namespace pannelliAvanzamento {

// ---- tables and columns ---------------------------------------------------------------

RowSet tabella(std::initializer_list<const char*> campi) {
    // Each column is described by its name alone, in the order given; the grids add caption, width
    // and type later through colonna().
    std::vector<RowSet::Colonna> c;
    for (const char* n : campi) c.push_back({n});
    return RowSet(c);
}

// These names are written as string literals in righeOperatori, operatoriDi, aggiungiOperatore,
// copiaOperatore and the operators registry, so a renamed column has to change in all of them.
RowSet tabellaOperatori() {
    return tabella({"cognome_operatore", "nome_operatore", "id_operatore", "id_carta_chip", "codice_operatore"});
}

RowSet tabellaSospensioni() { return tabella({"data_ora_inizio", "data_ora_fine", "codice_sospensione"}); }

// usato_riversato holds 0 for used and 1 for returned, and qta_assoluta carries no direction: the
// sign of a movement lives in the first column, not in the quantity.
RowSet tabellaMaterie() {
    return tabella({"codice_articolo", "descrizione_articolo", "revisione_articolo", "codice_unita_misura",
                    "tracciabile", "id_lotto_materiale", "usato_riversato", "codice_magazzino", "qta_assoluta"});
}

ColonnaGriglia colonna(const QString& campo, const QString& didascalia, int larghezza, bool modificabile, TipoDato tipo,
                       bool visibile) {
    return colonnaGriglia(campo, didascalia, larghezza,
                          {.modificabile = modificabile, .visibile = visibile, .tipo = tipo});
}

// ---- lookups --------------------------------------------------------------------------

std::shared_ptr<ListaLookup> listaArticoli() {
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT codice_articolo, descrizione_articolo FROM articoli ORDER BY codice_articolo",
                             "codice_articolo", "descrizione_articolo");
}

std::shared_ptr<ListaLookup> listaSospensioni() {
    return ListaLookup::crea(
        ConnessionePrincipale(),
        "SELECT codice_sospensione, descrizione_sospensione FROM sospensioni ORDER BY codice_sospensione",
        "codice_sospensione", "descrizione_sospensione");
}

// Two fixed rows built by the query itself, with no table behind them. The codes must stay 0 and
// 1, because righeMaterie writes them and materiaDi treats exactly 1 as returned.
std::shared_ptr<ListaLookup> listaMovimento() {
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT 0 AS usato_riversato, 'Usato' AS movimento UNION ALL SELECT 1, 'Riversato'",
                             "usato_riversato", "movimento");
}

// ---- commands -------------------------------------------------------------------------

void comandiRegistrazione(const Contesto& c, TFormGestione* form, QAction*& calcola, QAction*& crea,
                          const QString& testoCrea, const QString& suggerimentoCrea, std::function<void()> faiCalcola,
                          std::function<void()> faiCrea) {
    // The form's own five commands are hidden, not removed, so the two actions added below are
    // what these windows offer in the management bar.
    for (QAction* a : {form->actNuovo, form->actSalva, form->actElimina, form->actStampa, form->actAnnulla})
        a->setVisible(false);
    calcola = form->barraGestione->addAction("Calcola Materie Prime");
    calcola->setObjectName("actCalcolaMateriePrime");
    crea = form->barraGestione->addAction(testoCrea);
    crea->setObjectName("actCreaMovimenti");
    crea->setToolTip(suggerimentoCrea);
    // The handler is moved into the lambda and started through protetto instead of being connected
    // directly. With proprietario as the context object, Qt drops the connection when that object
    // is destroyed.
    QObject::connect(calcola, &QAction::triggered, c.proprietario,
                     [f = std::move(faiCalcola), p = c.protetto] { p(f); });
    QObject::connect(crea, &QAction::triggered, c.proprietario, [f = std::move(faiCrea), p = c.protetto] { p(f); });
}

// ---- small widgets --------------------------------------------------------------------

QLineEdit* solaLettura(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

QToolBar* barra(QWidget* parent, const QString& nome, const QString& titolo) {
    auto* b = new QToolBar(titolo, parent);
    b->setObjectName(nome);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Entries are appended to what the combo already holds, so it is meant to be filled once. The text
// shown is the machine's code, and the description travels as the item's data.
void riempiRisorse(QComboBox* combo) {
    const RowSet macchine = ConnessionePrincipale().query(
        "SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica FROM risorse_tecnologiche"
        " ORDER BY codice_risorsa_tecnologica");
    // The blank first entry lets the user leave the machine unset.
    combo->addItem(QString(), QString());
    for (int i = 0; i < macchine.rowCount(); ++i)
        combo->addItem(macchine.at(i, "codice_risorsa_tecnologica").asString(),
                       macchine.at(i, "descrizione_risorsa_tecnologica").asString());
}

KvaEditDataOra* dataOra(QWidget* parent, const char* nome, const Contesto& c) {
    auto* e = new KvaEditDataOra(parent);
    e->setObjectName(nome);
    QObject::connect(e, &KvaEditDataOra::dateTimeChanged, c.proprietario, [m = c.modificato] { m(); });
    return e;
}

// textChanged is also emitted when code sets the text, so the change mark runs while a record is
// loaded too; the callback in Contesto has to cope with that.
QPlainTextEdit* note(QWidget* parent, const Contesto& c) {
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName("memoNote");
    e->setMaximumHeight(50);
    QObject::connect(e, &QPlainTextEdit::textChanged, c.proprietario, [m = c.modificato] { m(); });
    return e;
}

// The label takes one column and the widget the next `span` columns. With colonna 2 and span 3 the
// label sits in column 2, the widget in 3 to 5, and the next field can start at 6.
void campo(QGridLayout* g, int riga, int colonna, const QString& etichetta, QWidget* w, int span) {
    g->addWidget(new QLabel(etichetta, g->parentWidget()), riga, colonna);
    g->addWidget(w, riga, colonna + 1, 1, span);
}

// ---- toolbar commands -----------------------------------------------------------------

QAction* azioneAggiungi(const Contesto& c, QToolBar* b, KvaGriglia* const& griglia, const char* nome) {
    // The grid is captured as a reference to the caller's pointer, not as its value, so the
    // command may be created before the grid exists. The pointer variable must live as long as the
    // action and be set before the first click.
    QAction* a = b->addAction("Aggiungi", c.proprietario, [&griglia, m = c.modificato] {
        griglia->impostaRigaCorrente(griglia->modello()->aggiungiRiga());
        m();
    });
    a->setObjectName(nome);
    return a;
}

// Removes the focused row. `griglia` is held by reference to the pointer, as dockSospensioni
// needs: it creates this command first and the grid afterwards. `dopo` is optional and runs once
// the row is gone but before the change mark, so it sees the table already shortened.
QAction* azioneRimuovi(const Contesto& c, QToolBar* b, KvaGriglia* const& griglia, const char* nome,
                       const std::function<void()>& dopo) {
    QAction* a = b->addAction("Rimuovi", c.proprietario, [&griglia, dopo, m = c.modificato] {
        const int r = griglia->rigaCorrente();
        // With no focused row nothing is removed, and neither `dopo` nor the change mark runs.
        if (r < 0) return;
        griglia->modello()->eliminaRiga(r);
        if (dopo) dopo();
        m();
    });
    a->setObjectName(nome);
    return a;
}

// `materie` must be the row set shown by `griglia`, since the row number returned by the model is
// used to write into it. The ticket is captured by reference: a new row takes the warehouse of the
// phase current at the click, not the one known when the window was built.
QAction* azioneAggiungiMateria(const Contesto& c, QToolBar* b, KvaGriglia* const& griglia, RowSet& materie,
                               const av::Ticket& ticket) {
    QAction* a = b->addAction("Aggiungi ", c.proprietario, [&griglia, &materie, &ticket, m = c.modificato] {
        const int r = griglia->modello()->aggiungiRiga();
        // A new row starts as used material (0) in the phase's warehouse. The values go straight
        // into the row set, so rigaCambiata has to tell the model before the row is focused.
        materie.setValue(r, "usato_riversato", 0);
        materie.setValue(r, "codice_magazzino", ticket.magazzinoFase);
        griglia->modello()->rigaCambiata(r);
        griglia->impostaRigaCorrente(r);
        m();
    });
    a->setObjectName("actAggiungiMateriaPrima");
    return a;
}

// ---- grids ----------------------------------------------------------------------------

void grigliaOperatori(const Contesto& c, QWidget* parent, KvaGriglia*& griglia, RowSet& righe,
                      const std::shared_ptr<ListaLookup>& lista, std::function<bool(const PayloadRegistro&)> rilascio,
                      std::function<void(int)> scelto) {
    // The new grid is stored in the caller's pointer. Only the ID column can be edited: the names,
    // the badge and the chip card come from the chosen operator, through `scelto` or through a
    // drop.
    griglia = new KvaGriglia(parent, "gridOperatori");
    ColonnaGriglia id = colonna("id_operatore", "ID", 60, true, TipoDato::Intero);
    id.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = lista,
        .colonne = {{"id_operatore", "ID"}, {"cognome_operatore", "Cognome"}, {"nome_operatore", "Nome"}}});
    griglia->modello()->impostaColonne(
        {id, colonna("codice_operatore", "Matricola", 80, false, TipoDato::Testo),
         colonna("cognome_operatore", "Cognome", 150, false, TipoDato::Testo),
         colonna("nome_operatore", "Nome", 150, false, TipoDato::Testo),
         colonna("id_carta_chip", "Id Carta Chip", 90, false, TipoDato::Intero)});
    griglia->impostaRowSet(&righe);
    // Rows are accepted only when dragged from the registry created by registroOperatori,
    // recognised by its frame name; the two literals must stay equal. `fatto` starts false, so the
    // drop counts as taken only when rilascio itself has returned true.
    griglia->impostaGestoreRilascio([rilascio = std::move(rilascio), p = c.protetto](const PayloadRegistro& d, int) {
        if (d.registro != "FrameRegistroOperatori") return false;
        bool fatto = false;
        p([&] { fatto = rilascio(d); });
        return fatto;
    });
    QObject::connect(griglia->modello(), &KvaRowSetModel::cellaModificata, c.proprietario,
                     [scelto = std::move(scelto), p = c.protetto](int riga, const QString& campo) {
                         // Only a change of the ID looks the operator up. copiaOperatore then
                         // writes the other four columns, none of which passes this test, so
                         // filling the row does not start the lookup again.
                         if (campo.compare("id_operatore", Qt::CaseInsensitive) == 0) p([=] { scelto(riga); });
                     });
}

// The scrap column is optional and goes between the code and its description. A changed codice_nc
// runs `scelto` with the row; a change in another column runs `altroCampo`, which may be empty.
void grigliaNonConformita(const Contesto& c, QWidget* parent, KvaGriglia*& griglia, RowSet& righe,
                          const std::shared_ptr<ListaLookup>& lista, bool colonnaScarto, std::function<void(int)> scelto,
                          std::function<void()> altroCampo) {
    griglia = new KvaGriglia(parent, "gridNonConformita");
    ColonnaGriglia codice = colonna("codice_nc", "Codice NC", 90, true, TipoDato::Testo);
    codice.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = lista, .colonne = {{"codice_nc", "Codice NC"}, {"descrizione_nc", "Descrizione NC"}}});
    std::vector<ColonnaGriglia> colonne{colonna("quantita", "Qta.", 60, true, TipoDato::Decimale), codice};
    if (colonnaScarto) colonne.push_back(colonna("scarto_diretto", "Scarto", 50, false, TipoDato::Booleano));
    colonne.push_back(colonna("descrizione_nc", "Descrizione NC", 250, false, TipoDato::Testo));
    griglia->modello()->impostaColonne(colonne);
    griglia->impostaRowSet(&righe);
    QObject::connect(griglia->modello(), &KvaRowSetModel::cellaModificata, c.proprietario,
                     [scelto = std::move(scelto), altroCampo = std::move(altroCampo), p = c.protetto,
                      m = c.modificato](int riga, const QString& campo) {
                         if (campo.compare("codice_nc", Qt::CaseInsensitive) == 0) p([=] { scelto(riga); });
                         else if (altroCampo) altroCampo();
                         // The mark comes last and for every changed column, after the row's
                         // dependent values have been written.
                         m();
                     });
}

// Article, revision, lot, movement, warehouse and quantity can be edited; description, unit and
// the traceable flag come from the article. The lot lookup is copied into the column, so the
// caller's LookupGriglia need not outlive this call.
void grigliaMateriePrime(const Contesto& c, QWidget* parent, KvaGriglia*& griglia, RowSet& righe,
                         const std::shared_ptr<ListaLookup>& articoli, const std::shared_ptr<ListaLookup>& movimento,
                         const LookupGriglia& lotti, std::function<void(int)> scelto) {
    griglia = new KvaGriglia(parent, "gridMateriePrime");
    ColonnaGriglia articolo = colonna("codice_articolo", "Cod.Articolo", 110, true, TipoDato::Testo);
    articolo.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = articoli, .colonne = {{"codice_articolo", "Articolo"}, {"descrizione_articolo", "Descrizione"}}});
    ColonnaGriglia lotto = colonna("id_lotto_materiale", "Id Lotto", 70, true, TipoDato::Intero);
    lotto.lookup = std::make_shared<LookupGriglia>(lotti);
    ColonnaGriglia mov = colonna("usato_riversato", "Movimento", 80, true, TipoDato::Intero);
    mov.lookup = std::make_shared<LookupGriglia>(LookupGriglia{.lista = movimento});
    griglia->modello()->impostaColonne(
        {articolo, colonna("descrizione_articolo", "Desc.Articolo", 200, false, TipoDato::Testo),
         colonna("revisione_articolo", "Rev", 40, true, TipoDato::Intero),
         colonna("codice_unita_misura", "UM", 40, false, TipoDato::Testo),
         colonna("tracciabile", "Tracc.", 45, false, TipoDato::Booleano), lotto, mov,
         colonna("codice_magazzino", "Magazzino", 70, true, TipoDato::Testo),
         colonna("qta_assoluta", "Quantità", 80, true, TipoDato::Decimale)});
    griglia->impostaRowSet(&righe);
    QObject::connect(griglia->modello(), &KvaRowSetModel::cellaModificata, c.proprietario,
                     [scelto = std::move(scelto), p = c.protetto, m = c.modificato](int riga, const QString& campo) {
                         // Only a new article code reloads the article's data. articoloScelto
                         // fills description, unit, traceability, warehouse and revision but never
                         // the code, so its writes do not meet this condition.
                         if (campo.compare("codice_articolo", Qt::CaseInsensitive) == 0) p([=] { scelto(riga); });
                         m();
                     });
}

// ---- docks ----------------------------------------------------------------------------

void dockSospensioni(const Contesto& c, QMainWindow* finestra, KvaGriglia*& griglia, RowSet& righe,
                     const std::shared_ptr<ListaLookup>& lista, KvaEditDataOra* const& avvio,
                     const std::function<void()>& aggiungi, const QString& titoloBarra) {
    auto* pannello = new QWidget;
    auto* l = new QVBoxLayout(pannello);
    QToolBar* b = barra(pannello, "barSospensioni", titoloBarra);
    b->addAction("Aggiungi", c.proprietario, aggiungi)->setObjectName("actAggiungiSospensione");
    // The grid does not exist yet at this point. This works because azioneRimuovi keeps a
    // reference to the pointer, which is assigned a few lines below.
    azioneRimuovi(c, b, griglia, "actRimuoviSospensione");
    l->addWidget(b);
    griglia = new KvaGriglia(pannello, "gridSospensioni");
    ColonnaGriglia codice = colonna("codice_sospensione", "Sospensione", 100, true, TipoDato::Testo);
    codice.lookup = std::make_shared<LookupGriglia>(LookupGriglia{.lista = lista});
    ColonnaGriglia inizio = colonna("data_ora_inizio", "Data Ora Inizio", 130, true, TipoDato::DataOra);
    ColonnaGriglia fine = colonna("data_ora_fine", "Data Ora Fine", 130, true, TipoDato::DataOra);
    inizio.formato.formatoData = fine.formato.formatoData = "dd/MM/yyyy HH:mm";
    griglia->modello()->impostaColonne({inizio, fine, codice});
    griglia->impostaRowSet(&righe);
    // The style is worked out each time the row is drawn, from the current start cell and the
    // current value of the `avvio` editor. Both are captured by reference, so the row set and the
    // caller's editor pointer must outlive the grid.
    griglia->modello()->impostaStileRiga([&righe, &avvio](int riga) {
        // Only the suspension's start takes part in the check; its end and its code are
        // deliberately passed empty.
        const av::Sospensione s{righe.at(riga, "data_ora_inizio").asDateTime(), {}, {}};
        return av::sospensioneInErrore(s, avvio->dateTime()) ? QString("cxStyleRigaConDiscordanza")
                                                             : QString("cxStyleRigaStandard");
    });
    QObject::connect(griglia->modello(), &KvaRowSetModel::datiModificati, c.proprietario, [m = c.modificato] { m(); });
    l->addWidget(griglia);
    auto* dock = new QDockWidget("Sospensioni", finestra);
    // dockConcomitanti finds this dock by its object name in order to share a tab with it, so the
    // name is more than a label.
    dock->setObjectName("dpSospensioni");
    dock->setWidget(pannello);
    finestra->addDockWidget(Qt::RightDockWidgetArea, dock);
}

void dockConcomitanti(const Contesto& c, QMainWindow* finestra, QComboBox*& combo, KvaGriglia*& griglia,
                      RowSet& righe, const RowSet& operatori, const std::vector<ColonnaGriglia>& altreColonne,
                      const std::function<void()>& mostra, const std::function<void(int)>& apri) {
    auto* pannello = new QWidget;
    auto* l = new QVBoxLayout(pannello);
    combo = new QComboBox(pannello);
    combo->setObjectName("editOperatoreConcomitanti");
    // The first entry carries a null value, which mostraConcomitanti reads as "no operator
    // chosen".
    combo->addItem(QString(), QVariant());
    for (int i = 0; i < operatori.rowCount(); ++i)
        combo->addItem(operatori.at(i, "cognome_operatore").asString() + " " +
                           operatori.at(i, "nome_operatore").asString(),
                       operatori.value(i, "id_operatore"));
    // Connected only after the entries are in: adding the first item to an empty combo moves its
    // current index to 0, which would otherwise call `mostra` while the grid pointer is still
    // unset.
    QObject::connect(combo, &QComboBox::currentIndexChanged, c.proprietario,
                     [mostra, p = c.protetto] { p(mostra); });
    l->addWidget(combo);
    griglia = new KvaGriglia(pannello, "gridConcomitanti");
    ColonnaGriglia inizio = colonna("data_ora_inizio", "Inizio", 110, false, TipoDato::DataOra);
    ColonnaGriglia fine = colonna("data_ora_fine", "Fine", 110, false, TipoDato::DataOra);
    inizio.formato.formatoData = fine.formato.formatoData = "dd/MM/yyyy HH:mm";
    std::vector<ColonnaGriglia> colonne{colonna("id_lavorazione", "id_lavorazione", 80, false, TipoDato::Intero),
                                        inizio,
                                        fine,
                                        colonna("codice_bolla_lavoro", "Bolla", 80, false, TipoDato::Testo),
                                        colonna("codice_commessa", "Commessa", 80, false, TipoDato::Testo),
                                        colonna("codice_articolo", "Articolo", 90, false, TipoDato::Testo)};
    // The caller's extra columns go after the fixed ones, so the job's id, times, ticket, order
    // and article keep their place in each window.
    colonne.insert(colonne.end(), altreColonne.begin(), altreColonne.end());
    griglia->modello()->impostaColonne(colonne);
    griglia->impostaRowSet(&righe);
    // The id cell becomes a button that passes its row number to `apri`; the callback has to read
    // the job's id from the row set itself.
    pulsanteCella::ImpostaColonna(
        griglia, "id_lavorazione", [apri, p = c.protetto](int riga) { p([=] { apri(riga); }); }, true);
    l->addWidget(griglia);
    auto* dock = new QDockWidget("Lavorazioni Concomitanti", finestra);
    dock->setObjectName("dpLavorazioniConcomitanti");
    dock->setWidget(pannello);
    finestra->addDockWidget(Qt::RightDockWidgetArea, dock);
    // Requires dockSospensioni to have run on the same window. Without a dock of that name
    // findChild returns null, and tabifyDockWidget needs an existing dock to place the new one
    // behind.
    finestra->tabifyDockWidget(finestra->findChild<QDockWidget*>("dpSospensioni"), dock);
}

// Refills the concomitant jobs for the operator chosen in the combo, between the start and end
// currently shown in the two editors. idLavorazione is the job open in the window. It takes the
// times at the moment of the call, so it has to run again after they change.
void mostraConcomitanti(KvaGriglia* griglia, QComboBox* combo, int idLavorazione, KvaEditDataOra* avvio,
                        KvaEditDataOra* fine) {
    const QVariant operatore = combo->currentData();
    if (operatore.isNull()) {
        // No operator chosen: the grid is emptied without querying the database.
        griglia->modello()->sostituisci(RowSet());
        return;
    }
    griglia->modello()->sostituisci(av::lavorazioniConcomitanti(ConnessionePrincipale(), operatore.toInt(),
                                                                idLavorazione, avvio->dateTime(), fine->dateTime()));
}

// ---- side registries ------------------------------------------------------------------

TFrameRegistroSpalla* registroOperatori(TFormGestione* form, const std::optional<FrammentoSql>& condizione,
                                        bool colonnaCarta) {
    TFrameRegistroSpalla* r =
        form->aggiungiRegistro("Operatori", "dpOperatori", "FrameRegistroOperatori", Qt::LeftDockWidgetArea);
    r->Inizializza(false);
    // aggiungiOperatore reads exactly these five fields from a dropped row. The chip card number
    // is therefore loaded even when colonnaCarta is false and no column shows it.
    r->ImpostaCampi("cognome_operatore, nome_operatore, id_carta_chip, id_operatore, codice_operatore");
    r->ImpostaTabella("operatori");
    if (condizione) r->ImpostaCondizioneFissa(*condizione);
    r->ImpostaOrdinamento("cognome_operatore, nome_operatore");
    r->AggiungiColonna("id_operatore", "ID", true, false, 20);
    r->AggiungiColonna("cognome_operatore", "Cognome", false, true, 40 * 3);
    r->AggiungiColonna("nome_operatore", "Nome", false, true, 40 * 3);
    if (colonnaCarta) r->AggiungiColonna("id_carta_chip", "Carta", false, false, 20 * 3);
    r->AggiungiColonna("codice_operatore", "Matricola", false, true, 20 * 3);
    r->AggiungiFiltro("cognome_operatore,nome_operatore", "Cognome o Nome");
    r->AggiungiFiltro("codice_operatore", "Matricola");
    return r;
}

// The registry opens on a condition that matches no row, because the serials depend on the order
// and phase of a ticket. applicaCondizioneRegistroSn later puts the real condition in its place.
TFrameRegistroSpalla* registroSn(TFormGestione* form, const FrammentoSql& campi) {
    TFrameRegistroSpalla* r =
        form->aggiungiRegistro("Serial Number", "dpSerialNumber", "FrameRegistroSN", Qt::LeftDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi(campi);
    r->ImpostaTabella("sn");
    r->ImpostaCondizioneFissa("1=0");
    r->ImpostaOrdinamento("fase, sn");
    return r;
}

// ---- rows -----------------------------------------------------------------------------

void aggiungiSospensione(KvaGriglia* griglia, RowSet& righe, const QDate& giorno) {
    // Start and end are both set to midnight of the given day, leaving the user to type the times:
    // for 5 March both cells read 05/03 00:00. The cells are written directly in the row set,
    // hence the rigaCambiata before the row is focused.
    const int r = griglia->modello()->aggiungiRiga();
    const QDateTime mezzanotte(giorno, QTime(0, 0));
    righe.setValue(r, "data_ora_inizio", mezzanotte);
    righe.setValue(r, "data_ora_fine", mezzanotte);
    griglia->modello()->rigaCambiata(r);
    griglia->impostaRigaCorrente(r);
}

// The reverse of operatoriDi. The rows go into a new table that no grid shows yet, so no model has
// to be told; the caller puts the result in place.
RowSet righeOperatori(const QList<av::Operatore>& operatori) {
    RowSet o = tabellaOperatori();
    for (const av::Operatore& p : operatori) {
        const int r = o.appendRow();
        o.setValue(r, "cognome_operatore", p.cognome);
        o.setValue(r, "nome_operatore", p.nome);
        o.setValue(r, "id_operatore", p.idOperatore);
        o.setValue(r, "id_carta_chip", p.idCartaChip);
        o.setValue(r, "codice_operatore", p.codice);
    }
    return o;
}

RowSet righeSospensioni(const QList<av::Sospensione>& sospensioni) {
    RowSet s = tabellaSospensioni();
    for (const av::Sospensione& p : sospensioni) {
        const int r = s.appendRow();
        s.setValue(r, "data_ora_inizio", p.inizio);
        s.setValue(r, "data_ora_fine", p.fine);
        s.setValue(r, "codice_sospensione", p.codice);
    }
    return s;
}

// The boolean `riversato` becomes the 0/1 code that the movement lookup shows. materiaDi does the
// opposite conversion when the row is read back.
RowSet righeMaterie(const QList<av::MateriaPrima>& materie) {
    RowSet m = tabellaMaterie();
    for (const av::MateriaPrima& p : materie) {
        const int r = m.appendRow();
        m.setValue(r, "codice_articolo", p.codiceArticolo);
        m.setValue(r, "descrizione_articolo", p.descrizioneArticolo);
        m.setValue(r, "revisione_articolo", p.revisione);
        m.setValue(r, "codice_unita_misura", p.unitaMisura);
        m.setValue(r, "tracciabile", p.tracciabile);
        m.setValue(r, "id_lotto_materiale", p.idLotto);
        m.setValue(r, "usato_riversato", p.riversato ? 1 : 0);
        m.setValue(r, "codice_magazzino", p.magazzino);
        m.setValue(r, "qta_assoluta", QVariant::fromValue(p.qtaAssoluta));
    }
    return m;
}

// Rows without an operator id are skipped, such as one just added where nobody has been chosen
// yet. The chip card stays a QVariant, so a missing card remains null instead of turning into 0.
QList<av::Operatore> operatoriDi(const RowSet& righe) {
    QList<av::Operatore> o;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (!righe.value(i, "id_operatore").isNull())
            o << av::Operatore{righe.at(i, "id_operatore").asInteger(), righe.at(i, "cognome_operatore").asString(),
                               righe.at(i, "nome_operatore").asString(), righe.at(i, "codice_operatore").asString(),
                               righe.value(i, "id_carta_chip")};
    return o;
}

// Unlike operatoriDi this keeps each row, even one without a code or with equal start and end, so
// any check on them belongs to the caller.
QList<av::Sospensione> sospensioniDi(const RowSet& righe) {
    QList<av::Sospensione> s;
    for (int i = 0; i < righe.rowCount(); ++i)
        s << av::Sospensione{righe.at(i, "data_ora_inizio").asDateTime(), righe.at(i, "data_ora_fine").asDateTime(),
                             righe.at(i, "codice_sospensione").asString()};
    return s;
}

// Description and unit of measure are left unset, so the result is not a full copy of the row. The
// quantity loses its sign: -2.5 typed in the grid is read as 2.5, and the direction comes only
// from usato_riversato, where an empty cell counts as used.
av::MateriaPrima materiaDi(const RowSet& righe, int i) {
    av::MateriaPrima m;
    m.codiceArticolo = righe.at(i, "codice_articolo").asString();
    m.revisione = righe.value(i, "revisione_articolo");
    m.tracciabile = righe.at(i, "tracciabile").asBoolean();
    m.idLotto = righe.value(i, "id_lotto_materiale");
    m.riversato = righe.value(i, "usato_riversato").toInt() == 1;
    m.magazzino = righe.at(i, "codice_magazzino").asString();
    m.qtaAssoluta = righe.at(i, "qta_assoluta").asDecimal().abs();
    return m;
}

// ---- rules ----------------------------------------------------------------------------

void copiaOperatore(KvaGriglia* griglia, int riga, ListaLookup& lista, int l) {
    // `l` is a row of the lookup list and `riga` a row of the grid. id_operatore is left alone,
    // because it is the cell whose change leads here. The writes go through the model, so the grid
    // sees each of them.
    for (const char* campo : {"cognome_operatore", "nome_operatore", "id_carta_chip", "codice_operatore"})
        griglia->modello()->scrivi(riga, campo, lista.righe().value(l, campo));
}

// Adds row `r` of the dropped payload as a new operator. It does not look for an operator already
// listed, so a caller that wants no duplicates must check first. Writing to the row set and then
// calling rigaCambiata refreshes the row once instead of once per cell.
void aggiungiOperatore(KvaGriglia* griglia, RowSet& righe, const PayloadRegistro& payload, int r) {
    const int riga = griglia->modello()->aggiungiRiga();
    for (const char* campo : {"cognome_operatore", "nome_operatore", "id_carta_chip", "codice_operatore", "id_operatore"})
        righe.setValue(riga, campo, payload.valore(r, campo));
    griglia->modello()->rigaCambiata(riga);
}

// Returns the code's row in the lookup list, so that the caller can read further columns of it, or
// -1 when the list does not have the code; in that case the grid row is left as it was.
int scriviCodiceNc(KvaGriglia* griglia, const RowSet& righe, ListaLookup& lista, int riga) {
    const int i = lista.indiceDi(righe.value(riga, "codice_nc"));
    if (i < 0) return -1;
    // The code is written back as the list stores it, so the cell and the description always come
    // from the same list row.
    griglia->modello()->scrivi(riga, "codice_nc", lista.righe().value(i, "codice_nc"));
    griglia->modello()->scrivi(riga, "descrizione_nc", lista.righe().value(i, "descrizione_nc"));
    return i;
}

// Reads the article's data anew and overwrites what the row held, including a warehouse or
// revision typed by hand. `magazzino` is handed to dettagliArticolo, and the warehouse written is
// the one that comes back in its result.
void articoloScelto(KvaGriglia* griglia, const RowSet& righe, int riga, const QString& magazzino) {
    const av::MateriaPrima p =
        av::dettagliArticolo(ConnessionePrincipale(), righe.at(riga, "codice_articolo").asString(), magazzino);
    KvaRowSetModel* m = griglia->modello();
    m->scrivi(riga, "descrizione_articolo", p.descrizioneArticolo);
    m->scrivi(riga, "codice_unita_misura", p.unitaMisura);
    m->scrivi(riga, "tracciabile", p.tracciabile);
    m->scrivi(riga, "codice_magazzino", p.magazzino);
    m->scrivi(riga, "revisione_articolo", p.revisione);
}

bool confermaRicalcolo() {
    // Only an explicit yes confirms; any other outcome of the dialog leaves the materials as they
    // are.
    return Dlg::MessaggioDlg("Attenzione: ricalcolare le Materie Prime?\rDovranno essere reinseriti eventuali "
                             "lotti materiale\rper gli articoli Tracciabili",
                             Dlg::TipoConferma, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
}

// Runs `f` with the progress window shown and hands it a callback for text and position.
// FormProgress may be null: the work then runs just the same and the callback does nothing.
void conProgresso(const std::function<void(const av::Passo&)>& f) {
    if (FormProgress) FormProgress->Mostra("Avvio Movimentazione Articoli...");
    try {
        f([](const QString& testo, int posizione) {
            if (FormProgress) FormProgress->Avanza(testo, posizione);
        });
    } catch (...) {
        // The progress window must be hidden on failure too, or it would stay over the error
        // message. The exception is passed on unchanged, so the caller still handles the error.
        if (FormProgress) FormProgress->Nascondi();
        throw;
    }
    if (FormProgress) FormProgress->Nascondi();
}

// Gives a traceable material one more lot: a row for the same article is inserted above the
// focused one, with the lot proposed by primoLotto. Returns false, with nothing changed, when no
// row is focused or the article is not traceable. `righe` must be the row set shown by `griglia`.
bool aggiungiLotto(KvaGriglia* griglia, RowSet& righe) {
    const int riga = griglia->rigaCorrente();
    if (riga < 0 || !righe.at(riga, "tracciabile").asBoolean()) return false;
    const QString articolo = righe.at(riga, "codice_articolo").asString();
    // Read before the table is touched, so a failing query leaves the rows as they were.
    const QVariant lotto = av::primoLotto(ConnessionePrincipale(), articolo);
    // Inserted before the focused row: the rows below move down by one.
    const int nuova = griglia->modello()->aggiungiRiga();
    // Copies from the bottom up, so that no row is overwritten before it has been moved. With rows
    // A, B, C and the focus on B (riga 1) the new row is 3: C goes to 3, then B to 2, and row 1 is
    // free.
    for (int r = nuova; r > riga; --r)
        for (const RowSet::Colonna& c : righe.colonne()) righe.setValue(r, c.nome, righe.value(r - 1, c.nome));
    // Row `riga` still holds a copy of the original, which now sits at riga + 1. Clearing it first
    // leaves revision, unit and quantity empty; the lines below then set only what the new lot
    // shares with the original.
    for (const RowSet::Colonna& c : righe.colonne()) righe.setValue(riga, c.nome, QVariant());
    righe.setValue(riga, "codice_articolo", articolo);
    righe.setValue(riga, "descrizione_articolo", righe.value(riga + 1, "descrizione_articolo"));
    righe.setValue(riga, "tracciabile", true);
    righe.setValue(riga, "id_lotto_materiale", lotto);
    righe.setValue(riga, "usato_riversato", 0);
    righe.setValue(riga, "codice_magazzino", righe.value(riga + 1, "codice_magazzino"));
    // Many rows were changed directly in the row set, so the whole model is refreshed instead of a
    // single row.
    griglia->modello()->aggiorna();
    return true;
}

// ---- the serial section ---------------------------------------------------------------

namespace {

// The window's change mark (none while it loads a record).
void paSnModificato(const SezioneSn& s) {
    if (s.modificato) s.modificato();
}

// Handles the value typed for a request that wants an additional article's serial; an information
// request has no such article and returns at once. The results go into sn_aggiuntivo and Note, not
// into dato_richiesta, so the handler that calls this does not run it again.
void paDatoRichiestaCambiato(SezioneSn& s, int riga) {
    if (s.richieste.at(riga, "codice_articolo_aggiuntivo").asString().isEmpty()) return;
    const int sn = av::snAggiuntivoDigitato(s.richieste.at(riga, "dato_richiesta").asString());
    KvaRowSetModel* m = s.gridRichieste->modello();
    m->scrivi(riga, "sn_aggiuntivo", sn);
    // For -1 and 0 no note is looked up; the number itself has already been stored in the row
    // above.
    if (sn == -1 || sn == 0) return;
    m->scrivi(riga, "Note",
              av::notaSnAggiuntivo(ConnessionePrincipale(), s.richieste.at(riga, "codice_articolo_aggiuntivo").asString(), sn));
}

// A chosen code: its description, then one information row per
// information it requires that the serial does not have yet.
void paCodiceSnNcScelto(SezioneSn& s, int riga) {
    const QVariant codice = s.snNc.value(riga, "codice_nc");
    s.gridSnNc->modello()->scrivi(riga, "descrizione_nc", s.listaNc->descrizioneDi(codice));
    const int sn = s.snNc.at(riga, "sn_lavorato").asInteger();
    for (const QString& info : av::infoRichiestePerNc(ConnessionePrincipale(), codice.toString())) {
        bool presente = false;
        // The test compares serial and information code, not the non-conformity code. If serial 12
        // already has information X because of code A, choosing code B that also requires X adds
        // no second row.
        for (int k = 0; k < s.infoNc.rowCount() && !presente; ++k)
            presente = s.infoNc.at(k, "sn_lavorato").asInteger() == sn && s.infoNc.at(k, "codice_info").asString() == info;
        if (presente) continue;
        const int r = s.infoNc.appendRow();
        s.infoNc.setValue(r, "sn_lavorato", sn);
        s.infoNc.setValue(r, "fase", s.snNc.value(riga, "fase"));
        s.infoNc.setValue(r, "codice_nc", codice);
        s.infoNc.setValue(r, "codice_info", info);
    }
    // Rows were appended behind the model's back; the refresh makes them appear under the focused
    // non-conformity.
    s.gridInfoNc->modello()->aggiorna();
}

// `da` and `a` are positions in the order shown, both included; righeVisualizzate turns each into
// a row number, so sorting and filters are respected. The earlier selection is dropped first.
// Limits outside the list are harmless: a negative start becomes 0, the end stops at the last row,
// and `a` = -1 leaves nothing selected.
void paSelezionaRighe(SezioneSn& s, int da, int a) {
    KvaGriglia* g = s.registro->GetVistaGriglia();
    QItemSelectionModel* sel = g->vista()->selectionModel();
    sel->clearSelection();
    const std::vector<int> righe = g->righeVisualizzate();
    for (int i = std::max(da, 0); i <= a && i < int(righe.size()); ++i)
        sel->select(g->indiceVista(righe[size_t(i)]), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Shared by "first n" and "last n": the box not in use is switched off, the text is turned into a
// count, and av::righeDaSelezionare turns the count into positions. A text that gives no count
// shows a message and leaves the selection unchanged.
void paSelezionaConteggio(SezioneSn& s, const QString& testo, bool ultime) {
    (ultime ? s.editPrimi : s.editUltimi)->setEnabled(false);
    const std::optional<int> n = av::contaRigheDaSelezionare(testo);
    if (!n) {
        Dlg::MessaggioDlg("Inserire Il numero delle righe da selezionare", Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // The registry finishes loading before its rows are counted; otherwise "the last n" would be
    // measured from the end of a partial list.
    s.registro->CompletaCaricamento();
    const av::RigheDaSelezionare r =
        av::righeDaSelezionare(*n, int(s.registro->GetVistaGriglia()->righeVisualizzate().size()), ultime);
    // Asking for more rows than there are is only a warning: the range returned by
    // righeDaSelezionare is still selected afterwards.
    if (r.oltre)
        Dlg::MessaggioDlg("Il numero delle righe da selezionare è superiore alle righe totali", Dlg::TipoInformazione,
                          Dlg::Ok);
    paSelezionaRighe(s, r.da, r.a);
}

// A request is one of two kinds: it asks for an information, or for the serial of an additional
// article. Only the columns of its kind are filled, and the others stay null;
// paDatoRichiestaCambiato and copiaPerTuttiISn tell the kinds apart by which code is empty.
void paAggiungiRichiesta(RowSet& richieste, int sn, const av::RichiestaSn& q) {
    const int r = richieste.appendRow();
    richieste.setValue(r, "sn_lavorato", sn);
    richieste.setValue(r, "codice_richiesta", q.codiceRichiesta);
    richieste.setValue(r, "descrizione_richiesta", q.descrizioneRichiesta);
    if (q.informazione()) {
        richieste.setValue(r, "codice_info", q.codiceInfo);
    } else {
        richieste.setValue(r, "codice_articolo_aggiuntivo", q.codiceArticoloAggiuntivo);
        richieste.setValue(r, "sn_aggiuntivo", q.snAggiuntivo);
    }
}

}  // namespace

// Replaces all four tables with empty ones, so rows already entered are lost. The grids point at
// these members, which keep their address, but the models must be refreshed afterwards, as
// mostraSerialNumbers does. custom_sn exists only with campoCustomSn, so code that touches it has
// to test the flag first.
void preparaTabelleSn(SezioneSn& s) {
    s.sn = s.campoCustomSn ? tabella({"sn_lavorato", "custom_sn", "fase", "quantita_per_etichetta"})
                           : tabella({"sn_lavorato", "fase", "quantita_per_etichetta"});
    s.richieste = tabella({"sn_lavorato", "codice_articolo_aggiuntivo", "codice_info", "codice_richiesta",
                           "descrizione_richiesta", "dato_richiesta", "sn_aggiuntivo", "Note"});
    s.snNc = tabella({"sn_lavorato", "fase", "codice_nc", "descrizione_nc"});
    s.infoNc = tabella({"sn_lavorato", "fase", "codice_nc", "codice_info", "dato_info"});
}

void creaPannelloSn(const Contesto& c, QWidget* area, SezioneSn& s,
                    std::function<bool(const PayloadRegistro&)> rilascio, std::function<void()> rimuovi) {
    // The options in `s` (rimozione, campoCustomSn, mostraSnCustom, listaNc) are read here to
    // shape the panel, so they must be set beforehand. Most handlers capture `s` by reference,
    // which ties its lifetime to the panel's.
    QObject* o = c.proprietario;
    // Kept in the section because functions called without a Contesto, such as copiaPerTuttiISn
    // and rilascioSnNonConforme, also need to mark the window as changed.
    s.modificato = c.modificato;
    s.pannello = new QGroupBox("Gestione Sn", area);
    s.pannello->setObjectName("pnlGestioneSn");
    auto* l = new QVBoxLayout(s.pannello);
    if (s.rimozione) {
        QToolBar* b = barra(s.pannello, "barSerialiInLavorazione", "Seriali In Lavorazione");
        b->addAction("Rimuovi", o, [rimuovi, p = c.protetto] { p(rimuovi); })->setObjectName("actRimuoviSn");
        l->addWidget(b);
    }
    auto* divisore = new QSplitter(Qt::Horizontal, s.pannello);
    l->addWidget(divisore, 1);

    auto* sinistra = new QWidget(divisore);
    auto* ls = new QVBoxLayout(sinistra);
    ls->setContentsMargins(0, 0, 0, 0);
    s.gridSn = new KvaGriglia(sinistra, "gridSn");
    std::vector<ColonnaGriglia> colonne{colonna("sn_lavorato", "Serial Number Lavorato", 110, false, TipoDato::Intero)};
    if (s.campoCustomSn) colonne.push_back(colonna("custom_sn", "Custom Sn", 100, false, TipoDato::Testo, s.mostraSnCustom));
    colonne.push_back(colonna("fase", "Fase", 50, false, TipoDato::Intero));
    colonne.push_back(colonna("quantita_per_etichetta", "Qta", 50, false, TipoDato::Decimale));
    s.gridSn->modello()->impostaColonne(colonne);
    s.gridSn->impostaRowSet(&s.sn);
    s.gridSn->impostaSelezioneMultipla(true);
    // Rows dragged out of this grid carry the name "gridSn", which is what the non-conformity grid
    // checks when something is dropped on it.
    s.gridSn->impostaTrascinamento("gridSn", {"sn_lavorato"});
    s.gridSn->impostaGestoreRilascio([rilascio = std::move(rilascio), p = c.protetto](const PayloadRegistro& payload, int) {
        // Takes only rows from the registry built by registroSn; the name must match the one given
        // there.
        if (payload.registro != "FrameRegistroSN") return false;
        bool fatto = false;
        p([&] { fatto = rilascio(payload); });
        return fatto;
    });
    ls->addWidget(s.gridSn, 1);
    // Under the serials, the requests of the focused one.
    s.gridRichieste = new KvaGriglia(sinistra, "gridRichieste");
    ColonnaGriglia richiesta = colonna("codice_richiesta", "Richiesta", 120, false, TipoDato::Testo);
    richiesta.immagine = [](const RowSet& righe, int r) {
        return av::immagineRichiesta(righe.at(r, "codice_info").asString());
    };
    s.gridRichieste->modello()->impostaColonne(
        {colonna("sn_lavorato", "Serial Number", 90, false, TipoDato::Intero, false), richiesta,
         colonna("descrizione_richiesta", "Descrizione", 160, false, TipoDato::Testo),
         colonna("dato_richiesta", "Dato", 100, true, TipoDato::Testo),
         colonna("Note", "Note", 200, false, TipoDato::Testo)});
    s.gridRichieste->impostaRowSet(&s.richieste);
    // The table holds the requests of all serials, and this filter shows those of the focused one.
    // The row number is checked against the table's size because the focus can lag behind after
    // rows have been removed or reloaded. With no valid focus no request is shown.
    s.gridRichieste->impostaFiltroRighe([&s](int r) {
        const int corrente = s.gridSn->rigaCorrente();
        return corrente >= 0 && corrente < s.sn.rowCount() &&
               s.richieste.at(r, "sn_lavorato").asInteger() == s.sn.at(corrente, "sn_lavorato").asInteger();
    });
    // The filter depends on the focus of another grid, so it has to be run again at each move;
    // otherwise the requests of the previous serial would stay on screen.
    QObject::connect(s.gridSn, &KvaGriglia::rigaCorrenteCambiata, s.gridRichieste, [&s] { s.gridRichieste->rifiltra(); });
    auto* copia = new QAction("Copia Per Tutti i Serial Numbers Lavorati", s.gridRichieste);
    copia->setObjectName("actCopiaPerTutti");
    s.gridRichieste->vista()->addAction(copia);
    s.gridRichieste->vista()->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(copia, &QAction::triggered, o, [&s, p = c.protetto] { p([&s] { copiaPerTuttiISn(s); }); });
    QObject::connect(s.gridRichieste->modello(), &KvaRowSetModel::cellaModificata, o,
                     [&s, p = c.protetto, m = c.modificato](int riga, const QString& campo) {
                         if (campo.compare("dato_richiesta", Qt::CaseInsensitive) == 0)
                             p([&s, riga] { paDatoRichiestaCambiato(s, riga); });
                         m();
                     });
    ls->addWidget(s.gridRichieste, 1);
    // The count label exists only in windows that allow removal; aggiornaContoSn tests the pointer
    // for this reason.
    if (s.rimozione) {
        s.labelSnLavorati = new QLabel("Sn Lavorati : 0", sinistra);
        s.labelSnLavorati->setObjectName("labelSnLavorati");
        ls->addWidget(s.labelSnLavorati);
    }

    auto* destra = new QWidget(divisore);
    auto* ld = new QVBoxLayout(destra);
    ld->setContentsMargins(0, 0, 0, 0);
    s.gridSnNc = new KvaGriglia(destra, "gridSnNc");
    ColonnaGriglia nc = colonna("codice_nc", "N.C.", 80, true, TipoDato::Testo);
    nc.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = s.listaNc, .colonne = {{"codice_nc", "N.C."}, {"descrizione_nc", "Descrizione N.C."}}});
    s.gridSnNc->modello()->impostaColonne({colonna("sn_lavorato", "SN Non Conforme", 100, false, TipoDato::Intero),
                                           colonna("fase", "Fase", 50, false, TipoDato::Intero), nc,
                                           colonna("descrizione_nc", "Descrizione N.C.", 180, false, TipoDato::Testo)});
    s.gridSnNc->impostaRowSet(&s.snNc);
    // The payload only proves where the drag started. The serial is taken from the focused row of
    // gridSn, so one drop adds one row even when several serials were selected.
    s.gridSnNc->impostaGestoreRilascio([&s](const PayloadRegistro& payload, int) {
        if (payload.registro != "gridSn") return false;
        return rilascioSnNonConforme(s);
    });
    QObject::connect(s.gridSnNc->modello(), &KvaRowSetModel::cellaModificata, o,
                     [&s, p = c.protetto, m = c.modificato](int riga, const QString& campo) {
                         if (campo.compare("codice_nc", Qt::CaseInsensitive) == 0)
                             p([&s, riga] { paCodiceSnNcScelto(s, riga); });
                         m();
                     });
    ld->addWidget(s.gridSnNc, 1);
    // Under the serial non-conformities, the information of the focused one.
    s.gridInfoNc = new KvaGriglia(destra, "gridInfoNc");
    s.gridInfoNc->modello()->impostaColonne({colonna("sn_lavorato", "SN", 70, false, TipoDato::Intero, false),
                                             colonna("codice_nc", "N.C.", 70, false, TipoDato::Testo, false),
                                             colonna("codice_info", "codice_info", 90, false, TipoDato::Testo),
                                             colonna("dato_info", "dato_info", 120, true, TipoDato::Testo)});
    s.gridInfoNc->impostaRowSet(&s.infoNc);
    // Matches serial and code together, because a serial may appear with more than one
    // non-conformity and each shows its own information. A row with no valid focus above shows
    // nothing.
    s.gridInfoNc->impostaFiltroRighe([&s](int r) {
        const int corrente = s.gridSnNc->rigaCorrente();
        return corrente >= 0 && corrente < s.snNc.rowCount() &&
               s.infoNc.at(r, "sn_lavorato").asInteger() == s.snNc.at(corrente, "sn_lavorato").asInteger() &&
               s.infoNc.at(r, "codice_nc").asString() == s.snNc.at(corrente, "codice_nc").asString();
    });
    QObject::connect(s.gridSnNc, &KvaGriglia::rigaCorrenteCambiata, s.gridInfoNc, [&s] { s.gridInfoNc->rifiltra(); });
    QObject::connect(s.gridInfoNc->modello(), &KvaRowSetModel::datiModificati, o, [m = c.modificato] { m(); });
    ld->addWidget(s.gridInfoNc, 1);
    s.pannello->setMinimumHeight(300);
    // The panel starts hidden; the window shows it when serials are to be handled.
    s.pannello->hide();
}

void creaRegistroSn(const Contesto& c, SezioneSn& s) {
    QObject* o = c.proprietario;
    // The fields listed here are the ones aggiungiSnLavorati reads from a dropped row, custom_sn
    // included when campoCustomSn is set, so the two must be changed together.
    TFrameRegistroSpalla* r = s.registro =
        registroSn(s.form, s.campoCustomSn ? FrammentoSql("sn, custom_sn, fase, quantita_per_etichetta")
                                           : FrammentoSql("sn, fase, quantita_per_etichetta"));
    // The last flag is opposite on the two serial columns: `sn` gets it without mostraSnCustom and
    // custom_sn with it. mostraSnCustom therefore makes sense only together with campoCustomSn,
    // since the second column is not added otherwise.
    r->AggiungiColonna("sn", "Serial Number", true, !s.mostraSnCustom, 20 * 4);
    if (s.campoCustomSn) r->AggiungiColonna("custom_sn", "Custom Serial Number", false, s.mostraSnCustom, 20 * 4);
    r->AggiungiColonna("fase", "Fase", false, true, 20 * 3);
    r->AggiungiColonna("quantita_per_etichetta", "Qta", false, true, 20 * 3);
    r->AggiungiFiltro("sn", "SN");
    r->ImpostaSelezioneMultipla(true);

    auto* comandi = new QWidget(s.form);
    auto* g = new QGridLayout(comandi);
    g->setContentsMargins(2, 2, 2, 2);
    auto radio = [comandi](const QString& testo, const char* nome) {
        auto* b = new QRadioButton(testo, comandi);
        b->setObjectName(nome);
        return b;
    };
    s.rbSelezionaTutti = radio("Seleziona Tutti", "rbSelezionaTutti");
    s.rbDeselezionaTutti = radio("Deseleziona Tutti", "rbDeselezionaTutti");
    s.rbSelezionaPrimi = radio("Seleziona i Primi", "rbSelezionaPrimi");
    s.rbSelezionaUltimi = radio("Seleziona gli Ultimi", "rbSelezionaUltimi");
    s.editPrimi = new QLineEdit(comandi);
    s.editPrimi->setObjectName("editPrimi");
    s.editUltimi = new QLineEdit(comandi);
    s.editUltimi->setObjectName("editUltimi");
    // Both count boxes start disabled; choosing "first" or "last" enables its own box and disables
    // the other.
    s.editPrimi->setEnabled(false);
    s.editUltimi->setEnabled(false);
    s.ckVisualizzaSnFasiPrecedenti = new QCheckBox("Visualizza SN a fasi precedenti", comandi);
    s.ckVisualizzaSnFasiPrecedenti->setObjectName("ckVisualizzaSnFasiPrecedenti");
    g->addWidget(s.rbSelezionaTutti, 0, 0);
    g->addWidget(s.rbDeselezionaTutti, 0, 1);
    g->addWidget(s.rbSelezionaPrimi, 1, 0);
    g->addWidget(s.editPrimi, 1, 1);
    g->addWidget(s.rbSelezionaUltimi, 2, 0);
    g->addWidget(s.editUltimi, 2, 1);
    g->addWidget(s.ckVisualizzaSnFasiPrecedenti, 3, 0, 1, 2);
    // clicked comes only from the user, not from setChecked, so changing a radio button from code
    // does not alter the selection.
    QObject::connect(s.rbSelezionaTutti, &QRadioButton::clicked, o, [&s] { selezionaTuttiSn(s); });
    QObject::connect(s.rbDeselezionaTutti, &QRadioButton::clicked, o, [&s] { deselezionaTuttiSn(s); });
    QObject::connect(s.rbSelezionaPrimi, &QRadioButton::clicked, o, [&s] {
        s.editPrimi->setEnabled(true);
        s.editUltimi->setEnabled(false);
    });
    QObject::connect(s.rbSelezionaUltimi, &QRadioButton::clicked, o, [&s] {
        s.editUltimi->setEnabled(true);
        s.editPrimi->setEnabled(false);
    });
    // textEdited fires at each keystroke, so the selection follows the typing: entering 12 first
    // selects one row, for "1", and then twelve.
    QObject::connect(s.editPrimi, &QLineEdit::textEdited, o, [&s](const QString& t) { selezionaPrimiSn(s, t); });
    QObject::connect(s.editUltimi, &QLineEdit::textEdited, o, [&s](const QString& t) { selezionaUltimiSn(s, t); });
    // toggled, unlike clicked, also fires when code changes the box; visualizzaSnFasiPrecedenti
    // has to block the signal when it takes the tick back.
    QObject::connect(s.ckVisualizzaSnFasiPrecedenti, &QCheckBox::toggled, o, [&s, p = c.protetto](bool attivo) {
        p([&s, attivo] { visualizzaSnFasiPrecedenti(s, attivo); });
    });
    auto* tutti = new QAction("Seleziona Tutti", r->GetVistaGriglia());
    tutti->setObjectName("actSelezionaTuttiSn");
    auto* nessuno = new QAction("Deseleziona Tutti", r->GetVistaGriglia());
    nessuno->setObjectName("actDeselezionaTuttiSn");
    QObject::connect(tutti, &QAction::triggered, o, [&s] { selezionaTuttiSn(s); });
    QObject::connect(nessuno, &QAction::triggered, o, [&s] { deselezionaTuttiSn(s); });
    r->GetVistaGriglia()->vista()->addActions({tutti, nessuno});
    r->GetVistaGriglia()->vista()->setContextMenuPolicy(Qt::ActionsContextMenu);
    s.form->mettiSopraRegistro("dpSerialNumber", comandi);
}

// Lists the serials that may be worked on the ticket's phase: the compulsory phase before it is
// looked up, then the condition is built from order, phase, that earlier phase and the check box.
// s.ticket must be set and creaRegistroSn must have run, since the registry and the box come from
// there.
void applicaCondizioneRegistroSn(SezioneSn& s) {
    const av::Ticket& t = *s.ticket;
    const int precedente = KvaDBUtils::GetFasePrecedenteObbligatoria(ConnessionePrincipale(), t.codiceCommessa, t.fase);
    s.registro->ImpostaCondizioneFissa(
        av::condizioneRegistroSn(t.codiceCommessa, t.fase, precedente, s.ckVisualizzaSnFasiPrecedenti->isChecked()));
    // Opening comes after the new condition has been set, so the list is read with it.
    s.registro->Apri();
}

// Showing serials of earlier phases is allowed only when the configuration value SALTA_FASI is
// true; otherwise a message explains it and the tick is taken back. Switching the option off needs
// no permission and simply reloads the registry.
void visualizzaSnFasiPrecedenti(SezioneSn& s, bool attivo) {
    if (attivo && !av::valoreBooleano(KvaDBUtils::GetValoreConfigurazione(ConnessionePrincipale(), "SALTA_FASI",
                                                                          "AVANZAMENTO_MANUALE", "*"))) {
        Dlg::MessaggioDlg("Non è possibile avanzare SN se non presenti alla fase precedente\r\n"
                          "Impostazioni: AVANZAMENTO_MANUALE -> SALTA_FASI",
                          Dlg::TipoInformazione, Dlg::Ok);
        // Without the blocker setChecked(false) would emit toggled, which would call this function
        // again and reload the registry although nothing has changed.
        QSignalBlocker b(s.ckVisualizzaSnFasiPrecedenti);
        s.ckVisualizzaSnFasiPrecedenti->setChecked(false);
        return;
    }
    applicaCondizioneRegistroSn(s);
}

void selezionaTuttiSn(SezioneSn& s) {
    s.editPrimi->setEnabled(false);
    s.editUltimi->setEnabled(false);
    s.registro->CompletaCaricamento();
    // The last position is the count minus one: 20 rows give 0 to 19. An empty list gives -1, and
    // then the selection is only cleared.
    paSelezionaRighe(s, 0, int(s.registro->GetVistaGriglia()->righeVisualizzate().size()) - 1);
}

void deselezionaTuttiSn(SezioneSn& s) {
    s.editPrimi->setEnabled(false);
    s.editUltimi->setEnabled(false);
    s.registro->GetVistaGriglia()->vista()->selectionModel()->clearSelection();
}

void selezionaPrimiSn(SezioneSn& s, const QString& testo) { paSelezionaConteggio(s, testo, false); }

void selezionaUltimiSn(SezioneSn& s, const QString& testo) { paSelezionaConteggio(s, testo, true); }

// Adds the dropped serials to the worked ones and gives each the requests of the ticket's phase.
// An EKvaError is shown here and not passed on, so the caller is not told about it; the serial
// count is brought up to date in either case.
void aggiungiSnLavorati(SezioneSn& s, const PayloadRegistro& payload) {
    try {
        // Read once before the loop, since all the serials share the same phase. If this query
        // fails, no serial has been added yet.
        const QList<av::RichiestaSn> richieste =
            av::richiesteDellaFase(ConnessionePrincipale(), s.ticket->codiceCommessa, s.ticket->fase);
        for (int i = 0; i < payload.righe.size(); ++i) {
            const int sn = payload.valore(i, "sn").toInt();
            // A serial already in the list is skipped, so dropping it twice adds neither a second
            // row nor a second set of requests.
            if (s.sn.locate("sn_lavorato", sn)) continue;
            const int r = s.gridSn->modello()->aggiungiRiga();
            s.sn.setValue(r, "sn_lavorato", sn);
            if (s.campoCustomSn) s.sn.setValue(r, "custom_sn", payload.valore(i, "custom_sn").toString());
            s.sn.setValue(r, "fase", payload.valore(i, "fase"));
            s.sn.setValue(r, "quantita_per_etichetta", payload.valore(i, "quantita_per_etichetta"));
            s.gridSn->modello()->rigaCambiata(r);
            for (const av::RichiestaSn& q : richieste) paAggiungiRichiesta(s.richieste, sn, q);
        }
        s.gridRichieste->modello()->aggiorna();
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore : " + e.messaggio(), Dlg::TipoInformazione, Dlg::Ok);
    }
    aggiornaContoSn(s);
}

void aggiornaContoSn(SezioneSn& s) {
    if (s.labelSnLavorati) s.labelSnLavorati->setText("Sn Lavorati : " + QString::number(s.sn.rowCount()));
}

// Asks first, then removes the selected serials with their requests. False means that the user
// declined and nothing changed; true tells the caller to go on, the question having announced that
// the raw materials are recalculated too.
bool rimuoviSnLavorati(SezioneSn& s) {
    if (Dlg::MessaggioDlg("Sicuro di voler togliere i seriali selezionati?\r\nVerranno ricalcolate anche le materie prime!",
                          Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return false;
    s.form->SetDatiModificati(true);
    std::vector<int> righe = s.gridSn->righeSelezionate();
    // With no selection the focused row is taken instead, so a single serial can be removed
    // without selecting it.
    if (righe.empty() && s.gridSn->rigaCorrente() >= 0) righe.push_back(s.gridSn->rigaCorrente());
    // Sorted so that the loop can delete from the highest row down. With rows 2 and 5, deleting 2
    // first would turn 5 into 4 and the next deletion would hit the wrong serial.
    std::sort(righe.begin(), righe.end());
    for (auto it = righe.rbegin(); it != righe.rend(); ++it) {
        const int sn = s.sn.at(*it, "sn_lavorato").asInteger();
        // Runs backwards for the same reason: deleting a request shifts only those after it, which
        // have already been examined. The serial was read above, before its own row goes.
        for (int q = s.richieste.rowCount() - 1; q >= 0; --q)
            if (s.richieste.at(q, "sn_lavorato").asInteger() == sn) s.richieste.deleteRow(q);
        s.sn.deleteRow(*it);
    }
    s.gridSn->modello()->aggiorna();
    s.gridRichieste->modello()->aggiorna();
    aggiornaContoSn(s);
    return true;
}

void copiaPerTuttiISn(SezioneSn& s) {
    const int riga = s.gridRichieste->rigaCorrente();
    // Works only for information requests: the serial of an additional article belongs to one
    // worked serial and is not copied to the others.
    if (riga < 0 || s.richieste.at(riga, "codice_info").asString().isEmpty()) return;
    // Must come before the value is read, so that text still being typed in the cell is the one
    // that gets copied.
    s.form->ConfermaControlloAttivo();
    const QString codice = s.richieste.at(riga, "codice_info").asString();
    const QVariant dato = s.richieste.value(riga, "dato_richiesta");
    // Goes through the whole table, not just the rows the filter shows, so the serials that are
    // not focused receive the value as well. An answer they already had for this information is
    // overwritten.
    for (int q = 0; q < s.richieste.rowCount(); ++q)
        if (s.richieste.at(q, "codice_info").asString() == codice) s.richieste.setValue(q, "dato_richiesta", dato);
    s.gridRichieste->modello()->aggiorna();
    // The refresh may lose the focus, so the row the user started from is focused again. The
    // values were written past the model, hence the explicit change mark that follows.
    s.gridRichieste->impostaRigaCorrente(riga);
    paSnModificato(s);
}

// Adds a non-conformity row for the focused serial, with serial and phase only; the code is left
// for the user to choose, and that choice then adds the required information rows. The same serial
// may be dropped again to receive another code. Without a focused serial the drop is refused.
bool rilascioSnNonConforme(SezioneSn& s) {
    const int corrente = s.gridSn->rigaCorrente();
    if (corrente < 0) return false;
    const int r = s.gridSnNc->modello()->aggiungiRiga();
    s.snNc.setValue(r, "sn_lavorato", s.sn.value(corrente, "sn_lavorato"));
    s.snNc.setValue(r, "fase", s.sn.value(corrente, "fase"));
    s.gridSnNc->modello()->rigaCambiata(r);
    paSnModificato(s);
    return true;
}

// Shows a loaded job: the tables are rebuilt empty and then filled directly, not through the
// models, so the handlers that react to a typed cell do not run and saved notes and information
// rows stay as stored.
void mostraSerialNumbers(SezioneSn& s, const av::Lavorazione& l) {
    preparaTabelleSn(s);
    for (const av::SnLavorato& x : l.sn) {
        const int r = s.sn.appendRow();
        s.sn.setValue(r, "sn_lavorato", x.sn);
        if (s.campoCustomSn) s.sn.setValue(r, "custom_sn", x.customSn);
        s.sn.setValue(r, "fase", x.fase);
        s.sn.setValue(r, "quantita_per_etichetta", QVariant::fromValue(x.quantitaPerEtichetta));
    }
    for (const av::RichiestaSn& q : l.richieste) {
        const int r = s.richieste.appendRow();
        s.richieste.setValue(r, "sn_lavorato", q.sn);
        s.richieste.setValue(r, "codice_articolo_aggiuntivo", q.codiceArticoloAggiuntivo);
        s.richieste.setValue(r, "codice_info", q.codiceInfo);
        s.richieste.setValue(r, "codice_richiesta", q.codiceRichiesta);
        s.richieste.setValue(r, "descrizione_richiesta", q.descrizioneRichiesta);
        s.richieste.setValue(r, "dato_richiesta", q.datoRichiesta);
        s.richieste.setValue(r, "sn_aggiuntivo", q.snAggiuntivo);
        s.richieste.setValue(r, "Note", q.note);
    }
    for (const av::SnNonConforme& n : l.snNonConformi) {
        const int r = s.snNc.appendRow();
        s.snNc.setValue(r, "sn_lavorato", n.sn);
        s.snNc.setValue(r, "fase", n.fase);
        s.snNc.setValue(r, "codice_nc", n.codiceNc);
        s.snNc.setValue(r, "descrizione_nc", n.descrizioneNc);
    }
    for (const av::InfoNc& i : l.infoNc) {
        const int r = s.infoNc.appendRow();
        s.infoNc.setValue(r, "sn_lavorato", i.sn);
        s.infoNc.setValue(r, "fase", i.fase);
        s.infoNc.setValue(r, "codice_nc", i.codiceNc);
        s.infoNc.setValue(r, "codice_info", i.codiceInfo);
        s.infoNc.setValue(r, "dato_info", i.datoInfo);
    }
    // Refreshed once all four tables are full, because the filters of the requests and information
    // grids also read the serial and non-conformity tables.
    for (KvaGriglia* g : {s.gridSn, s.gridRichieste, s.gridSnNc, s.gridInfoNc}) g->modello()->aggiorna();
    aggiornaContoSn(s);
}

// The reverse of mostraSerialNumbers. Rows are added to the lists of `l`, which must therefore
// arrive with these four lists empty, or the entries would be doubled. Reading the row sets
// instead of the grids includes the rows that the filters are hiding.
void datiSerialNumbers(const SezioneSn& s, av::Lavorazione& l) {
    for (int i = 0; i < s.sn.rowCount(); ++i)
        l.sn << av::SnLavorato{s.sn.at(i, "sn_lavorato").asInteger(), s.sn.at(i, "fase").asInteger(),
                               s.sn.at(i, "quantita_per_etichetta").asDecimal(),
                               s.campoCustomSn ? s.sn.at(i, "custom_sn").asString() : QString()};
    for (int i = 0; i < s.richieste.rowCount(); ++i) {
        av::RichiestaSn r;
        r.sn = s.richieste.at(i, "sn_lavorato").asInteger();
        r.codiceArticoloAggiuntivo = s.richieste.at(i, "codice_articolo_aggiuntivo").asString();
        r.codiceInfo = s.richieste.at(i, "codice_info").asString();
        r.codiceRichiesta = s.richieste.at(i, "codice_richiesta").asString();
        r.descrizioneRichiesta = s.richieste.at(i, "descrizione_richiesta").asString();
        r.datoRichiesta = s.richieste.at(i, "dato_richiesta").asString();
        const QVariant aggiuntivo = s.richieste.value(i, "sn_aggiuntivo");
        // An information request leaves this cell null. It becomes -1 here, since toInt() on a
        // null value would give 0, which is a different value.
        r.snAggiuntivo = aggiuntivo.isNull() ? -1 : aggiuntivo.toInt();
        r.note = s.richieste.at(i, "Note").asString();
        l.richieste << r;
    }
    for (int i = 0; i < s.snNc.rowCount(); ++i)
        l.snNonConformi << av::SnNonConforme{s.snNc.at(i, "sn_lavorato").asInteger(), s.snNc.at(i, "fase").asInteger(),
                                             s.snNc.at(i, "codice_nc").asString(),
                                             s.snNc.at(i, "descrizione_nc").asString()};
    for (int i = 0; i < s.infoNc.rowCount(); ++i)
        l.infoNc << av::InfoNc{s.infoNc.at(i, "sn_lavorato").asInteger(), s.infoNc.at(i, "fase").asInteger(),
                               s.infoNc.at(i, "codice_nc").asString(), s.infoNc.at(i, "codice_info").asString(),
                               s.infoNc.at(i, "dato_info").asString()};
}

}  // namespace pannelliAvanzamento
