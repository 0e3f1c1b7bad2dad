#include "masterdata/azienda/TFormAnagraficaAzienda.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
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
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QVariant maiuscoloAzienda(const QVariant& v) { return v.isNull() ? v : QVariant(v.toString().toUpper()); }
QVariant identicoAzienda(const QVariant& v) { return v; }

// An edit whose pasted or typed prefix ("mailto:", "http://") is dropped when
// the value is confirmed; the binding stores what the edit then shows.
void togliPrefissoAzienda(QLineEdit* edit, const QString& prefisso) {
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, prefisso] {
        const QString ripulito = azienda::senzaPrefisso(edit->text(), prefisso);
        if (ripulito != edit->text()) edit->setText(ripulito);
    });
}

// Characters a mask refuses are not taken; the user is told why.
void mascheraAzienda(QLineEdit* edit, const QString& regola, const QString& messaggio) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(regola), edit));
    if (messaggio.isEmpty()) return;
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [messaggio] {
        KvaMessageDialog::MessaggioDlg(messaggio, KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
    });
}

}  // namespace

TFormAnagraficaAzienda::TFormAnagraficaAzienda(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormAnagraficaAzienda");
    setWindowTitle("Anagrafica Azienda");
    setAttribute(Qt::WA_DeleteOnClose);
    if (MDPrincipale) cartellaImmagini_ = MDPrincipale->CartellaImmagini();
    legami_ = new LegameCampi(this);
    legamiParametri_ = new LegameCampi(this);
    legamiIndirizzo_ = new LegameCampi(this);
    legamiContatto_ = new LegameCampi(this);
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
    creaParti();
    for (LegameCampi* l : {legami_, legamiParametri_, legamiIndirizzo_, legamiContatto_})
        connect(l, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });

    apri();
    applicaEdizione();
    schede->setCurrentIndex(0);
}

TFormAnagraficaAzienda::~TFormAnagraficaAzienda() {
    // The bindings and grids let go of dati_ before the base destroys them.
    for (LegameCampi* l : {legami_, legamiParametri_, legamiIndirizzo_, legamiContatto_}) l->impostaRowSet(nullptr);
    for (KvaGriglia* g : {gridIndirizzi, gridContatti, gridBanche}) g->impostaRowSet(nullptr);
}

// ---- building ---------------------------------------------------------------------------

void TFormAnagraficaAzienda::creaTestata() {
    gbAnagrafica = new QGroupBox("Anagrafica", AreaGestione());
    gbAnagrafica->setObjectName("gbAnagrafica");
    auto* griglia = new QGridLayout(gbAnagrafica);
    auto edit = [&](const char* nome, const QString& etichetta, int riga, int colonna) {
        auto* e = new QLineEdit(gbAnagrafica);
        e->setObjectName(nome);
        auto* l = new QLabel(etichetta, gbAnagrafica);
        l->setBuddy(e);
        griglia->addWidget(l, riga, colonna * 2);
        griglia->addWidget(e, riga, colonna * 2 + 1);
        return std::pair{e, l};
    };
    auto [codice, lCodice] = edit("editCodiceAzienda", "Codice Azienda", 0, 0);
    auto [ragione, lRagione] = edit("editRagioneSociale", "Ragione Sociale", 0, 1);
    auto [email, lEmail] = edit("editEmail", "E-mail", 1, 0);
    auto [sito, lSito] = edit("editSitoWeb", "Sito web", 1, 1);
    auto [fiscale, lFiscale] = edit("editCodiceFiscale", "Codice fiscale", 2, 0);
    auto [pec, lPec] = edit("editPec", "Pec", 3, 0);
    editCodiceAzienda = codice;
    editRagioneSociale = ragione;
    editEmail = email;
    editSitoWeb = sito;
    editCodiceFiscale = fiscale;
    editPec = pec;

    // The VAT number carries its country prefix in front of it, uncaptioned.
    auto* lIva = new QLabel("Partita IVA", gbAnagrafica);
    editPrefissoPiva = new QLineEdit(gbAnagrafica);
    editPrefissoPiva->setObjectName("editPrefissoPiva");
    editPartitaIva = new QLineEdit(gbAnagrafica);
    editPartitaIva->setObjectName("editPartitaIva");
    lIva->setBuddy(editPartitaIva);
    auto* iva = new QHBoxLayout;
    iva->addWidget(editPrefissoPiva);
    iva->addWidget(editPartitaIva, 1);
    griglia->addWidget(lIva, 2, 2);
    griglia->addLayout(iva, 2, 3);

    comboRegimeFiscale = new QComboBox(gbAnagrafica);
    comboRegimeFiscale->setObjectName("comboRegimeFiscale");
    auto* lRegime = new QLabel("Regime Fiscale", gbAnagrafica);
    griglia->addWidget(lRegime, 3, 2);
    griglia->addWidget(comboRegimeFiscale, 3, 3);
    griglia->setColumnStretch(1, 1);
    griglia->setColumnStretch(3, 1);

    const auto maiuscolo = [](Legame& l) { l.convertitore(identicoAzienda, maiuscoloAzienda); };
    maiuscolo(legami_->testo(editCodiceAzienda, "codice_soggetto", lCodice).lunghezzaMassima(20));
    legami_->testo(editRagioneSociale, "nome_soggetto", lRagione).lunghezzaMassima(50).larghezzaCaratteri(40);
    // Room for a pasted "mailto:" or "http://" before the stored characters.
    legami_->testo(editEmail, "email", lEmail).lunghezzaMassima(57).larghezzaCaratteri(30);
    legami_->testo(editSitoWeb, "sito_web", lSito).lunghezzaMassima(57).larghezzaCaratteri(30);
    legami_->testo(editPec, "pec", lPec).lunghezzaMassima(263).larghezzaCaratteri(30);
    maiuscolo(legami_->testo(editCodiceFiscale, "codice_fiscale", lFiscale).lunghezzaMassima(16));
    maiuscolo(legami_->testo(editPrefissoPiva, "prefisso_piva").lunghezzaMassima(3).larghezzaCaratteri(4));
    legami_->testo(editPartitaIva, "partita_iva", lIva).lunghezzaMassima(20);
    mascheraAzienda(editPrefissoPiva, "[a-zA-Z]*", {});
    mascheraAzienda(editPartitaIva, "\\d*", "valore Partita Iva errato");
    togliPrefissoAzienda(editEmail, "mailto:");
    togliPrefissoAzienda(editPec, "mailto:");
    togliPrefissoAzienda(editSitoWeb, "http://");
    legamiParametri_->lookup(comboRegimeFiscale, "codice_regime_fiscale", regimi_, lRegime);
    // The list offers no empty entry: Delete is how the regime is taken away.
    auto* svuota = new QAction(comboRegimeFiscale);
    svuota->setObjectName("actSvuotaRegimeFiscale");
    svuota->setShortcut(QKeySequence::Delete);
    svuota->setShortcutContext(Qt::WidgetShortcut);
    comboRegimeFiscale->addAction(svuota);
    connect(svuota, &QAction::triggered, this, [this] { svuotaRegimeFiscale(); });
}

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
    if (RowSet* categorie = frameTabelle->categorieGiorni()) frameOrari->impostaCategorie(categorie);
    for (FrameGestione* f : std::initializer_list<FrameGestione*>{frameTabelle, frameOrari, frameParametri})
        f->impostaAvvisoModifica([this] { ImpostaDatiModificati(); });
}

QWidget* TFormAnagraficaAzienda::creaDatiAziendali() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsDatiAziendali");
    auto* layout = new QGridLayout(pagina);

    // Addresses: the list of sites and the focused one's fields.
    auto* gbSedi = new QGroupBox("Sedi", pagina);
    gbSedi->setObjectName("gbSedi");
    auto* sedi = new QHBoxLayout(gbSedi);
    gridIndirizzi = new KvaGriglia(gbSedi, "gridIndirizzi");
    gridIndirizzi->impostaRowSet(&dati_.indirizzi);
    gridIndirizzi->modello()->impostaColonne({{.campo = "tipo_indirizzo", .didascalia = "Sede", .larghezza = 160}});
    navBarIndirizzi = new TFrameNavBarGriglia(gbSedi);
    navBarIndirizzi->setObjectName("navBarIndirizzi");
    navBarIndirizzi->ImpostaGriglia(gridIndirizzi);
    sedi->addWidget(gridIndirizzi, 1);
    sedi->addWidget(navBarIndirizzi);
    auto* campiSede = new QGridLayout;
    sedi->addLayout(campiSede, 2);
    auto campo = [](QGridLayout* g, QWidget* parent, const char* nome, const QString& etichetta, int riga, int col) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(nome);
        auto* l = new QLabel(etichetta, parent);
        l->setBuddy(e);
        g->addWidget(l, riga, col * 2);
        g->addWidget(e, riga, col * 2 + 1);
        return std::pair{e, l};
    };
    auto [tel, lTel] = campo(campiSede, gbSedi, "editTelefonoIndirizzo", "Telefono", 0, 0);
    auto [fax, lFax] = campo(campiSede, gbSedi, "editFaxIndirizzo", "Fax", 0, 1);
    auto [cap, lCap] = campo(campiSede, gbSedi, "editCap", "CAP", 1, 0);
    auto [ind, lInd] = campo(campiSede, gbSedi, "editIndirizzo", "Indirizzo", 1, 1);
    auto [stato, lStato] = campo(campiSede, gbSedi, "editStato", "Stato", 2, 0);
    auto [citta, lCitta] = campo(campiSede, gbSedi, "editCitta", "Città", 2, 1);
    auto [prov, lProv] = campo(campiSede, gbSedi, "editProvincia", "Provincia", 3, 0);
    editTelefonoIndirizzo = tel;
    editFaxIndirizzo = fax;
    editCap = cap;
    editIndirizzo = ind;
    editStato = stato;
    editCitta = citta;
    editProvincia = prov;
    legamiIndirizzo_->testo(editTelefonoIndirizzo, "telefono", lTel).lunghezzaMassima(20);
    legamiIndirizzo_->testo(editFaxIndirizzo, "fax", lFax).lunghezzaMassima(20);
    legamiIndirizzo_->testo(editCap, "cap", lCap).lunghezzaMassima(5).larghezzaCaratteri(6);
    legamiIndirizzo_->testo(editIndirizzo, "indirizzo", lInd).lunghezzaMassima(50).larghezzaCaratteri(30);
    legamiIndirizzo_->testo(editStato, "stato", lStato).lunghezzaMassima(20);
    legamiIndirizzo_->testo(editCitta, "citta", lCitta).lunghezzaMassima(30);
    legamiIndirizzo_->testo(editProvincia, "provincia", lProv)
        .lunghezzaMassima(2)
        .larghezzaCaratteri(4)
        .convertitore(identicoAzienda, maiuscoloAzienda);
    mascheraAzienda(editCap, "\\d{0,5}", "valore CAP errato");
    mascheraAzienda(editProvincia, "[a-zA-Z]{0,2}", {});
    layout->addWidget(gbSedi, 0, 0);

    // Contacts: the list of departments and the focused contact's fields.
    auto* gbMansioni = new QGroupBox("Mansioni", pagina);
    gbMansioni->setObjectName("gbMansioni");
    auto* mansioni = new QHBoxLayout(gbMansioni);
    gridContatti = new KvaGriglia(gbMansioni, "gridContatti");
    gridContatti->impostaRowSet(&dati_.contatti);
    gridContatti->modello()->impostaColonne(
        {{.campo = "settore_aziendale", .didascalia = "Settore Aziendale", .larghezza = 160}});
    navBarContatti = new TFrameNavBarGriglia(gbMansioni);
    navBarContatti->setObjectName("navBarContatti");
    navBarContatti->ImpostaGriglia(gridContatti);
    mansioni->addWidget(gridContatti, 1);
    mansioni->addWidget(navBarContatti);
    auto* campiContatto = new QGridLayout;
    mansioni->addLayout(campiContatto, 2);
    auto [resp, lResp] = campo(campiContatto, gbMansioni, "editResponsabile", "Responsabile", 0, 0);
    auto [mans, lMans] = campo(campiContatto, gbMansioni, "editMansione", "Mansione", 0, 1);
    auto [mail, lMail] = campo(campiContatto, gbMansioni, "editEmailContatto", "E-mail", 1, 0);
    auto [faxC, lFaxC] = campo(campiContatto, gbMansioni, "editFaxContatto", "Fax", 1, 1);
    auto [telC, lTelC] = campo(campiContatto, gbMansioni, "editTelefonoContatto", "Telefono", 2, 0);
    auto [cell, lCell] = campo(campiContatto, gbMansioni, "editCellulare", "Cellulare", 2, 1);
    editResponsabile = resp;
    editMansione = mans;
    editEmailContatto = mail;
    editFaxContatto = faxC;
    editTelefonoContatto = telC;
    editCellulare = cell;
    legamiContatto_->testo(editResponsabile, "contatto", lResp).lunghezzaMassima(50);
    legamiContatto_->testo(editMansione, "mansione", lMans).lunghezzaMassima(30);
    legamiContatto_->testo(editEmailContatto, "email", lMail).lunghezzaMassima(57);
    legamiContatto_->testo(editFaxContatto, "fax", lFaxC).lunghezzaMassima(20);
    legamiContatto_->testo(editTelefonoContatto, "telefono", lTelC).lunghezzaMassima(20);
    legamiContatto_->testo(editCellulare, "cellulare", lCell).lunghezzaMassima(20);
    togliPrefissoAzienda(editEmailContatto, "mailto:");
    layout->addWidget(gbMansioni, 1, 0);

    // The two logos printed on documents.
    auto* gbLoghi = new QGroupBox("Loghi Aziendali", pagina);
    gbLoghi->setObjectName("gbLoghiAziendali");
    auto* loghi = new QGridLayout(gbLoghi);
    auto logo = [&](const char* nomeImmagine, const QString& titolo, const QString& colonna, int col,
                    const char* nomeInserisci, const char* nomeCancella) {
        auto* img = new QLabel(gbLoghi);
        img->setObjectName(nomeImmagine);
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
    layout->addWidget(gbLoghi, 0, 1, 2, 1);

    // The bars' add and delete go through the window's rules.
    disconnect(navBarIndirizzi->nbiAggiungi, nullptr, navBarIndirizzi, nullptr);
    disconnect(navBarIndirizzi->nbiElimina, nullptr, navBarIndirizzi, nullptr);
    connect(navBarIndirizzi->nbiAggiungi, &QAction::triggered, this, [this] { eseguiProtetto([this] { nuovoIndirizzo(); }); });
    connect(navBarIndirizzi->nbiElimina, &QAction::triggered, this, [this] { eseguiProtetto([this] { eliminaIndirizzo(); }); });
    disconnect(navBarContatti->nbiAggiungi, nullptr, navBarContatti, nullptr);
    connect(navBarContatti->nbiAggiungi, &QAction::triggered, this, [this] { eseguiProtetto([this] { nuovoContatto(); }); });
    connect(gridIndirizzi, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraIndirizzo(); });
    connect(gridContatti, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraContatto(); });
    for (KvaGriglia* g : {gridIndirizzi, gridContatti})
        connect(g->modello(), &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // The lists show the field that names the row: they follow its edits.
    connect(legamiIndirizzo_, &LegameCampi::modificato, gridIndirizzi, [this] { gridIndirizzi->modello()->rigaCambiata(); });
    connect(legamiContatto_, &LegameCampi::modificato, gridContatti, [this] { gridContatti->modello()->rigaCambiata(); });
    return pagina;
}

QWidget* TFormAnagraficaAzienda::creaBanche() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsBanche");
    auto* layout = new QHBoxLayout(pagina);
    gridBanche = new KvaGriglia(pagina, "gridBanche");
    gridBanche->impostaRowSet(&dati_.banche);
    gridBanche->modello()->impostaColonne(
        {{.campo = "obsoleta", .didascalia = "Obsoleta", .larghezza = 60},
         {.campo = "nome_banca", .didascalia = "Banca", .larghezza = 160},
         {.campo = "nome_agenzia", .didascalia = "Agenzia", .larghezza = 120},
         {.campo = "paese", .didascalia = "Paese ISO 3166", .larghezza = 60},
         {.campo = "check_digit", .didascalia = "Ck Digit", .larghezza = 50},
         {.campo = "cin", .didascalia = "Cin", .larghezza = 40},
         {.campo = "abi", .didascalia = "Abi", .larghezza = 60},
         {.campo = "cab", .didascalia = "Cab", .larghezza = 60},
         {.campo = "conto_corrente", .didascalia = "C/C", .larghezza = 120},
         {.campo = "bic_swift", .didascalia = "Bic/Swift", .larghezza = 100},
         {.campo = "indirizzo", .didascalia = "Indirizzo", .larghezza = 160},
         {.campo = "citta", .didascalia = "Città", .larghezza = 100},
         {.campo = "telefono", .didascalia = "Telefono", .larghezza = 90},
         {.campo = "fax", .didascalia = "Fax", .larghezza = 90},
         {.campo = "codice_soggetto", .didascalia = "codice_soggetto", .visibile = false},
         {.campo = "default_cliente", .didascalia = "default_cliente", .visibile = false},
         {.campo = "default_fornitore", .didascalia = "default_fornitore", .visibile = false}});
    gridBanche->modello()->impostaNuovaRiga([this](RowSet&, int riga) { azienda::valoriNuovaBanca(dati_, riga); });
    connect(gridBanche->modello(), &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // The parts of the IBAN and the BIC are kept in capitals, however typed.
    connect(gridBanche->modello(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& da, const QModelIndex& a) {
                KvaRowSetModel* m = gridBanche->modello();
                for (const char* campo : {"paese", "cin", "conto_corrente", "bic_swift"}) {
                    const int c = m->colonnaDi(campo);
                    if (c < da.column() || c > a.column()) continue;
                    for (int r = da.row(); r <= a.row(); ++r) {
                        const QVariant v = dati_.banche.value(r, campo);
                        if (!v.isNull() && v.toString() != v.toString().toUpper())
                            m->scrivi(r, campo, v.toString().toUpper());
                    }
                }
            });
    navBarBanche = new TFrameNavBarGriglia(pagina);
    navBarBanche->setObjectName("navBarBanche");
    navBarBanche->ImpostaGriglia(gridBanche);
    navBarBanche->ImpostaTitoloStampa("Banche");
    nbiBancheAttive = navBarBanche->nbiAusiliario[0];
    nbiBancheAttive->setText("Banche Attive");
    navBarBanche->nbgRighe->aggiungiVoce(nbiBancheAttive);
    connect(nbiBancheAttive, &QAction::triggered, this, [this] { eseguiProtetto([this] { commutaBancheAttive(); }); });
    layout->addWidget(gridBanche, 1);
    layout->addWidget(navBarBanche);
    return pagina;
}

void TFormAnagraficaAzienda::creaParti() {
    gestione::SalvataggioGestione& s = Salvataggio();
    TFrameParametriAziendali* parametri = frameParametri;
    s.aggiungi(azienda::parteAzienda(dati_, [parametri] {
        RowSet& p = parametri->parametri();
        return p.rowCount() > 0 ? p.value(0, "codice_regime_fiscale") : QVariant();
    }));
    s.aggiungi(frameTabelle->parteLegamiProfili());
    s.aggiungi(frameParametri->parteParametri());
    s.aggiungi(azienda::parteLoghi(&frameParametri->parametri(), [this] { return cartellaImmagini_; }));
    s.aggiungi(azienda::parteBanche(dati_));
    s.aggiungi(frameTabelle->parteSalvataggio());
    s.aggiungi(azienda::parteIndirizziContatti(dati_));
    s.aggiungi(frameParametri->parteSalvataggio());
    // The week and holidays join the unit of work: a failure leaves no
    // half-saved company.
    s.aggiungi(frameOrari->parteSalvataggio());
    DatiAzienda* dati = &dati_;
    s.impostaChiave(
        "codice_soggetto", [dati] { return QVariant(dati->codice()); },
        [](UnitOfWork&) -> QVariant { throw EKvaValidation("Errore: Codice Azienda Mancante"); });
}

// ---- opening and showing ---------------------------------------------------------------------

gestione::ChiaviRecord TFormAnagraficaAzienda::chiavi() const { return {{"codice_soggetto", dati_.codice()}}; }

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
    for (KvaGriglia* g : {gridIndirizzi, gridContatti, gridBanche}) g->modello()->aggiorna();
    if (dati_.indirizzi.rowCount() > 0) gridIndirizzi->impostaRigaCorrente(0);
    if (dati_.contatti.rowCount() > 0) gridContatti->impostaRigaCorrente(0);
    mostraIndirizzo();
    mostraContatto();
    mostraLoghi();
}

void TFormAnagraficaAzienda::mostraIndirizzo() {
    const int riga = gridIndirizzi->rigaCorrente();
    legamiIndirizzo_->impostaRowSet(riga >= 0 ? &dati_.indirizzi : nullptr, std::max(riga, 0));
    legamiIndirizzo_->carica();
}

void TFormAnagraficaAzienda::mostraContatto() {
    const int riga = gridContatti->rigaCorrente();
    legamiContatto_->impostaRowSet(riga >= 0 ? &dati_.contatti : nullptr, std::max(riga, 0));
    legamiContatto_->carica();
}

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
    if (!MDPrincipale || !azienda::edizioneControlloAccessi(MDPrincipale->NomeEseguibile)) return;
    // Hidden only: their data are still read and saved with the company.
    for (QWidget* pagina : {tsBanche, static_cast<QWidget*>(frameTabelle), static_cast<QWidget*>(frameOrari),
                            static_cast<QWidget*>(frameParametri)})
        schede->setTabVisible(schede->indexOf(pagina), false);
}

void TFormAnagraficaAzienda::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    if (dimensionata_) return;
    dimensionata_ = true;
    if (QScreen* s = screen()) {
        const QSize schermo = s->size();
        resize(int(schermo.width() * 0.9), int(schermo.height() * 0.9));
    }
    editCodiceAzienda->setFocus();
}

// ---- editing ---------------------------------------------------------------------------------

void TFormAnagraficaAzienda::nuovoIndirizzo() {
    const int riga = gridIndirizzi->modello()->aggiungiRiga();
    azienda::valoriNuovoIndirizzo(ConnessionePrincipale(), dati_, riga);
    gridIndirizzi->modello()->rigaCambiata(riga);
    gridIndirizzi->impostaRigaCorrente(riga);
    mostraIndirizzo();
    ImpostaDatiModificati();
}

bool TFormAnagraficaAzienda::eliminaIndirizzo() {
    const int riga = gridIndirizzi->rigaCorrente();
    if (riga < 0) return false;
    if (!azienda::indirizzoEliminabile(dati_.indirizzi, riga)) {
        KvaMessageDialog::MessaggioDlg(azienda::MessaggioSedeLegale, KvaMessageDialog::TipoInformazione,
                                       KvaMessageDialog::Ok);
        return false;
    }
    const int prima = dati_.indirizzi.rowCount();
    navBarIndirizzi->nbiEliminaClick();
    mostraIndirizzo();
    return dati_.indirizzi.rowCount() < prima;
}

void TFormAnagraficaAzienda::nuovoContatto() {
    const int sede = gridIndirizzi->rigaCorrente();
    const QVariant seriale = sede >= 0 ? dati_.indirizzi.value(sede, "seriale_indirizzi") : QVariant();
    const int riga = gridContatti->modello()->aggiungiRiga();
    azienda::valoriNuovoContatto(dati_, riga, seriale);
    gridContatti->modello()->rigaCambiata(riga);
    gridContatti->impostaRigaCorrente(riga);
    mostraContatto();
    ImpostaDatiModificati();
}

void TFormAnagraficaAzienda::nuovaBanca() {
    const int riga = gridBanche->modello()->aggiungiRiga();
    gridBanche->impostaRigaCorrente(riga);
    ImpostaDatiModificati();
}

void TFormAnagraficaAzienda::commutaBancheAttive() {
    // Re-reading the list would drop what was typed in it.
    if (dati_.banche.hasPendingUpdates()) {
        KvaMessageDialog::MessaggioDlg("Salvare le modifiche alle banche prima di cambiare l'elenco",
                                       KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
        return;
    }
    // The entry names what the next press shows.
    const bool attive = nbiBancheAttive->text() == QLatin1String("Banche");
    dati_.soloBancheAttive = attive;
    gridBanche->modello()->sostituisci(azienda::leggiBanche(ConnessionePrincipale(), dati_.codice(), attive));
    nbiBancheAttive->setText(attive ? "Banche Attive" : "Banche");
    ImpostaDatiModificati();
}

void TFormAnagraficaAzienda::inserisciImmagine(const QString& colonna) {
    const QStringList file = ChiediFileApri("Inserisci Immagine", "Bitmap Image (*.bmp)");
    if (file.isEmpty()) return;
    QFile f(file.first());
    if (!f.open(QIODevice::ReadOnly)) throw EKvaError("Impossibile leggere " + file.first());
    RowSet& p = frameParametri->parametri();
    if (p.rowCount() == 0) return;
    p.setValue(0, colonna, f.readAll());
    mostraLoghi();
    ImpostaDatiModificati();
}

void TFormAnagraficaAzienda::cancellaImmagine(const QString& colonna) {
    RowSet& p = frameParametri->parametri();
    if (p.rowCount() == 0) return;
    p.setValue(0, colonna, QVariant());
    mostraLoghi();
    ImpostaDatiModificati();
}

// ---- saving and refreshing -----------------------------------------------------------------------

void TFormAnagraficaAzienda::salvaDati() {
    for (LegameCampi* l : {legami_, legamiParametri_, legamiIndirizzo_, legamiContatto_}) l->confermaEditorAttivo();
    // A nameless contact stops the save before any bank number is drawn.
    azienda::validaContatti(dati_.contatti);
    azienda::numeraBanche(ConnessionePrincipale(), dati_.banche);
    gridBanche->modello()->rigaCambiata();
    TFormGestione::salvaDati();
    for (KvaGriglia* g : {gridIndirizzi, gridContatti, gridBanche}) g->modello()->rigaCambiata();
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

void TFormAnagraficaAzienda::AggiornaDati() {
    if (actSalva->isEnabled()) {
        KvaMessageDialog::MessaggioDlg("Effettuare il Salvataggio prima di eseguire il Refresh della Form",
                                       KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
        return;
    }
    frameTabelle->ricarica();
    frameParametri->ricaricaContatori();
    frameParametri->posizionaContatori();
}
