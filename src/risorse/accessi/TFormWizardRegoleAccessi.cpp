/*
 * A dialog that walks the user through pages of choices and turns them into access rules. The
 * chosen groups and areas live in the two lists, the periods in periodi_, and the days and times
 * in the widgets of their page; SceltePagine gathers them all into one value for the checks and
 * for the generator. Next checks the current page, and on leaving the days page it generates the
 * rules into work tables and loads them into the summary grid. Finish writes the summary rows
 * after a confirmation. The constructor creates the work tables and done() drops them, so
 * generating and writing must both happen before the dialog closes.
 */
#include "risorse/accessi/TFormWizardRegoleAccessi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "shared_units/KvaDBUtils.h"
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace wr = wizardRegole;

// Only the painted text changes: the cell keeps its stored day value, and the day names are worked
// out each time it is drawn.
QString DelegatoGiorniSettimana::displayText(const QVariant& valore, const QLocale&) const {
    return KvaDBUtils::GiorniSettimanaDaBit(valore.toString());
}

// The column is looked up by field name at the moment of the call, so the grid's columns must
// already be set. A Qt view does not take ownership of its delegates, hence the grid is passed as
// parent and frees this one.
void mostraGiorniSettimana(KvaGriglia* griglia, const QString& campo) {
    griglia->vista()->setItemDelegateForColumn(griglia->modello()->colonnaDi(campo),
                                               new DelegatoGiorniSettimana(griglia));
}

namespace {

// Heading pair shown above the page stack. The strings are UTF-8 literals and are converted when
// the page is displayed.
struct TitoloPaginaWizard {
    const char* titolo;
    const char* sottotitolo;
};

// Indexed by page number, so the entries must stay in the order in which the constructor adds the
// pages: entry 0 is the welcome page and entry 5 the summary. A page added or moved there needs
// the same change here, or the headings no longer match.
const TitoloPaginaWizard TitoliWizardRegole[] = {
    {"Configurazione guidata regole per il controllo Accessi",
     "Procedura guidata di configurazione delle regole per le quali è consentito l'accesso in determinate aree a "
     "determinati gruppi di utenti secondo criteri temporali."},
    {"Step 1 - Gruppi accesso", "Selezionare il Gruppo accesso al quale deve essere applicata la regola"},
    {"Step 2 - Aree accesso", "Selezionare una o più Aree accesso alle quali deve essere applicata la regola"},
    {"Step 3 - Periodi", "Selezionare uno o più Periodi di validità della regola"},
    {"Step 4 - Giorni della settimana e Fasce orarie",
     "Seleziona la fascia oraria di validità della regola Oppure seleziona i giorni della settimana e la relativa "
     "fascia oraria di validità"},
    {"Fine - Riepilogo regole generate", "Riepilogo della configurazione delle regole generate"},
};

// Monday comes first, and this position is the day index used for the check boxes, the time fields
// and the days in Scelte: 0 is Monday, 6 is Sunday.
const char* const NomiGiorniWizard[7] = {"Lunedì", "Martedì", "Mercoledì", "Giovedì",
                                         "Venerdì", "Sabato", "Domenica"};

// Both ends of a window start at 00:00, and hours are shown on the 24-hour clock.
QTimeEdit* oraWizard(QWidget* padre, const QString& nome) {
    auto* t = new QTimeEdit(QTime(0, 0), padre);
    t->setObjectName(nome);
    t->setDisplayFormat("HH:mm");
    return t;
}

}  // namespace

// The current date is read once through the main connection and kept, so the calendar limit and
// the generated choices use the same day even if the dialog stays open past midnight.
TFormWizardRegoleAccessi::TFormWizardRegoleAccessi(QWidget* owner)
    : QDialog(owner), oggi_(ConnessionePrincipale().oggi()) {
    setObjectName("TFormWizardRegoleAccessi");
    setWindowTitle("Wizard configurazione regole Accessi");
    auto* layout = new QVBoxLayout(this);
    labelTitolo = new QLabel(this);
    labelTitolo->setObjectName("labelTitolo");
    QFont f = labelTitolo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    labelTitolo->setFont(f);
    labelSottotitolo = new QLabel(this);
    labelSottotitolo->setObjectName("labelSottotitolo");
    labelSottotitolo->setWordWrap(true);
    layout->addWidget(labelTitolo);
    layout->addWidget(labelSottotitolo);

    // The order of these calls fixes the page numbers that mostraPagina and controlloPagina work
    // with. The calls also create the member widgets, so they must come before caricaListe and
    // mostraPagina, which use them.
    pagine = new QStackedWidget(this);
    pagine->setObjectName("pagine");
    pagine->addWidget(creaPaginaBenvenuto());
    pagine->addWidget(creaPaginaLista(lvGruppi, "lvGruppi"));
    pagine->addWidget(creaPaginaLista(lvAree, "lvAree"));
    pagine->addWidget(creaPaginaPeriodi());
    pagine->addWidget(creaPaginaGiorni());
    pagine->addWidget(creaPaginaRiepilogo());
    layout->addWidget(pagine, 1);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    // Builds a navigation button bound to a member function and runs each click through
    // eseguiGestito. Auto-default is switched off so that QDialog does not choose these buttons as
    // the target of the Enter key while the user is filling in a page.
    auto pulsante = [this, pulsanti](const char* nome, const QString& testo, void (TFormWizardRegoleAccessi::*f)()) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        pulsanti->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, f] { eseguiGestito([this, f] { (this->*f)(); }); });
        return b;
    };
    btnIndietro = pulsante("btnIndietro", "< &Back", &TFormWizardRegoleAccessi::Indietro);
    btnAvanti = pulsante("btnAvanti", "&Next >", &TFormWizardRegoleAccessi::Avanti);
    btnFine = pulsante("btnFine", "&Finish", &TFormWizardRegoleAccessi::Fine);
    btnAnnulla = new QPushButton("Cancel", this);
    btnAnnulla->setObjectName("btnAnnulla");
    btnAnnulla->setAutoDefault(false);
    pulsanti->addWidget(btnAnnulla);
    // Cancel goes straight to reject(), which ends in done(), where the work tables are dropped.
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(pulsanti);

    Connection& db = ConnessionePrincipale();
    // The flag is raised only after the tables have been created, so done() attempts to drop them
    // only when there is something to drop.
    wr::creaTabelleLavoro(db);
    tabelleCreate_ = true;
    caricaListe();
    mostraPagina(PaginaBenvenuto);
    // Opens at 900 by 560 at least, and grows in either direction when the layout asks for more.
    resize(sizeHint().expandedTo(QSize(900, 560)));
}

// riepilogo_ is a member and dies before the QWidget base class deletes the child widgets.
// Detaching it here keeps the grid from holding a pointer to a destroyed row set.
TFormWizardRegoleAccessi::~TFormWizardRegoleAccessi() { gridRiepilogo->impostaRowSet(nullptr); }

// ---- building ----------------------------------------------------------------------------

QWidget* TFormWizardRegoleAccessi::creaPaginaBenvenuto() {
    // The page has no widgets of its own: its text is the title and subtitle that mostraPagina
    // puts above the stack.
    auto* p = new QWidget(this);
    p->setObjectName("tsBenvenuto");
    return p;
}

// The list pointer is taken by reference, so the caller's member is set as soon as this returns.
// The list is still empty then; caricaListe fills it.
QWidget* TFormWizardRegoleAccessi::creaPaginaLista(TcxKvaCustomListView*& lista, const char* nome) {
    auto* p = new QWidget(this);
    auto* l = new QVBoxLayout(p);
    lista = new TcxKvaCustomListView(p);
    lista->setObjectName(nome);
    l->addWidget(lista);
    return p;
}

QWidget* TFormWizardRegoleAccessi::creaPaginaPeriodi() {
    auto* p = new QWidget(this);
    auto* g = new QGridLayout(p);
    cbQualsiasiPeriodo = new QCheckBox("Qualsiasi Periodo", p);
    cbQualsiasiPeriodo->setObjectName("cbQualsiasiPeriodo");
    // Checked before the toggled signal is connected, so nothing reacts yet; the call to
    // aggiornaPeriodi at the end of this function sets the matching initial state, with the period
    // fields disabled.
    cbQualsiasiPeriodo->setChecked(true);
    editDataInizio = new KvaEditData(p);
    editDataInizio->setObjectName("editDataInizio");
    editDataFine = new KvaEditData(p);
    editDataFine->setObjectName("editDataFine");
    btnAggiungiPeriodo = new QPushButton("Aggiungi Periodo", p);
    btnAggiungiPeriodo->setObjectName("btnAggiungiPeriodo");
    btnEliminaPeriodo = new QPushButton("Elimina Periodo", p);
    btnEliminaPeriodo->setObjectName("btnEliminaPeriodo");
    btnEliminaTutti = new QPushButton("Elimina Tutti", p);
    btnEliminaTutti->setObjectName("btnEliminaTutti");
    lvPeriodi = new QTreeWidget(p);
    lvPeriodi->setObjectName("lvPeriodi");
    lvPeriodi->setHeaderLabels({"Da Data", "A Data"});
    lvPeriodi->setRootIsDecorated(false);
    lvPeriodi->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->addWidget(cbQualsiasiPeriodo, 0, 0, 1, 4);
    g->addWidget(new QLabel("Data Inizio", p), 1, 0);
    g->addWidget(editDataInizio, 1, 1);
    g->addWidget(new QLabel("Data Fine", p), 1, 2);
    g->addWidget(editDataFine, 1, 3);
    g->addWidget(btnAggiungiPeriodo, 2, 0);
    g->addWidget(btnEliminaPeriodo, 2, 1);
    g->addWidget(btnEliminaTutti, 2, 2);
    g->addWidget(lvPeriodi, 3, 0, 1, 5);
    // The empty fifth column takes the spare width, which keeps the dates and buttons compact
    // while the list spans all five columns.
    g->setColumnStretch(4, 1);
    g->setRowStretch(3, 1);
    using Azione = void (TFormWizardRegoleAccessi::*)();
    // Pairs each button with its action so that one loop connects them, through eseguiGestito like
    // the navigation buttons.
    const std::pair<QPushButton*, Azione> azioni[] = {
        {btnAggiungiPeriodo, &TFormWizardRegoleAccessi::AggiungiPeriodo},
        {btnEliminaPeriodo, &TFormWizardRegoleAccessi::EliminaPeriodo},
        {btnEliminaTutti, &TFormWizardRegoleAccessi::EliminaTuttiPeriodi}};
    for (const auto& [b, f] : azioni)
        connect(b, &QPushButton::clicked, this, [this, f] { eseguiGestito([this, f] { (this->*f)(); }); });
    connect(cbQualsiasiPeriodo, &QCheckBox::toggled, this, [this] { aggiornaPeriodi(); });
    aggiornaPeriodi();
    return p;
}

QWidget* TFormWizardRegoleAccessi::creaPaginaGiorni() {
    auto* p = new QWidget(this);
    auto* g = new QGridLayout(p);
    rbFasceOrarie = new QRadioButton("Fasce Orarie", p);
    rbFasceOrarie->setObjectName("rbFasceOrarie");
    rbGiorniSettimana = new QRadioButton("GG della settimana", p);
    rbGiorniSettimana->setObjectName("rbGiorniSettimana");
    // The group makes the two modes exclusive, so when one radio button changes the other does
    // too. That is why connecting only rbFasceOrarie further down is enough to follow the mode.
    auto* gruppo = new QButtonGroup(p);
    gruppo->addButton(rbFasceOrarie);
    gruppo->addButton(rbGiorniSettimana);
    rbFasceOrarie->setChecked(true);
    cbQualsiasiOra = new QCheckBox("Qualsiasi Ora", p);
    cbQualsiasiOra->setObjectName("cbQualsiasiOra");
    teOraInizio = oraWizard(p, "teOraInizio");
    teOraFine = oraWizard(p, "teOraFine");
    g->addWidget(rbFasceOrarie, 0, 0, 1, 2);
    g->addWidget(cbQualsiasiOra, 1, 1);
    g->addWidget(new QLabel("Ora Inizio", p), 2, 1);
    g->addWidget(teOraInizio, 2, 2);
    g->addWidget(new QLabel("Ora Fine", p), 2, 3);
    g->addWidget(teOraFine, 2, 4);
    g->addWidget(rbGiorniSettimana, 3, 0, 1, 2);
    cbTuttiGiorni = new QCheckBox("Tutti i gg", p);
    cbTuttiGiorni->setObjectName("cbTuttiGiorni");
    g->addWidget(cbTuttiGiorni, 4, 1);
    // Day i occupies grid row 5 + i, while object names count from 1: Monday is row 5 and
    // cbGiorno1, Sunday is row 11 and cbGiorno7. The stretch on row 12 begins just below the last
    // day.
    for (int i = 0; i < 7; ++i) {
        cbGiorni[size_t(i)] = new QCheckBox(NomiGiorniWizard[i], p);
        cbGiorni[size_t(i)]->setObjectName(QString("cbGiorno%1").arg(i + 1));
        teInizioGiorni[size_t(i)] = oraWizard(p, QString("teInizioGiorno%1").arg(i + 1));
        teFineGiorni[size_t(i)] = oraWizard(p, QString("teFineGiorno%1").arg(i + 1));
        g->addWidget(cbGiorni[size_t(i)], 5 + i, 1);
        g->addWidget(new QLabel("Ora Inizio", p), 5 + i, 2);
        g->addWidget(teInizioGiorni[size_t(i)], 5 + i, 3);
        g->addWidget(new QLabel("Ora Fine", p), 5 + i, 4);
        g->addWidget(teFineGiorni[size_t(i)], 5 + i, 5);
        connect(cbGiorni[size_t(i)], &QCheckBox::toggled, this, [this, i] { aggiornaGiorno(i); });
        // editingFinished fires on Enter or loss of focus, not at each keystroke, so a half-typed
        // time is not corrected under the user's hands.
        connect(teFineGiorni[size_t(i)], &QTimeEdit::editingFinished, this, [this, i] { ControllaOraFine(i); });
    }
    g->setColumnStretch(6, 1);
    g->setRowStretch(12, 1);
    // -1 stands for the single time window of the Fasce Orarie mode, as opposed to a day index
    // from 0 to 6.
    connect(teOraFine, &QTimeEdit::editingFinished, this, [this] { ControllaOraFine(-1); });
    connect(rbFasceOrarie, &QRadioButton::toggled, this, [this] { aggiornaModalitaGiorni(); });
    connect(cbQualsiasiOra, &QCheckBox::toggled, this, [this] { aggiornaModalitaGiorni(); });
    connect(cbTuttiGiorni, &QCheckBox::toggled, this, [this](bool v) { tuttiGiorniCambiato(v); });
    // The signals are connected after the initial values are set, so the enabled states have to be
    // worked out once by hand.
    aggiornaModalitaGiorni();
    return p;
}

QWidget* TFormWizardRegoleAccessi::creaPaginaRiepilogo() {
    auto* p = new QWidget(this);
    auto* l = new QVBoxLayout(p);
    gridRiepilogo = new KvaGriglia(p, "gridRiepilogo");
    // The grid is bound to the member itself, which is the row set that Fine hands to
    // scriviRegole. "Attiva" is the one column declared editable.
    gridRiepilogo->impostaRowSet(&riepilogo_);
    gridRiepilogo->modello()->impostaColonne({
        colonnaGriglia("id_regola_accessi", "N. Regola", 70),
        colonnaGriglia("attiva", "Attiva", 60, {.modificabile = true}),
        colonnaGriglia("descrizione_gruppo_accessi", "Gruppo Accessi", 140),
        colonnaGriglia("nome_area", "Area", 140),
        colonnaGriglia("qualsiasi_periodo", "Qualsiasi Periodo", 80),
        colonnaGriglia("dal", "Dal", 80),
        colonnaGriglia("al", "Al", 80),
        colonnaGriglia("qualsiasi_orario", "Qualsiasi Ora", 80),
        colonnaGriglia("dalle_ore", "Dalle Ore", 70),
        colonnaGriglia("alle_ore", "Alle Ore", 70),
        colonnaGriglia("ggbit", "GG della Settimana", 200),
    });
    // Must follow impostaColonne, because the delegate is attached to the position that "ggbit"
    // has among the columns.
    mostraGiorniSettimana(gridRiepilogo, "ggbit");
    l->addWidget(gridRiepilogo);
    return p;
}

void TFormWizardRegoleAccessi::caricaListe() {
    // Called from the constructor and not on page changes, so moving back and forth keeps the
    // user's selections; groups or areas added elsewhere meanwhile do not appear.
    Connection& db = ConnessionePrincipale();
    gruppi_ = db.query("SELECT * FROM gruppi_accessi ORDER BY id_gruppo_accessi");
    aree_ = db.query("SELECT * FROM aree ORDER BY codice_area");
    lvGruppi->CaricaDaDataSet(gruppi_, gruppi_.indexOf("id_gruppo_accessi"),
                              gruppi_.indexOf("descrizione_gruppo_accessi"), "Cod Gruppo", "Descrizione",
                              "id_gruppo_accessi");
    lvAree->CaricaDaDataSet(aree_, aree_.indexOf("codice_area"), aree_.indexOf("nome_area"), "Cod Area",
                            "Descrizione", "codice_area");
}

// ---- pages -------------------------------------------------------------------------------

int TFormWizardRegoleAccessi::PaginaCorrente() const { return pagine->currentIndex(); }

// The number indexes both the stack and the heading table without a range check, so callers must
// pass a valid page. On the summary page Next is off and Finish is on; on the welcome page Back is
// off.
void TFormWizardRegoleAccessi::mostraPagina(int pagina) {
    pagine->setCurrentIndex(pagina);
    labelTitolo->setText(QString::fromUtf8(TitoliWizardRegole[pagina].titolo));
    labelSottotitolo->setText(QString::fromUtf8(TitoliWizardRegole[pagina].sottotitolo));
    btnIndietro->setEnabled(pagina > PaginaBenvenuto);
    btnAvanti->setEnabled(pagina < PaginaRiepilogo);
    btnFine->setEnabled(pagina == PaginaRiepilogo);
    if (pagina == PaginaPeriodi) {
        // Periods start today at the earliest.
        for (KvaEditData* e : {editDataInizio, editDataFine}) e->calendario()->setMinimumDate(oggi_);
    }
}

// Returns the message that blocks the page, or an empty string when the user may go on. The
// choices are collected afresh at each call, so the check sees the current state of the widgets;
// the welcome and summary pages have no check.
QString TFormWizardRegoleAccessi::controlloPagina(int pagina) const {
    const wizardRegole::Scelte s = SceltePagine();
    switch (pagina) {
    case PaginaGruppi: return wr::controlloGruppi(s);
    case PaginaAree: return wr::controlloAree(s);
    case PaginaPeriodi: return wr::controlloPeriodi(s);
    case PaginaGiorni: return wr::controlloGiorni(s);
    default: return {};
    }
}

void TFormWizardRegoleAccessi::Avanti() {
    const int pagina = PaginaCorrente();
    if (pagina >= PaginaRiepilogo) return;
    // A failed check leaves the user on the same page with the choices untouched.
    if (const QString messaggio = controlloPagina(pagina); !messaggio.isEmpty()) {
        Dlg::MessaggioDlg(messaggio, Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    // Generation happens on every passage from the days page to the summary. After going back and
    // changing something, Next generates again and replaces the grid's rows, including any change
    // made there to "Attiva". genera must run first, since leggiRiepilogo reads its result back
    // through the same connection.
    if (pagina == PaginaGiorni) {
        Connection& db = ConnessionePrincipale();
        wr::genera(db, SceltePagine());
        gridRiepilogo->modello()->sostituisci(wr::leggiRiepilogo(db));
    }
    mostraPagina(pagina + 1);
}

// Going back checks nothing and discards nothing; the pages are checked again on the way forward.
void TFormWizardRegoleAccessi::Indietro() {
    if (PaginaCorrente() > PaginaBenvenuto) mostraPagina(PaginaCorrente() - 1);
}

void TFormWizardRegoleAccessi::Fine() {
    if (PaginaCorrente() != PaginaRiepilogo) return;
    // Any answer other than Yes returns to the summary with nothing written.
    if (Dlg::MessaggioDlg("Confermare la scrittura delle regole appena generate?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    wr::scriviRegole(ConnessionePrincipale(), riepilogo_);
    Dlg::MessaggioDlg("Le regole generate sono state inserite scritte correttamente.\rPer renderle effettive è "
                      "necessario utilizzare la funzione di programmazione dei terminali",
                      Dlg::TipoInformazione, Dlg::Ok);
    // Closes through done(), which drops the work tables, so it has to come after the rules are
    // written.
    accept();
}

// accept() and reject() both end here, as does closing the window, so this one override covers
// every ordinary way out. The flag is cleared before the drop, so a repeated call does not try to
// drop the tables again.
void TFormWizardRegoleAccessi::done(int risultato) {
    if (tabelleCreate_) {
        tabelleCreate_ = false;
        wr::eliminaTabelleLavoro(ConnessionePrincipale());
    }
    QDialog::done(risultato);
}

// ---- periods -----------------------------------------------------------------------------

void TFormWizardRegoleAccessi::aggiornaPeriodi() {
    // Ticking "Qualsiasi Periodo" only disables the controls: periodi_ is kept and reappears
    // usable when the box is unticked.
    const bool libero = !cbQualsiasiPeriodo->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{editDataInizio, editDataFine, btnAggiungiPeriodo,
                                                      btnEliminaPeriodo, btnEliminaTutti, lvPeriodi})
        w->setEnabled(libero);
    // The list is rebuilt from periodi_ in the same order, so row i is always periodi_[i].
    // EliminaPeriodo depends on this, and so any change to periodi_ must be followed by a call to
    // this method.
    lvPeriodi->clear();
    for (const wr::Periodo& p : periodi_)
        lvPeriodi->addTopLevelItem(
            new QTreeWidgetItem(QStringList{p.dal.toString("dd/MM/yyyy"), p.al.toString("dd/MM/yyyy")}));
}

// wr::aggiungiPeriodo decides and, on success, extends periodi_; this method only reacts to the
// outcome. With incomplete dates it returns silently. On a refusal it clears just the date to be
// retyped, the end when it precedes the start and the start when it overlaps, and keeps the other.
void TFormWizardRegoleAccessi::AggiungiPeriodo() {
    switch (wr::aggiungiPeriodo(periodi_, editDataInizio->data(), editDataFine->data())) {
    case wr::EsitoPeriodo::Incompleto: return;
    case wr::EsitoPeriodo::FineMinoreInizio:
        Dlg::MessaggioDlg(wr::MsgFineMinoreInizio, Dlg::TipoInformazione, Dlg::Ok);
        editDataFine->pulisci();
        return;
    case wr::EsitoPeriodo::InizioSovrapposto:
        Dlg::MessaggioDlg(wr::MsgPeriodiSovrapposti, Dlg::TipoInformazione, Dlg::Ok);
        editDataInizio->pulisci();
        return;
    case wr::EsitoPeriodo::Aggiunto:
        editDataInizio->pulisci();
        editDataFine->pulisci();
        aggiornaPeriodi();
        return;
    }
}

void TFormWizardRegoleAccessi::EliminaPeriodo() {
    QList<int> selezionati;
    for (int i = 0; i < lvPeriodi->topLevelItemCount(); ++i)
        if (lvPeriodi->topLevelItem(i)->isSelected()) selezionati << i;
    // The helper gets the number of periods and the selected rows and picks one index, or a
    // negative number when there is nothing to remove. At most one period goes per click, even
    // though the list allows a multiple selection.
    const int indice = wr::periodoDaEliminare(int(periodi_.size()), selezionati);
    if (indice < 0) return;
    periodi_.removeAt(indice);
    aggiornaPeriodi();
}

void TFormWizardRegoleAccessi::EliminaTuttiPeriodi() {
    periodi_.clear();
    aggiornaPeriodi();
}

// ---- days and time windows ---------------------------------------------------------------

void TFormWizardRegoleAccessi::aggiornaModalitaGiorni() {
    // Enables the controls of the chosen mode and disables the other's. For example, with Fasce
    // Orarie and "Qualsiasi Ora" both checked, the two shared time fields and all the day controls
    // are disabled. Values are not cleared, so switching modes and back finds them again.
    const bool fasce = rbFasceOrarie->isChecked();
    cbQualsiasiOra->setEnabled(fasce);
    teOraInizio->setEnabled(fasce && !cbQualsiasiOra->isChecked());
    teOraFine->setEnabled(fasce && !cbQualsiasiOra->isChecked());
    cbTuttiGiorni->setEnabled(!fasce);
    for (int i = 0; i < 7; ++i) {
        cbGiorni[size_t(i)]->setEnabled(!fasce && !cbTuttiGiorni->isChecked());
        teInizioGiorni[size_t(i)]->setEnabled(!fasce);
        teFineGiorni[size_t(i)]->setEnabled(!fasce);
    }
}

void TFormWizardRegoleAccessi::aggiornaGiorno(int giorno) {
    // In Fasce Orarie mode the day fields are disabled as a whole, and a change to a day's check
    // box must not enable them again.
    if (rbFasceOrarie->isChecked()) return;
    const bool attivo = cbGiorni[size_t(giorno)]->isChecked();
    teInizioGiorni[size_t(giorno)]->setEnabled(attivo);
    teFineGiorni[size_t(giorno)]->setEnabled(attivo);
}

// Each setChecked that changes a day also triggers aggiornaGiorno through its toggled signal, so
// the time fields follow. Earlier picks are not remembered: with Monday and Friday ticked,
// switching this on ticks all seven days and switching it off leaves none.
void TFormWizardRegoleAccessi::tuttiGiorniCambiato(bool selezionato) {
    for (QCheckBox* c : cbGiorni) {
        c->setChecked(selezionato);
        c->setEnabled(!selezionato && rbGiorniSettimana->isChecked());
    }
}

void TFormWizardRegoleAccessi::ControllaOraFine(int giorno) {
    QTimeEdit* inizio = giorno < 0 ? teOraInizio : teInizioGiorni[size_t(giorno)];
    QTimeEdit* fine = giorno < 0 ? teOraFine : teFineGiorni[size_t(giorno)];
    // oraFineCorretta returns the end time to use; if it equals the one entered there is nothing
    // to report. Otherwise the user is told and the field takes the corrected value. setTime does
    // not emit editingFinished, so the assignment does not start this check again.
    const QTime corretta = wr::oraFineCorretta(inizio->time(), fine->time());
    if (corretta == fine->time()) return;
    Dlg::MessaggioDlg(wr::MsgOraFine, Dlg::TipoAttenzione, Dlg::Ok);
    fine->setTime(corretta);
}

// Takes a snapshot of all pages, whichever is showing. Values of the unused options are copied
// too, together with the flags that tell them apart: periodi_ is passed even when qualsiasiPeriodo
// is true, and both the shared window and the days are filled in whatever perGiorni says.
wizardRegole::Scelte TFormWizardRegoleAccessi::SceltePagine() const {
    wizardRegole::Scelte s;
    // Group codes are turned into integers while area codes stay text, so an area code such as
    // "01" keeps its leading zero.
    for (const listaCodici::Elemento& e : lvGruppi->Elementi())
        if (e.selezionato) s.gruppi << QVariant(e.codice.toInt());
    for (const listaCodici::Elemento& e : lvAree->Elementi())
        if (e.selezionato) s.aree << e.codice.toString();
    s.qualsiasiPeriodo = cbQualsiasiPeriodo->isChecked();
    s.periodi = periodi_;
    s.perGiorni = rbGiorniSettimana->isChecked();
    s.qualsiasiOra = cbQualsiasiOra->isChecked();
    s.oraInizio = teOraInizio->time();
    s.oraFine = teOraFine->time();
    // Slot i follows the Monday-first order: Wednesday ticked from 08:00 to 12:00 becomes
    // giorni[2] = {true, 08:00, 12:00}. Unticked days are stored as well, with false and whatever
    // times their fields hold.
    for (int i = 0; i < 7; ++i)
        s.giorni[size_t(i)] = {cbGiorni[size_t(i)]->isChecked(), teInizioGiorni[size_t(i)]->time(),
                               teFineGiorni[size_t(i)]->time()};
    s.oggi = oggi_;
    return s;
}
