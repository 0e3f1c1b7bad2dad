/*
 * Edits the working-time tables in two tabs and shows the resulting calendars. The constructor
 * only builds widgets; the first showing reads the tables into member RowSets, which the grids and
 * the post methods share, and then sets caricato_, the flag that lets the grid handlers act. In
 * the grids wired by collegaPost a changed row is written by its Posta method, which then rereads
 * the table and, for holidays, categories and hour types, refreshes the calendar. Shift rules are
 * different: they follow the focused group and stay in memory until Conferma.
 */
#include "planning/calendario/TFormGestioneDisponibilitaRisorse.h"
#include "core/Schermo.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TFrameCalendario.h"
#include "core/grid/DelegatoColore.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/azienda/OrariAziendali.h"
#include "planning/calendario/DisponibilitaRisorse.h"
#include <QAction>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace dr = disponibilitaRisorse;

namespace {

ColonnaGriglia colonnaModificabile(const QString& campo, const QString& didascalia, int larghezza = -1) {
    return colonnaGriglia(campo, didascalia, larghezza, {.modificabile = true});
}

// Replaces a grid's rows with a new reading, keeping the focused row number.
void ricaricaGriglia(KvaGriglia* griglia, RowSet nuovo) {
    const int riga = griglia->rigaCorrente();
    griglia->modello()->sostituisci(std::move(nuovo));
    // The old row number is clamped to the new reading: with row 4 focused and only four rows
    // left, min(4, 3) focuses row 3. It is a position and not a record, so another record may be
    // found there if the order has changed. Without a focused row, or with an empty reading, no
    // row is set.
    if (riga >= 0 && griglia->rowSet()->rowCount() > 0)
        griglia->impostaRigaCorrente(std::min(riga, griglia->rowSet()->rowCount() - 1));
}

}  // namespace

// No table is read here, so the window can be built without a query; showEvent does the loading.
TFormGestioneDisponibilitaRisorse::TFormGestioneDisponibilitaRisorse(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormGestioneDisponibilitaRisorse");
    setWindowTitle("Disponibilita Risorse");
    schede = new QTabWidget(this);
    schede->setObjectName("dxDockSite");
    setCentralWidget(schede);
    schede->setCornerWidget(schermo::pulsanteEsci(schede), Qt::TopRightCorner);
    auto* tabelle = new QWidget(schede);
    tabelle->setObjectName("dpTabelle");
    schede->addTab(tabelle, "Tabelle");
    auto* persone = new QWidget(schede);
    persone->setObjectName("dpDisponibilitaRisorseUmane");
    schede->addTab(persone, "Disponibilità Risorse Umane");
    creaTabelle(tabelle);
    creaRisorseUmane(persone);
}

TFormGestioneDisponibilitaRisorse::~TFormGestioneDisponibilitaRisorse() {
    // Letting go of the rows must not post or reload anything.
    caricato_ = false;
    // The grids are child widgets, destroyed by the QWidget base after the RowSet members of this
    // class are already gone, so each must drop its pointer here.
    for (KvaGriglia* g : {gridFestivita, gridTipoOre, gridCategorie, gridRegole, gridTurni, gridGruppi, gridOperatori})
        g->impostaRowSet(nullptr);
}

// This one year is passed to every regeneration started from the window, both by the posts and by
// the button.
int TFormGestioneDisponibilitaRisorse::AnnoCorrente() const { return ConnessionePrincipale().oggi().year(); }

// `barra` may be null, and the grid then gets no navigation bar; otherwise it receives the bar
// created here, which belongs to `riquadro`. The box must not have a layout yet, since this method
// installs one.
KvaGriglia* TFormGestioneDisponibilitaRisorse::creaGrigliaTabella(QWidget* riquadro, const QString& nome,
                                                                  TFrameNavBarGriglia** barra) {
    auto* griglia = new KvaGriglia(riquadro, nome);
    griglia->vista()->setSortingEnabled(false);
    auto* layout = new QHBoxLayout(riquadro);
    layout->addWidget(griglia, 1);
    // The bar's name replaces the first four characters of the grid's name, which is therefore
    // expected to begin with "grid": gridTipoOre gives navBarTipoOre.
    if (barra) {
        *barra = new TFrameNavBarGriglia(riquadro);
        (*barra)->setObjectName("navBar" + nome.mid(4));
        (*barra)->ImpostaGriglia(griglia);
        (*barra)->nbgStampe->setVisible(false);
        layout->addWidget(*barra);
    }
    return griglia;
}

// Binds the grid to `righe` and decides when `posta` runs. The handlers keep a reference to
// `righe`, so it has to live as long as the window, as its member RowSets do.
void TFormGestioneDisponibilitaRisorse::collegaPost(KvaGriglia* griglia, RowSet& righe,
                                                    void (TFormGestioneDisponibilitaRisorse::*posta)()) {
    griglia->impostaRowSet(&righe);
    // A row is posted when the focus leaves it changed (not when a new row
    // takes the focus); a deletion at once. The post reloads the grid, so it
    // runs on the next turn of the event loop, after the view's own handling.
    auto posta_ = [this, &righe, posta] {
        // Tested when the queued call runs, not when it is queued. A deletion that also moves the
        // focus can queue two posts: the first confirms the rows, and the second finds nothing
        // pending and does nothing.
        if (caricato_ && righe.hasPendingUpdates()) (this->*posta)();
    };
    // Number of the row that last had the focus, -1 for none. It is shared through a pointer
    // because a lambda's copied captures are constant, while this value has to change from one
    // signal to the next.
    auto lasciata = std::make_shared<int>(-1);
    connect(griglia, &KvaGriglia::rigaCorrenteCambiata, this, [this, &righe, posta_, lasciata](int riga) {
        // Stores the new row and takes out the one being left: moving from row 2 to row 5 gives
        // prima = 2, and row 2 is the one examined.
        const int prima = std::exchange(*lasciata, riga);
        // The remembered number can be stale: after a deletion or a shorter reading it may lie
        // past the last row, where asking for a state would be out of range.
        if (!caricato_ || prima < 0 || prima == riga || prima >= righe.rowCount()) return;
        // An inserted row is not Invariata either, so a new record is posted when the focus leaves
        // it.
        if (righe.stato(prima) != RowSet::Stato::Invariata) QMetaObject::invokeMethod(this, posta_, Qt::QueuedConnection);
    });
    // A removed row has no number left to inspect, so this path relies on the check for pending
    // updates inside posta_.
    connect(griglia->modello(), &QAbstractItemModel::rowsRemoved, this,
            [this, posta_] { QMetaObject::invokeMethod(this, posta_, Qt::QueuedConnection); });
}

void TFormGestioneDisponibilitaRisorse::creaTabelle(QWidget* pagina) {
    auto* layout = new QVBoxLayout(pagina);
    auto* griglie = new QHBoxLayout;
    layout->addLayout(griglie, 1);
    auto riquadro = [&](const char* nome, const QString& titolo) {
        auto* r = new QGroupBox(titolo, pagina);
        r->setObjectName(nome);
        griglie->addWidget(r, 1);
        return r;
    };
    gridFestivita = creaGrigliaTabella(riquadro("gbFestivita", "Festività"), "gridFestivita", &navFestivita);
    gridTipoOre = creaGrigliaTabella(riquadro("gbTipologiaOre", "Tipologia Ore"), "gridTipoOre", &navTipoOre);
    gridCategorie = creaGrigliaTabella(riquadro("gbCategorieGiorni", "Categorie Giorni"), "gridCategorieGiorni",
                                       &navCategorie);
    // nome_categoria is read-only because it comes from the join with the categories; the user
    // changes id_categoria, and the reread after the post brings the matching name.
    gridFestivita->modello()->impostaColonne({colonnaModificabile("nome_festivita", "Festivita", 140),
                                              colonnaModificabile("mese", "Mese", 50),
                                              colonnaModificabile("giorno", "Giorno", 50),
                                              colonnaModificabile("id_categoria", "Categoria", 70),
                                              colonnaGriglia("nome_categoria", "Nome Categoria", 120)});
    // These are the three columns the update in sqlTipoOre writes. An editable column added here
    // must be added there too, or its changes to existing rows would not reach the database.
    gridTipoOre->modello()->impostaColonne({colonnaModificabile("id_tipo_ora", "id_tipo_ora", 70),
                                            colonnaModificabile("nome_tipo", "nome_tipo", 140),
                                            colonnaModificabile("determina_ore_turno", "determina_ore_turno", 90)});
    gridCategorie->modello()->impostaColonne({colonnaModificabile("id_categoria", "ID", 50),
                                              colonnaModificabile("nome_categoria", "Nome Categoria", 140),
                                              colonnaModificabile("colore_categoria", "Colore", 80)});
    collegaPost(gridFestivita, festivita_, &TFormGestioneDisponibilitaRisorse::PostaFestivita);
    collegaPost(gridTipoOre, tipoOre_, &TFormGestioneDisponibilitaRisorse::PostaTipoOre);
    collegaPost(gridCategorie, categorie_, &TFormGestioneDisponibilitaRisorse::PostaCategorie);
    // 2 is the position of colore_categoria in the column list above; a column inserted before it
    // would leave the colour delegate on the wrong field.
    gridCategorie->vista()->setItemDelegateForColumn(2, new DelegatoColore(gridCategorie));

    btnGeneraCalendario = new QPushButton("Genera Calendario Annuale", pagina);
    btnGeneraCalendario->setObjectName("btnGeneraCalendarioAnnuale");
    connect(btnGeneraCalendario, &QPushButton::clicked, this, [this] { GeneraCalendarioAnnuale(); });
    auto* barra = new QHBoxLayout;
    barra->addWidget(btnGeneraCalendario);
    barra->addStretch(1);
    layout->addLayout(barra);
    frameCalendario = new TFrameCalendario(pagina);
    frameCalendario->setObjectName("FrameCalendario1");
    frameCalendario->setMinimumHeight(420);
    layout->addWidget(frameCalendario, 2);
}

void TFormGestioneDisponibilitaRisorse::creaRisorseUmane(QWidget* pagina) {
    auto* layout = new QVBoxLayout(pagina);
    auto* sopra = new QHBoxLayout;
    layout->addLayout(sopra, 1);

    auto* riquadroRegole = new QWidget(pagina);
    auto* layoutRegole = new QVBoxLayout(riquadroRegole);
    layoutRegole->setContentsMargins(0, 0, 0, 0);
    gridRegole = new KvaGriglia(riquadroRegole, "gridRegole");
    gridRegole->vista()->setSortingEnabled(false);
    // The period, the shift and the days are editable and are stored by sqlRegole. The group code
    // is set by NuovaRegola, and the last five columns come from joined tables, so these stay
    // read-only.
    std::vector<ColonnaGriglia> colonne{colonnaGriglia("codice_gruppo", "codice_gruppo", 80)};
    for (const char* c : {"dal_giorno", "dal_mese", "al_giorno", "al_mese", "id_turno"})
        colonne.push_back(colonnaModificabile(c, c, 60));
    for (const char* c : {"lun", "mar", "mer", "gio", "ven", "sab", "dom"}) colonne.push_back(colonnaModificabile(c, c, 35));
    for (const char* c : {"nome_turno", "colore_turno", "ingresso", "uscita", "nome_gruppo"})
        colonne.push_back(colonnaGriglia(c, c, 80));
    gridRegole->modello()->impostaColonne(colonne);
    // Bound directly and not through collegaPost: leaving a changed rule must not write it, since
    // the rules wait for Conferma.
    gridRegole->impostaRowSet(&regole_);
    gridRegole->impostaAggiuntaConInsert([this] { NuovaRegola(); }, "dal_giorno");
    btnConferma = new QPushButton("Conferma", riquadroRegole);
    btnConferma->setObjectName("btnConferma");
    connect(btnConferma, &QPushButton::clicked, this, [this] { Conferma(); });
    layoutRegole->addWidget(gridRegole, 1);
    layoutRegole->addWidget(btnConferma, 0, Qt::AlignLeft);
    sopra->addWidget(riquadroRegole, 3);

    auto* riquadroTurni = new QWidget(pagina);
    gridTurni = creaGrigliaTabella(riquadroTurni, "gridTurni", nullptr);
    gridTurni->modello()->impostaColonne({colonnaModificabile("id_turno", "ID Turno", 60),
                                          colonnaModificabile("nome_turno", "Nome Turno", 120),
                                          colonnaModificabile("colore_turno", "Colore Turno", 80)});
    collegaPost(gridTurni, turni_, &TFormGestioneDisponibilitaRisorse::PostaTurni);
    // As with the categories, the number must follow the position of colore_turno in the list
    // above.
    gridTurni->vista()->setItemDelegateForColumn(2, new DelegatoColore(gridTurni));
    sopra->addWidget(riquadroTurni, 1);

    auto* sotto = new QHBoxLayout;
    layout->addLayout(sotto, 1);
    auto* riquadroGruppi = new QWidget(pagina);
    auto* layoutGruppi = new QVBoxLayout(riquadroGruppi);
    layoutGruppi->setContentsMargins(0, 0, 0, 0);
    // Not made with creaGrigliaTabella, which would install a horizontal layout on the box,
    // whereas here two grids are stacked vertically in it.
    gridGruppi = new KvaGriglia(riquadroGruppi, "gridGruppi");
    gridGruppi->vista()->setSortingEnabled(false);
    gridGruppi->modello()->impostaColonne({colonnaModificabile("codice_gruppo", "codice_gruppo", 90),
                                           colonnaModificabile("nome_gruppo", "nome_gruppo", 160)});
    collegaPost(gridGruppi, gruppi_, &TFormGestioneDisponibilitaRisorse::PostaGruppi);
    // A second handler on the same signal: the one from collegaPost looks after the row being
    // left, this one loads the rules and operators of the group that gets the focus.
    connect(gridGruppi, &KvaGriglia::rigaCorrenteCambiata, this, [this](int) {
        // While showEvent is still filling the grids the flag is not set, so focus changes caused
        // by the filling run no queries.
        if (!caricato_) return;
        caricaRegole();
        caricaOperatori();
    });
    gridOperatori = new KvaGriglia(riquadroGruppi, "gridOperatori");
    gridOperatori->modello()->impostaColonne({colonnaGriglia("id_operatore", "ID Operatore", 80),
                                              colonnaGriglia("nome_operatore", "Nome Operatore", 120),
                                              colonnaGriglia("cognome_operatore", "Cognome Operatore", 120)});
    gridOperatori->impostaRowSet(&operatori_);
    layoutGruppi->addWidget(gridGruppi, 1);
    layoutGruppi->addWidget(gridOperatori, 1);
    sotto->addWidget(riquadroGruppi, 1);

    auto* riquadroCalendario = new QWidget(pagina);
    auto* layoutCalendario = new QVBoxLayout(riquadroCalendario);
    btnDisponibilita = new QPushButton("Disponibilità", riquadroCalendario);
    btnDisponibilita->setObjectName("btnDisponibilita");
    connect(btnDisponibilita, &QPushButton::clicked, this, [this] { MostraDisponibilita(); });
    frameDisponibilita = new TFrameCalendario(riquadroCalendario);
    frameDisponibilita->setObjectName("FrameCalendario2");
    frameDisponibilita->setMinimumHeight(160);
    layoutCalendario->addWidget(btnDisponibilita, 0, Qt::AlignLeft);
    layoutCalendario->addWidget(frameDisponibilita, 1);
    sotto->addWidget(riquadroCalendario, 2);
}

void TFormGestioneDisponibilitaRisorse::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    dimensionaAllaPrimaApertura(0.85);
    // The tables are read at the first showing only; hiding and showing the window again keeps the
    // rows, including rules not yet confirmed.
    if (caricato_) return;
    Connection& db = MDPrincipale->DB2;
    // The rows end up in the RowSet bound to each grid, which is why gruppoCorrente can read
    // gruppi_ and the posts can apply festivita_ directly.
    gridFestivita->modello()->sostituisci(dr::leggiFestivita(db));
    gridCategorie->modello()->sostituisci(dr::leggiCategorie(db));
    gridTipoOre->modello()->sostituisci(dr::leggiTipoOre(db));
    gridTurni->modello()->sostituisci(dr::leggiTurni(db));
    gridGruppi->modello()->sostituisci(dr::leggiGruppi(db));
    // Set only once the five tables are in place, so that filling them posts nothing. The group
    // handler has ignored the focus until now, hence the explicit loading of rules and operators
    // that follows.
    caricato_ = true;
    caricaRegole();
    caricaOperatori();
    // The calendar is created once, here; later refreshes only load the day categories into it
    // again.
    frameCalendario->CreaCalendarioAnnuale();
    frameCalendario->CaricaCategorieGiorni();
}

// Returns a null string, leaving `nome` untouched, when no group is focused or the focused one is
// still an unsaved insertion: its code is not in the database yet, so no rule or operator can
// refer to it.
QString TFormGestioneDisponibilitaRisorse::gruppoCorrente(QString* nome) const {
    const int riga = gridGruppi->rigaCorrente();
    if (riga < 0 || gruppi_.stato(riga) == RowSet::Stato::Inserita) return {};
    if (nome) *nome = gruppi_.at(riga, "nome_gruppo").asString();
    return gruppi_.at(riga, "codice_gruppo").asString();
}

void TFormGestioneDisponibilitaRisorse::caricaRegole() {
    const QString gruppo = gruppoCorrente();
    gridRegole->modello()->sostituisci(dr::leggiRegole(MDPrincipale->DB2, gruppo));
}

void TFormGestioneDisponibilitaRisorse::caricaOperatori() {
    gridOperatori->modello()->sostituisci(dr::leggiOperatoriGruppo(MDPrincipale->DB2, gruppoCorrente()));
}

void TFormGestioneDisponibilitaRisorse::ricaricaCalendario() {
    frameCalendario->CaricaCategorieGiorni();
}

// If the post throws, the reading below is skipped and the edited rows stay in the grid, still
// pending. After a success the reread restores the month and day order and fills in the category
// name.
void TFormGestioneDisponibilitaRisorse::PostaFestivita() {
    Connection& db = MDPrincipale->DB2;
    dr::postaTabellaCalendario(db, festivita_, orari::sqlFestivita(), AnnoCorrente());
    ricaricaGriglia(gridFestivita, dr::leggiFestivita(db));
    ricaricaCalendario();
}

void TFormGestioneDisponibilitaRisorse::PostaCategorie() {
    Connection& db = MDPrincipale->DB2;
    dr::postaTabellaCalendario(db, categorie_, dr::sqlCategorie(), AnnoCorrente());
    ricaricaGriglia(gridCategorie, dr::leggiCategorie(db));
    // A holiday shows its category's name.
    ricaricaGriglia(gridFestivita, dr::leggiFestivita(db));
    ricaricaCalendario();
}

void TFormGestioneDisponibilitaRisorse::PostaTipoOre() {
    Connection& db = MDPrincipale->DB2;
    // Hour types rebuild the year like holidays and categories do, unlike shifts and groups, which
    // go through postaTabella.
    dr::postaTabellaCalendario(db, tipoOre_, dr::sqlTipoOre(), AnnoCorrente());
    ricaricaGriglia(gridTipoOre, dr::leggiTipoOre(db));
    ricaricaCalendario();
}

void TFormGestioneDisponibilitaRisorse::PostaTurni() {
    Connection& db = MDPrincipale->DB2;
    dr::postaTabella(db, turni_, dr::sqlTurni());
    // The reread also shows the id the sequence gave to a shift entered without one.
    ricaricaGriglia(gridTurni, dr::leggiTurni(db));
}

void TFormGestioneDisponibilitaRisorse::PostaGruppi() {
    Connection& db = MDPrincipale->DB2;
    dr::postaTabella(db, gruppi_, dr::sqlGruppi());
    // Once reread, a group just added is no longer an insertion, so gruppoCorrente returns its
    // code and rules can be added to it.
    ricaricaGriglia(gridGruppi, dr::leggiGruppi(db));
}

// Rebuilds the year even when no row has changed and posts no pending row of the grids.
void TFormGestioneDisponibilitaRisorse::GeneraCalendarioAnnuale() {
    dr::generaCalendarioAnnuale(MDPrincipale->DB2, AnnoCorrente());
    ricaricaCalendario();
}

void TFormGestioneDisponibilitaRisorse::NuovaRegola() {
    QString nome;
    const QString gruppo = gruppoCorrente(&nome);
    // A rule needs a stored group to belong to; without one the request is ignored.
    if (gruppo.isEmpty()) return;
    const int riga = dr::nuovaRegola(regole_, gruppo, nome);
    // The row was appended to the RowSet directly, so the model has to be refreshed before the
    // grid can focus it.
    gridRegole->modello()->aggiorna();
    gridRegole->impostaRigaCorrente(riga);
}

void TFormGestioneDisponibilitaRisorse::Conferma() {
    gridRegole->vista()->setFocus();   // closes an open editor, posting what is typed
    dr::confermaRegole(MDPrincipale->DB2, regole_);
    // Reached only if the write succeeded; after a failure the held changes remain in the grid.
    // The reread puts the rules in period order and fills in shift name, colour and times, which a
    // newly typed rule does not have.
    caricaRegole();
}

void TFormGestioneDisponibilitaRisorse::MostraDisponibilita() {
    const int riga = gridOperatori->rigaCorrente();
    if (riga < 0) return;
    // The id is taken from the RowSet row under the grid's focus; with no operator focused the
    // calendar keeps what it shows.
    frameDisponibilita->CaricaDisponibilitaOperatore(operatori_.at(riga, "id_operatore").asInteger());
}
