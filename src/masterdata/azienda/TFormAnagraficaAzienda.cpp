/*
 * Builds the company window, fills it from the database and hands its pages to one save. The
 * constructor makes header, pages and save parts in that order, since the parts take hold of
 * frames the pages have just created, and only then loads and shows the data. Record, addresses,
 * contacts and banks live in dati_; the fiscal regime and the logos are edited here but sit in the
 * parameters row reached through frameParametri. Edits change those row sets and mark the window
 * modified; nothing reaches the database until salvaDati runs.
 */
#include "masterdata/azienda/TFormAnagraficaAzienda.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "masterdata/soggetti/CampiSoggetto.h"
#include "masterdata/azienda/TFrameGestioneCosti.h"
#include "masterdata/azienda/TFrameOrariAziendali.h"
#include "masterdata/azienda/TFrameParametriAziendali.h"
#include "masterdata/azienda/TFrameTabelleAzienda.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace campi = soggetti::campi;

namespace {

// The company's own names and captions for the subject's rows.
TFrameIndirizziContatti::Opzioni opzioniSedi() {
    TFrameIndirizziContatti::Opzioni o;
    o.titoloSedi = "Sedi";
    o.nomeSedi = "gbSedi";
    o.titoloContatti = "Mansioni";
    o.nomeContatti = "gbMansioni";
    o.etichettaContatto = "Responsabile";
    o.nomeEditContatto = "editResponsabile";
    o.prefissoEmailContatto = "mailto:";
    // 57 is 50 characters plus the 7 of the "mailto:" prefix set above, the same room the header
    // gives the company's own e-mail.
    o.lunghezzaEmailContatto = 57;
    o.casellaSedeLegale = false;
    o.didascaliaContattoDocumenti.clear();
    return o;
}

// The captions are keyed by column name, so a key has to match the column of the bank rows
// exactly.
TFrameBancheSoggetto::Opzioni opzioniBanche() {
    TFrameBancheSoggetto::Opzioni o;
    o.didascalie = {{"paese", "Paese ISO 3166"}, {"check_digit", "Ck Digit"}, {"cin", "Cin"},
                    {"abi", "Abi"},           {"cab", "Cab"},              {"conto_corrente", "C/C"}};
    // The entry names the list shown now.
    o.testoSoloAttive = "Banche Attive";
    o.testoTutte = "Banche";
    // Switching between the two lists marks the record as modified, even when no bank was edited.
    o.commutaModifica = true;
    return o;
}

}  // namespace

TFormAnagraficaAzienda::TFormAnagraficaAzienda(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormAnagraficaAzienda");
    setWindowTitle("Anagrafica Azienda");
    // The window deletes itself when closed, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a data module the folder stays empty until impostaCartellaImmagini gives one.
    if (MDPrincipale) cartellaImmagini_ = MDPrincipale->CartellaImmagini();
    // Two binders because each is attached to one row set: legami_ to the company record,
    // legamiParametri_ to the parameters row. Both are children of the window and go with it.
    legami_ = new LegameCampi(this);
    legamiParametri_ = new LegameCampi(this);
    // Needed before creaTestata, which hands this list to the regime's combo box.
    regimi_ = ListaLookup::crea(ConnessionePrincipale(),
                                "SELECT codice_regime_fiscale, descrizione FROM fe_regimi_fiscali"
                                " ORDER BY codice_regime_fiscale",
                                "codice_regime_fiscale", "descrizione");

    for (QAction* a : {actNuovo, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbAnagrafica);
    creaPagine();
    layout->addWidget(schede, 1);
    // Comes after creaPagine: the parts are asked of frames that do not exist before it.
    creaParti();
    // Both binders report to the same modified mark. apri sets that mark itself after filling the
    // fields, so a signal raised during the loading does not decide it.
    for (LegameCampi* l : {legami_, legamiParametri_})
        connect(l, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });

    apri();
    applicaEdizione();
    // The first page is "Dati Aziendali", which applicaEdizione does not hide, so the window opens
    // on a visible tab whatever the edition.
    schede->setCurrentIndex(0);
}

// C++ destroys dati_ when this body ends, while the child widgets live until the QWidget base
// destructor deletes them. In between they would point at row sets that are gone, hence the
// explicit detaching.
TFormAnagraficaAzienda::~TFormAnagraficaAzienda() {
    // The bindings and grids let go of dati_ before the base destroys them.
    for (LegameCampi* l : {legami_, legamiParametri_}) l->impostaRowSet(nullptr);
    frameSedi->scollega();
    frameBanche->scollega();
}

// ---- building ---------------------------------------------------------------------------

void TFormAnagraficaAzienda::creaTestata() {
    gbAnagrafica = new QGroupBox("Anagrafica", AreaGestione());
    gbAnagrafica->setObjectName("gbAnagrafica");
    auto* griglia = new QGridLayout(gbAnagrafica);
    QLabel *lCodice, *lRagione, *lEmail, *lSito, *lFiscale, *lPec;
    editCodiceAzienda =
        campi::campo<QLineEdit>(griglia, gbAnagrafica, "editCodiceAzienda", "Codice Azienda", 0, 0, &lCodice);
    editRagioneSociale =
        campi::campo<QLineEdit>(griglia, gbAnagrafica, "editRagioneSociale", "Ragione Sociale", 0, 1, &lRagione);
    editEmail = campi::campo<QLineEdit>(griglia, gbAnagrafica, "editEmail", "E-mail", 1, 0, &lEmail);
    editSitoWeb = campi::campo<QLineEdit>(griglia, gbAnagrafica, "editSitoWeb", "Sito web", 1, 1, &lSito);
    editCodiceFiscale =
        campi::campo<QLineEdit>(griglia, gbAnagrafica, "editCodiceFiscale", "Codice fiscale", 2, 0, &lFiscale);
    editPec = campi::campo<QLineEdit>(griglia, gbAnagrafica, "editPec", "Pec", 3, 0, &lPec);
    // The VAT number's two editors receive legami_ here, which is why no binding for them follows
    // below with the others.
    const campi::CampiPartitaIva iva = campi::partitaIva(griglia, gbAnagrafica, *legami_, 2, 1);
    editPrefissoPiva = iva.prefisso;
    editPartitaIva = iva.numero;

    comboRegimeFiscale = new QComboBox(gbAnagrafica);
    comboRegimeFiscale->setObjectName("comboRegimeFiscale");
    auto* lRegime = new QLabel("Regime Fiscale", gbAnagrafica);
    griglia->addWidget(lRegime, 3, 2);
    griglia->addWidget(comboRegimeFiscale, 3, 3);
    griglia->setColumnStretch(1, 1);
    griglia->setColumnStretch(3, 1);

    campi::maiuscolo(legami_->testo(editCodiceAzienda, "codice_soggetto", lCodice).lunghezzaMassima(20));
    legami_->testo(editRagioneSociale, "nome_soggetto", lRagione).lunghezzaMassima(50).larghezzaCaratteri(40);
    // Room for a pasted "mailto:" or "http://" before the stored characters.
    legami_->testo(editEmail, "email", lEmail).lunghezzaMassima(57).larghezzaCaratteri(30);
    legami_->testo(editSitoWeb, "sito_web", lSito).lunghezzaMassima(57).larghezzaCaratteri(30);
    // 263 is 256 characters plus the 7 of a pasted "mailto:", which togliPrefisso deals with
    // below.
    legami_->testo(editPec, "pec", lPec).lunghezzaMassima(263).larghezzaCaratteri(30);
    campi::maiuscolo(legami_->testo(editCodiceFiscale, "codice_fiscale", lFiscale).lunghezzaMassima(16));
    campi::togliPrefisso(editEmail, "mailto:");
    campi::togliPrefisso(editPec, "mailto:");
    campi::togliPrefisso(editSitoWeb, "http://");
    // Bound through the parameters' binder, not the record's. frameParametri does not exist yet at
    // this point, so the row set is attached later, by mostraTutto.
    legamiParametri_->lookup(comboRegimeFiscale, "codice_regime_fiscale", regimi_, lRegime);
    // The list offers no empty entry: Delete is how the regime is taken away.
    auto* svuota = new QAction(comboRegimeFiscale);
    svuota->setObjectName("actSvuotaRegimeFiscale");
    svuota->setShortcut(QKeySequence::Delete);
    // The shortcut answers only while the combo box itself has the focus; with a wider context
    // Delete would also be taken from the text fields of the header.
    svuota->setShortcutContext(Qt::WidgetShortcut);
    comboRegimeFiscale->addAction(svuota);
    connect(svuota, &QAction::triggered, this, [this] { svuotaRegimeFiscale(); });
}

// An already null regime returns early, so pressing Delete on it does not mark the window
// modified. The change is made in the row, not in the combo box, hence the carica that brings the
// editor back in line.
void TFormAnagraficaAzienda::svuotaRegimeFiscale() {
    RowSet& p = frameParametri->parametri();
    if (p.rowCount() == 0 || p.value(0, "codice_regime_fiscale").isNull()) return;
    p.setValue(0, "codice_regime_fiscale", QVariant());
    legamiParametri_->carica();
    ImpostaDatiModificati();
}

void TFormAnagraficaAzienda::creaPagine() {
    schede = new QTabWidget(AreaGestione());
    schede->setObjectName("pcAzienda");
    tsDatiAziendali = creaDatiAziendali();
    schede->addTab(tsDatiAziendali, "Dati Aziendali");
    tsBanche = creaBanche();
    schede->addTab(tsBanche, "Banche");
    frameTabelle = new TFrameTabelleAzienda(schede);
    frameTabelle->setObjectName("frameTabelle");
    schede->addTab(frameTabelle, "Tabelle");
    frameOrari = new TFrameOrariAziendali(schede);
    frameOrari->setObjectName("frameOrari");
    schede->addTab(frameOrari, "Orari Aziendali");
    frameParametri = new TFrameParametriAziendali(schede);
    frameParametri->setObjectName("frameParametri");
    schede->addTab(frameParametri, "Parametri Aziendali");
    frameGestioneCosti = new TFrameGestioneCosti(schede);
    frameGestioneCosti->setObjectName("frameGestioneCosti");
    schede->addTab(frameGestioneCosti, "Gestione Costi");
    // The calendar page is handed a pointer to the categories held by the tables page, not a copy,
    // so both frames must exist by now and frameTabelle must keep that row set alive. A null
    // pointer leaves the calendar without them.
    if (RowSet* categorie = frameTabelle->categorieGiorni()) frameOrari->impostaCategorie(categorie);
    // The costs page is not in this list: it launches runs and has no part in the save.
    for (FrameGestione* f : std::initializer_list<FrameGestione*>{frameTabelle, frameOrari, frameParametri})
        f->impostaAvvisoModifica([this] { ImpostaDatiModificati(); });
}

// Gives a frame its three ways back to the window: the company code, the modified mark and the
// protected execution of an action. The code is read at each call, so a frame sees a code the user
// has just retyped. The callbacks hold this, so they are valid only as long as the window.
OspiteFrameSoggetto TFormAnagraficaAzienda::ospiteFrame() {
    return {[this] { return dati_.codice(); }, [this] { ImpostaDatiModificati(); },
            [this](const std::function<void()>& f) { eseguiProtetto(f); }};
}

QWidget* TFormAnagraficaAzienda::creaDatiAziendali() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsDatiAziendali");
    auto* layout = new QGridLayout(pagina);

    // The frame works directly on the address and contact rows of dati_, the same ones the save
    // and validaContatti read; there is nothing to copy back.
    frameSedi = new TFrameIndirizziContatti(dati_.indirizzi, dati_.contatti, ospiteFrame(), opzioniSedi(), pagina);
    gridIndirizzi = frameSedi->gridIndirizzi;
    gridContatti = frameSedi->gridContatti;
    editResponsabile = frameSedi->editContatto;
    editEmailContatto = frameSedi->editEmailContatto;
    layout->addWidget(frameSedi, 0, 0);

    // The two logos printed on documents.
    auto* gbLoghi = new QGroupBox("Loghi Aziendali", pagina);
    gbLoghi->setObjectName("gbLoghiAziendali");
    auto* loghi = new QGridLayout(gbLoghi);
    // Builds one logo column, with title, preview and two buttons, and returns the widgets for the
    // members to be tied to. It captures locals by reference because it runs only inside this
    // method.
    auto logo = [&](const char* nomeImmagine, const QString& titolo, const QString& colonna, int col,
                    const char* nomeInserisci, const char* nomeCancella) {
        auto* img = new QLabel(gbLoghi);
        img->setObjectName(nomeImmagine);
        // The picture is stretched to the fixed 160 x 100 box, so the preview does not keep the
        // proportions of the logo.
        img->setScaledContents(true);
        img->setFixedSize(160, 100);
        img->setFrameShape(QFrame::Box);
        img->setToolTip(titolo);
        auto* inserisci = new QPushButton("Inserisci Immagine", gbLoghi);
        inserisci->setObjectName(nomeInserisci);
        auto* cancella = new QPushButton("Cancella Immagine", gbLoghi);
        cancella->setObjectName(nomeCancella);
        loghi->addWidget(new QLabel(titolo, gbLoghi), 0, col);
        loghi->addWidget(img, 1, col);
        loghi->addWidget(inserisci, 2, col);
        loghi->addWidget(cancella, 3, col);
        // The column name is captured by value, since the click comes long after this method has
        // returned. eseguiProtetto wraps the action, which can throw when the file cannot be read.
        connect(inserisci, &QPushButton::clicked, this,
                [this, colonna] { eseguiProtetto([&] { inserisciImmagine(colonna); }); });
        connect(cancella, &QPushButton::clicked, this,
                [this, colonna] { eseguiProtetto([&] { cancellaImmagine(colonna); }); });
        return std::tuple{img, inserisci, cancella};
    };
    std::tie(imgLogoAzienda, btnInserisciLogoAzienda, btnCancellaLogoAzienda) = logo(
        "imgLogoAzienda", "Logo Azienda", "logo_azienda", 0, "btnInserisciLogoAzienda", "btnCancellaLogoAzienda");
    std::tie(imgLogoEnte, btnInserisciLogoEnte, btnCancellaLogoEnte) =
        logo("imgLogoEnte", "Logo Ente Certificatore", "logo_ente_certificatore", 1, "btnInserisciLogoEnte",
             "btnCancellaLogoEnte");
    layout->addWidget(gbLoghi, 0, 1);
    return pagina;
}

QWidget* TFormAnagraficaAzienda::creaBanche() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsBanche");
    auto* layout = new QHBoxLayout(pagina);
    frameBanche =
        new TFrameBancheSoggetto(dati_.banche, dati_.soloBancheAttive, ospiteFrame(), opzioniBanche(), pagina);
    gridBanche = frameBanche->gridBanche;
    navBarBanche = frameBanche->navBarBanche;
    nbiBancheAttive = frameBanche->nbiBancheAttive;
    layout->addWidget(frameBanche);
    return pagina;
}

// Registers what the save consists of, once, at construction. The parts keep pointers or callbacks
// into dati_ and the frames, so they work on the values present when the save runs, not on those
// present now.
void TFormAnagraficaAzienda::creaParti() {
    gestione::SalvataggioGestione& s = Salvataggio();
    TFrameParametriAziendali* parametri = frameParametri;
    // The regime sits on the parameters row but the record's part needs it too, so it is fetched
    // through a callback at save time; without a row it is null.
    s.aggiungi(azienda::parteAzienda(dati_, [parametri] {
        RowSet& p = parametri->parametri();
        return p.rowCount() > 0 ? p.value(0, "codice_regime_fiscale") : QVariant();
    }));
    s.aggiungi(frameTabelle->parteLegamiProfili());
    s.aggiungi(frameParametri->parteParametri());
    // The folder is also asked for at save time, so a later impostaCartellaImmagini still counts.
    s.aggiungi(azienda::parteLoghi(&frameParametri->parametri(), [this] { return cartellaImmagini_; }));
    s.aggiungi(azienda::parteBanche(dati_));
    s.aggiungi(frameTabelle->parteSalvataggio());
    s.aggiungi(azienda::parteIndirizziContatti(dati_));
    s.aggiungi(frameParametri->parteSalvataggio());
    // The week and holidays join the unit of work: a failure leaves no
    // half-saved company.
    s.aggiungi(frameOrari->parteSalvataggio());
    DatiAzienda* dati = &dati_;
    // The code is typed by the user and never generated: the function that would supply a missing
    // one throws instead, which stops the save.
    s.impostaChiave(
        "codice_soggetto", [dati] { return QVariant(dati->codice()); },
        [](UnitOfWork&) -> QVariant { throw EKvaValidation("Errore: Codice Azienda Mancante"); });
}

// ---- opening and showing ---------------------------------------------------------------------

gestione::ChiaviRecord TFormAnagraficaAzienda::chiavi() const { return {{"codice_soggetto", dati_.codice()}}; }

// The company is read first because the keys handed to the frames are taken from the code in
// dati_. mostraTutto follows the frames' loading, as it binds and draws the parameters row they
// have read.
void TFormAnagraficaAzienda::apri() {
    const bool trovata = azienda::carica(ConnessionePrincipale(), dati_);
    const gestione::ChiaviRecord k = chiavi();
    frameParametri->caricaPer(k);
    frameTabelle->caricaPer(k);
    frameOrari->caricaPer(k);
    mostraTutto();
    frameParametri->posizionaContatori();
    if (!trovata) {
        KvaMessageDialog::MessaggioDlg(azienda::messaggioAziendaMancante(), KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
        setWindowTitle(azienda::DidascaliaAvvio);
        // With no company found the window goes straight into editing and is marked modified, so
        // the save is offered before the first keystroke.
        SetStato(fgInEdit);
        SetDatiModificati(true);
    } else {
        setWindowTitle(azienda::didascalia(dati_));
        SetDatiModificati(false);
        SetStato(fgIniziale);
    }
}

void TFormAnagraficaAzienda::mostraTutto() {
    legami_->impostaRowSet(&dati_.azienda);
    legami_->carica();
    legamiParametri_->impostaRowSet(&frameParametri->parametri());
    legamiParametri_->carica();
    frameSedi->mostra();
    frameBanche->mostra();
    mostraLoghi();
}

// Redraws both previews from the parameters row. With no row, or with bytes that do not decode,
// the pixmap stays null and the label is emptied, so an earlier picture does not linger.
void TFormAnagraficaAzienda::mostraLoghi() {
    RowSet& p = frameParametri->parametri();
    auto mostra = [&](QLabel* img, const char* colonna) {
        QPixmap immagine;
        if (p.rowCount() > 0) immagine.loadFromData(p.at(0, colonna).asBytes());
        img->setPixmap(immagine);
    };
    mostra(imgLogoAzienda, "logo_azienda");
    mostra(imgLogoEnte, "logo_ente_certificatore");
}

void TFormAnagraficaAzienda::applicaEdizione() {
    // Without a data module the edition is unknown and every page stays. In the access control
    // edition only "Dati Aziendali" and "Gestione Costi" remain visible.
    if (!MDPrincipale || !azienda::edizioneControlloAccessi(MDPrincipale->NomeEseguibile)) return;
    // Hidden only: their data are still read and saved with the company.
    for (QWidget* pagina : {tsBanche, static_cast<QWidget*>(frameTabelle), static_cast<QWidget*>(frameOrari),
                            static_cast<QWidget*>(frameParametri)})
        schede->setTabVisible(schede->indexOf(pagina), false);
}

void TFormAnagraficaAzienda::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    // Later shows stop here, so the focus is moved to the code only the first time and otherwise
    // stays where the user left it.
    if (!dimensionaAllaPrimaApertura(0.9)) return;
    editCodiceAzienda->setFocus();
}

// ---- editing ---------------------------------------------------------------------------------

void TFormAnagraficaAzienda::inserisciImmagine(const QString& colonna) {
    const QStringList file = ChiediFileApri("Inserisci Immagine", "Bitmap Image (*.bmp)");
    // An empty list means the dialog was cancelled: the stored logo is untouched and nothing is
    // marked modified.
    if (file.isEmpty()) return;
    QFile f(file.first());
    if (!f.open(QIODevice::ReadOnly)) throw EKvaError("Impossibile leggere " + file.first());
    RowSet& p = frameParametri->parametri();
    if (p.rowCount() == 0) return;
    // The bytes go into the row as read from the file, without being decoded; mostraLoghi then
    // decodes them for the preview alone.
    p.setValue(0, colonna, f.readAll());
    mostraLoghi();
    ImpostaDatiModificati();
}

void TFormAnagraficaAzienda::cancellaImmagine(const QString& colonna) {
    RowSet& p = frameParametri->parametri();
    if (p.rowCount() == 0) return;
    // A null value, not an empty picture, stands for "no logo". The change stays in memory until
    // the save.
    p.setValue(0, colonna, QVariant());
    mostraLoghi();
    ImpostaDatiModificati();
}

// ---- saving and refreshing -----------------------------------------------------------------------

void TFormAnagraficaAzienda::salvaDati() {
    // A value still being typed is not in its row set yet; without this step the save would miss
    // the field that has the focus.
    for (LegameCampi* l : {legami_, legamiParametri_}) l->confermaEditorAttivo();
    frameSedi->confermaEditorAttivo();
    // A nameless contact stops the save before any bank number is drawn.
    azienda::validaContatti(dati_.contatti);
    // New banks get their numbers before the base save, which writes the bank rows as it finds
    // them.
    frameBanche->numera(ConnessionePrincipale());
    // Runs the parts registered by creaParti. If it throws, the lines below are skipped, and title
    // and data module keep showing the company as it was.
    TFormGestione::salvaDati();
    frameSedi->righeCambiate();
    frameBanche->righeCambiate();
    setWindowTitle(azienda::didascalia(dati_));
    riapriDatiModuloPrincipale();
}

void TFormAnagraficaAzienda::riapriDatiModuloPrincipale() {
    if (!MDPrincipale) return;
    // What every document prints of the company: read again, the new name
    // and code are what the next document shows.
    MDPrincipale->RiapriAzienda();
    frameParametri->applicaAlModuloDati();
}

// Rereads only the lookup tables and the counters; record, parameters row, logos, addresses and
// banks stay as the window holds them. An enabled save action stands for unsaved changes, which
// rereading could overwrite, so the user is asked to save first.
void TFormAnagraficaAzienda::AggiornaDati() {
    if (actSalva->isEnabled()) {
        KvaMessageDialog::MessaggioDlg("Effettuare il Salvataggio prima di eseguire il Refresh della Form",
                                       KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
        return;
    }
    frameTabelle->ricarica();
    frameParametri->ricaricaContatori();
    // Rereading replaces the counter rows, so the position is set again, as apri does after the
    // first load.
    frameParametri->posizionaContatori();
}
