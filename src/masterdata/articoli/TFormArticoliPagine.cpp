// The building of the article window: look-up lists, toolbar, header and pages.
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/RilascioRegistro.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameMagazzinoArticolo.h"
#include "masterdata/articoli/TFrameAttributiArticolo.h"
#include "masterdata/articoli/TFrameVenditeArticolo.h"
#include "masterdata/articoli/TFrameCostiArticolo.h"
#include "masterdata/articoli/TFrameAcquistiArticolo.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

namespace paginearticolo {

// The pages of the window, in their order on tcArticoli.
const QStringList Titoli{"Informazioni Anagrafiche", "Amministrazione/Vendite", "Amministrazione/Acquisti", "Costi",
                         "Magazzino", "Impegni Approvvigionamenti", "Distinta Base", "Programmi Macchina",
                         "Attrezzature", "Varianti Articolo", "Istruzioni di Controllo", "Manutenzioni", "Allegati",
                         "Attributi E Preformatura", "Gestione Etichette", "Immagini Articolo"};

// Codes are typed in capitals, whatever the keyboard does.
class Maiuscolo : public QValidator {
public:
    using QValidator::QValidator;
    // QLineEdit hands its text to the validator by reference and takes the changed text back, so
    // typing "ab12" leaves "AB12" in the field. The cursor position is left as it is.
    State validate(QString& testo, int&) const override {
        testo = testo.toUpper();
        // No input is refused: the class corrects the text and does not judge it, so an empty code
        // passes here as well.
        return Acceptable;
    }
};

// "Informazioni Anagrafiche" -> "tsInformazioniAnagrafiche".
QString nomePagina(const QString& titolo) {
    // Splits at spaces and slashes, raises the first letter of each word and leaves the others
    // alone: "Amministrazione/Vendite" gives "tsAmministrazioneVendite", "Immagini Articolo" gives
    // "tsImmaginiArticolo". creaPagine uses it for the pages that start empty; the two pages with
    // a creation method of their own set the equivalent name by hand.
    QString nome = QStringLiteral("ts");
    // The title is copied first because replace changes the string it is called on. Empty parts
    // are skipped, so two separators in a row add nothing to the name.
    for (const QString& parola : QString(titolo).replace('/', ' ').split(' ', Qt::SkipEmptyParts))
        nome += parola.left(1).toUpper() + parola.mid(1);
    return nome;
}

// A grid of captioned fields, filled left to right, `colonne` fields a line.
class Campi {
public:
    // Installs the grid as the layout of `contenitore`, which must not have a layout yet. The
    // widgets and the grid belong to the container, so a Campi can be a local variable of the
    // building method and disappear once the fields are placed.
    Campi(QWidget* contenitore, int colonne)
        : contenitore_(contenitore), griglia_(new QGridLayout(contenitore)), colonne_(colonne) {}

    // Creates a control of type W with its caption and returns both, because the bindings take the
    // caption too. W needs a constructor that accepts the parent alone, which lets QLineEdit,
    // QComboBox and KvaEditData share this method. `accanto` must already exist: it is placed in
    // the same cell, to the right of the control.
    template <class W>
    std::pair<W*, QLabel*> campo(const char* nome, const QString& etichetta, QWidget* accanto = nullptr) {
        auto* w = new W(contenitore_);
        w->setObjectName(nome);
        auto* l = new QLabel(etichetta, contenitore_);
        l->setBuddy(w);
        // A field takes two grid columns, caption and control. With two fields a line, the fourth
        // one (n_ = 3) goes to row 1, its caption in column 2 and its control in column 3.
        const int riga = n_ / colonne_, colonna = (n_ % colonne_) * 2;
        griglia_->addWidget(l, riga, colonna);
        if (accanto) {
            // The inner layout has no parent here; addLayout passes it to the grid. The stretch of
            // 1 gives the spare width to the box beside the control, so the control stays near its
            // own size.
            auto* h = new QHBoxLayout;
            h->addWidget(w);
            h->addWidget(accanto, 1);
            griglia_->addLayout(h, riga, colonna + 1);
        } else {
            griglia_->addWidget(w, riga, colonna + 1);
        }
        // casella advances the same counter, so fields and check boxes can be mixed in one grid
        // without landing on the same cell.
        ++n_;
        return {w, l};
    }
    // A check box carries its own caption, so it spans the two columns that a field would use for
    // caption and control, and there is no label to return.
    QCheckBox* casella(const char* nome, const QString& testo) {
        auto* c = new QCheckBox(testo, contenitore_);
        c->setObjectName(nome);
        griglia_->addWidget(c, n_ / colonne_, (n_ % colonne_) * 2, 1, 2);
        ++n_;
        return c;
    }
    // Lets the caller set column stretches or add widgets that do not follow the left to right
    // filling, as the VAT percentage does. Cells used that way are not counted in n_.
    QGridLayout* griglia() const { return griglia_; }

private:
    QWidget* contenitore_;
    QGridLayout* griglia_;
    int colonne_;
    // Number of places already taken, and so the index of the next one. Row and column are both
    // derived from it.
    int n_ = 0;
};

// The box is made before its look-up because campo receives it as the widget to put beside the
// combo. The text is filled in later, from the row chosen in the look-up.
QLineEdit* boxDescrizione(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    return e;
}

}  // namespace paginearticolo

using namespace paginearticolo;

// Has to run before creaTestata and creaInformazioniAnagrafiche, which pass these shared pointers
// to legami_ and descrizione while they build the fields; until then the pointers are null. The
// key column of a list is the code stored in the article row, and its name column is the one given
// later to descrizione, so a column renamed here must be renamed there too.
void TFormArticoli::creaListe() {
    Connection& db = ConnessionePrincipale();
    // Each combo shows the code; the box beside it the name.
    unita_ = ListaLookup::crea(db,
                               "SELECT codice_unita_misura, nome_unita_misura FROM unita_misura"
                               " ORDER BY codice_unita_misura",
                               "codice_unita_misura", "codice_unita_misura");
    // Reads whole rows because more than the code is used: creaTestata shows the name,
    // genera_distinta and genera_sn in the drop-down. Classes whose id_tipo_classe_articolo is not
    // 0, 2 or 7 cannot be chosen.
    classi_ = ListaLookup::crea(db,
                                "SELECT * FROM classi_articolo WHERE id_tipo_classe_articolo IN (0,2,7)"
                                " ORDER BY codice_classe_articolo",
                                "codice_classe_articolo", "codice_classe_articolo");
    categorie_ = ListaLookup::crea(db,
                                   "SELECT codice_categoria_articolo, nome_categoria_articolo"
                                   " FROM categorie_merceologiche ORDER BY codice_categoria_articolo",
                                   "codice_categoria_articolo", "codice_categoria_articolo");
    categorieOmogenee_ = ListaLookup::crea(db,
                                           "SELECT codice_categoria_omogenea, descrizione_categoria_omogenea"
                                           " FROM categorie_omogenee ORDER BY codice_categoria_omogenea",
                                           "codice_categoria_omogenea", "codice_categoria_omogenea");
    famiglie_ = ListaLookup::crea(db,
                                  "SELECT codice_famiglia, descrizione_famiglia FROM famiglie ORDER BY codice_famiglia",
                                  "codice_famiglia", "codice_famiglia");
    marche_ = ListaLookup::crea(db, "SELECT codice_marca, nome_marca FROM marche_articoli ORDER BY codice_marca",
                                "codice_marca", "codice_marca");
    classiAcquisto_ = ListaLookup::crea(db,
                                        "SELECT codice_classe_acquisto, descrizione_classe_acquisto"
                                        " FROM classi_acquisto ORDER BY codice_classe_acquisto",
                                        "codice_classe_acquisto", "codice_classe_acquisto");
    // Offers customers, plus subjects that are neither customer nor supplier. A subject that is
    // just a supplier is left out, while one that is both stays in because the first condition
    // holds. A null `cliente` satisfies neither condition, so that subject is left out too.
    proprietari_ = ListaLookup::crea(db,
                                     "SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori"
                                     " WHERE (cliente = true) OR (cliente = false AND fornitore = false)"
                                     " ORDER BY codice_soggetto",
                                     "codice_soggetto", "codice_soggetto");
    // The boolean column is the whole condition, so warehouses where it is false or null are not
    // offered as the default one.
    magazzini_ = ListaLookup::crea(db, "SELECT * FROM magazzini WHERE magazzino_stoccaggio ORDER BY codice_magazzino",
                                   "codice_magazzino", "codice_magazzino");
    codiciIva_ = ListaLookup::crea(db, "SELECT codice_iva, descrizione_iva, iva FROM codici_iva ORDER BY codice_iva",
                                   "codice_iva", "codice_iva");
    conti_ = ListaLookup::crea(db, "SELECT codice_conto, descrizione_conto FROM piano_conti ORDER BY codice_conto",
                               "codice_conto", "codice_conto");
    // This table is read for its code alone. There is no name to show, so its combo gets no
    // description box.
    tipiEtichettaIngresso_ = ListaLookup::crea(db,
                                               "SELECT tipo_etichetta_ingresso FROM tipologia_etichette_ingresso"
                                               " ORDER BY tipo_etichetta_ingresso",
                                               "tipo_etichetta_ingresso", "tipo_etichetta_ingresso");
}

// Relies on actStampa, actAnnulla and barraGestione, which must exist already: the method hides
// the first, places its buttons after the second and inserts them into the third.
void TFormArticoli::creaBarra() {
    // The base's own print button gives way to the "Stampa" menu.
    actStampa->setVisible(false);
    // The window owns the action. The object name matters beyond look-ups by name, because the
    // names of the toolbar buttons are derived from it further down.
    auto azione = [this](const char* nome, const QString& testo) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        return a;
    };
    menuStampa = new QMenu("Stampa", this);
    menuStampa->setObjectName("smStampa");
    actStampaDistintaOrizzontale = azione("actStampaDistintaOrizzontale", "Distinta Base Orizzontale");
    actStampaDistintaVerticale = azione("actStampaDistintaVerticale", "Distinta Base verticale");
    actStampaDistintaEsploso = azione("actStampaDistintaEsploso", "Distinta Base Esploso");
    actStampaEsplosoCosti = azione("actStampaEsplosoCosti", "Distinta Esploso Costi");
    actStampaCostiQuantitativi = azione("actStampaCostiQuantitativi", "Distinta Costi per Quantitativi");
    actStampaEtichettaArticolo = azione("actStampaEtichettaArticolo", "Etichetta Articolo");
    actStampaElencoArticoli = azione("actStampaElencoArticoli", "Elenco Articoli");
    actStampaSchedeLavorazione = azione("actStampaSchedeLavorazione", "Schede Lavorazione");
    // The order of this list is the order of the entries in the menu. Adding an entry here also
    // hides it, unless the condition on setVisible names it.
    for (QAction* a : {actStampaDistintaOrizzontale, actStampaDistintaVerticale, actStampaDistintaEsploso,
                       actStampaEsplosoCosti, actStampaCostiQuantitativi, actStampaEtichettaArticolo,
                       actStampaElencoArticoli, actStampaSchedeLavorazione}) {
        menuStampa->addAction(a);
        // The entries of the bill of materials, costs and work sheets come with their pages.
        a->setVisible(a == actStampaEtichettaArticolo || a == actStampaElencoArticoli);
    }
    // Just the two entries visible from the start are connected in this method. The others stay
    // hidden, so they cannot be chosen from the menu before they are shown again.
    connect(actStampaEtichettaArticolo, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { StampaEtichettaArticolo(); }); });
    connect(actStampaElencoArticoli, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { StampaElencoArticoli(); }); });

    // Takes over the icon of the hidden print action, so the toolbar looks the same to the user.
    // With InstantPopup a click opens the menu at once, since the button has no print of its own
    // to run.
    btnMenuStampa = new QToolButton(barraGestione);
    btnMenuStampa->setObjectName("btnMenuStampa");
    btnMenuStampa->setText("Stampa");
    btnMenuStampa->setIcon(actStampa->icon());
    btnMenuStampa->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnMenuStampa->setPopupMode(QToolButton::InstantPopup);
    btnMenuStampa->setMenu(menuStampa);
    actNuovaRevisione = azione("actNuovaRevisione", "Nuova Revisione");
    actImportaDistintaBase = azione("actImportaDistintaBase", "Importa Distinta Base");
    actClonaArticolo = azione("actClonaArticolo", "Clona Articolo");
    connect(actClonaArticolo, &QAction::triggered, this, [this] { eseguiProtetto([this] { ClonaArticolo(); }); });

    // After "Annulla", before the stored queries.
    const QList<QAction*> voci = barraGestione->actions();
    // indexOf gives -1 when "Annulla" is not on the bar, and adding 1 turns that into 0, the front
    // of the bar. With "Annulla" at index 2 of 5 actions the new buttons go before the one at
    // index 3.
    const qsizetype dopoAnnulla = voci.indexOf(actAnnulla) + 1;
    // When "Annulla" is the last action there is nothing after it and `prima` stays null, which Qt
    // takes as a request to append.
    QAction* prima = dopoAnnulla < voci.size() ? voci.at(dopoAnnulla) : nullptr;
    barraGestione->insertWidget(prima, btnMenuStampa);
    // The widget and the three actions are inserted before the same `prima`, so they end up in the
    // order of insertion: Stampa, Nuova Revisione, Importa Distinta Base, Clona Articolo.
    for (QAction* a : {actNuovaRevisione, actImportaDistintaBase, actClonaArticolo}) {
        barraGestione->insertAction(prima, a);
        // The toolbar makes the button when the action is inserted, so it can be named only now:
        // "actClonaArticolo" gives "btnClonaArticolo". widgetForAction may return null, hence the
        // test.
        if (auto* b = barraGestione->widgetForAction(a))
            b->setObjectName(QString(a->objectName()).replace("act", "btn"));
    }
    // Revisions and the import come with the bill-of-materials page.
    actNuovaRevisione->setVisible(false);
    actImportaDistintaBase->setVisible(false);
}

// Builds the fields first and binds them afterwards, because the bindings need both the control
// and its caption. legami_ and the look-up lists must be ready. The fields sit on the left and
// take the spare width; the revision box keeps its own size on the right.
void TFormArticoli::creaTestata() {
    auto* testata = new QWidget(AreaGestione());
    testata->setObjectName("pnlTestata");
    auto* riga = new QHBoxLayout(testata);
    riga->setContentsMargins(0, 0, 0, 0);
    auto* campiTestata = new QWidget(testata);
    riga->addWidget(campiTestata, 1);
    Campi c(campiTestata, 2);
    editDescrizioneUM = boxDescrizione(campiTestata, "editDescrizioneUM");
    editDescrizioneClasse = boxDescrizione(campiTestata, "editDescrizioneClasse");
    auto [codice, lCodice] = c.campo<QLineEdit>("editCodiceArticolo", "Articolo");
    auto [descr, lDescr] = c.campo<QLineEdit>("editDescrizioneArticolo", "Descrizione");
    auto [secondario, lSecondario] = c.campo<QLineEdit>("editCodiceSecondario", "Codice Secondario");
    auto [descrSec, lDescrSec] = c.campo<QLineEdit>("editDescrizioneSecondaria", "Descrizione Secondaria");
    auto [um, lUm] = c.campo<QComboBox>("lcbUM", "Unità di Misura", editDescrizioneUM);
    auto [classe, lClasse] = c.campo<QComboBox>("lcbClasse", "Classe Articolo", editDescrizioneClasse);
    // A structured binding declares new variables and cannot assign to existing members, so the
    // controls are copied into the members here. The members have no initial value and must not be
    // read before this point.
    editCodiceArticolo = codice;
    editDescrizioneArticolo = descr;
    editCodiceSecondario = secondario;
    editDescrizioneSecondaria = descrSec;
    comboUnitaMisura = um;
    comboClasse = classe;
    // With two fields a line the controls are in columns 1 and 3 and the captions in 0 and 2.
    // Stretching just the controls keeps the captions narrow when the window is widened.
    c.griglia()->setColumnStretch(1, 1);
    c.griglia()->setColumnStretch(3, 1);

    PanelRevisioneArticolo = new QGroupBox("Revisione", testata);
    PanelRevisioneArticolo->setObjectName("PanelRevisioneArticolo");
    Campi r(PanelRevisioneArticolo, 1);
    labelDiRevisione = new QLabel(PanelRevisioneArticolo);
    labelDiRevisione->setObjectName("lblDiRevisione");
    // The combo chooses which revision is shown and is not a column of the article, so it gets no
    // binding here. For the same reason the Delete key set up in collegaEventi skips it.
    auto [revisioni, lRevisioni] = r.campo<QComboBox>("lcRevisioniArticolo", "Revisione Articolo", labelDiRevisione);
    auto [partNumber, lPartNumber] = r.campo<QLineEdit>("editPartNumber", "Part Number");
    comboRevisioni = revisioni;
    editPartNumber = partNumber;
    riga->addWidget(PanelRevisioneArticolo);

    // The validator has the field as its parent and is deleted with it.
    editCodiceArticolo->setValidator(new Maiuscolo(editCodiceArticolo));
    editCodiceSecondario->setValidator(new Maiuscolo(editCodiceSecondario));
    // The lambda answers with the reason for the block, and an empty string means the field is
    // free. It reads the current state when it is asked, so the same binding serves articles with
    // and without movements.
    legami_->testo(editCodiceArticolo, "codice_articolo", lCodice).larghezzaCaratteri(20).bloccato([this] {
        const QString motivo = campiProtetti_.Motivo("codice_articolo");
        // Two blocks can apply, and the reason from campiProtetti_ wins. The message about a code
        // just saved is reached only with no such reason and codiceBloccato_ set; with neither,
        // the empty reason is returned.
        if (!motivo.isEmpty() || !codiceBloccato_) return motivo;
        return QStringLiteral("Il Codice Articolo appena salvato si modifica dopo averlo riaperto");
    });
    legami_->testo(editDescrizioneArticolo, "descrizione_articolo", lDescr)
        .lunghezzaMassima(100)
        .larghezzaCaratteri(40);
    legami_->testo(editCodiceSecondario, "codice_articolo_secondario", lSecondario)
        .lunghezzaMassima(50)
        .larghezzaCaratteri(20);
    legami_->testo(editDescrizioneSecondaria, "descrizione_secondaria", lDescrSec)
        .lunghezzaMassima(200)
        .larghezzaCaratteri(40);
    // The list of units is shared by three combos: this one, the purchase unit and the scrap
    // article's unit. Just this one is guarded by campiProtetti_.
    legami_->lookup(comboUnitaMisura, "codice_unita_misura", unita_, lUm).larghezzaCaratteri(5).bloccato([this] {
        return campiProtetti_.Motivo("codice_unita_misura");
    });
    // The columns named here must be in the result of the query behind classi_. The two flags are
    // shown so that the user sees, before choosing, whether the class has a bill of materials or
    // serial numbers.
    legami_->lookup(comboClasse, "codice_classe_articolo", classi_, lClasse)
        .larghezzaCaratteri(6)
        .colonne({{"codice_classe_articolo", "Cod. Classe Articolo"},
                  {"nome_classe_articolo", "Descr. Classe Articolo"},
                  {"genera_distinta", "Presenta Distinta"},
                  {"genera_sn", "Genera Serial Numbers"}})
        .bloccato([this] { return campiProtetti_.Motivo("codice_classe_articolo"); });
    // The field sits in the revision box, yet it is bound through legami_ like the rest of the
    // header: it belongs to the article and does not change with the revision chosen beside it.
    legami_->testo(editPartNumber, "codice_etichetta", lPartNumber).lunghezzaMassima(6);
    descrizione(comboUnitaMisura, editDescrizioneUM, unita_, "nome_unita_misura");
    descrizione(comboClasse, editDescrizioneClasse, classi_, "nome_classe_articolo");
}

// Works in two steps: first it adds the tabs in the order of Titoli, then it finds pages by title
// and puts the frames in them. The first step must be complete before the second, which uses
// gbAmministrazione, built along with the first page. creaTestata provides the unit combo that the
// purchasing frame's callbacks read.
void TFormArticoli::creaPagine() {
    tcArticoli = new QTabWidget(AreaGestione());
    tcArticoli->setObjectName("tcArticoli");
    tcArticoli->setTabPosition(QTabWidget::North);
    // A label dragged from "Gestione Etichette" reaches the image grid by
    // hovering over the "Immagini Articolo" tab.
    tcArticoli->tabBar()->setChangeCurrentOnDrag(true);
    tcArticoli->tabBar()->setAcceptDrops(true);
    for (const QString& titolo : Titoli) {
        QWidget* w = nullptr;
        if (titolo == QLatin1String("Informazioni Anagrafiche")) {
            w = creaInformazioniAnagrafiche();
        } else if (titolo == QLatin1String("Istruzioni di Controllo")) {
            w = creaIstruzioniControllo();
        } else {
            // An empty page keeps its place in the tab order even when its content is built
            // elsewhere. Its object name comes from the title, so changing a title changes the
            // name too.
            w = new QWidget(tcArticoli);
            w->setObjectName(nomePagina(titolo));
        }
        tcArticoli->addTab(w, titolo);
    }
    // The attachments frame writes at once; without one the page stays hidden.
    QWidget* allegati = pagina("Allegati");
    // pagina finds the page by its exact title and gives nullptr for an unknown one; the layout
    // would then have no page to belong to. A title changed in Titoli must be changed in these
    // calls as well.
    auto* layoutAllegati = new QVBoxLayout(allegati);
    // The factory can return null, so other code that uses frameAllegati has to test it first, as
    // the next step does.
    frameAllegati = pannelloAllegati::CreaFrame(allegati, "allegati_x_articoli", "codice_articolo");
    if (frameAllegati) layoutAllegati->addWidget(frameAllegati);
    QWidget* attributi = pagina("Attributi E Preformatura");
    auto* layoutAttributi = new QVBoxLayout(attributi);
    frameAttributi = new TFrameAttributiArticolo(attributi);
    frameAttributi->setObjectName("frameAttributi");
    layoutAttributi->addWidget(frameAttributi);
    // The frame gets functions and not values, so it sees the category and the code as they are
    // when it asks. The category comes from the combo, which may already differ from the stored
    // row.
    frameAttributi->impostaCategoria([this] { return Campo(comboCategoria->currentData()).asString(); });
    frameAttributi->impostaCodiceArticolo([this] { return codiceArticolo(); });
    // Amministrazione/Vendite: the fiscal group, bound to the article row, over the valid lists' prices.
    QWidget* vendite = pagina("Amministrazione/Vendite");
    auto* layoutVendite = new QVBoxLayout(vendite);
    frameVendite = new TFrameVenditeArticolo(vendite);
    layoutVendite->addWidget(frameVendite);
    // creaInformazioniAnagrafiche built this group without adding it to its own layout. Moving it
    // does not disturb the bindings made there, since they refer to the controls and not to the
    // page that holds them.
    frameVendite->impostaAmministrazione(gbAmministrazione);
    frameVendite->impostaCodiceArticolo([this] { return codiceArticolo(); });
    frameVendite->ricaricaListini(ConnessionePrincipale());
    // There is no test of caricamento_ here, unlike the connection on legami_ in collegaEventi:
    // the frame decides when a change is worth reporting.
    connect(frameVendite, &TFrameVenditeArticolo::modificato, this, [this] { ImpostaDatiModificati(); });
    // Costi: the cost row (saved with the article) and the costs per quantity.
    QWidget* costi = pagina("Costi");
    frameCosti = new TFrameCostiArticolo(costi);
    (new QVBoxLayout(costi))->addWidget(frameCosti);
    // The functions are matched by position: article code, whether the class has a bill of
    // materials, revision shown, whether there are unsaved changes, save, mark as changed. The
    // last two have the same form, so the compiler would not notice if they were swapped.
    frameCosti->impostaOspite({[this] { return codiceArticolo(); }, [this] { return classeGeneraDistinta(); },
                               [this] { return revisioneSelezionata(); }, [this] { return DatiModificati(); },
                               [this] { actSalvaExecute(); }, [this] { ImpostaDatiModificati(); }});
    connect(frameCosti, &TFrameCostiArticolo::modificato, this, [this] { ImpostaDatiModificati(); });
    // Amministrazione/Acquisti: brands, suppliers with their price breaks, history and consumption.
    QWidget* acquisti = pagina("Amministrazione/Acquisti");
    frameAcquisti = new TFrameAcquistiArticolo(acquisti);
    (new QVBoxLayout(acquisti))->addWidget(frameAcquisti);
    // Designated initialisers must follow the order in which the structure declares its members,
    // so a new entry cannot be put just anywhere in this list.
    frameAcquisti->impostaArticolo({.codice = [this] { return codiceArticolo(); },
                                    .descrizione =
                                        [this] {
                                            // The description is read from the article row, while
                                            // the two units come from the combos. With no article
                                            // loaded the row set is empty and row 0 does not
                                            // exist, hence the test and the empty string.
                                            return articolo_.rowCount() > 0
                                                       ? articolo_.at(0, "descrizione_articolo").asString()
                                                       : QString();
                                        },
                                    .unitaMisura = [this] { return comboUnitaMisura->currentData(); },
                                    .unitaMoltiplicatore = [this] { return comboUMAcquisto->currentData(); }});
    frameAcquisti->ricaricaElenchi(ConnessionePrincipale());
    connect(frameAcquisti, &TFrameAcquistiArticolo::modificato, this, [this] { ImpostaDatiModificati(); });
    // Magazzino: stock and movements; "Mostra Movimenti" is the button the key sequence shows.
    QWidget* magazzino = pagina("Magazzino");
    frameMagazzino = new TFrameMagazzinoArticolo(ConnessionePrincipale(), magazzino);
    frameMagazzino->setObjectName("FrameMagazzinoArticolo");
    (new QVBoxLayout(magazzino))->addWidget(frameMagazzino);
    // A second pointer to a button that the stock frame owns, kept so that the window can reach it
    // directly. It is valid only after the frame has been created.
    btnMostraMovimenti = frameMagazzino->btnMovimenti;
    // A realignment of the stock may change whether the article has movements, so the guarded
    // fields are worked out again when it ends.
    frameMagazzino->DopoRiallineamento = [this] { BloccaCampiMovimentati(); };
}

// Builds the groups in a two-column grid, then binds the controls, then pairs the look-ups with
// their description boxes and finally sets the drop targets. The lists from creaListe and legami_
// must exist. The group "Amministrazione" is built and bound here too, although it is shown on
// another page.
QWidget* TFormArticoli::creaInformazioniAnagrafiche() {
    auto* scorrimento = new QScrollArea(tcArticoli);
    scorrimento->setObjectName("tsInformazioniAnagrafiche");
    // Lets the inner page grow with the scroll area; otherwise it would keep its preferred size
    // and leave empty space in a large window.
    scorrimento->setWidgetResizable(true);
    scorrimento->setFrameShape(QFrame::NoFrame);
    // This local variable hides the method pagina(titolo) for the rest of the function.
    auto* pagina = new QWidget(scorrimento);
    scorrimento->setWidget(pagina);
    auto* layout = new QGridLayout(pagina);

    auto* gbClassificazione = new QGroupBox("Classificazione", pagina);
    Campi c(gbClassificazione, 1);
    editDescrizioneCategoria = boxDescrizione(gbClassificazione, "editDescrizioneCategoria");
    editDescrizioneCategoriaOmogenea = boxDescrizione(gbClassificazione, "editDescrizioneCategoriaOmogenea");
    editDescrizioneFamiglia = boxDescrizione(gbClassificazione, "editDescrizioneFamiglia");
    editDescrizioneMarca = boxDescrizione(gbClassificazione, "editDescrizioneMarca");
    editDescrizioneClasseAcquisto = boxDescrizione(gbClassificazione, "editDescrizioneClasseAcquisto");
    editDescrizioneProprietario = boxDescrizione(gbClassificazione, "editDescrizioneProprietario");
    editDescrizioneMagazzino = boxDescrizione(gbClassificazione, "editDescrizioneMagazzino");
    auto [categoria, lCategoria] =
        c.campo<QComboBox>("lcbCategoria", "Categoria Merceologica", editDescrizioneCategoria);
    auto [omogenea, lOmogenea] =
        c.campo<QComboBox>("lcCodiceCategoriaOmogenea", "Categoria Omogenea", editDescrizioneCategoriaOmogenea);
    auto [famiglia, lFamiglia] = c.campo<QComboBox>("lcCodiceFamiglia", "Famiglia", editDescrizioneFamiglia);
    auto [marca, lMarca] = c.campo<QComboBox>("lcCodiceMarca", "Marca Principale", editDescrizioneMarca);
    auto [acquisto, lAcquisto] =
        c.campo<QComboBox>("lcClassiAcquisto", "Classe d'Acquisto", editDescrizioneClasseAcquisto);
    auto [proprietario, lProprietario] =
        c.campo<QComboBox>("lcProprietario", "Proprietario", editDescrizioneProprietario);
    auto [magazzino, lMagazzino] =
        c.campo<QComboBox>("lcMagazzino", "Magazzino Stoccaggio di Default", editDescrizioneMagazzino);
    auto [locazione, lLocazione] = c.campo<QLineEdit>("editLocazione", "Locazione");
    auto [etichetta, lEtichetta] = c.campo<QComboBox>("editTipoEtichettaIngresso", "Tipo Etichetta Ingresso");
    comboCategoria = categoria;
    comboCategoriaOmogenea = omogenea;
    comboFamiglia = famiglia;
    comboMarca = marca;
    comboClasseAcquisto = acquisto;
    comboProprietario = proprietario;
    // The caption is kept as a member because it is also a drop target for customers, as set up at
    // the end of this method.
    labelProprietario = lProprietario;
    labelProprietario->setObjectName("lblProprietario");
    comboMagazzino = magazzino;
    editLocazione = locazione;
    comboTipoEtichettaIngresso = etichetta;
    // Spans rows 0 and 1 of the left column, next to the purchase unit (row 0) and the check boxes
    // (row 1) on the right.
    layout->addWidget(gbClassificazione, 0, 0, 2, 1);

    // "1 [purchase unit] = N [base unit]".
    auto* gbAcquisto = new QGroupBox("Unità di Misura di Acquisto", pagina);
    gbAcquisto->setObjectName("gbUMAcquisto");
    auto* acq = new QHBoxLayout(gbAcquisto);
    // This line is laid out by hand because it reads as an equation, with the two sides in one
    // row, and does not fit the pattern of caption and control.
    comboUMAcquisto = new QComboBox(gbAcquisto);
    comboUMAcquisto->setObjectName("lcUMMoltiplicatore");
    editDescrizioneUMAcquisto = boxDescrizione(gbAcquisto, "editDescrizioneUMAcquisto");
    // The multiplier has no binding in legami_. Typing reaches the window through
    // moltiplicatoreDigitato, so a change here does not raise the modificato signal of legami_.
    edMoltiplicatoreEdit = new QLineEdit(gbAcquisto);
    edMoltiplicatoreEdit->setObjectName("edMoltiplicatoreEdit");
    edMoltiplicatoreEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edMoltiplicatoreEdit->setMaxLength(20);
    labelUMBase = new QLabel(gbAcquisto);
    labelUMBase->setObjectName("lblUMBase");
    acq->addWidget(new QLabel("1", gbAcquisto));
    acq->addWidget(comboUMAcquisto);
    acq->addWidget(editDescrizioneUMAcquisto, 1);
    acq->addWidget(new QLabel("=", gbAcquisto));
    acq->addWidget(edMoltiplicatoreEdit);
    acq->addWidget(labelUMBase);
    layout->addWidget(gbAcquisto, 0, 1);

    auto* gbCaratteristiche = new QGroupBox("Caratteristiche", pagina);
    // Eight check boxes, two a line, make four rows. "Fittizio" is the fourth (n_ = 3), so it goes
    // to row 1 and starts at grid column 2.
    Campi k(gbCaratteristiche, 2);
    checkSoggettoAControllo = k.casella("ckSoggettoAControllo", "Soggetto a Controllo");
    checkTracciabile = k.casella("ckTracciabile", "Tracciabile");
    checkBeneMateriale = k.casella("ckBeneMateriale", "Bene Materiale");
    checkFittizio = k.casella("ckFittizio", "Fittizio");
    checkDaAttualizzare = k.casella("ckDaAttualizzare", "Da Attualizzare");
    checkObsoleto = k.casella("ckArticoloObsoleto", "Articolo Obsoleto");
    checkRichiedeEtichette = k.casella("ckRichiedeStampaEtichette", "Richiede Stampa Etichette");
    checkDipendenzaInOrdine = k.casella("ckDipendenzaInOrdine", "Articolo con dipendenza in ordine");
    layout->addWidget(gbCaratteristiche, 1, 1);

    auto* gbScorte = new QGroupBox("Scorte e Confezione", pagina);
    Campi s(gbScorte, 2);
    // The controls of this group are not kept as members: the bindings below use the local names,
    // and other code can find them by object name.
    auto [minima, lMinima] = s.campo<QLineEdit>("editScortaMin", "Scorta Min");
    auto [massima, lMassima] = s.campo<QLineEdit>("editScortaMax", "Scorta Max");
    auto [confezione, lConfezione] = s.campo<QLineEdit>("editQtaConfezione", "Qta per Confezione");
    auto [caratteristica, lCaratteristica] = s.campo<QLineEdit>("editCaratteristica", "Caratteristica");
    auto [prezzo, lPrezzo] = s.campo<QLineEdit>("editPrezzoListino", "Prezzo di Listino");
    layout->addWidget(gbScorte, 2, 0);

    auto* gbSfrido = new QGroupBox("Sfrido", pagina);
    Campi f(gbSfrido, 2);
    auto [sfrido, lSfrido] = f.campo<QLineEdit>("editPercentualeSfrido", "% Sfrido");
    auto [artSfrido, lArtSfrido] = f.campo<QLineEdit>("editArticoloSfrido", "Codice Articolo per Sfrido");
    auto [umSfrido, lUmSfrido] = f.campo<QComboBox>("editUMArticoloSfrido", "U.M. Art. Sfrido");
    auto [fattore, lFattore] = f.campo<QLineEdit>("editFattoreSfrido", "Moltiplicatore Art. Sfrido");
    editArticoloSfrido = artSfrido;
    comboUMArticoloSfrido = umSfrido;
    layout->addWidget(gbSfrido, 2, 1);

    auto* gbDisegno = new QGroupBox("Disegno e Varianti", pagina);
    Campi d(gbDisegno, 2);
    auto [disegno, lDisegno] = d.campo<QLineEdit>("editCodiceDisegno", "N° Disegno");
    auto [revisione, lRevisione] = d.campo<QLineEdit>("editRevisioneDisegno", "Rev.");
    auto [dataRev, lDataRev] = d.campo<KvaEditData>("editDataRevisioneDisegno", "Data Revisione");
    auto [inventario, lInventario] = d.campo<QLineEdit>("editCodiceInventario", "Codice Inventario");
    auto [variante, lVariante] = d.campo<QLineEdit>("editCodiceVariante", "Codice Variante");
    auto [descrVariante, lDescrVariante] = d.campo<QLineEdit>("editDescrizioneVariante", "Descrizione Variante");
    // Being the seventh item (n_ = 6), the check box opens row 3, and the code it refers to
    // follows on the same line. Adding or removing a single item above would split the pair. The
    // box has no binding of its own: compatibileCliccato handles the click.
    checkCompatibile = d.casella("ckCompatibileCon", "Compatibile con");
    auto [compatibile, lCompatibile] = d.campo<QLineEdit>("editCodiceArticoloCompatibile", "Articolo Compatibile");
    editCodiceArticoloCompatibile = compatibile;
    layout->addWidget(gbDisegno, 3, 0);

    // Created as a child of this page but never added to its layout. It must still be built here,
    // before creaPagine hands it to the sales frame.
    gbAmministrazione = new QGroupBox("Amministrazione", pagina);
    gbAmministrazione->setObjectName("gbAmministrazione");
    Campi a(gbAmministrazione, 1);
    editDescrizioneConto = boxDescrizione(gbAmministrazione, "editDescrizioneConto");
    editPercentualeIva = boxDescrizione(gbAmministrazione, "editPercentualeIva");
    auto [iva, lIva] = a.campo<QComboBox>("editCodiciIva", "Codice Iva");
    auto* lPercentuale = new QLabel("% Iva", gbAmministrazione);
    // With one field a line Campi fills columns 0 and 1, so 2 and 3 are free for the percentage.
    // Row 0 is that of "Codice Iva", the first field added; a field put before it would require a
    // different row here.
    a.griglia()->addWidget(lPercentuale, 0, 2);
    a.griglia()->addWidget(editPercentualeIva, 0, 3);
    auto [conto, lConto] = a.campo<QComboBox>("editCodiceConto", "Codice Conto", editDescrizioneConto);
    checkValidoProvvigione = a.casella("ckValidoProvvigione", "Valido per  Provvigioni");
    comboCodiciIva = iva;
    comboConto = conto;
    // Of the boxes made by boxDescrizione, this is the one not passed to descrizione, so it is
    // made read-only and styled here.
    editPercentualeIva->setReadOnly(true);
    Stili::applica(editPercentualeIva, "StileControlliReadOnly");
    // The group lives on "Amministrazione/Vendite" (creaPagine moves it there).

    auto* gbNote = new QGroupBox("Note", pagina);
    auto* note = new QVBoxLayout(gbNote);
    editNote = new QPlainTextEdit(gbNote);
    editNote->setObjectName("editNote");
    note->addWidget(editNote);
    layout->addWidget(gbNote, 4, 0);

    auto* gbDistinte = new QGroupBox("Presente nelle seguenti distinte", pagina);
    gbDistinte->setObjectName("gbPresenteInDistinte");
    auto* distinte = new QVBoxLayout(gbDistinte);
    gridPresenteInDistinte = new KvaGriglia(gbDistinte, "gridPresenteInDistinte");
    // The grid works on the address of the member, so the rows shown are those put into
    // presenteInDistinte_. The field names of the columns below must match the columns of that row
    // set.
    gridPresenteInDistinte->impostaRowSet(&presenteInDistinte_);
    gridPresenteInDistinte->modello()->impostaSolaLettura(true);
    gridPresenteInDistinte->modello()->impostaColonne(
        {{.campo = "codice_articolo", .didascalia = "Articolo", .modificabile = false, .larghezza = 110},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false, .larghezza = 200},
         {.campo = "revisione_articolo", .didascalia = "Rev.", .modificabile = false, .larghezza = 40},
         {.campo = "fase", .didascalia = "Fase", .modificabile = false, .larghezza = 40},
         {.campo = "quantita", .didascalia = "Q.tà", .modificabile = false, .larghezza = 60}});
    distinte->addWidget(gridPresenteInDistinte);
    layout->addWidget(gbDistinte, 4, 1);

    // The bindings, sized to their columns.
    legami_->lookup(comboCategoria, "codice_categoria_articolo", categorie_, lCategoria).larghezzaCaratteri(6);
    legami_->lookup(comboCategoriaOmogenea, "codice_categoria_omogenea", categorieOmogenee_, lOmogenea)
        .larghezzaCaratteri(6);
    legami_->lookup(comboFamiglia, "codice_famiglia", famiglie_, lFamiglia).larghezzaCaratteri(11);
    legami_->lookup(comboMarca, "codice_marca", marche_, lMarca).larghezzaCaratteri(11);
    legami_->lookup(comboClasseAcquisto, "codice_classe_acquisto", classiAcquisto_, lAcquisto).larghezzaCaratteri(6);
    // The column proprietario_articolo holds the codice_soggetto of the list. An owner that the
    // query of proprietari_ leaves out is not among the choices.
    legami_->lookup(comboProprietario, "proprietario_articolo", proprietari_, lProprietario).larghezzaCaratteri(12);
    legami_->lookup(comboMagazzino, "magazzino_destinazione", magazzini_, lMagazzino).larghezzaCaratteri(11);
    legami_->testo(editLocazione, "locazione", lLocazione).lunghezzaMassima(30);
    legami_->lookup(comboTipoEtichettaIngresso, "tipo_etichetta_ingresso", tipiEtichettaIngresso_, lEtichetta)
        .larghezzaCaratteri(12);
    // The purchase unit has no caption of its own in the equation, so no label is passed to the
    // binding.
    legami_->lookup(comboUMAcquisto, "codice_um_moltiplicatore", unita_).larghezzaCaratteri(5);
    legami_->booleano(checkSoggettoAControllo, "soggetto_a_controllo");
    // Traceability, like the flag "Bene Materiale" below, is guarded as the unit and the class are
    // in the header. The other check boxes of the group stay editable when the article has
    // movements.
    legami_->booleano(checkTracciabile, "tracciabile").bloccato([this] {
        return campiProtetti_.Motivo("tracciabile");
    });
    legami_->booleano(checkBeneMateriale, "bene_materiale").bloccato([this] {
        return campiProtetti_.Motivo("bene_materiale");
    });
    legami_->booleano(checkFittizio, "fittizio");
    legami_->booleano(checkDaAttualizzare, "codice_da_attualizzare");
    legami_->booleano(checkObsoleto, "articolo_obsoleto");
    legami_->booleano(checkRichiedeEtichette, "flag_richiede_stampa_etichette");
    legami_->booleano(checkDipendenzaInOrdine, "articolo_con_dipendenza_in_ordine");
    legami_->decimale(minima, "quantita_minima", {}, lMinima).larghezzaCaratteri(10);
    // The maximum stock and the package quantity are the two decimals bound with
    // vuotoNullo(false); the minimum stock and the others keep the default of the binding. Keep
    // the difference when copying one of these lines.
    legami_->decimale(massima, "quantita_massima", {}, lMassima).vuotoNullo(false).larghezzaCaratteri(10);
    legami_->decimale(confezione, "quantita_x_confezione", {}, lConfezione).vuotoNullo(false).larghezzaCaratteri(10);
    legami_->decimale(caratteristica, "caratteristica", {}, lCaratteristica).larghezzaCaratteri(10);
    // MDPrincipale can be null, and an empty format is passed in that case. The format is read
    // once, while the page is built, so a later change of FormatoDisplay does not pass through
    // here.
    legami_->decimale(prezzo, "prezzo_listino", MDPrincipale ? MDPrincipale->FormatoDisplay : QString(), lPrezzo)
        .larghezzaCaratteri(12);
    legami_->decimale(sfrido, "percentuale_sfrido", {}, lSfrido).larghezzaCaratteri(8);
    // This field holds the code of another article, so it follows the same capitals rule as the
    // article code; the compatible article below does too.
    artSfrido->setValidator(new Maiuscolo(artSfrido));
    legami_->testo(artSfrido, "codice_articolo_sfrido", lArtSfrido).larghezzaCaratteri(20);
    legami_->lookup(umSfrido, "codice_unita_misura_sfrido", unita_, lUmSfrido).larghezzaCaratteri(5);
    legami_->decimale(fattore, "fattore_conversione_sfrido", {}, lFattore).larghezzaCaratteri(8);
    legami_->testo(disegno, "codice_disegno", lDisegno).larghezzaCaratteri(20);
    legami_->testo(revisione, "revisione_disegno", lRevisione).lunghezzaMassima(10);
    legami_->data(dataRev, "data_revisione_disegno", lDataRev);
    legami_->testo(inventario, "codice_inventario", lInventario).lunghezzaMassima(10);
    legami_->testo(variante, "codice_variante", lVariante).lunghezzaMassima(2).larghezzaCaratteri(4);
    legami_->testo(descrVariante, "descrizione_variante", lDescrVariante).lunghezzaMassima(50).larghezzaCaratteri(30);
    compatibile->setValidator(new Maiuscolo(compatibile));
    legami_->testo(compatibile, "codice_articolo_equivalente", lCompatibile).larghezzaCaratteri(20);
    // These three bindings belong to the group shown on "Amministrazione/Vendite". They are made
    // here because the captions are local variables of this method.
    legami_->lookup(comboCodiciIva, "codice_iva", codiciIva_, lIva).larghezzaCaratteri(11);
    legami_->lookup(comboConto, "codice_conto", conti_, lConto).larghezzaCaratteri(12);
    legami_->booleano(checkValidoProvvigione, "valido_x_provvigione");
    legami_->testoLungo(editNote, "note");

    descrizione(comboCategoria, editDescrizioneCategoria, categorie_, "nome_categoria_articolo");
    descrizione(comboCategoriaOmogenea, editDescrizioneCategoriaOmogenea, categorieOmogenee_,
                "descrizione_categoria_omogenea");
    descrizione(comboFamiglia, editDescrizioneFamiglia, famiglie_, "descrizione_famiglia");
    descrizione(comboMarca, editDescrizioneMarca, marche_, "nome_marca");
    descrizione(comboClasseAcquisto, editDescrizioneClasseAcquisto, classiAcquisto_, "descrizione_classe_acquisto");
    descrizione(comboProprietario, editDescrizioneProprietario, proprietari_, "nome_soggetto");
    descrizione(comboMagazzino, editDescrizioneMagazzino, magazzini_, "nome_magazzino");
    // Uses the same list and name column as the base unit in the header, so both boxes show a unit
    // under the same name.
    descrizione(comboUMAcquisto, editDescrizioneUMAcquisto, unita_, "nome_unita_misura");
    descrizione(comboConto, editDescrizioneConto, conti_, "descrizione_conto");

    // A customer dragged from "Registro Clienti" onto the owner becomes it.
    for (QWidget* bersaglio :
         {static_cast<QWidget*>(labelProprietario), static_cast<QWidget*>(editDescrizioneProprietario)})
        new RilascioRegistro(bersaglio, [this](const PayloadRegistro& p) { return rilascioProprietario(p); },
                             {"FrameRegistroClienti"});
    // The tab receives the scroll area and not the page inside it. Code that compares
    // tcArticoli->currentWidget() with the first page must therefore compare it with the scroll
    // area.
    return scorrimento;
}

// The instructions have no binding in legami_: edits arrive through istruzioniModificate,
// connected in collegaEventi.
QWidget* TFormArticoli::creaIstruzioniControllo() {
    auto* pagina = new QWidget(tcArticoli);
    pagina->setObjectName("tsIstruzioniDiControllo");
    auto* layout = new QVBoxLayout(pagina);
    editIstruzioniControllo = new QTextEdit(pagina);
    editIstruzioniControllo->setObjectName("richIstruzioniDiControllo");
    layout->addWidget(editIstruzioniControllo);
    CollegaRichEdit(editIstruzioniControllo);
    return pagina;
}

// Must run after the controls, the frames and the list selectors have been created: many of these
// members have no initial value, and the search for combos at the end finds only those that exist
// by then.
void TFormArticoli::collegaEventi() {
    // Loading an article fills the controls, which can report a change just as typing does.
    // Without the test on caricamento_, merely opening an article could mark it as changed.
    connect(legami_, &LegameCampi::modificato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
    // Turns a method of the window into a slot that runs it through eseguiProtetto. The resulting
    // lambda takes no arguments, so Qt drops the index or the text that the signal carries.
    auto protetto = [this](auto metodo) {
        return [this, metodo] { eseguiProtetto([this, metodo] { (this->*metodo)(); }); };
    };
    // currentIndexChanged is emitted for changes made by code as well as by the user, so these
    // handlers also run while an article is being read. That is what caricamento_ and
    // modificaUtente are there to tell apart.
    connect(comboClasse, &QComboBox::currentIndexChanged, this, protetto(&TFormArticoli::classeCambiata));
    connect(comboUnitaMisura, &QComboBox::currentIndexChanged, this, protetto(&TFormArticoli::unitaMisuraCambiata));
    connect(comboCategoria, &QComboBox::currentIndexChanged, this, protetto(&TFormArticoli::categoriaCambiata));
    connect(comboCodiciIva, &QComboBox::currentIndexChanged, this, protetto(&TFormArticoli::codiceIvaCambiato));
    // These are the look-ups with a description box and no handler of their own. A change of one
    // refreshes the descriptions together, so a new look-up of this kind has to be added to the
    // list.
    for (QComboBox* c : {comboCategoriaOmogenea, comboFamiglia, comboMarca, comboClasseAcquisto, comboProprietario,
                         comboMagazzino, comboUMAcquisto, comboConto})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { mostraDescrizioni(); });
    // textEdited is emitted for typing but not for setText, so writing the multiplier from code
    // does not come back here.
    connect(edMoltiplicatoreEdit, &QLineEdit::textEdited, this, protetto(&TFormArticoli::moltiplicatoreDigitato));
    // textChanged, in contrast, is emitted when code sets the text too, so istruzioniModificate is
    // also called while the instructions are being shown.
    connect(editIstruzioniControllo, &QTextEdit::textChanged, this, [this] { istruzioniModificate(); });
    // clicked comes from the user and not from setChecked, so showing an article does not count as
    // a choice of compatibility.
    connect(checkCompatibile, &QCheckBox::clicked, this, [this] { compatibileCliccato(); });
    // toggled is used here because the pages must follow these two flags also when a loaded
    // article sets them.
    for (QCheckBox* c : {checkSoggettoAControllo, checkValidoProvvigione})
        connect(c, &QCheckBox::toggled, this, [this] { aggiornaVisibilitaPagine(); });
    connect(frameAttributi, &TFrameAttributiArticolo::modificato, this, [this] { ImpostaDatiModificati(); });
    connect(frameAttributi->actCaricaAttributiCategoria, &QAction::triggered, this,
            [this] { ImpostaDatiModificati(); });
    connect(comboFiltroAvanzato, &QComboBox::currentIndexChanged, this,
            protetto(&TFormArticoli::ImpostaFiltroRegistro));
    connect(comboProprietari, &QComboBox::currentIndexChanged, this, protetto(&TFormArticoli::ImpostaFiltroRegistro));
    connect(tcArticoli, &QTabWidget::currentChanged, this, [this] {
        // Three cases need no reading: the form is inactive, an article is still being loaded, or
        // the page in front is the last one loaded. Going from "Costi" to "Magazzino" passes the
        // test, since the page in front is no longer ultimaPaginaCaricata_.
        if (Stato() == fgInactive || caricamento_ || tcArticoli->currentWidget() == ultimaPaginaCaricata_) return;
        eseguiProtetto([this] { CaricaPaginaAttiva(); });
    });
    // The Delete key empties a look-up, unless the field is guarded.
    for (QComboBox* c : findChildren<QComboBox*>()) {
        // Combos without a binding, such as the revision selector, give null and are skipped. The
        // null test must come before the one on the type.
        Legame* l = legami_->legameDi(c);
        if (!l || l->tipo() != Legame::Tipo::Lookup) continue;
        auto* svuota = new QAction(c);
        svuota->setShortcut(QKeySequence::Delete);
        // Many combos of the window get the same key. Limiting the shortcut to the widget with the
        // focus keeps them from competing for it, and leaves Delete to work as usual in the text
        // fields.
        svuota->setShortcutContext(Qt::WidgetShortcut);
        // The shortcut works only once the action has been added to the widget; having it as
        // parent is not enough.
        c->addAction(svuota);
        connect(svuota, &QAction::triggered, this, [this, c, l] {
            // The block is checked at each key press because it depends on the article shown. The
            // first entry must exist and hold a null value: a look-up whose first entry is a real
            // code has no empty choice, and index 0 would silently select that code.
            if (!l->motivoBlocco().isEmpty() || c->count() == 0 || !c->itemData(0).isNull()) return;
            // Choosing the empty entry by index emits currentIndexChanged like a choice with the
            // mouse, so the handlers connected above run as well. If the entry is already the
            // current one, nothing is emitted.
            c->setCurrentIndex(0);
        });
    }
}
