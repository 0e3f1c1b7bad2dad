/*
 * Edits one person at a time on tabbed pages, beside docked registries that choose the person or
 * supply rows to drop on the grids. Bound fields, rich texts and editable grids write into the
 * same pending data, and a loading flag keeps the filling of the widgets from counting as a user's
 * change. Enabled activities and card history stay outside the pending data: they are queries,
 * read again after a load, a save or a refresh. Saving first collects what is still being typed,
 * then lets the base form write the registered parts, and finally shows the person again under the
 * key that was saved.
 */
#include "risorse/persone/TFormOperatori.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Valori.h"
#include "risorse/TFormAree.h"
#include "risorse/accessi/TFormConfermaProgrammazioneTerminaleAccessi.h"
#include "risorse/persone/GrigliePersone.h"
#include "risorse/persone/StampePersone.h"
#include "risorse/persone/TestoRicco.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using grigliePersone::conBarra;

// A read-only list.
KvaGriglia* grigliaOperatori(QWidget* parent, const char* nome, RowSet* righe, std::vector<ColonnaGriglia> colonne) {
    // The grid receives the address of the row set and not a copy, so the row set must outlive the
    // grid or be detached from it first. The form's destructor does the detaching.
    auto* g = new KvaGriglia(parent, nome);
    g->impostaRowSet(righe);
    g->modello()->impostaColonne(std::move(colonne));
    g->modello()->impostaSolaLettura(true);
    return g;
}

QLineEdit* editOperatori(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    return e;
}

}  // namespace

// The order of construction matters: the lookup lists must exist before creaSchede binds combos to
// them, and filtroAree_ before creaRegistri fills the area combo from it. The save parts come
// after the pages, and the form starts without a record only when the rest is in place.
TFormOperatori::TFormOperatori(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("id_operatore"), QStringLiteral("Risorse Umane")) {
    setObjectName("TFormOperatori");
    legami_ = new LegameCampi(this);
    Connection& db = ConnessionePrincipale();
    // The last two arguments name the code column and the shown column. Areas, shift groups and
    // cost centres show the code itself, study titles and qualifications show the name while the
    // record stores the code.
    aree_ = ListaLookup::crea(db, "SELECT * FROM aree ORDER BY codice_area", "codice_area", "codice_area");
    gruppiTurno_ = ListaLookup::crea(db, "SELECT codice_gruppo, nome_gruppo FROM gruppi_lavoro ORDER BY codice_gruppo",
                                     "codice_gruppo", "codice_gruppo");
    centri_ = ListaLookup::crea(db, "SELECT * FROM centri_di_costo ORDER BY codice_centro_di_costo",
                                "codice_centro_di_costo", "codice_centro_di_costo");
    titoli_ = ListaLookup::crea(db, "SELECT * FROM titoli_studio ORDER BY nome_titolo_studio", "codice_titolo_studio",
                                "nome_titolo_studio");
    qualifiche_ = ListaLookup::crea(db, "SELECT * FROM qualifiche_operatori ORDER BY nome_qualifica",
                                    "codice_qualifica", "nome_qualifica");
    // The '*' row is the choice that names no single area, and its code is passed on as it is to
    // condizioneRegistro. The sort sits in a subselect because an ORDER BY written at the end of
    // the union would sort the whole result, with the '*' row among the real codes.
    filtroAree_ = ListaLookup::crea(db,
                                    "SELECT '*' AS codice_area, 'TUTTE LE AREE' AS nome_area"
                                    " UNION ALL SELECT * FROM (SELECT codice_area, nome_area FROM aree"
                                    " ORDER BY codice_area) a",
                                    "codice_area", "nome_area");
    // Commands to a terminal go through this function object, so its callers need not know the
    // dialog. The dialog is created for one call, lives on the stack and is gone when Esegui's
    // result is returned.
    esecutore_ = [this](int terminale, int comando, const QString& p1, const QString& p2, bool autoConferma) {
        TFormConfermaProgrammazioneTerminaleAccessi dialogo(this, &ConnessionePrincipale());
        return dialogo.Esegui(terminale, comando, p1, p2, autoConferma);
    };

    auto* layout = new QVBoxLayout(AreaGestione());
    creaSchede();
    layout->addWidget(schedeDettagli, 1);
    creaRegistri();
    // The docks are identified by the object names that creaRegistri gives them, so a renamed dock
    // must be changed in both places. The people's registry on the left is not declared here.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroProfili", Qt::RightDockWidgetArea},
        {"dockRegistroGruppi", Qt::RightDockWidgetArea},
        {"dockRegistroFormazione", Qt::RightDockWidgetArea},
    });
    creaStampe();

    actProgrCard = new QAction("Progr. Card", this);
    actProgrCard->setObjectName("actProgrCard");
    barraGestione->addAction(actProgrCard);
    connect(actProgrCard, &QAction::triggered, this, [this] { eseguiProtetto([this] { ProgrammaCard(); }); });

    // The parts are registered once and built on the member dati_. Loading another person
    // therefore has to fill this same object, as leggiTestata and nuovaTestata do by passing it to
    // the functions that read.
    for (const gestione::ParteSalvataggio& p : operatori::partiSalvataggio(dati_)) Salvataggio().aggiungi(p);
    operatori::impostaChiave(Salvataggio(), dati_);
    // Filling the bound fields can emit the same signal as typing does. The flag, raised by
    // mostraTutto for as long as it fills the widgets, keeps a record that was merely opened from
    // being marked as modified.
    connect(legami_, &LegameCampi::modificato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });

    dichiaraTipo(operatori::TipoOperatore);
    avviaSenzaRecord();
}

// The row sets are members of this form and are destroyed before the QWidget base deletes the
// child widgets. Without the detaching, the bindings and the grids would for that short time hold
// pointers to row sets that no longer exist. A new grid on a member row set belongs in this list
// too.
TFormOperatori::~TFormOperatori() {
    legami_->impostaRowSet(nullptr);
    for (KvaGriglia* g : {gridProfili, gridAttivita, gridFormazione, gridGruppi, gridStoricoCard})
        g->impostaRowSet(nullptr);
}

void TFormOperatori::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    // Only the first opening resets the area and places the focus. If '*' is already selected, as
    // creaRegistri leaves it, the index does not change, Qt emits no currentIndexChanged and the
    // registry is not read a second time.
    if (dimensionaAllaPrimaApertura(0.9)) {
        cbArea->setCurrentIndex(cbArea->findData("*"));
        (Campo(dati_.id()).asString() == gestione::ChiaveProvvisoria ? editIdOperatore : editCognome)->setFocus();
    }
}

// ---- building ----------------------------------------------------------------------------

QWidget* TFormOperatori::creaAnagrafica() {
    auto* pagina = new QWidget(schedeDettagli);
    pagina->setObjectName("tabDatiAnagrafici");
    auto* esterno = new QHBoxLayout(pagina);
    auto* sinistra = new QWidget(pagina);
    auto* g = new QGridLayout(sinistra);
    g->setContentsMargins(0, 0, 0, 0);
    auto etichetta = [sinistra](const QString& t) { return new QLabel(t, sinistra); };
    // Adds a label, a field and their binding in one step. The field pointer is taken by reference
    // because the call fills a member of the form; the label goes in column c and the field in c +
    // 1. So riga(1, 2, "Nome", ...) uses columns 2 and 3 of row 1, and two calls on the same row
    // must leave two columns between them.
    auto riga = [&](int r, int c, const QString& testo, QLineEdit*& e, const char* nome, const QString& colonna,
                    int caratteri) {
        e = editOperatori(sinistra, nome);
        auto* l = etichetta(testo);
        g->addWidget(l, r, c);
        g->addWidget(e, r, c + 1);
        legami_->testo(e, colonna, l).larghezzaCaratteri(caratteri);
    };
    riga(0, 0, "Id Operatore", editIdOperatore, "editIdOperatore", "id_operatore", 10);
    // The id is shown but not typed: a new person carries the provisional key, and salvaDati reads
    // the final one from the keys of the save.
    editIdOperatore->setReadOnly(true);
    Stili::applica(editIdOperatore, "StileControlliReadOnly");
    riga(0, 2, "Matricola", editMatricola, "editMatricola", "codice_operatore", 10);
    cbInServizio = new QCheckBox("In Servizio", sinistra);
    cbInServizio->setObjectName("cbInServizio");
    legami_->booleano(cbInServizio, "in_servizio");
    g->addWidget(cbInServizio, 0, 4);
    riga(1, 0, "Cognome", editCognome, "editCognome", "cognome_operatore", 25);
    riga(1, 2, "Nome", editNome, "editNome", "nome_operatore", 25);

    // The helper creates the combo with the code and the field with the name beside it, both fed
    // by the same list. The pointers it returns are kept in members so that the rest of the form
    // can reach the widgets.
    const LookupConNome area = aggiungiLookupConNome(g, 2, legami_, "Area di Lavoro", "comboArea", "editNomeArea",
                                                     "codice_area", aree_, "nome_area", 3);
    comboArea = area.combo;
    editNomeArea = area.nome;
    const LookupConNome centro =
        aggiungiLookupConNome(g, 3, legami_, "Centro di Costo", "comboCentroDiCosto", "editNomeCentroDiCosto",
                              "codice_centro_di_costo", centri_, "descrizione_centro_di_costo", 3);
    comboCentroDiCosto = centro.combo;
    editNomeCentroDiCosto = centro.nome;
    // Stored and written back; the shift group is kept by the availability windows.
    comboGruppoTurno = new QComboBox(sinistra);
    comboGruppoTurno->setObjectName("comboGruppoTurno");
    legami_->lookup(comboGruppoTurno, "codice_gruppo", gruppiTurno_);
    comboGruppoTurno->setVisible(false);

    riga(4, 0, "Residenza", editIndirizzo, "editIndirizzo", "indirizzo", 30);
    riga(4, 2, "CAP", editCap, "editCap", "cap", 6);
    riga(5, 0, "Città", editCitta, "editCitta", "citta", 25);
    riga(5, 2, "Provincia", editProvincia, "editProvincia", "provincia", 4);
    riga(6, 0, "Telefono", editTelefono, "editTelefono", "telefono", 15);
    riga(6, 2, "Cellulare", editCellulare, "editCellulare", "cellulare", 15);
    riga(7, 0, "E-mail", editEmail, "editEmail", "email", 30);
    comboTitoloStudio = new QComboBox(sinistra);
    comboTitoloStudio->setObjectName("comboTitoloStudio");
    comboQualifica = new QComboBox(sinistra);
    comboQualifica->setObjectName("comboQualifica");
    auto* lTitolo = etichetta("Titolo di Studio");
    auto* lQualifica = etichetta("Qualifica");
    g->addWidget(lTitolo, 8, 0);
    g->addWidget(comboTitoloStudio, 8, 1);
    g->addWidget(lQualifica, 8, 2);
    g->addWidget(comboQualifica, 8, 3);
    legami_->lookup(comboTitoloStudio, "codice_titolo_studio", titoli_, lTitolo).larghezzaCaratteri(20);
    legami_->lookup(comboQualifica, "codice_qualifica", qualifiche_, lQualifica).larghezzaCaratteri(20);
    editDataAssunzione = new KvaEditData(sinistra);
    editDataAssunzione->setObjectName("editDataAssunzione");
    editDataNascita = new KvaEditData(sinistra);
    editDataNascita->setObjectName("editDataNascita");
    auto* lAssunzione = etichetta("Data di Assunzione");
    auto* lNascita = etichetta("Data di Nascita");
    g->addWidget(lAssunzione, 9, 0);
    g->addWidget(editDataAssunzione, 9, 1);
    g->addWidget(lNascita, 9, 2);
    g->addWidget(editDataNascita, 9, 3);
    legami_->data(editDataAssunzione, "data_assunzione", lAssunzione);
    legami_->data(editDataNascita, "data_nascita", lNascita);
    riga(10, 0, "Luogo di Nascita", editLuogoNascita, "editLuogoNascita", "luogo_nascita", 20);
    riga(10, 2, "Paese/Nazione", editNazionalita, "editNazionalita", "nazionalita", 20);
    // Italian postal codes have five digits. QLineEdit applies the limit to text set from code as
    // well as to typing, so a longer stored value would be shown cut to its first five characters.
    editCap->setMaxLength(5);

    cbVisitatore = new QCheckBox("Visitatore", sinistra);
    cbVisitatore->setObjectName("cbVisitatore");
    legami_->booleano(cbVisitatore, "flag_operatore_esterno");
    g->addWidget(cbVisitatore, 11, 0);
    gbVisita = new QGroupBox(sinistra);
    gbVisita->setObjectName("gbVisita");
    auto* gv = new QGridLayout(gbVisita);
    editAzienda = editOperatori(gbVisita, "editAzienda");
    editQualificaVisitatore = editOperatori(gbVisita, "editQualificaVisitatore");
    editMotivoVisita = new QTextEdit(gbVisita);
    editMotivoVisita->setObjectName("editMotivoVisita");
    editMotivoVisita->setMaximumHeight(70);
    auto* lAzienda = new QLabel("Azienda", gbVisita);
    auto* lQualificaV = new QLabel("Qualifica Visitatore", gbVisita);
    gv->addWidget(lAzienda, 0, 0);
    gv->addWidget(editAzienda, 0, 1);
    gv->addWidget(lQualificaV, 0, 2);
    gv->addWidget(editQualificaVisitatore, 0, 3);
    gv->addWidget(new QLabel("Motivo della Visita", gbVisita), 1, 0);
    gv->addWidget(editMotivoVisita, 1, 1, 1, 3);
    legami_->testo(editAzienda, "codice_soggetto", lAzienda).larghezzaCaratteri(20);
    legami_->testo(editQualificaVisitatore, "qualifica_operatore_esterno", lQualificaV).larghezzaCaratteri(20);
    CollegaRichEdit(editMotivoVisita);
    // Rich texts do not pass through legami_: this callback writes them to the row itself. It must
    // do nothing while mostraTutto is placing the text, and nothing when no person is loaded,
    // because row 0 does not exist then.
    testoRicco::collega(editMotivoVisita, [this](const QVariant& v) {
        if (caricamento_ || dati_.operatore.rowCount() == 0) return;
        dati_.operatore.setValue(0, "motivo_visita", v);
        ImpostaDatiModificati();
    });
    g->addWidget(gbVisita, 12, 0, 1, 5);
    // The signal covers changes of the box but not its starting state. If the first person shown
    // is no visitor, the box stays unticked, toggled is not emitted and the group would remain
    // visible; that is why mostraTutto also sets the visibility directly.
    connect(cbVisitatore, &QCheckBox::toggled, gbVisita, &QWidget::setVisible);
    g->setRowStretch(13, 1);

    esterno->addWidget(sinistra, 1);
    esterno->addWidget(creaCardFoto(pagina));
    return pagina;
}

QWidget* TFormOperatori::creaCardFoto(QWidget* parent) {
    auto* colonna = new QWidget(parent);
    auto* v = new QVBoxLayout(colonna);
    v->setContentsMargins(0, 0, 0, 0);
    gbCard = new QGroupBox("Card", colonna);
    gbCard->setObjectName("gbCard");
    auto* g = new QGridLayout(gbCard);
    editIdCard = editOperatori(gbCard, "editIdCard");
    auto* lIdCard = new QLabel("Id Card", gbCard);
    g->addWidget(lIdCard, 0, 0);
    g->addWidget(editIdCard, 0, 1);
    legami_->testo(editIdCard, "id_carta_chip", lIdCard).larghezzaCaratteri(12).vuotoNullo();
    // Without explicit bounds QIntValidator works on the range of a 32-bit int, so the highest
    // card number it accepts is 2147483647.
    editIdCard->setValidator(new QIntValidator(editIdCard));
    cbCardBloccata = new QCheckBox("Card Bloccata", gbCard);
    cbCardBloccata->setObjectName("cbCardBloccata");
    legami_->booleano(cbCardBloccata, "card_bloccata");
    g->addWidget(cbCardBloccata, 1, 0, 1, 2);
    ckCardIllimitata = new QCheckBox("Card Illimitata", gbCard);
    ckCardIllimitata->setObjectName("ckCardIllimitata");
    g->addWidget(ckCardIllimitata, 2, 0, 1, 2);
    lblScadenza = new QLabel("Scadenza", gbCard);
    lblScadenza->setObjectName("lblScadenza");
    editScadenza = new KvaEditData(gbCard);
    editScadenza->setObjectName("editScadenza");
    g->addWidget(lblScadenza, 3, 0);
    g->addWidget(editScadenza, 3, 1);
    legami_->data(editScadenza, "data_scadenza_card", lblScadenza);
    btnBloccaCard = new QPushButton("Blocca Card", gbCard);
    btnBloccaCard->setObjectName("btnBloccaCard");
    btnSbloccaCard = new QPushButton("Sblocca Card", gbCard);
    btnSbloccaCard->setObjectName("btnSbloccaCard");
    g->addWidget(btnBloccaCard, 4, 0);
    g->addWidget(btnSbloccaCard, 4, 1);
    // This box is not bound to a column through legami_, so its effect depends on the handler. It
    // listens to clicked, which Qt emits for a user's action but not for setChecked, so that
    // setting the box from code does not run CardIllimitataCliccata.
    connect(ckCardIllimitata, &QCheckBox::clicked, this,
            [this] { eseguiProtetto([this] { CardIllimitataCliccata(); }); });
    connect(btnBloccaCard, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { BloccaCard(); }); });
    connect(btnSbloccaCard, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { SbloccaCard(); }); });
    v->addWidget(gbCard);

    auto* gbFoto = new QGroupBox("Foto", colonna);
    gbFoto->setObjectName("gbFoto");
    auto* f = new QVBoxLayout(gbFoto);
    imgFoto = new QLabel(gbFoto);
    imgFoto->setObjectName("Foto");
    imgFoto->setFixedSize(160, 200);
    imgFoto->setAlignment(Qt::AlignCenter);
    imgFoto->setContextMenuPolicy(Qt::CustomContextMenu);
    lblNoFoto = new QLabel("(NO Foto)", gbFoto);
    lblNoFoto->setObjectName("lblNoFoto");
    lblNoFoto->setAlignment(Qt::AlignCenter);
    btnCercaImmagine = new QPushButton("Cerca Immagine", gbFoto);
    btnCercaImmagine->setObjectName("btnCercaImmagine");
    btnRimuoviImmagine = new QPushButton("Rimuovi Immagine", gbFoto);
    btnRimuoviImmagine->setObjectName("btnRimuoviImmagine");
    f->addWidget(imgFoto);
    f->addWidget(lblNoFoto);
    f->addWidget(btnCercaImmagine);
    f->addWidget(btnRimuoviImmagine);
    menuFoto = new QMenu(imgFoto);
    menuFoto->setObjectName("menuFoto");
    actAssegnaFoto = menuFoto->addAction("Assegna Foto...");
    actAssegnaFoto->setObjectName("actAssegnaFoto");
    actCancellaFoto = menuFoto->addAction("Cancella Foto");
    actCancellaFoto->setObjectName("actCancellaFoto");
    // The point arrives in the label's own coordinates and has to be mapped to the screen for the
    // menu. popup returns at once, unlike exec, so the entries act through their own triggered
    // signals.
    connect(imgFoto, &QLabel::customContextMenuRequested, this,
            [this](const QPoint& p) { menuFoto->popup(imgFoto->mapToGlobal(p)); });
    // QLabel has no clicked signal. The form therefore watches the events of the picture and of
    // the "(NO Foto)" label, and eventFilter turns a mouse release on either of them into a search
    // for a picture.
    imgFoto->installEventFilter(this);
    lblNoFoto->installEventFilter(this);
    connect(btnCercaImmagine, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { CercaImmagine(); }); });
    connect(actAssegnaFoto, &QAction::triggered, this, [this] { eseguiProtetto([this] { CercaImmagine(); }); });
    connect(btnRimuoviImmagine, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { RimuoviImmagine(); }); });
    connect(actCancellaFoto, &QAction::triggered, this, [this] { eseguiProtetto([this] { CancellaFoto(); }); });
    v->addWidget(gbFoto);
    v->addStretch(1);
    return colonna;
}

void TFormOperatori::creaSchede() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");
    schedeDettagli->addTab(creaAnagrafica(), "Dati Anagrafici");

    auto* profili = new QSplitter(Qt::Vertical, schedeDettagli);
    profili->setObjectName("tabProfili");
    // conBarra fills the grid and navigation bar pointers passed to it. Only the two dates are
    // marked as editable; the code and the description identify the linked profile and come from
    // the loaded row or from the drop.
    profili->addWidget(conBarra(profili, gridProfili, navBarProfili, "gridProfili", "navBarProfili", &dati_.profili,
                                {colonnaGriglia("codice_profilo_professionale", "Profilo Professionale", 130),
                                 colonnaGriglia("descrizione_profilo", "Descrizione Profilo", 220),
                                 colonnaGriglia("data_inizio", "Data Preso Incarico", 120, {.modificabile = true}),
                                 colonnaGriglia("data_termine", "Data Fine Incarico", 120, {.modificabile = true})},
                                "Profili Professionali"));
    auto* mansioni = new QWidget(profili);
    auto* hm = new QHBoxLayout(mansioni);
    hm->setContentsMargins(0, 0, 0, 0);
    auto* gbProfilo = new QGroupBox("Mansioni Profilo", mansioni);
    auto* gbOperatore = new QGroupBox("Mansioni Specifiche Operatore", mansioni);
    // Two texts belong to the focused row: the duties of the profile itself, read-only here, and
    // those specific to this person, which are stored on the link row in mansioni_x_operatore.
    editMansioniProfilo = new QTextEdit(gbProfilo);
    editMansioniProfilo->setObjectName("editMansioniProfilo");
    editMansioniProfilo->setReadOnly(true);
    editMansioniOperatore = new QTextEdit(gbOperatore);
    editMansioniOperatore->setObjectName("editMansioniOperatore");
    (new QVBoxLayout(gbProfilo))->addWidget(editMansioniProfilo);
    (new QVBoxLayout(gbOperatore))->addWidget(editMansioniOperatore);
    hm->addWidget(gbProfilo);
    hm->addWidget(gbOperatore);
    profili->addWidget(mansioni);
    CollegaRichEdit(editMansioniOperatore);
    // The text goes to the row recorded in profiloMostrato_, not to the grid's current row, since
    // the two can differ while the focus is moving. -1 means that no row is shown. The upper bound
    // covers an index left over from a longer list: with index 2 and two rows remaining, the write
    // is dropped.
    testoRicco::collega(editMansioniOperatore, [this](const QVariant& v) {
        if (caricamento_ || profiloMostrato_ < 0 || profiloMostrato_ >= dati_.profili.rowCount()) return;
        dati_.profili.setValue(profiloMostrato_, "mansioni_x_operatore", v);
        ImpostaDatiModificati();
    });
    schedeDettagli->addTab(profili, "Profili Professionali");

    // This list is read from the database and is not built from the pending profiles. A profile
    // that has just been dropped does not change it until caricaLetture runs again, for instance
    // after the save.
    gridAttivita = grigliaOperatori(schedeDettagli, "gridAttivita", &attivita_,
                                    {colonnaGriglia("codice_attivita", "Attività", 100),
                                     colonnaGriglia("nome_attivita", "Descrizione Attività", 300)});
    schedeDettagli->addTab(gridAttivita, "Attività Abilitate");
    schedeDettagli->addTab(conBarra(schedeDettagli, gridFormazione, navBarFormazione, "gridFormazione",
                                    "navBarFormazione", &dati_.formazione,
                                    {colonnaGriglia("descrizione_corso", "Descrizione Formazione", 300),
                                     colonnaGriglia("anno", "Anno", 70), colonnaGriglia("ore_totali", "Ore Totali", 80),
                                     colonnaGriglia("effettuato", "Eseguito", 80, {.modificabile = true})},
                                    "Formazione"),
                           "Formazione");

    editNote = new QTextEdit(schedeDettagli);
    editNote->setObjectName("editNote");
    CollegaRichEdit(editNote);
    // Same guards as for the reason of the visit; the notes are kept in the person's row, in the
    // column dati_operatore.
    testoRicco::collega(editNote, [this](const QVariant& v) {
        if (caricamento_ || dati_.operatore.rowCount() == 0) return;
        dati_.operatore.setValue(0, "dati_operatore", v);
        ImpostaDatiModificati();
    });
    schedeDettagli->addTab(editNote, "Note");

    schedeDettagli->addTab(
        conBarra(schedeDettagli, gridGruppi, navBarGruppi, "gridGruppi", "navBarGruppi", &dati_.gruppi,
                 {colonnaGriglia("id_gruppo_accessi", "Gruppo", 80),
                  colonnaGriglia("descrizione_gruppo_accessi", "Descrizione", 200),
                  colonnaGriglia("data_ora_assegnazione", "Data Assegnazione", 150, {.modificabile = true}),
                  colonnaGriglia("data_ora_revoca", "Data Revoca", 150, {.modificabile = true}),
                  colonnaGriglia("gruppo_principale", "Gruppo Principale", 110, {.modificabile = true})},
                 "Gruppi Assegnati"),
        "Gruppi Assegnati");
    gridStoricoCard = grigliaOperatori(schedeDettagli, "gridStoricoCard", &storicoCard_,
                                       {colonnaGriglia("id_carta_chip", "ID Card", 100),
                                        colonnaGriglia("data_ora_assegnazione", "Data Assegnazione", 150),
                                        colonnaGriglia("data_ora_revoca", "Data Revoca", 150)});
    schedeDettagli->addTab(gridStoricoCard, "Storico Card Assegnate");

    // recordMostrato and salvaDati test this pointer before using it, so a form without an
    // attachments page still opens and saves.
    frameAllegati = pannelloAllegati::CreaPagina(schedeDettagli, "allegati_x_operatori", "id_operatore");
    schedeDettagli->setCurrentIndex(0);

    // Only the grids whose rows are part of the pending data can mark the person as modified. The
    // activities and the card history are read-only queries and are left out on purpose of the
    // save.
    for (KvaGriglia* g : {gridProfili, gridFormazione, gridGruppi})
        connect(g->modello(), &KvaRowSetModel::datiModificati, this, [this] {
            if (!caricamento_) ImpostaDatiModificati();
        });
    connect(gridProfili, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraProfiloFocalizzato(); });
    // A handler answers whether the drop was meant for its grid. The second argument is ignored,
    // so the place where the rows are released has no influence on the result.
    gridProfili->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioProfili(p); });
    gridGruppi->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioGruppi(p); });
}

void TFormOperatori::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroOperatori = aggiungiRegistro(
        "Registro Risorse Umane", "dockRegistroOperatori", "frameRegistroOperatori", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // The list holds more fields than the columns added below, because stampaElenco copies the
    // registry's whole row set into the report. The card number is cast to text here and is later
    // joined to the prefix of the barcode.
    r->ImpostaCampi("id_operatore, codice_operatore, CAST(id_carta_chip AS text) AS id_carta_chip, nome_operatore,"
                    " cognome_operatore, nome_gruppo, flag_operatore_esterno, codice_soggetto,"
                    " qualifica_operatore_esterno, motivo_visita, card_bloccata");
    // The outer join keeps people without a shift group in the list; an inner join would drop
    // them.
    r->ImpostaTabella("operatori LEFT OUTER JOIN gruppi_lavoro USING (codice_gruppo)");
    // The two combos do not exist yet, so the starting condition is written out: the first choice
    // and '*'. It has to agree with what the combos show when they are created further down, or
    // the list and its filters would disagree until the first change.
    r->ImpostaCondizioneFissa(operatori::condizioneRegistro(operatori::scelteRegistro().first(), "*"));
    r->ImpostaOrdinamento("cognome_operatore");
    r->AggiungiColonna("id_operatore", "Id Operatore", true, false, 80);
    r->AggiungiColonna("codice_operatore", "Matricola", true, true, 130);
    r->AggiungiColonna("cognome_operatore", "Cognome Risorsa", false, true, 220);
    r->AggiungiColonna("nome_operatore", "Nome Risorsa", false, true, 200);
    r->AggiungiColonna("nome_gruppo", "Codice Gruppo", false, false, 100);
    r->AggiungiColonna("card_bloccata", "Card Bloccata", false, true, 100);
    r->AggiungiFiltro("nome_operatore,cognome_operatore", "Nome o Cognome Risorsa");
    r->AggiungiFiltro("nome_operatore", "Nome Risorsa");
    r->AggiungiFiltro("cognome_operatore", "Cognome Risorsa");
    AssociatedRegistroPrincipale = r;
    KvaRowSetModel* modello = r->gridRegistro->modello();
    // Styles the single cell of card_bloccata and not the entire row. An empty string means no
    // special style, and it is also the answer while the model has no row set. The row set is
    // asked of the model at each call, so it may be replaced in the meantime.
    modello->impostaStileCella([modello](int riga, int colonna) {
        RowSet* righe = modello->rowSet();
        if (!righe || modello->colonna(colonna).campo != QLatin1String("card_bloccata")) return QString();
        return righe->at(riga, "card_bloccata").asBoolean() ? QStringLiteral("cxStyleRigaConDiscordanza") : QString();
    });

    // "Operatori/Visitatori" and "Area" sit above the registry, in its dock.
    auto* dock = findChild<QDockWidget*>("dockRegistroOperatori");
    auto* contenitore = new QWidget(dock);
    auto* v = new QVBoxLayout(contenitore);
    v->setContentsMargins(0, 0, 0, 0);
    cbOperatoriVisitatori = new QComboBox(contenitore);
    cbOperatoriVisitatori->setObjectName("cbOperatoriVisitatori");
    cbOperatoriVisitatori->addItems(operatori::scelteRegistro());
    cbArea = new QComboBox(contenitore);
    cbArea->setObjectName("cbArea");
    // The text shown is the area's name, while the code travels as item data. ApplicaFiltro reads
    // the data, so the wording of the names has no effect on the filter.
    for (int i = 0; i < filtroAree_->count(); ++i)
        cbArea->addItem(filtroAree_->descrizione(i), filtroAree_->codice(i));
    cbArea->setCurrentIndex(cbArea->findData("*"));
    v->addWidget(new QLabel("Operatori/Visitatori", contenitore));
    v->addWidget(cbOperatoriVisitatori);
    v->addWidget(new QLabel("Area", contenitore));
    v->addWidget(cbArea);
    // Adding the registry to this layout makes the container its parent. The dock can then take
    // the container as its widget, with the registry still inside it below the combos.
    v->addWidget(r, 1);
    dock->setWidget(contenitore);
    // Connected only after the combos are filled and '*' is selected. Earlier, addItems and
    // setCurrentIndex would already have run ApplicaFiltro, on a registry that is opened only
    // after this loop.
    for (QComboBox* c : {cbOperatoriVisitatori, cbArea})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { eseguiProtetto([this] { ApplicaFiltro(); }); });
    r->Apri();

    r = frameRegistroProfili = aggiungiRegistro("Registro Profili Professionali", "dockRegistroProfili",
                                                "frameRegistroProfili", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("codice_profilo_professionale, descrizione_profilo, mansioni_assegnate, comportamento_richiesto");
    r->ImpostaTabella("profili_professionali");
    r->ImpostaOrdinamento("codice_profilo_professionale");
    r->AggiungiColonna("codice_profilo_professionale", "Profilo Professionale", true, true, 120);
    r->AggiungiColonna("descrizione_profilo", "Descrizione Profilo", false, true, 140);
    r->AggiungiColonna("mansioni_assegnate", "Mansioni Assegnate", false, false, 140);
    r->AggiungiColonna("comportamento_richiesto", "Comportamento Richiesto", false, false, 140);
    r->AggiungiFiltro("codice_profilo_professionale,descrizione_profilo", "Codice o Descrizione Profilo Professionale");
    r->AggiungiFiltro("codice_profilo_professionale", "Codice Profilo Professionale");
    r->AggiungiFiltro("mansioni_assegnate", "Mansioni Assegnate");
    // Several profiles can be dragged together, and rilascioProfili goes through the rows of the
    // payload one by one. The access groups' registry does not ask for this, in line with
    // rilascioGruppi, which takes a single row.
    r->ImpostaSelezioneMultipla(true);
    r->Apri();

    r = frameRegistroGruppi = aggiungiRegistro("Registro Gruppi Accessi", "dockRegistroGruppi", "frameRegistroGruppi",
                                               Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // The join with the policies can repeat a group once for each of its policies. DISTINCT merges
    // the rows that agree in these four fields, while rows with different areas stay separate, so
    // one group may still appear more than once.
    r->ImpostaCampi("DISTINCT id_gruppo_accessi, descrizione_gruppo_accessi, codice_area, nome_area");
    r->ImpostaTabella("gruppi_accessi LEFT JOIN policies_x_gruppi_accessi USING (id_gruppo_accessi)"
                      " LEFT JOIN aree USING (codice_area)");
    // In SQL a NULL type does not satisfy the comparison, so a group without a type is not listed
    // either.
    r->ImpostaCondizioneFissa("id_tipo_gruppi_accessi <= 2");
    r->ImpostaOrdinamento("id_gruppo_accessi");
    r->AggiungiColonna("id_gruppo_accessi", "Gruppo Accessi", true, true, 80);
    r->AggiungiColonna("descrizione_gruppo_accessi", "Descrizione Gruppo", false, true, 140);
    r->AggiungiColonna("codice_area", "Codice Area Accesso", false, false, 80);
    r->AggiungiColonna("nome_area", "Area Accesso", false, false, 140);
    r->AggiungiFiltro("id_gruppo_accessi,descrizione_gruppo_accessi", "Numero o Descrizione Gruppo Accessi");
    r->AggiungiFiltro("codice_area,nome_area", "Codice o Descrizione Area");
    r->Apri();

    // The training registry is not set up: it lists nothing and nothing is dropped from it.
    aggiungiRegistro("Registro Formazione", "dockRegistroFormazione", "frameRegistroFormazione",
                     Qt::RightDockWidgetArea)
        ->Inizializza(false);
}

void TFormOperatori::creaStampe() {
    menuStampe = new QMenu(this);
    menuStampe->setObjectName("menuStampe");
    actElencoOperatori = menuStampe->addAction("Elenco Operatori");
    actElencoOperatori->setObjectName("actElencoOperatori");
    actStampaCartellini = menuStampe->addAction("Stampa Cartellini");
    actStampaCartellini->setObjectName("actStampaCartellini");
    actSchedaPersonale = menuStampe->addAction("Scheda Personale");
    actSchedaPersonale->setObjectName("actSchedaPersonale");
    btnStampa->setMenu(menuStampe);
    // With this mode only the arrow opens the menu; a click on the button itself keeps its own
    // action.
    btnStampa->setPopupMode(QToolButton::MenuButtonPopup);
    connect(actElencoOperatori, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { stampaElenco("elenco_risorse_umane.fr3"); }); });
    connect(actStampaCartellini, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { stampaElenco("cartellino_operatori.fr3"); }); });
    connect(actSchedaPersonale, &QAction::triggered, this, [this] {
        eseguiProtetto([this] {
            stampePersone::impostaLogoEUtente(report_, ConnessionePrincipale());
            // The report is given the address of the dataset, so the row set is a member of the
            // form and not a local of this lambda. Each print overwrites it with the person as
            // pending at that moment.
            datasetOperatore_ = operatori::operatoreDaStampare(ConnessionePrincipale(), dati_.operatore);
            report_.ImpostaDataset("frOperatore", &datasetOperatore_);
            StampaReport(&report_, "scheda_personale.fr3", true, true);
        });
    });
}

// ---- showing -------------------------------------------------------------------------------

void TFormOperatori::mostraTutto() {
    // The flag goes up before the bindings receive the row set and comes down after the grids are
    // refreshed, so none of the signals emitted in between marks the person as modified.
    caricamento_ = true;
    legami_->impostaRowSet(&dati_.operatore);
    legami_->carica();
    const bool riga = dati_.operatore.rowCount() > 0;
    testoRicco::mostra(editMotivoVisita, riga ? dati_.operatore.value(0, "motivo_visita") : QVariant());
    testoRicco::mostra(editNote, riga ? dati_.operatore.value(0, "dati_operatore") : QVariant());
    gbVisita->setVisible(cbVisitatore->isChecked());
    for (KvaGriglia* g : {gridProfili, gridFormazione, gridGruppi, gridAttivita, gridStoricoCard})
        g->modello()->aggiorna();
    caricamento_ = false;
    // The flag is already down here. The duties texts are protected in another way: while
    // profiloMostrato_ is -1, the callback of their editor writes nothing.
    profiloMostrato_ = -1;
    mostraProfiloFocalizzato();
    mostraCard();
    mostraFoto();
}

// Shows the duties of the grid's current row, or of row 0 when the grid has no current row but the
// list is not empty. profiloMostrato_ is set to -1 before the texts change and to the new row
// afterwards. Otherwise, moving from row 0 to row 1 would put row 1's text in the editor while the
// index still said 0, and the callback would copy it over row 0's duties.
void TFormOperatori::mostraProfiloFocalizzato() {
    int riga = gridProfili->rigaCorrente();
    if (riga < 0 && dati_.profili.rowCount() > 0) riga = 0;
    profiloMostrato_ = -1;
    const bool valida = riga >= 0 && riga < dati_.profili.rowCount();
    testoRicco::mostra(editMansioniProfilo, valida ? dati_.profili.value(riga, "mansioni_assegnate") : QVariant());
    testoRicco::mostra(editMansioniOperatore, valida ? dati_.profili.value(riga, "mansioni_x_operatore") : QVariant());
    editMansioniOperatore->setEnabled(valida);
    profiloMostrato_ = valida ? riga : -1;
}

// Reads the two lists that depend on the person's id but are not saved with it, so dati_ must
// already hold the right person. The assignments keep the row sets at the same address, which
// leaves the grids attached; their models only need to be told to refresh.
void TFormOperatori::caricaLetture() {
    Connection& db = ConnessionePrincipale();
    attivita_ = operatori::leggiAttivitaAbilitate(db, dati_.id());
    storicoCard_ = operatori::leggiStoricoCard(db, dati_.id());
    gridAttivita->modello()->aggiorna();
    gridStoricoCard->modello()->aggiorna();
}

QString TFormOperatori::didascalia() const {
    // Without a loaded row there are no names to read, so the caption stays generic. With id 12 it
    // becomes "Risorsa Umana: 12 - Cognome Nome", surname first.
    if (dati_.operatore.rowCount() == 0) return "Risorsa Umana";
    return "Risorsa Umana: " + Campo(dati_.id()).asString() + " - " +
           dati_.operatore.at(0, "cognome_operatore").asString() + " " +
           dati_.operatore.at(0, "nome_operatore").asString();
}

bool TFormOperatori::eventFilter(QObject* oggetto, QEvent* evento) {
    if ((oggetto == imgFoto || oggetto == lblNoFoto) && evento->type() == QEvent::MouseButtonRelease) {
        eseguiProtetto([this] { CercaImmagine(); });
        // Returning true ends the handling of the release here, so the label does not receive it.
        // Other events go on to the base form's filter.
        return true;
    }
    return TFormRegistro::eventFilter(oggetto, evento);
}

// ---- the registry and the lists ------------------------------------------------------------

void TFormOperatori::ApplicaFiltro() {
    const QVariant area = cbArea->currentData();
    // A combo with nothing selected has index -1 and no data. The condition in force is then kept,
    // instead of being replaced by one built on an empty area.
    if (cbArea->currentIndex() < 0 || Campo(area).asString().isEmpty()) return;
    // The condition is rebuilt from both combos whichever of them changed, because it replaces the
    // previous one as a whole.
    frameRegistroOperatori->ImpostaCondizioneFissa(
        operatori::condizioneRegistro(cbOperatoriVisitatori->currentText(), Campo(area).asString()));
    frameRegistroOperatori->RefreshFiltro();
}

bool TFormOperatori::rilascioProfili(const PayloadRegistro& payload) {
    // False tells the grid that the drop is not for this handler: it comes from another registry
    // or carries no rows. Once the source is recognised the answer is true, even if no profile
    // ends up being added.
    if (payload.registro != frameRegistroProfili->objectName() || payload.isEmpty()) return false;
    bool aggiunti = false;
    // A duplicate does not stop the others. With three profiles dropped and one of them already
    // linked, two are added and one message is shown.
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (operatori::aggiungiProfilo(dati_, payload.valore(i, "codice_profilo_professionale"),
                                       payload.valore(i, "descrizione_profilo"),
                                       payload.valore(i, "mansioni_assegnate")))
            aggiunti = true;
        else
            KvaMessageDialog::MessaggioDlg(operatori::MessaggioProfiloAssociato,
                                           KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
    }
    // The grid is refreshed once, after the loop. The duties are shown again because the first
    // profile added to an empty list becomes the row on display without the user having moved the
    // focus.
    if (aggiunti) {
        gridProfili->modello()->aggiorna();
        mostraProfiloFocalizzato();
        ImpostaDatiModificati();
    }
    return true;
}

bool TFormOperatori::rilascioGruppi(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroGruppi->objectName() || payload.isEmpty()) return false;
    // The focused row of the registry only.
    const int r = frameRegistroGruppi->RigaCorrente();
    // The payload serves only to recognise the source; the values come from the registry's own row
    // set. Its current row is checked against the row count because the list may be empty.
    const RowSet& registro = frameRegistroGruppi->GetQueryRegistro();
    if (r < 0 || r >= registro.rowCount()) return false;
    const QVariant gruppo = registro.value(r, "id_gruppo_accessi");
    const QVariant descrizione = registro.value(r, "descrizione_gruppo_accessi");
    // A group already linked leaves the pending data untouched, so the person is not marked as
    // modified. The drop still counts as handled, hence the true.
    if (!operatori::aggiungiGruppo(dati_, gruppo, descrizione, ConnessionePrincipale().adesso())) {
        KvaMessageDialog::MessaggioDlg(operatori::messaggioGruppoAssociato(Campo(descrizione).asString()),
                                       KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
        return true;
    }
    gridGruppi->modello()->aggiorna();
    ImpostaDatiModificati();
    return true;
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormOperatori::leggiTestata(const QString& codice) {
    // When an existing person is opened, the lists are reloaded before the data, so that codes
    // added since the form was built can be found by the combos. An empty code skips these five
    // queries.
    if (!codice.isEmpty())
        for (const auto& lista : {aree_, gruppiTurno_, centri_, titoli_, qualifiche_}) lista->ricarica();
    operatori::carica(ConnessionePrincipale(), dati_, operatori::idDaTesto(codice));
    caricaLetture();
}

void TFormOperatori::nuovaTestata() {
    operatori::nuovo(ConnessionePrincipale(), dati_);
    // Needed for a new person too: it replaces the activities and card history of whoever was
    // shown before.
    caricaLetture();
}

// The id field is read-only, so the registration number is the first field of the page that can be
// typed in.
QWidget* TFormOperatori::campoNuovo() const { return editMatricola; }

void TFormOperatori::recordMostrato(const QString& codice) {
    if (frameAllegati) frameAllegati->MostraAllegatiDi(codice);
}

void TFormOperatori::eliminaSalvato(UnitOfWork& uow) {
    // The row is deleted by the id it was saved under, not by the one currently in the pending
    // data. The work is done inside the unit of work received from the caller.
    operatori::elimina(uow, operatori::idDaTesto(dati_.idSalvato()));
}

void TFormOperatori::salvaDati() {
    // The field with the focus may hold a value that has not reached dati_ yet. It is collected
    // first, because preparaSalvataggio and the save work on the pending data and not on the
    // widgets.
    legami_->confermaEditorAttivo();
    operatori::preparaSalvataggio(dati_);
    try {
        TFormRegistro::salvaDati();
    } catch (...) {
        // After a failed save the two read-only lists are read again, and the exception continues
        // to the caller, so the steps below run only when the save has succeeded.
        caricaLetture();
        throw;
    }
    // The key is taken from the result of the save because a new person had only the provisional
    // one before. The lists are then read before mostraTutto, which refreshes their grids along
    // with the rest.
    const QVariant id = Salvataggio().chiaviSalvate().value("id_operatore");
    caricaLetture();
    mostraTutto();
    if (frameAllegati) frameAllegati->MostraAllegatiDi(Campo(id).asString());
    setWindowTitle(didascalia());
}

void TFormOperatori::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFormRegistro::DopoSalvataggio(chiave, eraNuovo);
    // A person the registry's filter leaves out stays shown.
    if (valori::uguali(dati_.id(), chiave)) return;
    SetStato(fgIniziale);
    ApriPerModifica({chiave});
}

void TFormOperatori::AnnullaModifiche() {
    // The photo has a change flag of its own, apart from the modified state of the form. It is
    // cleared before the base form cancels, so that a discarded picture does not remain pending.
    dati_.fotoModificata = false;
    TFormRegistro::AnnullaModifiche();
}

void TFormOperatori::AggiornaDati() {
    TFormRegistro::AggiornaDati();
    // The base form refreshes first, then the lists behind the bound combos, and last the queries
    // that depend on the id held in dati_.
    legami_->ricaricaListe();
    caricaLetture();
}

bool TFormOperatori::actStampaExecute() {
    // A refusal by the base form ends the print before a dataset is touched.
    if (!TFormRegistro::actStampaExecute()) return false;
    stampePersone::impostaLogoEUtente(report_, ConnessionePrincipale());
    datasetOperatore_ = operatori::operatoreDaStampare(ConnessionePrincipale(), dati_.operatore);
    report_.ImpostaDataset("frOperatore", &datasetOperatore_);
    // Profiles and training are passed as they stand in the pending data, so rows not yet saved
    // are printed too. The activities come from the last read of the database and can lag behind a
    // profile that has just been added.
    report_.ImpostaDataset("frProfili", &dati_.profili);
    report_.ImpostaDataset("frFormazione", &dati_.formazione);
    report_.ImpostaDataset("frAttivitaAutorizzate", &attivita_);
    StampaReport(&report_, "scheda_operatore.fr3", true, true);
    return true;
}

void TFormOperatori::stampaElenco(const QString& nomeReport) {
    // The registry may hold only part of its rows. Loading the remaining ones before the copy is
    // what makes the print cover the whole filtered list and not just what was scrolled into view.
    frameRegistroOperatori->CompletaCaricamento();
    datasetElenco_ = frameRegistroOperatori->GetQueryRegistro();
    const int colonna = datasetElenco_.indexOf("id_carta_chip");
    // The badge's barcode: "OP" and the card's number.
    std::vector<RowSet::Colonna> colonne = datasetElenco_.colonne();
    colonne.push_back({"IDCartaChip"});
    // The extra column calls for a new row set with the wider structure, filled cell by cell. Work
    // is done on a copy, so the registry on screen does not gain the column. The original columns
    // keep their positions, which lets the same index c serve for reading and writing.
    RowSet conCodice(colonne);
    for (int i = 0; i < datasetElenco_.rowCount(); ++i) {
        const int r = conCodice.appendRow();
        for (int c = 0; c < datasetElenco_.columnCount(); ++c)
            conCodice.setValue(r, c, datasetElenco_.value(i, c));
        // Card 1234 gives "OP1234". If the registry has no card column, indexOf gives a negative
        // index and the value is the bare "OP".
        conCodice.setValue(r, "IDCartaChip", "OP" + (colonna >= 0 ? Campo(datasetElenco_.value(i, colonna)).asString()
                                                                  : QString()));
    }
    // The result goes back into the member, because the report receives its address and the local
    // row set ends with this method.
    datasetElenco_ = std::move(conCodice);
    stampePersone::impostaLogoEUtente(report_, ConnessionePrincipale());
    report_.ImpostaDataset("frElencoOperatori", &datasetElenco_);
    StampaReport(&report_, nomeReport, true, true);
}
