/*
 * Runs the article window: it loads one article into articolo_, shows it through field bindings
 * and tab pages, and writes it back through an ordered list of save parts. Choosing an article
 * goes through ApriPerModifica(), which reads the row, resets the pages and loads just the active
 * one; the others load when they come to the front. While caricamento_ is set, change handlers
 * refresh the display but do not treat the change as the user's. Saving confirms the open editors,
 * completes and validates the row, checks the protected fields, and then lets the base form run
 * the parts. The bindings, protected fields and guard hold the address of articolo_, so its
 * contents are replaced but the member itself stays.
 */
#include "masterdata/articoli/TFormArticoli.h"
#include "core/ControlliEdit.h"
#include "core/FrameGestione.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/forms/Principale.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "core/grid/KvaGriglia.h"
#include "core/report/KvaReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "masterdata/articoli/Articoli.h"
#include "masterdata/articoli/RegistroArticoli.h"
#include "masterdata/articoli/RevisioniArticolo.h"
#include "masterdata/articoli/TFrameAttributiArticolo.h"
#include "masterdata/articoli/TFrameImpegniArticolo.h"
#include "masterdata/articoli/TFrameMagazzinoArticolo.h"
#include "masterdata/articoli/TFrameVenditeArticolo.h"
#include "masterdata/articoli/TFrameCostiArticolo.h"
#include "masterdata/articoli/TFrameAcquistiArticolo.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString MessaggioMoltiplicatore =
    QStringLiteral("Attenzione: Moltiplicatore Unità misura acquisto deve essere > 0");

// The program's plain message (no type, only Ok).
void messaggioSempliceArticoli(const QString& testo) {
    KvaMessageDialog::MostraMessaggio(testo, QCoreApplication::applicationName(), -1, KvaMessageDialog::Ok, false,
                                      {});
}

}  // namespace

TFormArticoli::TFormArticoli(QWidget* owner) : TFormGestione(owner), report_(std::make_unique<KvaReport>()) {
    setObjectName("TFormArticoli");
    setWindowTitle("Gestione Articolo");
    // A record of fields: its grids are lists beside them, none is the central one.
    setProperty("grigliaCentrale", QString());
    legami_ = new LegameCampi(this);
    // Read with an empty code so that the row set and its version exist before bindings, protected
    // fields and save parts take their addresses.
    articolo_ = articoli::leggiArticolo(ConnessionePrincipale(), QString());
    versioneArticolo_ = TipoDocumento::versioneLetta(articolo_);

    creaListe();
    // Runs before the pages exist: the look-up lists must be filled for the combos, and the calls
    // to the sales and purchase frames inside are skipped while those pointers are null.
    ApriTabelleCollegate();
    // In the order the messages of the save name them.
    campiProtetti_.AggiungiCampo("codice_unita_misura", "Unita di Misura", &articolo_);
    campiProtetti_.AggiungiCampo("codice_articolo", "Codice Articolo", &articolo_);
    campiProtetti_.AggiungiCampo("codice_classe_articolo", "Classe Articolo", &articolo_);
    campiProtetti_.AggiungiCampo("tracciabile", "Tracciabilità Articolo", &articolo_);
    campiProtetti_.AggiungiCampo("bene_materiale", "Bene Materiale", &articolo_);

    creaBarra();
    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(findChild<QWidget*>("pnlTestata"));
    creaPagine();
    layout->addWidget(tcArticoli, 1);
    // Must follow creaPagine(), because it asks the frames for their save parts, and precede
    // creaPagineConContenuto(), because the bill-of-materials frame replaces a placeholder that is
    // added here.
    creaParti();
    creaPagineConContenuto();
    creaPagineProduzione();
    creaRegistri();
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroClienti", Qt::RightDockWidgetArea},
        {"dockRegistroFornitori", Qt::RightDockWidgetArea},
    });
    collegaEventi();

    // Bound only now that the controls exist; the first display therefore goes through the same
    // path as every later article.
    legami_->impostaRowSet(&articolo_);
    mostraArticolo();
    tcArticoli->setCurrentIndex(0);
    aggiornaVisibilitaPagine();
    // Set after the first display, so that whatever the building and filling of controls did to
    // the state is not taken for an edit.
    SetStato(fgIniziale);
    CaricaProprietari();
}

TFormArticoli::~TFormArticoli() {
    // The bindings and grids let go of the rows before the base destroys them.
    legami_->impostaRowSet(nullptr);
    gridPresenteInDistinte->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------------

void TFormArticoli::descrizione(QComboBox* lookup, QLineEdit* box, std::shared_ptr<ListaLookup> lista,
                                const QString& colonnaNome) {
    // The box only mirrors the look-up: read-only and out of the tab order, so typing cannot make
    // it disagree with the chosen code.
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    Stili::applica(box, "StileControlliReadOnly");
    // The entry shares ownership of the list, so descrizioneDi() can search it for as long as the
    // window keeps the entry.
    descrizioni_.append({lookup, box, std::move(lista), colonnaNome});
}

// Searches the look-up's own list for the current code and returns the name column of the first
// match. No code, a code missing from the list, or a combo that was not registered all give an
// empty text.
QString TFormArticoli::descrizioneDi(const QComboBox* lookup) const {
    for (const DescrizioneLookup& d : descrizioni_) {
        if (d.lookup != lookup) continue;
        const QVariant codice = lookup->currentData();
        if (codice.isNull() || !codice.isValid()) return {};
        const RowSet& righe = d.lista->righe();
        for (int i = 0; i < righe.rowCount(); ++i)
            if (valori::uguali(righe.value(i, d.lista->colonnaCodice()), codice))
                return righe.at(i, d.colonnaNome).asString();
        return {};
    }
    return {};
}

void TFormArticoli::mostraDescrizioni() {
    for (const DescrizioneLookup& d : descrizioni_) d.box->setText(descrizioneDi(d.lookup));
    labelUMBase->setText(comboUnitaMisura->currentText());
    // The rate comes from the article row, not from the VAT list: a rate stored with the article
    // stays visible even if the list now says otherwise.
    const Campo iva(articolo_.rowCount() > 0 ? articolo_.value(0, "percentuale_iva") : QVariant());
    editPercentualeIva->setText(iva.isNull() ? QString() : iva.asDecimal().normalized().toString());
}

void TFormArticoli::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroArticoli =
        aggiungiRegistro("Registro Articoli", "dockRegistroArticoli", "FrameRegistroArticoli", Qt::LeftDockWidgetArea);
    // The definition comes first, the attribute entries are added to it, and Apri() below reads
    // the list once columns, filters and fixed condition are complete.
    r->Inizializza(true);
    r->Applica(registroArticoli::definizione());
    r->AggiungiFiltriAttributi();
    // The style function keeps this pointer and looks at the registry's rows at each call, so it
    // follows a reload without being set again.
    RowSet* righe = &r->GetQueryRegistro();
    // The range and column tests matter because the grid may ask for a style when the row set is
    // empty or has no columns yet.
    r->GetVistaGriglia()->modello()->impostaStileRiga([righe](int riga) {
        if (riga < 0 || riga >= righe->rowCount() || righe->indexOf("articolo_obsoleto") < 0) return QString();
        return righe->at(riga, "articolo_obsoleto").asBoolean() ? QStringLiteral("cxStyleRigaDataScaduta") : QString();
    });
    AssociatedRegistroPrincipale = r;

    // The two selectors sit above the list, in the same dock.
    auto* dock = findChild<QDockWidget*>("dockRegistroArticoli");
    // A dock holds a single widget, so a container takes the place of the list and receives the
    // two selectors and then the list itself.
    auto* contenitore = new QWidget(dock);
    contenitore->setObjectName("pnlRegistroArticoli");
    dock->setWidget(contenitore);
    auto* colonna = new QVBoxLayout(contenitore);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto selettore = [&](const char* nome, const QString& etichetta) {
        auto* riga = new QHBoxLayout;
        auto* c = new QComboBox(contenitore);
        c->setObjectName(nome);
        auto* l = new QLabel(etichetta, contenitore);
        l->setBuddy(c);
        riga->addWidget(l);
        riga->addWidget(c, 1);
        colonna->addLayout(riga);
        return c;
    };
    comboFiltroAvanzato = selettore("cbFiltroAvanzato", "Filtro Avanzato");
    comboFiltroAvanzato->addItems(registroArticoli::VociFiltroAvanzato);
    comboProprietari = selettore("cbProprietari", "Proprietario");
    colonna->addWidget(r, 1);
    // Qt hides a widget when its parent changes, and the list has just moved from the dock to the
    // container.
    r->show();
    r->Apri();

    // Both registries of parties share table, columns and search entries; what tells them apart is
    // the fixed condition set after the call, which must precede Apri().
    auto registroSoggetti = [this](const QString& titolo, const QString& dock, const QString& nome) {
        TFrameRegistroSpalla* s = aggiungiRegistro(titolo, dock, nome, Qt::RightDockWidgetArea);
        s->Inizializza(false);
        s->ImpostaCampi("codice_soggetto,nome_soggetto,cliente,fornitore");
        s->ImpostaTabella("clienti_fornitori");
        s->AggiungiColonna("codice_soggetto", "Codice", true, true, 80);
        s->AggiungiColonna("nome_soggetto", "Ragione Sociale", false, true, 170);
        s->AggiungiColonna("cliente", "Clienti", false, false, 50);
        s->AggiungiColonna("fornitore", "Fornitori", false, false, 50);
        s->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Ragione Sociale");
        s->AggiungiFiltro("codice_soggetto", "Codice");
        s->AggiungiFiltro("nome_soggetto", "Ragione");
        s->ImpostaOrdinamento("codice_soggetto ASC");
        return s;
    };
    FrameRegistroClienti = registroSoggetti("Registro Clienti", "dockRegistroClienti", "FrameRegistroClienti");
    // Lists active customers plus the parties marked neither customer nor supplier. A party with
    // cliente false and fornitore true is left out and appears among the suppliers.
    FrameRegistroClienti->ImpostaCondizioneFissa(
        "soggetto_attivo AND (cliente OR ((NOT cliente) AND (NOT fornitore)))");
    FrameRegistroClienti->Apri();
    FrameRegistroFornitori = registroSoggetti("Registro Fornitori", "dockRegistroFornitori", "FrameRegistroFornitori");
    FrameRegistroFornitori->ImpostaCondizioneFissa("fornitore = TRUE AND soggetto_attivo");
    FrameRegistroFornitori->Apri();
}

void TFormArticoli::creaParti() {
    gestione::SalvataggioGestione& s = Salvataggio();
    // A placeholder reports no changes, so it has nothing to write; its use is to hold a position
    // in the order until a page supplies the real part under the same name.
    auto segnaposto = [](const QString& nome) {
        gestione::ParteSalvataggio p;
        p.nome = nome;
        p.modificata = [] { return false; };
        return p;
    };
    // The order of the writes; pages added later replace their
    // placeholder by name, in place.
    s.aggiungi(articoli::parteArticolo(articolo_));
    s.aggiungi(frameCosti->parteSalvataggio());
    gestione::ParteSalvataggio attributi = frameAttributi->parteSalvataggio();
    // The name is changed before the part is added, since parts are found and replaced by name.
    attributi.nome = "attributi";
    s.aggiungi(attributi);
    for (const char* nome : {"marche", "fornitori", "prezzi_fornitori", "prezzi_vendita", "revisioni", "preformatura"})
        s.aggiungi(segnaposto(nome));
    for (const gestione::ParteSalvataggio& p : frameAcquisti->partiSalvataggio()) s.aggiungi(p);
    s.aggiungi(frameVendite->parteSalvataggio());
    // Placed before "distinta" and the parts after it, which need the revision id that this one
    // puts among the keys.
    s.aggiungi(parteRevisioneZero());
    s.aggiungi(segnaposto("distinta"));
    for (const char* nome : {"programmi", "attrezzature", "etichette"}) s.aggiungi(segnaposto(nome));
    // Its lock opens the save, its version read closes it.
    articoli::impostaGuardia(s, articolo_, &versioneArticolo_);
    // The code is typed by the user: a new article never carries a placeholder.
    s.impostaChiave(
        "codice_articolo", [this] { return QVariant(codiceArticolo()); },
        [this](UnitOfWork&) { return QVariant(codiceArticolo()); });
}

gestione::ParteSalvataggio TFormArticoli::parteRevisioneZero() {
    gestione::ParteSalvataggio p;
    p.nome = "revisione_zero";
    // Independent of user edits: with a class that has a bill of materials the part takes part in
    // the save, and the write below decides whether anything is missing. creazioneRevisione_
    // switches it off while a revision is being created by the other route.
    p.modificata = [this] { return classeGeneraDistinta() && !creazioneRevisione_; };
    p.scrivi = [this](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        const QString codice = Campo(chiavi.value("codice_articolo")).asString();
        // Makes repeated saves harmless: once revision 0 exists the part writes nothing and leaves
        // the keys as they are.
        if (articoli::esisteRevisione(uow.db(), codice, 0)) return;
        bool categorie = true;
        const int id =
            articoli::creaRevisione(uow, codice, 0, articolo_.value(0, "magazzino_destinazione"), &categorie);
        // Missing work categories do not stop the save: the user is told, and the revision is kept
        // with its keys handed on.
        if (!categorie)
            KvaMessageDialog::MessaggioDlg(revisioni::TestoErroreCategorie, KvaMessageDialog::TipoErrore,
                                           KvaMessageDialog::Ok);
        // The bill of materials and the pages after it write under this revision.
        chiavi.insert("revisione_articolo", 0);
        chiavi.insert("id_distinta", id);
    };
    return p;
}

gestione::ChiaviRecord TFormArticoli::chiaviArticolo() const {
    gestione::ChiaviRecord k{{"codice_articolo", codiceArticolo()}};
    // Without a selected revision the key is left out altogether, so a reader can tell "no
    // revision" from revision 0.
    if (comboRevisioni->currentIndex() >= 0) k.insert("revisione_articolo", comboRevisioni->currentData());
    return k;
}

QString TFormArticoli::codiceArticolo() const {
    return articolo_.rowCount() > 0 ? articolo_.at(0, "codice_articolo").asString() : QString();
}

// Looks at the class chosen in the combo, not at the saved row, so pages and buttons follow the
// choice before the save. No class, or one missing from the list, counts as having no bill of
// materials.
bool TFormArticoli::classeGeneraDistinta() const {
    const QVariant classe = comboClasse->currentData();
    if (classe.isNull() || !classe.isValid()) return false;
    const RowSet& righe = classi_->righe();
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, "codice_classe_articolo"), classe))
            return righe.at(i, "genera_distinta").asBoolean();
    return false;
}

// Same search as classeGeneraDistinta(), on another column; salvaDati() passes the result to the
// validation.
bool TFormArticoli::classeGeneraSn() const {
    const QVariant classe = comboClasse->currentData();
    if (classe.isNull() || !classe.isValid()) return false;
    const RowSet& righe = classi_->righe();
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, "codice_classe_articolo"), classe))
            return righe.at(i, "genera_sn").asBoolean();
    return false;
}

// ---- pages -------------------------------------------------------------------------------------

void TFormArticoli::registraPaginaArticolo(QWidget* pagina, Caricamento quando, std::function<void()> carica,
                                           std::function<bool()> visibile) {
    // Registering a page again replaces its entry and marks it not loaded, so a later registration
    // wins and no page has two loaders.
    for (PaginaArticolo& p : pagineArticolo_) {
        if (p.pagina != pagina) continue;
        p = {pagina, quando, std::move(carica), std::move(visibile), false};
        return;
    }
    pagineArticolo_.append({pagina, quando, std::move(carica), std::move(visibile), false});
}

// The tab title is the key: changing the text of a tab without changing the callers makes this
// return null.
QWidget* TFormArticoli::pagina(const QString& titolo) const {
    for (int i = 0; i < tcArticoli->count(); ++i)
        if (tcArticoli->tabText(i) == titolo) return tcArticoli->widget(i);
    return nullptr;
}

bool TFormArticoli::paginaVisibile(const QString& titolo) const {
    QWidget* w = pagina(titolo);
    return w && tcArticoli->isTabVisible(tcArticoli->indexOf(w));
}

void TFormArticoli::aggiornaVisibilitaPagine() {
    for (int i = 0; i < tcArticoli->count(); ++i) {
        // A tab without a registration stays hidden; one registered without a condition is shown.
        // A page therefore needs registraPaginaArticolo() to appear at all.
        bool visibile = false;
        for (const PaginaArticolo& p : pagineArticolo_)
            if (p.pagina == tcArticoli->widget(i)) visibile = !p.visibile || p.visibile();
        // A hidden tab is also disabled: the tab bar's arrow keys still reach it otherwise.
        tcArticoli->setTabVisible(i, visibile);
        tcArticoli->setTabEnabled(i, visibile);
    }
    // The revision panel follows the same rule as the bill-of-materials page: it needs a class
    // with a bill and an article already saved.
    PanelRevisioneArticolo->setVisible(classeGeneraDistinta() && !Inserimento());
}

void TFormArticoli::azzeraPagine() {
    // Clears the loaded marks and empties the frames together. With the marks alone, a page not
    // yet reopened would still hold the previous article's data; with the frames alone, a page
    // loaded once would stay empty.
    for (PaginaArticolo& p : pagineArticolo_) p.caricata = false;
    ultimaPaginaCaricata_ = nullptr;
    distintaCaricata_ = false;
    frameAttributi->svuota();
    frameVendite->chiudi();
    frameCosti->Chiudi();
    frameAcquisti->chiudi();
    frameMagazzino->Chiudi();
    chiudiPagineProduzione();
    presenteInDistinte_ = RowSet();
    // The grid does not see the assignment above by itself; its model has to be told that the rows
    // are gone.
    gridPresenteInDistinte->modello()->aggiorna();
}

void TFormArticoli::CaricaPaginaAttiva() {
    // Comes before the current tab is read, because hiding the tab in front makes the tab widget
    // move to another one.
    aggiornaVisibilitaPagine();
    ScriviDebug("Articoli After Insert:" + QString::number(tcArticoli->currentIndex()));
    mostraRevisioni();
    QWidget* attiva = tcArticoli->currentWidget();
    for (PaginaArticolo& p : pagineArticolo_) {
        if (p.pagina != attiva) continue;
        // Both once-only modes skip a second load. UnaVoltaStop also leaves at once, so
        // ultimaPaginaCaricata_ keeps its earlier value, while UnaVolta goes on to update it.
        if (p.caricata && p.quando != Caricamento::OgniVolta) {
            if (p.quando == Caricamento::UnaVoltaStop) return;
            break;
        }
        if (p.carica) p.carica();
        // Marked after the loader returns: if it throws, the page stays unloaded and is tried
        // again at the next activation.
        p.caricata = true;
        break;
    }
    ultimaPaginaCaricata_ = attiva;
}

void TFormArticoli::caricaPresenteInDistinte() {
    // Finds the bills that contain the article at whatever revision; the condition is on the
    // component's code alone, unlike revisioni::distinteConRevisione().
    presenteInDistinte_ = ConnessionePrincipale().query(
        "SELECT db.*, adb.fase, adb.quantita, a.descrizione_articolo"
        " FROM distinta_base db"
        "   INNER JOIN articoli_x_distinta_base adb USING (id_distinta)"
        "   INNER JOIN articoli a ON (a.codice_articolo = db.codice_articolo)"
        " WHERE adb.codice_articolo = :codice_articolo",
        {{"codice_articolo", codiceArticolo()}});
    gridPresenteInDistinte->modello()->aggiorna();
}

void TFormArticoli::creaDistintaBase() {
    QWidget* distinta = pagina("Distinta Base");
    auto* layout = new QVBoxLayout(distinta);
    creaPaginaRevisione(distinta, layout);
    frameDistintaBase = aggiungiFrame("TFrameDistintaBase", distinta);
    // Without the frame the page keeps the revision panel built just above, and the "distinta"
    // placeholder stays in the save with nothing to write.
    if (!frameDistintaBase) return;
    frameDistintaBase->setObjectName("frameDistintaBase");
    layout->addWidget(frameDistintaBase);
    CollegaRichEditComponenti(frameDistintaBase);
    if (!dynamic_cast<FrameGestione*>(frameDistintaBase)) return;
    // The frame's part joined last: it moves to its place, after revision 0.
    gestione::ParteSalvataggio parte = Salvataggio().parti().last();
    // Relies on aggiungiFrame() having just appended the frame's part: nothing may add another
    // part in between. Removing it and adding it again as "distinta" puts it in the place reserved
    // by creaParti().
    Salvataggio().rimuovi(parte.nome);
    parte.nome = "distinta";
    // The frame's own test is copied first because the next line overwrites it. The new one adds
    // the class condition; a part without a test counts as modified whenever the class has a bill
    // of materials.
    const auto modificata = parte.modificata;
    parte.modificata = [this, modificata] { return classeGeneraDistinta() && (!modificata || modificata()); };
    Salvataggio().aggiungi(parte);
}

void TFormArticoli::creaStampeDistinta() {
    // The frame is known only as a QWidget, so its prints are found by signature in the Qt
    // meta-object. An action whose method is missing, or with no frame at all, is hidden.
    auto offre = [this](const char* metodo) {
        return frameDistintaBase && frameDistintaBase->metaObject()->indexOfMethod(metodo) >= 0;
    };
    actStampaDistintaOrizzontale->setVisible(offre("StampaDistinta(bool)"));
    actStampaDistintaVerticale->setVisible(offre("StampaDistinta(bool)"));
    actStampaDistintaEsploso->setVisible(offre("StampaEsploso()"));
    actStampaEsplosoCosti->setVisible(offre("StampaEsplosoCosti()"));
    actStampaCostiQuantitativi->setVisible(offre("StampaCostiPerQuantitativi()"));
    // Each print runs inside eseguiProtetto() and is skipped when there is no frame. The calls go
    // by name, so a renamed method is not caught by the compiler and must be changed both here and
    // in the tests above.
    auto stampa = [this](QAction* voce, std::function<void(QWidget*)> comando) {
        connect(voce, &QAction::triggered, this, [this, comando] {
            eseguiProtetto([&] {
                if (QWidget* distinta = distintaDaStampare()) comando(distinta);
            });
        });
    };
    stampa(actStampaDistintaOrizzontale,
           [](QWidget* d) { QMetaObject::invokeMethod(d, "StampaDistinta", Q_ARG(bool, false)); });
    stampa(actStampaDistintaVerticale,
           [](QWidget* d) { QMetaObject::invokeMethod(d, "StampaDistinta", Q_ARG(bool, true)); });
    stampa(actStampaDistintaEsploso, [](QWidget* d) { QMetaObject::invokeMethod(d, "StampaEsploso"); });
    stampa(actStampaEsplosoCosti, [this](QWidget* d) { frameCosti->StampaEsplosoCosti(d); });
    stampa(actStampaCostiQuantitativi,
           [](QWidget* d) { QMetaObject::invokeMethod(d, "StampaCostiPerQuantitativi"); });
}

QWidget* TFormArticoli::distintaDaStampare() {
    // The frame prints the BOM it holds: until its page is opened for this
    // article that may still be the previous article's, or none.
    if (!distintaCaricata_) caricaDistintaSelezionata(false);
    // May be null when the frame was not created; the callers test it.
    return frameDistintaBase;
}

void TFormArticoli::creaPagineConContenuto() {
    // Must come first: the print actions and the registration at the end both look at
    // frameDistintaBase.
    creaDistintaBase();
    registraPaginaArticolo(pagina("Informazioni Anagrafiche"), Caricamento::UnaVolta, [this] {
        if (!Inserimento()) caricaPresenteInDistinte();
    });
    registraPaginaArticolo(pagina("Amministrazione/Vendite"), Caricamento::UnaVoltaStop, [this] {
        if (articolo_.rowCount() > 0) frameVendite->apri(codiceArticolo());
    });
    registraPaginaArticolo(pagina("Amministrazione/Acquisti"), Caricamento::UnaVoltaStop, [this] {
        // The unit is handed over before the page opens, so the consumption figures are labelled
        // with the current article's unit.
        frameAcquisti->impostaUnitaConsumi(editDescrizioneUM->text());
        if (articolo_.rowCount() > 0) frameAcquisti->apri(ConnessionePrincipale());
    });
    // Runs on each activation, not once, so the costs take in what was changed on other pages in
    // the meantime.
    registraPaginaArticolo(pagina("Costi"), Caricamento::OgniVolta, [this] {
        if (articolo_.rowCount() > 0) frameCosti->Attiva();
    });
    creaStampeDistinta();
    registraPaginaArticolo(pagina("Magazzino"), Caricamento::UnaVoltaStop, [this] {
        if (!Inserimento() && articolo_.rowCount() > 0)
            frameMagazzino->Carica(codiceArticolo(), classeGeneraDistinta());
    });
    // Impegni Approvvigionamenti: read again each time the page comes to the front.
    QWidget* impegni = pagina("Impegni Approvvigionamenti");
    frameImpegni = new TFrameImpegniArticolo(impegni);
    frameImpegni->setObjectName("FrameImpegniArticolo");
    (new QVBoxLayout(impegni))->addWidget(frameImpegni);
    // Its revision selector drives the stock page's figures, as that page's own does.
    connect(frameImpegni, &TFrameImpegniArticolo::revisioneCambiata, this, [this] {
        // Until the stock page is loaded it has no figures to update; it will read them when it is
        // opened.
        if (!frameMagazzino || !frameMagazzino->Caricato()) return;
        eseguiProtetto([this] { frameMagazzino->RevisioneCambiata(); });
    });
    registraPaginaArticolo(impegni, Caricamento::OgniVolta, [this] {
        if (Inserimento() || articolo_.rowCount() == 0) frameImpegni->Svuota();
        else frameImpegni->Carica(codiceArticolo());
    });
    // Has no loader: its content is a field of the article already in memory, and the registration
    // serves only to tie the tab to the check box.
    registraPaginaArticolo(pagina("Istruzioni di Controllo"), Caricamento::UnaVolta, {},
                           [this] { return checkSoggettoAControllo->isChecked(); });
    registraPaginaArticolo(pagina("Attributi E Preformatura"), Caricamento::UnaVolta, [this] {
        // A new article keeps what its category put in the table.
        if (!Inserimento()) frameAttributi->carica(ConnessionePrincipale(), codiceArticolo());
    });
    if (frameAllegati) {
        registraPaginaArticolo(pagina("Allegati"), Caricamento::OgniVolta, [this] {
            if (!Inserimento()) frameAllegati->CaricaAllegati(codiceArticolo());
        });
    }
    // Registered here only when the frame offers the FrameGestione interface that caricaPer()
    // belongs to. A tab left without a registration is hidden by aggiornaVisibilitaPagine().
    if (auto* frame = dynamic_cast<FrameGestione*>(frameDistintaBase)) {
        registraPaginaArticolo(
            pagina("Distinta Base"), Caricamento::UnaVoltaStop,
            [this, frame] {
                if (!classeGeneraDistinta() || Inserimento()) return;
                frame->caricaPer(chiaviArticolo());
                // Set after a successful load: distintaDaStampare() and AnnullaModifiche() use it
                // to know that the frame holds this article's bill.
                distintaCaricata_ = true;
            },
            [this] { return classeGeneraDistinta() && !Inserimento(); });
    }
}

// ---- registry, selectors, drops, keys ----------------------------------------------------------------

void TFormArticoli::CaricaProprietari() {
    // Clearing and refilling would otherwise fire the selector's change signal and filter the list
    // on passing values.
    QSignalBlocker blocco(comboProprietari);
    comboProprietari->clear();
    comboProprietari->addItems(registroArticoli::proprietari(ConnessionePrincipale()));
    comboProprietari->setCurrentIndex(0);
}

void TFormArticoli::ImpostaFiltroRegistro() {
    // The index becomes the enum value directly, so VociFiltroAvanzato and FiltroAvanzato must
    // keep the same order: index 1 is NonAttivi. With nothing selected, -1 is raised to 0, the
    // active articles.
    const auto filtro = static_cast<registroArticoli::FiltroAvanzato>(std::max(0, comboFiltroAvanzato->currentIndex()));
    FrameRegistroArticoli->ImpostaCondizioneFissa(
        registroArticoli::condizioneFissa(filtro, comboProprietari->currentText()));
    FrameRegistroArticoli->RefreshFiltro();
}

// Accepts a drop from the customer registry only, and only with an article in the window;
// returning false leaves the payload to others.
bool TFormArticoli::rilascioProprietario(const PayloadRegistro& payload) {
    if (payload.registro != FrameRegistroClienti->objectName() || payload.isEmpty() || articolo_.rowCount() == 0)
        return false;
    // Text still being typed is written first, since legami_->carica() below redraws the controls
    // from the row and would lose it.
    legami_->confermaEditorAttivo();
    const int indice = comboProprietario->findData(payload.valore(0, "codice_soggetto"));
    if (indice >= 0) {
        // Through the combo, as if chosen: the binding writes it and marks the change.
        comboProprietario->setCurrentIndex(indice);
    } else {
        // The code is not in the combo's list, so the combo cannot carry it: the row is written
        // directly and the controls are read again from it.
        articolo_.setValue(0, "proprietario_articolo", payload.valore(0, "codice_soggetto"));
        legami_->carica();
    }
    mostraDescrizioni();
    ImpostaDatiModificati();
    return true;
}

void TFormArticoli::CaricaRevisioniMagazzino() {
    // A stock page not yet opened is left alone; it reads the current data when it loads.
    if (frameMagazzino->Caricato()) frameMagazzino->CaricaRevisioniMagazzino();
}

void TFormArticoli::CaricaGiacenzaMagazzini() {
    if (frameMagazzino->Caricato()) frameMagazzino->CaricaGiacenzaMagazzini();
}

void TFormArticoli::tastoDigitato(QChar tasto) {
    if (!MDPrincipale) return;
    // The typed keys accumulate in the data module, so the sequence can complete across several
    // calls; until it does, nothing happens here.
    if (!Principale::AggiungiTasto(MDPrincipale->UltimiTasti, tasto, MDPrincipale->TestoSequenzaTasti)) return;
    // isHidden() tells whether the button itself was hidden, while isVisible() would also be false
    // when its page is not in front. Each completed sequence therefore really toggles it.
    const bool visibile = btnMostraMovimenti->isHidden();
    btnMostraMovimenti->setVisible(visibile);
    messaggioSempliceArticoli(visibile ? "ok" : "ko");
}

bool TFormArticoli::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(oggetto);
        // Qt offers a key that a widget ignores to its parents in turn, and the filter may see
        // each of these events. Requiring the focus counts the key once, and the window test
        // leaves out keys typed in other windows.
        if (w && w->window() == this && w->hasFocus()) {
            for (const QChar c : static_cast<QKeyEvent*>(evento)->text())
                if (c.isPrint()) tastoDigitato(c);
        }
    }
    // The key is only observed: it goes on to the base filter, so typing in the fields works as
    // usual.
    return TFormGestione::eventFilter(oggetto, evento);
}

void TFormArticoli::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    // What follows is for the first opening only; showing the window again keeps its size and the
    // state of the button.
    if (!dimensionaAllaPrimaApertura(0.9)) return;
    ApplicaDiritti();
    // With the sequence set to the text "NULL" the button is left as it is; otherwise it is hidden
    // until tastoDigitato() recognises the sequence.
    if (MDPrincipale && MDPrincipale->TestoSequenzaTasti != QLatin1String("NULL")) btnMostraMovimenti->hide();
    FrameRegistroArticoli->gridRegistro->setFocus();
}

// ---- the toolbar's own items ----------------------------------------------------------------------

void TFormArticoli::ClonaArticolo() {
    const QString vecchio = codiceArticolo();
    const QString nuovo =
        KvaInputBox("Clonazione Articolo", "Inserire il Nuovo Codice Articolo", vecchio, true);
    // Cancelling and confirming an empty code both end here, before the server is called.
    if (nuovo == KvaInputBoxUnit::Annullato || nuovo.isEmpty()) return;
    const QString esito = registroArticoli::copiaArticolo(ConnessionePrincipale(), vecchio, nuovo);
    KvaMessageDialog::MessaggioDlg(esito, KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
    // Done whatever the server answered; the new code can be found only if the copy was made.
    FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", nuovo);
}

void TFormArticoli::StampaEtichettaArticolo() {
    if (articolo_.rowCount() == 0) return;
    // Prints the row held in memory, so changes not yet saved appear on the label.
    registroArticoli::stampaEtichetta(this, *report_, articolo_);
}

void TFormArticoli::StampaElencoArticoli() {
    TFrameRegistroSpalla* r = FrameRegistroArticoli;
    // The list is read in pages; the rest is fetched first so that the print covers all the rows
    // and not just those scrolled so far.
    r->CompletaCaricamento();
    // The article is remembered by code rather than by row number, which may no longer point to it
    // afterwards.
    const QVariant codice = r->RigaCorrente() >= 0 ? r->GetQueryRegistro().value(r->RigaCorrente(), "codice_articolo")
                                                   : QVariant();
    // The report reads the registry's own rows, so the user must not filter or move in them while
    // it runs.
    r->setEnabled(false);
    // The list goes back where it was, also after an error.
    struct Ripristino {
        TFrameRegistroSpalla* r;
        QVariant codice;
        ~Ripristino() {
            r->setEnabled(true);
            if (!codice.isNull()) r->Posiziona("codice_articolo", codice);
        }
    } ripristino{r, codice};
    registroArticoli::stampaElenco(this, *report_, r->GetQueryRegistro());
}

// ---- showing the article ----------------------------------------------------------------------------

void TFormArticoli::mostraArticolo() {
    // The bindings fill the plain fields first; the controls that need a conversion or depend on
    // other values follow, and the descriptions come last because they read the combos.
    legami_->carica();
    mostraMoltiplicatore(6);
    mostraIstruzioni();
    mostraCompatibile();
    mostraDescrizioni();
}

void TFormArticoli::mostraMoltiplicatore(int decimali) {
    // The stored factor and the one shown differ by a conversion: moltiplicatoreMostrato() is used
    // here and moltiplicatoreMemorizzato() on the way back.
    const QVariant memorizzato = articolo_.rowCount() > 0 ? articolo_.value(0, "moltiplicatore_di_misura") : QVariant();
    // Blocked so that text set by the program does not reach the handler for typed text, which
    // would write the rounded figure back to the row.
    QSignalBlocker blocco(edMoltiplicatoreEdit);
    edMoltiplicatoreEdit->setText(articoli::moltiplicatoreMostrato(memorizzato, decimali).normalized().toString());
}

void TFormArticoli::mostraIstruzioni() {
    QSignalBlocker blocco(editIstruzioniControllo);
    const QString testo =
        articolo_.rowCount() > 0 ? articolo_.at(0, "istruzioni_di_controllo").asString() : QString();
    // The field may hold plain text or markup: plain text set as HTML would lose its line breaks,
    // and markup set as plain text would show its tags.
    if (Qt::mightBeRichText(testo))
        editIstruzioniControllo->setHtml(testo);
    else
        editIstruzioniControllo->setPlainText(testo);
}

void TFormArticoli::istruzioniModificate() {
    // Filling the editor while an article loads must not write back to the row or mark it as
    // changed.
    if (caricamento_ || articolo_.rowCount() == 0) return;
    // An emptied editor stores nothing, not the markup of an empty page.
    const bool vuoto = editIstruzioniControllo->toPlainText().trimmed().isEmpty();
    articolo_.setValue(0, "istruzioni_di_controllo", vuoto ? QVariant() : QVariant(editIstruzioniControllo->toHtml()));
    ImpostaDatiModificati();
}

void TFormArticoli::mostraCompatibile() {
    // The check box has no field of its own: it is on when the article has an equivalent code.
    const bool impostato =
        articolo_.rowCount() > 0 && !articolo_.at(0, "codice_articolo_equivalente").asString().isEmpty();
    QSignalBlocker blocco(checkCompatibile);
    checkCompatibile->setChecked(impostato);
    editCodiceArticoloCompatibile->setEnabled(impostato);
    Stili::applica(editCodiceArticoloCompatibile, impostato ? "StileControlli" : "StileControlliReadOnly");
}

void TFormArticoli::compatibileCliccato() {
    // Switching it off leaves the code in the row, so ticking it again before the save brings
    // nothing to retype. The code is cleared in preparaRigaPerSalvataggio().
    const bool attivo = checkCompatibile->isChecked();
    editCodiceArticoloCompatibile->setEnabled(attivo);
    Stili::applica(editCodiceArticoloCompatibile, attivo ? "StileControlli" : "StileControlliReadOnly");
    ImpostaDatiModificati();
}

void TFormArticoli::mostraRevisioni() {
    // Refilling passes through several selections; the page reacts once, through the explicit call
    // at the end.
    QSignalBlocker blocco(comboRevisioni);
    comboRevisioni->clear();
    revisioneMassima_ = -1;
    const QString codice = codiceArticolo();
    const bool conDistinta = classeGeneraDistinta() && !codice.isEmpty();
    // Edits of a revision's fields wait for the save: they are not read over.
    const bool stessoArticolo = !revisioni_.isEmpty() && revisioni_.at(0, "codice_articolo").asString() == codice;
    if (!conDistinta || !stessoArticolo || !revisioni_.hasPendingUpdates())
        revisioni_ = conDistinta ? revisioni::leggiRevisioni(ConnessionePrincipale(), codice) : RowSet();
    for (int i = 0; i < revisioni_.rowCount(); ++i) {
        const int n = revisioni_.at(i, "revisione_articolo").asInteger();
        comboRevisioni->addItem(QString::number(n), n);
    }
    // Rows come newest first, so row 0 holds the maximum: revisions 2, 1, 0 give 2 and the label
    // "di 2". With no rows it stays -1 and the label is empty.
    if (!revisioni_.isEmpty()) revisioneMassima_ = revisioni_.at(0, "revisione_articolo").asInteger();
    // One action with three captions: a new article, an article that has revisions, and a saved
    // one that has none yet.
    actNuovaRevisione->setText(Inserimento() ? "Crea Revisione" : comboRevisioni->count() > 0 ? "Nuova Revisione"
                                                                                               : "Crea Distinta");
    labelDiRevisione->setText(revisioneMassima_ >= 0 ? "di " + QString::number(revisioneMassima_) : QString());
    // Selects the newest revision at each refresh, whichever was selected before; the selected
    // fields are then shown by the last call.
    if (comboRevisioni->count() > 0) comboRevisioni->setCurrentIndex(0);
    actNuovaRevisione->setVisible(classeGeneraDistinta());
    // Importing needs the chooser of production and an article already saved.
    actImportaDistintaBase->setVisible(classeGeneraDistinta() && !Inserimento() &&
                                       registroFinestre().haFinestra("TFormImportDistinta"));
    mostraRevisioneSelezionata();
}

void TFormArticoli::aggiornaCaption() {
    // While a new article has no code the title already set, "Nuovo Articolo", is kept.
    if (articolo_.rowCount() == 0 || (Inserimento() && codiceArticolo().isEmpty())) return;
    setWindowTitle("Articoli: " + codiceArticolo() + " - " + articolo_.at(0, "descrizione_articolo").asString());
}

void TFormArticoli::bloccaCodice(bool bloccato) {
    // Stored before aggiornaBlocchi(), so that the locks are worked out on the new value.
    codiceBloccato_ = bloccato;
    legami_->aggiornaBlocchi();
    Stili::applica(editCodiceArticolo, bloccato ? "StileControlliReadOnly" : "StileControlli");
    QPalette p = editCodiceArticolo->palette();
    p.setColor(QPalette::Text, bloccato ? Stili::Colori::Marrone : Stili::Colori::Nero);
    editCodiceArticolo->setPalette(p);
}

void TFormArticoli::BloccaCampiMovimentati() {
    // An article with stock movements keeps its unit, code, class, traceability and material flag,
    // because the movements already recorded rest on them. A window without a row is left open to
    // input.
    const bool movimentato =
        articolo_.rowCount() > 0 && articoli::ArticoloMovimentato(ConnessionePrincipale(), codiceArticolo());
    campiProtetti_.ImpostaSolaLettura(movimentato);
    bloccaCodice(movimentato);
}

// ---- the handlers of the look-ups --------------------------------------------------------------------

bool TFormArticoli::modificaUtente() const {
    // The change signals also fire when the program fills the controls. A change counts as the
    // user's only if neither the window nor the bindings are loading, the form is active and there
    // is a row to write to.
    return !caricamento_ && !legami_->caricando() && Stato() != fgInactive && articolo_.rowCount() > 0;
}

void TFormArticoli::classeCambiata() {
    // Refreshed even while loading; the steps after the test are for the user's choices, as
    // ApriPerModifica() performs them itself.
    mostraDescrizioni();
    if (!modificaUtente()) return;
    mostraRevisioni();
    aggiornaVisibilitaPagine();
}

void TFormArticoli::unitaMisuraCambiata() {
    mostraDescrizioni();
    if (!modificaUtente()) return;
    const QVariant unita = comboUnitaMisura->currentData();
    // An existing purchase unit is never overwritten. With none, choosing PZ as the unit sets PZ
    // as purchase unit and 1 as multiplier.
    if (unita.isNull() || !unita.isValid() || !articolo_.value(0, "codice_um_moltiplicatore").isNull()) return;
    // An article without a purchase unit buys in its own unit, one for one.
    const int indice = comboUMAcquisto->findData(unita);
    if (indice >= 0) comboUMAcquisto->setCurrentIndex(indice);
    // Written to the row as well as to the combo, so the unit is stored even when the combo's list
    // does not contain it.
    articolo_.setValue(0, "codice_um_moltiplicatore", unita);
    articolo_.setValue(0, "moltiplicatore_di_misura", QVariant::fromValue(Decimal(1)));
    mostraMoltiplicatore(6);
    mostraDescrizioni();
}

void TFormArticoli::categoriaCambiata() {
    mostraDescrizioni();
    // Only a new article takes the attributes of its category; changing the category of a saved
    // one leaves its attributes alone.
    if (!modificaUtente() || !Inserimento()) return;
    if (comboCategoria->currentData().isNull()) return;
    frameAttributi->categoriaCambiata(ConnessionePrincipale());
}

void TFormArticoli::codiceIvaCambiato() {
    // The rate is copied into the article at the moment of the choice. During a load the stored
    // rate must survive, so the list is not consulted.
    if (modificaUtente()) {
        const QVariant codice = comboCodiciIva->currentData();
        const RowSet& righe = codiciIva_->righe();
        for (int i = 0; i < righe.rowCount(); ++i)
            if (valori::uguali(righe.value(i, "codice_iva"), codice))
                articolo_.setValue(0, "percentuale_iva", righe.value(i, "iva"));
    }
    // Comes after the copy, because the rate box is filled from the row.
    mostraDescrizioni();
}

void TFormArticoli::moltiplicatoreDigitato() {
    if (!modificaUtente()) return;
    // Marked before the text is checked: an invalid text still counts as a change, so the save
    // takes place and can refuse it.
    ImpostaDatiModificati();
    const QString testo = edMoltiplicatoreEdit->text();
    // What cannot be inverted waits for the save, which refuses it.
    if (!articoli::moltiplicatoreValido(testo)) return;
    Decimal n;
    // A decimal comma is accepted: "2,5" is parsed as 2.5. The row then receives the stored form
    // of the factor, not the typed one.
    if (!Decimal::tryParse(QString(testo).replace(',', '.'), n)) return;
    articolo_.setValue(0, "moltiplicatore_di_misura", QVariant::fromValue(articoli::moltiplicatoreMemorizzato(n)));
}

// ---- the form protocol ------------------------------------------------------------------------------

void TFormArticoli::ApriPerModifica(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerModifica(Parametri);
    // The base form may leave the window in a state that does not admit loading, for example with
    // changes still open; the current article then stays.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    const QString codice = Campo(Parametri.value(0)).asString();
    // Keeps the change handlers from taking the values about to be filled in for edits. It is
    // cleared by the destructor of the local struct, also when a read throws.
    caricamento_ = true;
    // Whatever fails while reading, the window ends in a consistent state.
    struct Fine {
        TFormArticoli* f;
        ~Fine() {
            f->mostraDescrizioni();
            f->aggiornaCaption();
            f->frameAttributi->azzeraModificati();
            f->SetStato(fgIniziale);
            // Precedes the cost test at the end of the destructor, which may mark the window as
            // changed again; in the opposite order that mark would be lost.
            f->SetDatiModificati(false);
            f->caricamento_ = false;
            // A cost row the "Costi" page made while loading waits for the save.
            if (f->frameCosti->Aperto() && f->frameCosti->Costi().hasPendingUpdates()) f->ImpostaDatiModificati();
        }
    } fine{this};
    articolo_ = articoli::leggiArticolo(ConnessionePrincipale(), codice);
    versioneArticolo_ = TipoDocumento::versioneLetta(articolo_);
    // The values just read become the reference that VerificaModifiche() compares with at the
    // save, so this must come before the user can edit.
    campiProtetti_.MemorizzaValori();
    BloccaCampiMovimentati();
    mostraArticolo();
    // The loaded marks are cleared before the active page is loaded; otherwise a once-only page
    // would be skipped and show the previous article.
    azzeraPagine();
    CaricaPaginaAttiva();
}

void TFormArticoli::ApriConParametri(const ParametriGestione& Parametri) {
    TFormGestione::ApriConParametri(Parametri);
    frameAttributi->azzeraModificati();
}

void TFormArticoli::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    frameAttributi->azzeraModificati();
    for (const DescrizioneLookup& d : descrizioni_) d.box->clear();
    edMoltiplicatoreEdit->setText("1");
    SetStato(fgAfterInsert);
    distintaCaricata_ = false;
    // A new article has no movements, so the protected fields and the code are opened again after
    // the previous article may have locked them.
    campiProtetti_.MemorizzaValori();
    campiProtetti_.ImpostaSolaLettura(false);
    bloccaCodice(false);
}

bool TFormArticoli::actNuovoExecute() {
    // A false result from the base means the command did not go ahead, and the article shown is
    // left untouched.
    if (!TFormGestione::actNuovoExecute()) return false;
    Connection& db = ConnessionePrincipale();
    // Reset on both ways out: if it stayed set after an error, modificaUtente() would ignore the
    // user's later choices.
    caricamento_ = true;
    try {
        checkDipendenzaInOrdine->setChecked(false);
        articolo_ = articoli::leggiArticolo(db, QString());
        versioneArticolo_ = TipoDocumento::versioneLetta(articolo_);
        articoli::nuovoArticolo(db, articolo_);
        // Fills the account only when the defaults set by nuovoArticolo() left it empty.
        if (articolo_.value(0, "codice_conto").isNull()) articolo_.setValue(0, "codice_conto", contoPredefinito_);
        mostraArticolo();
        azzeraPagine();
        // Revision -1 tells the frame that no revision exists yet; it matches the value used for
        // an article without revisions.
        if (auto* frame = dynamic_cast<FrameGestione*>(frameDistintaBase))
            frame->nuovoRecord({{"codice_articolo", QString()}, {"revisione_articolo", -1}});
    } catch (...) {
        caricamento_ = false;
        throw;
    }
    caricamento_ = false;
    campiProtetti_.MemorizzaValori();
    campiProtetti_.ImpostaSolaLettura(false);
    bloccaCodice(false);
    tcArticoli->setCurrentIndex(0);
    SetStato(fgAfterInsert);
    // Called again after the state has changed, because the caption and visibility of the revision
    // actions depend on Inserimento().
    mostraRevisioni();
    CaricaPaginaAttiva();
    setWindowTitle("Nuovo Articolo");
    editCodiceArticolo->setFocus();
    // A hidden window has nothing to show; the blink would show it.
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editCodiceArticolo);
    return true;
}

void TFormArticoli::controllaMoltiplicatore() {
    if (articoli::moltiplicatoreValido(edMoltiplicatoreEdit->text())) return;
    // The page with the field is brought forward before the focus is set, since a field on a page
    // in the background cannot take it visibly.
    tcArticoli->setCurrentIndex(0);
    edMoltiplicatoreEdit->setFocus();
    messaggioSempliceArticoli(MessaggioMoltiplicatore);
    // Nothing is written and the window keeps its changes.
    throw EAnnullaSilenzioso();
}

void TFormArticoli::preparaRigaPerSalvataggio() {
    if (articolo_.rowCount() == 0) throw EKvaValidation("Nessun articolo da salvare");
    // Reached with NULL when the factor was shown but never typed. controllaMoltiplicatore() has
    // already accepted the text, so the result of the parse is not tested again.
    if (articolo_.value(0, "moltiplicatore_di_misura").isNull()) {
        Decimal n;
        Decimal::tryParse(edMoltiplicatoreEdit->text().replace(',', '.'), n);
        articolo_.setValue(0, "moltiplicatore_di_misura", QVariant::fromValue(articoli::moltiplicatoreMemorizzato(n)));
    }
    if (articolo_.value(0, "articolo_obsoleto").isNull()) articolo_.setValue(0, "articolo_obsoleto", false);
    // Completes what unchecking the compatible-article box began: the code is removed from the row
    // only now.
    if (!checkCompatibile->isChecked() && !articolo_.value(0, "codice_articolo_equivalente").isNull())
        articolo_.setValue(0, "codice_articolo_equivalente", QVariant());
    if (articolo_.value(0, "fattore_conversione_sfrido").isNull())
        articolo_.setValue(0, "fattore_conversione_sfrido", QVariant::fromValue(Decimal(1)));
    // Covers an article whose unit was set without passing through unitaMisuraCambiata(), which
    // gives the same default.
    if (articolo_.value(0, "codice_um_moltiplicatore").isNull() && !articolo_.value(0, "codice_unita_misura").isNull())
        articolo_.setValue(0, "codice_um_moltiplicatore", articolo_.value(0, "codice_unita_misura"));
    articoli::ContestoArticolo contesto;
    // Without the data module the VAT values of the context keep their defaults; the account and
    // the order flag are passed in either case.
    if (MDPrincipale) {
        contesto.codiceIvaCorrente = MDPrincipale->CodiceIvaCorrente;
        contesto.aliquotaIvaCorrente = MDPrincipale->AliquotaIvaCorrente;
    }
    contesto.contoPredefinito = contoPredefinito_;
    contesto.dipendenzaInOrdine = checkDipendenzaInOrdine->isChecked();
    articoli::normalizza(articolo_, 0, contesto);
}

void TFormArticoli::salvaDati() {
    // The field that has the focus may not have written its text yet; without these calls the last
    // value typed would escape the checks and the save.
    legami_->confermaEditorAttivo();
    if (legamiRevisione_) legamiRevisione_->confermaEditorAttivo();
    controllaMoltiplicatore();
    // Defaults are filled in before valida(), so a field that has one is not refused as missing.
    preparaRigaPerSalvataggio();
    articoli::valida(articolo_, 0, classeGeneraSn());
    // The code as read: a renamed article is still the one that moved.
    const TNoModFields* letto = campiProtetti_.Campo("codice_articolo");
    // If A1 was read and retyped as A2, the movements are looked up under A1. The current code is
    // used only when no value was memorised.
    const QString codiceLetto =
        letto && !letto->ValoreMemorizzato.isEmpty() ? letto->ValoreMemorizzato : codiceArticolo();
    // Asked again at the save, because a movement may have been recorded since the article was
    // opened, when the fields were still free.
    if (!Inserimento() && articoli::ArticoloMovimentato(ConnessionePrincipale(), codiceLetto))
        campiProtetti_.VerificaModifiche();
    try {
        TFormGestione::salvaDati();
    } catch (...) {
        aggiornaCaption();
        throw;
    }
    frameAttributi->azzeraModificati();
    // The save may have created revision 0, so the selector and the caption of the revision action
    // are worked out again.
    mostraRevisioni();
    aggiornaCaption();
    // Done after the save, on the costs as written, and only if the costs page was opened for this
    // article.
    if (frameCosti->Aperto()) frameCosti->ControlloCosti();
}

void TFormArticoli::DopoSalvataggio(const QVariant& chiave, bool) {
    campiProtetti_.MemorizzaValori();
    // The code is locked after any save, with or without movements; BloccaCampiMovimentati()
    // decides again when the article is next loaded.
    bloccaCodice(true);
    // Cleared before the list moves to the article, which can load pages whose loaders do nothing
    // in insert mode.
    ImpostaInserimento(false);
    SetStato(fgIniziale);
    // Read again from the list: a renamed or new article is found under its code.
    FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", chiave);
}

bool TFormArticoli::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    Connection& db = ConnessionePrincipale();
    const QString codice = codiceArticolo();
    QString motivo;
    try {
        UnitOfWork uow(db);
        // Gets the version read with the article, so the deletion can be checked against changes
        // made by others. A refusal comes back as text, a failure as an exception.
        motivo = articoli::elimina(uow, codice, versioneArticolo_);
        uow.commit();
    } catch (...) {
        articolo_.cancelUpdates();
        throw;
    }
    // A refusal is reported after the unit of work has ended, so no transaction stays open while
    // the user reads the message.
    if (!motivo.isEmpty()) {
        KvaMessageDialog::MessaggioDlg(motivo, KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return false;
    }
    SetStato(fgIniziale);
    // The search text is emptied before the reload: it may match only the deleted article and
    // would leave the list empty.
    FrameRegistroArticoli->edFiltro->setEditText(QString());
    FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", codice);
    // With no article left to move to, the window is emptied explicitly so that the deleted one
    // does not stay on screen.
    if (FrameRegistroArticoli->GetQueryRegistro().isEmpty()) ApriVuoto();
    return true;
}

void TFormArticoli::ApriVuoto() {
    // Loading an empty article passes through the same display code as a real one, so the handlers
    // are kept quiet here too.
    caricamento_ = true;
    articolo_ = articoli::leggiArticolo(ConnessionePrincipale(), QString());
    versioneArticolo_ = TipoDocumento::versioneLetta(articolo_);
    mostraArticolo();
    azzeraPagine();
    caricamento_ = false;
    setWindowTitle("Gestione Articolo");
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormArticoli::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    // Returns the row to the values read. For a new article, whose row was itself a pending
    // insertion, no row remains, and the test below relies on that.
    articolo_.cancelUpdates();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    if (articolo_.rowCount() == 0) {
        // A new article was dropped: the list's article comes back.
        ApriVuoto();
        RicaricaRecordCorrente();
        return;
    }
    caricamento_ = true;
    // The row is already restored, so the controls are simply filled again from memory; the
    // attributes and the bill of materials are read from the database instead.
    legami_->carica();
    mostraIstruzioni();
    mostraCompatibile();
    mostraMoltiplicatore(2);
    if (frameAttributi->caricato()) frameAttributi->carica(ConnessionePrincipale(), codiceArticolo());
    caricamento_ = false;
    mostraRevisioneSelezionata();
    // Only a bill already loaded is read again; an unopened page will load the right data when it
    // comes to the front.
    if (distintaCaricata_) caricaDistintaSelezionata(false);
    mostraDescrizioni();
    aggiornaVisibilitaPagine();
    frameAttributi->azzeraModificati();
    // Repeated at the end because the reloads above run partly with caricamento_ off and may have
    // marked the window as changed.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormArticoli::ApriTabelleCollegate() {
    // The earlier value is put back instead of false, so that a call made during a load does not
    // end that load's protection early.
    const bool era = caricamento_;
    // Reloading a list can change the selection of the combo that uses it, which must not be taken
    // for the user's choice.
    caricamento_ = true;
    for (const auto& l : {unita_, classi_, categorie_, categorieOmogenee_, famiglie_, marche_, classiAcquisto_,
                          proprietari_, magazzini_, codiciIva_, conti_, tipiEtichettaIngresso_})
        l->ricarica();
    caricamento_ = era;
    contoPredefinito_ = articoli::contoPredefinito(ConnessionePrincipale());
    // Built after the first reading, with the pages.
    if (frameVendite) frameVendite->ricaricaListini(ConnessionePrincipale());
    if (frameAcquisti) frameAcquisti->ricaricaElenchi(ConnessionePrincipale());
}

void TFormArticoli::AggiornaDati() {
    TFormGestione::AggiornaDati();
    ApriTabelleCollegate();
    frameAttributi->ricaricaCatalogo(ConnessionePrincipale());
    frameMagazzino->CaricaElencoAttributi();
    // Comes last, since the descriptions are searched in the lists just reloaded.
    mostraDescrizioni();
}

void TFormArticoli::ApriSuFornitore(const QString& Campo, const QVariant& Valore, const QString& CodiceFornitore,
                                    int Indice) {
    PosizionaSuRecord(Campo, Valore, Indice);
    if (QWidget* acquisti = pagina("Amministrazione/Acquisti"); acquisti && paginaVisibile("Amministrazione/Acquisti"))
        tcArticoli->setCurrentWidget(acquisti);
    // Called explicitly because setCurrentWidget() signals nothing when the tab is already in
    // front. The supplier is looked for afterwards, once the page has its rows.
    CaricaPaginaAttiva();
    frameAcquisti->PosizionaFornitore(CodiceFornitore);
}
