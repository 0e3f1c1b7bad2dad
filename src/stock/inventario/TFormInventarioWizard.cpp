/*
 * Walks the user through seven pages that define a physical inventory and writes it to the
 * database at the end. The ticks made in the class, category and owner lists become the criteria
 * that load the article list, and the ticks of all five lists go into one definition when the
 * wizard finishes. The page number ties everything together: it is the index of the stacked page,
 * its title, its grid and its row set. A complete inventory skips the pages from classes to
 * articles, and finishing then ticks those lists and loads the articles itself. The lists are
 * filled when the dialog is first shown, not when it is built.
 */
#include "stock/inventario/TFormInventarioWizard.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "stock/inventario/Inventario.h"
#include "stock/inventario/TframeInventarioWizard.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace inv = inventario;

namespace {

// Indexed by page number, so the order must follow the Pagina values. The list pages also append
// these texts to "grid" when they create their grids, so changing a title changes that string too.
const char* const TitoliWizardInventario[] = {"Inventario", "Classi Articolo", "Categorie Merceologiche",
                                              "Proprietario", "Articoli", "Magazzino", "Fine Inventario"};

}  // namespace

// With WA_DeleteOnClose the dialog deletes itself once closed: create it with new and do not use
// the pointer afterwards.
TFormInventarioWizard::TFormInventarioWizard(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormInventarioWizard");
    setWindowTitle("Wizard Inventario");
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    lblTitolo = new QLabel(this);
    lblTitolo->setObjectName("lblTitolo");
    QFont f = lblTitolo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    lblTitolo->setFont(f);
    v->addWidget(lblTitolo);
    pagine = new QStackedWidget(this);
    pagine->setObjectName("kwInventario");
    // Pages must be added in the order of the Pagina values, because entra and PaginaCorrente use
    // the stack index as the page number.
    pagine->addWidget(creaPaginaInventario());
    pagine->addWidget(creaPaginaLista(PaginaClassi, "codice_classe_articolo", "nome_classe_articolo",
                                      "Codice Classe Articolo", "Nome Classe Articolo", "Selezione"));
    pagine->addWidget(creaPaginaLista(PaginaCategorie, "codice_categoria_articolo", "nome_categoria_articolo",
                                      "Codice Categoria Articolo", "Nome Categoria Articolo", "Selezionato"));
    pagine->addWidget(creaPaginaLista(PaginaProprietari, "proprietario_articolo", "nome_soggetto",
                                      "Proprietario Articolo", "Nome Soggetto", "Selezionato"));
    pagine->addWidget(creaPaginaLista(PaginaArticoli, "codice_articolo", "descrizione_articolo", "Codice Articolo",
                                      "Descrizione Articolo", "Selezionato"));
    pagine->addWidget(creaPaginaLista(PaginaMagazzino, "codice_magazzino", "nome_magazzino", "Codice Magazzino",
                                      "Nome Magazzino", "Selezionato"));
    pagine->addWidget(creaPaginaFine());
    v->addWidget(pagine, 1);
    // One selection bar serves the five list pages; entra points it at the grid of the page being
    // shown.
    frameSelezione = new TframeInventarioWizard(this);
    v->addWidget(frameSelezione);
    auto* pulsanti = new QHBoxLayout;
    btnBack = new QPushButton("< &Back", this);
    btnBack->setObjectName("btnBack");
    btnNext = new QPushButton("&Next >", this);
    btnNext->setObjectName("btnNext");
    btnFinish = new QPushButton("&Finish", this);
    btnFinish->setObjectName("btnFinish");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    pulsanti->addStretch(1);
    for (QPushButton* b : {btnBack, btnNext, btnFinish, btnCancel}) {
        // Push buttons in a QDialog are auto-default, so without this Enter in a line edit could
        // press one of them and move the wizard.
        b->setAutoDefault(false);
        pulsanti->addWidget(b);
    }
    v->addLayout(pulsanti);
    // Keeps exceptions from the page steps out of Qt's event loop by handing them to the main data
    // module. When that module does not exist they are thrown on to the caller.
    auto protetto = [this](const std::function<void()>& fn) {
        try {
            fn();
        } catch (...) {
            if (!MDPrincipale) throw;
            MDPrincipale->ApplicationException(std::current_exception());
        }
    };
    connect(btnNext, &QPushButton::clicked, this, [this, protetto] { protetto([this] { Avanti(); }); });
    connect(btnBack, &QPushButton::clicked, this, [this, protetto] { protetto([this] { Indietro(); }); });
    connect(btnFinish, &QPushButton::clicked, this, [this, protetto] { protetto([this] { Fine(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Annulla(); });
    resize(640, 480);
    // Must come last: entra uses the title, the selection bar and the four buttons' state, which
    // have to exist by now.
    entra(PaginaInventario);
}

// The grids are child widgets, destroyed by the QWidget base after the members of this class, so
// they are detached first from the row sets they point to. Pages without a list have no grid,
// hence the null test.
TFormInventarioWizard::~TFormInventarioWizard() {
    for (KvaGriglia* g : griglie_)
        if (g) g->impostaRowSet(nullptr);
}

QWidget* TFormInventarioWizard::creaPaginaInventario() {
    auto* w = new QWidget(this);
    auto* f = new QFormLayout(w);
    rbInventarioCompleto = new QRadioButton("Inventario Completo (Globale)", w);
    rbInventarioCompleto->setObjectName("rbInventarioCompleto");
    rbInventarioSuddiviso = new QRadioButton("Inventario Parziale", w);
    rbInventarioSuddiviso->setObjectName("rbInventarioSuddiviso");
    edDataInventario = new KvaEditData(w);
    edDataInventario->setObjectName("edDataInventario");
    edCodiceInventario = new QLineEdit(w);
    edCodiceInventario->setObjectName("edCodiceInventario");
    // The limit also cuts text set by code, such as the one ricalcola proposes.
    edCodiceInventario->setMaxLength(20);
    edDescrizioneInventario = new QLineEdit(w);
    edDescrizioneInventario->setObjectName("edDescrizioneInventario");
    f->addRow(rbInventarioCompleto);
    f->addRow(rbInventarioSuddiviso);
    f->addRow("Inventario Del", edDataInventario);
    f->addRow("Codice Inventario", edCodiceInventario);
    f->addRow("Descrizione Inventario", edDescrizioneInventario);
    // The buttons react to clicked, not toggled, so checking one from code does not recompute the
    // code and description.
    connect(rbInventarioCompleto, &QRadioButton::clicked, this, [this] { rbInventarioCompletoClick(); });
    connect(rbInventarioSuddiviso, &QRadioButton::clicked, this, [this] { rbInventarioSuddivisoClick(); });
    connect(edDataInventario, &KvaEditData::editingFinished, this, [this] { edDataInventarioFocusChanged(); });
    // textEdited is emitted for typing but not for setText, so putting the upper-case text back
    // does not call this again. Typing "inv1" gives "INV1".
    connect(edCodiceInventario, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) edCodiceInventario->setText(t.toUpper());
    });
    return w;
}

// Builds one list page: a "checked" column for the choice, then code and name. The two column
// names must match those of the row set loaded for that page, and codiciSelezionati later reads
// the same code column.
QWidget* TFormInventarioWizard::creaPaginaLista(Pagina p, const QString& codice, const QString& nome,
                                                const QString& didascaliaCodice, const QString& didascaliaNome,
                                                const QString& didascaliaSelezione) {
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    auto* g = griglie_[p] = new KvaGriglia(w, QStringLiteral("grid") + TitoliWizardInventario[p]);
    // On the classes page only the choice is editable.
    const bool altriModificabili = p != PaginaClassi;
    g->modello()->impostaColonne({colonnaGriglia("checked", didascaliaSelezione, 80, {.modificabile = true}),
                                  colonnaGriglia(codice, didascaliaCodice, 160, {.modificabile = altriModificabili}),
                                  colonnaGriglia(nome, didascaliaNome, 260, {.modificabile = altriModificabili})});
    // The grid keeps the address of this array element. Later loads therefore replace the content
    // of the row set and never the object itself.
    g->impostaRowSet(&liste_[p]);
    v->addWidget(g, 1);
    if (p == PaginaCategorie) {
        ckSenzaCategoria = new QCheckBox("Considera anche Articoli Senza Categoria Merceologica", w);
        ckSenzaCategoria->setObjectName("ckSenzaCategoria");
        ckSenzaCategoria->setChecked(true);
        v->addWidget(ckSenzaCategoria);
    }
    return w;
}

QWidget* TFormInventarioWizard::creaPaginaFine() {
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    v->addWidget(new QLabel("Per terminare la procedura di inventario premere Fine ...", w));
    v->addStretch(1);
    return w;
}

// Loads the lists once. Spontaneous events come from the window system, for instance on restoring
// a minimised window, and a class list that already has columns marks a finished load, so ticks
// survive hiding and showing the dialog. Articles are left out because they depend on the ticks in
// the other lists.
void TFormInventarioWizard::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous() || !liste_[PaginaClassi].colonne().empty()) return;
    // FormShow: today's date, the lists.
    Connection& db = ConnessionePrincipale();
    edDataInventario->impostaData(db.oggi());
    liste_[PaginaClassi] = inv::classiSelezionabili(db);
    liste_[PaginaCategorie] = inv::categorieSelezionabili(db);
    liste_[PaginaProprietari] = inv::proprietariSelezionabili(db);
    liste_[PaginaMagazzino] = inv::magazziniSelezionabili(db);
    // The row sets were assigned directly, behind the models, so each model has to be told to show
    // the new content.
    for (int p : {PaginaClassi, PaginaCategorie, PaginaProprietari, PaginaMagazzino})
        griglie_[p]->modello()->aggiorna();
}

int TFormInventarioWizard::PaginaCorrente() const { return pagine->currentIndex(); }

RowSet& TFormInventarioWizard::Lista(Pagina p) { return liste_[p]; }

KvaGriglia* TFormInventarioWizard::Griglia(Pagina p) const { return griglie_[p]; }

// Also false while neither kind has been chosen; controllaPrimaPagina is what stops the user from
// going on in that state.
bool TFormInventarioWizard::completo() const { return rbInventarioCompleto->isChecked(); }

// A complete inventory disables pages 1 to 4, classes to articles; pages 0, 5 and 6 stay open. The
// range test relies on those four being consecutive in Pagina.
bool TFormInventarioWizard::paginaAbilitata(int pagina) const {
    return !completo() || pagina < PaginaClassi || pagina > PaginaArticoli;
}

// Single point where the page changes. The stack index is set first because aggiornaPulsanti reads
// the current page back from it.
void TFormInventarioWizard::entra(int pagina) {
    pagine->setCurrentIndex(pagina);
    lblTitolo->setText(QString::fromUtf8(TitoliWizardInventario[pagina]));
    const bool lista = pagina > PaginaInventario && pagina < PaginaFine;
    frameSelezione->setVisible(lista);
    if (lista) frameSelezione->ImpostaDataSet(griglie_[pagina]);
    // Runs on every entry, also when coming back from the warehouse page, so the article list
    // follows the current criteria and earlier ticks in it are replaced.
    if (pagina == PaginaArticoli) caricaArticoli(false);
    aggiornaPulsanti();
}

void TFormInventarioWizard::aggiornaPulsanti() {
    const int p = PaginaCorrente();
    btnBack->setEnabled(p > PaginaInventario);
    btnNext->setEnabled(p < PaginaFine);
    btnFinish->setEnabled(p == PaginaFine);
}

// Proposes code and description from the kind and the date, overwriting what was typed. daData
// tells that the date changed rather than the kind.
void TFormInventarioWizard::ricalcola(bool daData) {
    const QString testoData = edDataInventario->testo();
    const bool tipo = rbInventarioCompleto->isChecked() || rbInventarioSuddiviso->isChecked();
    // Without a kind there is nothing to compose yet, so the date text alone becomes the code and
    // the description is left as it is.
    if (!tipo && daData) {
        edCodiceInventario->setText(testoData);
        return;
    }
    edCodiceInventario->setText(inv::codiceProposto(completo(), testoData));
    edDescrizioneInventario->setText(inv::descrizioneProposta(completo(), edDataInventario->data()));
}

void TFormInventarioWizard::rbInventarioCompletoClick() { ricalcola(false); }

void TFormInventarioWizard::rbInventarioSuddivisoClick() { ricalcola(false); }

void TFormInventarioWizard::edDataInventarioFocusChanged() { ricalcola(true); }

// Reports the first problem found, in the order kind, date, code. The database is queried for a
// duplicate code only when the first two are in order.
bool TFormInventarioWizard::controllaPrimaPagina() {
    QString errore;
    if (!rbInventarioCompleto->isChecked() && !rbInventarioSuddiviso->isChecked()) errore = inv::MsgTipoMancante;
    else if (!edDataInventario->data().isValid()) errore = inv::MsgDataMancante;
    else if (inv::esisteInventario(ConnessionePrincipale(), edCodiceInventario->text()))
        errore = inv::MsgCodiceEsistente;
    if (errore.isEmpty()) return true;
    Dlg::MessaggioDlg(errore, Dlg::TipoAttenzione, Dlg::Ok);
    return false;
}

// Reads the ticks of the three criteria lists at the moment of the call, so they must be set
// beforehand. senzaProprietario is false when stepping through the pages and true for a complete
// inventory.
void TFormInventarioWizard::caricaArticoli(bool senzaProprietario) {
    inv::CriteriArticoli c;
    c.classi = inv::codiciSelezionati(liste_[PaginaClassi], "codice_classe_articolo");
    c.categorie = inv::codiciSelezionati(liste_[PaginaCategorie], "codice_categoria_articolo");
    c.senzaCategoria = ckSenzaCategoria->isChecked();
    c.proprietari = inv::codiciSelezionati(liste_[PaginaProprietari], "proprietario_articolo");
    c.senzaProprietario = senzaProprietario;
    try {
        // Replacing through the model also refreshes the grid. If the query throws, the
        // replacement is not reached and the previous list stays.
        griglie_[PaginaArticoli]->modello()->sostituisci(inv::articoliSelezionati(ConnessionePrincipale(), c));
    } catch (const EDatabaseError& e) {
        Dlg::MessaggioDlg("Errore!..." + QString::fromUtf8(e.what()), Dlg::TipoErrore, Dlg::Ok);
    }
}

void TFormInventarioWizard::Avanti() {
    const int p = PaginaCorrente();
    if (p == PaginaInventario && !controllaPrimaPagina()) return;
    // Tests for rows, not for ticks: the step is refused when the criteria found no article at
    // all.
    if (p == PaginaArticoli && liste_[PaginaArticoli].isEmpty()) {
        Dlg::MessaggioDlg(inv::MsgNessunArticolo, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    // Skips disabled pages. For a complete inventory page 0 tries 1 to 4 and lands on 5, the
    // warehouses; from page 6 the result is 7 and nothing moves.
    int dopo = p + 1;
    while (dopo < PaginaFine && !paginaAbilitata(dopo)) ++dopo;
    if (dopo <= PaginaFine) entra(dopo);
}

// Mirror of Avanti: for a complete inventory page 5 steps down over 4 to 1 and lands on 0. From
// page 0 the result is -1 and nothing moves.
void TFormInventarioWizard::Indietro() {
    int prima = PaginaCorrente() - 1;
    while (prima > PaginaInventario && !paginaAbilitata(prima)) --prima;
    if (prima >= PaginaInventario) entra(prima);
}

// Returns true once the inventory is created and the dialog accepted. On an EKvaError it shows the
// message, returns false and leaves the dialog open, so the user can go back and correct the data.
bool TFormInventarioWizard::Fine() {
    if (completo()) {
        // The user never passes these pages in a complete inventory, so everything is ticked here,
        // borrowing the shared bar for each grid. It must precede caricaArticoli, which reads the
        // ticks. Warehouses are not touched: their page is shown and the user's choice counts.
        for (int p : {PaginaClassi, PaginaCategorie, PaginaProprietari}) {
            frameSelezione->ImpostaDataSet(griglie_[p]);
            frameSelezione->SelezionaTutti();
        }
        // A complete inventory counts the articles without owner too.
        caricaArticoli(true);
    }
    inv::Definizione d;
    d.codice = edCodiceInventario->text().trimmed();
    d.descrizione = edDescrizioneInventario->text();
    d.classi = inv::codiciSelezionati(liste_[PaginaClassi], "codice_classe_articolo");
    d.categorie = inv::codiciSelezionati(liste_[PaginaCategorie], "codice_categoria_articolo");
    d.proprietari = inv::codiciSelezionati(liste_[PaginaProprietari], "proprietario_articolo");
    d.articoli = inv::codiciSelezionati(liste_[PaginaArticoli], "codice_articolo");
    d.magazzini = inv::codiciSelezionati(liste_[PaginaMagazzino], "codice_magazzino");
    try {
        inv::creaInventario(ConnessionePrincipale(), d);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore! " + QString::fromUtf8(e.what()), Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    // Set before closing, so that a reject arriving from then on passes without asking the
    // question.
    chiusuraConfermata_ = true;
    accept();
    return true;
}

// Any answer other than yes leaves the wizard open with its data intact.
void TFormInventarioWizard::Annulla() {
    if (Dlg::MessaggioDlg("Attenzione! Si vuole uscire dal Wizard dell'inventario?", Dlg::TipoAttenzione,
                          Dlg::Si | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    chiusuraConfermata_ = true;
    // The base version is called by name; the override would be a detour through the confirmation
    // flag.
    QDialog::reject();
}

// QDialog routes Escape and the close event here. When the user declines, the dialog stays visible
// and Qt ignores the close event.
void TFormInventarioWizard::reject() {
    // Escape and the close box ask as "Cancel" does.
    if (chiusuraConfermata_) QDialog::reject();
    else Annulla();
}
