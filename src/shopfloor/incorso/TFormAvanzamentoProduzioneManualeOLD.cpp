#include "shopfloor/incorso/TFormAvanzamentoProduzioneManualeOLD.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/forms/TFormProgress.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/commesse/FrameLavorazioni.h"
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace av = avanzamento;
namespace amo = avanzamentoManualeOld;

namespace {

RowSet tapoTabella(std::initializer_list<const char*> campi) {
    std::vector<RowSet::Colonna> c;
    for (const char* n : campi) c.push_back({n});
    return RowSet(c);
}

RowSet tapoMaterie() {
    return tapoTabella({"codice_articolo", "descrizione_articolo", "revisione_articolo", "codice_unita_misura",
                        "tracciabile", "id_lotto_materiale", "usato_riversato", "codice_magazzino", "qta_assoluta"});
}

ColonnaGriglia tapoColonna(const QString& campo, const QString& didascalia, int larghezza, bool modificabile,
                           TipoDato tipo) {
    return colonnaGriglia(campo, didascalia, larghezza, {.modificabile = modificabile, .tipo = tipo});
}

QLineEdit* tapoSolaLettura(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

QToolBar* tapoBarra(QWidget* parent, const char* nome) {
    auto* b = new QToolBar(parent);
    b->setObjectName(nome);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

TFormAvanzamentoProduzioneManualeOLD::TFormAvanzamentoProduzioneManualeOLD(QWidget* owner)
    : TFormGestione(owner), owner_(owner) {
    setObjectName("FormAvanzamentoProduzioneManualeOLD");
    setWindowTitle("Avanzamento Produzione Manuale");
    Connection& db = ConnessionePrincipale();
    operatori_ = tapoTabella({"cognome_operatore", "nome_operatore", "id_operatore", "id_carta_chip", "codice_operatore"});
    nc_ = tapoTabella({"quantita", "codice_nc", "descrizione_nc"});
    materie_ = tapoMaterie();
    sospensioni_ = tapoTabella({"data_ora_inizio", "data_ora_fine", "codice_sospensione"});
    sn_ = tapoTabella({"sn_lavorato", "fase", "quantita_per_etichetta"});
    listaOperatori_ = ListaLookup::crea(db,
                                        "SELECT id_operatore, cognome_operatore, nome_operatore, codice_operatore,"
                                        " id_carta_chip FROM operatori ORDER BY cognome_operatore, nome_operatore",
                                        "id_operatore", "cognome_operatore");
    listaNc_ = ListaLookup::crea(db, "SELECT codice_nc, descrizione_nc FROM codifica_non_conformita ORDER BY codice_nc",
                                 "codice_nc", "descrizione_nc");
    listaArticoli_ = ListaLookup::crea(
        db, "SELECT codice_articolo, descrizione_articolo FROM articoli ORDER BY codice_articolo", "codice_articolo",
        "descrizione_articolo");
    listaSospensioni_ = ListaLookup::crea(
        db, "SELECT codice_sospensione, descrizione_sospensione FROM sospensioni ORDER BY codice_sospensione",
        "codice_sospensione", "descrizione_sospensione");
    listaMovimento_ = ListaLookup::crea(
        db, "SELECT 0 AS usato_riversato, 'Usato' AS movimento UNION ALL SELECT 1, 'Riversato'", "usato_riversato",
        "movimento");

    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    actCalcolaMateriePrime = barraGestione->addAction("Calcola Materie Prime");
    actCalcolaMateriePrime->setObjectName("actCalcolaMateriePrime");
    actCreaMovimenti = barraGestione->addAction("Crea Movimenti");
    actCreaMovimenti->setObjectName("actCreaMovimenti");
    actCreaMovimenti->setToolTip("Crea Movimenti");
    connect(actCalcolaMateriePrime, &QAction::triggered, this, [this] { eseguiProtetto([this] { CalcolaMateriePrime(); }); });
    connect(actCreaMovimenti, &QAction::triggered, this, [this] { eseguiProtetto([this] { CreaMovimenti(); }); });

    auto* layout = new QVBoxLayout(AreaGestione());
    layout->setContentsMargins(4, 4, 4, 4);
    creaIntestazione(AreaGestione());
    auto* corpo = new QSplitter(Qt::Vertical, AreaGestione());
    layout->addWidget(corpo, 1);
    creaOperatori(corpo);
    creaProduzione(corpo);
    creaGestioneSn(corpo);
    creaMateriePrime(corpo);
    creaSospensioni();
    creaConcomitanti();
    creaRegistri();
    resize(1100, 700);
}

TFormAvanzamentoProduzioneManualeOLD::~TFormAvanzamentoProduzioneManualeOLD() {
    for (KvaGriglia* g : {gridOperatori, gridNonConformita, gridMateriePrime, gridSospensioni, gridSn, gridConcomitanti})
        if (g) g->impostaRowSet(nullptr);
}

void TFormAvanzamentoProduzioneManualeOLD::creaIntestazione(QWidget* area) {
    auto* gruppo = new QGroupBox("Dati Lavorazione", area);
    auto* g = new QGridLayout(gruppo);
    editBolla = tapoSolaLettura(gruppo, "editBolla");
    editCommessa = tapoSolaLettura(gruppo, "editCommessa");
    editArticolo = tapoSolaLettura(gruppo, "editArticolo");
    editDescrizione = tapoSolaLettura(gruppo, "editDescrizione");
    editFase = tapoSolaLettura(gruppo, "editFase");
    editAttivita = tapoSolaLettura(gruppo, "editAttivita");
    editDescrizioneRisorsa = tapoSolaLettura(gruppo, "editDescrizioneRisorsa");
    cbRisorsa = new QComboBox(gruppo);
    cbRisorsa->setObjectName("editRisorsa");
    const RowSet macchine = ConnessionePrincipale().query(
        "SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica FROM risorse_tecnologiche"
        " ORDER BY codice_risorsa_tecnologica");
    cbRisorsa->addItem(QString(), QString());
    for (int i = 0; i < macchine.rowCount(); ++i)
        cbRisorsa->addItem(macchine.at(i, "codice_risorsa_tecnologica").asString(),
                           macchine.at(i, "descrizione_risorsa_tecnologica").asString());
    connect(cbRisorsa, &QComboBox::currentIndexChanged, this, [this] {
        editDescrizioneRisorsa->setText(cbRisorsa->currentData().toString());
        modificato();
    });
    editDataOraAvvio = new QDateTimeEdit(gruppo);
    editDataOraAvvio->setObjectName("editDataOraAvvio");
    editDataOraFine = new QDateTimeEdit(gruppo);
    editDataOraFine->setObjectName("editDataOraFine");
    for (QDateTimeEdit* e : {editDataOraAvvio, editDataOraFine}) {
        e->setDisplayFormat("dd/MM/yyyy HH:mm");
        e->setCalendarPopup(true);
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { modificato(); });
    }
    memoNote = new QPlainTextEdit(gruppo);
    memoNote->setObjectName("memoNote");
    memoNote->setMaximumHeight(50);
    connect(memoNote, &QPlainTextEdit::textChanged, this, [this] { modificato(); });
    auto campo = [&](int riga, int colonna, const QString& etichetta, QWidget* w, int span = 1) {
        g->addWidget(new QLabel(etichetta, gruppo), riga, colonna);
        g->addWidget(w, riga, colonna + 1, 1, span);
    };
    campo(0, 0, "Bolla Di Lavoro", editBolla);
    campo(0, 2, "Commessa", editCommessa);
    campo(1, 0, "Articolo", editArticolo);
    campo(1, 2, "Descrizione", editDescrizione);
    campo(2, 0, "Fase", editFase);
    campo(2, 2, "Attivita", editAttivita);
    campo(3, 0, "Ris.Tecn.", cbRisorsa);
    campo(3, 2, "Descrizione", editDescrizioneRisorsa);
    campo(4, 0, "Data Ora Avvio", editDataOraAvvio);
    campo(4, 2, "Data Ora Fine", editDataOraFine);
    campo(5, 0, "Note", memoNote, 3);
    area->layout()->addWidget(gruppo);
}

void TFormAvanzamentoProduzioneManualeOLD::creaOperatori(QWidget* area) {
    auto* gruppo = new QGroupBox("Operatori", area);
    auto* l = new QVBoxLayout(gruppo);
    QToolBar* b = tapoBarra(gruppo, "barOperatori");
    b->addAction("Aggiungi", this, [this] {
         gridOperatori->impostaRigaCorrente(gridOperatori->modello()->aggiungiRiga());
         modificato();
     })->setObjectName("actAggiungiOperatore");
    b->addAction("Rimuovi", this, [this] {
         const int r = gridOperatori->rigaCorrente();
         if (r < 0) return;
         gridOperatori->modello()->eliminaRiga(r);
         modificato();
     })->setObjectName("actRimuoviOperatore");
    l->addWidget(b);
    gridOperatori = new KvaGriglia(gruppo, "gridOperatori");
    ColonnaGriglia id = tapoColonna("id_operatore", "ID", 60, true, TipoDato::Intero);
    id.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = listaOperatori_,
        .colonne = {{"id_operatore", "ID"}, {"cognome_operatore", "Cognome"}, {"nome_operatore", "Nome"}}});
    gridOperatori->modello()->impostaColonne(
        {id,
         tapoColonna("codice_operatore", "Matricola", 80, false, TipoDato::Testo),
         tapoColonna("cognome_operatore", "Cognome", 150, false, TipoDato::Testo),
         tapoColonna("nome_operatore", "Nome", 150, false, TipoDato::Testo),
         tapoColonna("id_carta_chip", "Id Carta Chip", 90, false, TipoDato::Intero)});
    gridOperatori->impostaRowSet(&operatori_);
    gridOperatori->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        if (p.registro != "FrameRegistroOperatori") return false;
        bool fatto = false;
        eseguiProtetto([&] { fatto = RilascioOperatore(p); });
        return fatto;
    });
    connect(gridOperatori->modello(), &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (campo.compare("id_operatore", Qt::CaseInsensitive) == 0)
            eseguiProtetto([=, this] { operatoreScelto(riga); });
    });
    l->addWidget(gridOperatori);
}

void TFormAvanzamentoProduzioneManualeOLD::creaProduzione(QWidget* area) {
    pnlProduzione = new QGroupBox("Produzione", area);
    pnlProduzione->setObjectName("pnlProduzione");
    auto* l = new QVBoxLayout(pnlProduzione);
    auto* riga = new QHBoxLayout;
    editQtaBuoni = new QLineEdit(pnlProduzione);
    editQtaBuoni->setObjectName("editQtaBuoni");
    editQtaBuoni->setMaximumWidth(90);
    editQtaBuoni->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), editQtaBuoni));
    connect(editQtaBuoni, &QLineEdit::textEdited, this, [this] { modificato(); });
    labelQuantitaTotale = new QLabel(pnlProduzione);
    riga->addWidget(new QLabel("Qta.Buoni", pnlProduzione));
    riga->addWidget(editQtaBuoni);
    riga->addWidget(new QLabel("su", pnlProduzione));
    riga->addWidget(labelQuantitaTotale);
    riga->addStretch(1);
    l->addLayout(riga);
    QToolBar* b = tapoBarra(pnlProduzione, "barNonConformita");
    b->addAction("Aggiungi", this, [this] {
         gridNonConformita->impostaRigaCorrente(gridNonConformita->modello()->aggiungiRiga());
         modificato();
     })->setObjectName("actAggiungiNC");
    b->addAction("Rimuovi", this, [this] {
         const int r = gridNonConformita->rigaCorrente();
         if (r < 0) return;
         gridNonConformita->modello()->eliminaRiga(r);
         modificato();
     })->setObjectName("actRimuoviNC");
    l->addWidget(new QLabel("Qta. Non Conformi", pnlProduzione));
    l->addWidget(b);
    gridNonConformita = new KvaGriglia(pnlProduzione, "gridNonConformita");
    ColonnaGriglia codice = tapoColonna("codice_nc", "Codice NC", 90, true, TipoDato::Testo);
    codice.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = listaNc_, .colonne = {{"codice_nc", "Codice NC"}, {"descrizione_nc", "Descrizione NC"}}});
    gridNonConformita->modello()->impostaColonne({tapoColonna("quantita", "Qta.", 60, true, TipoDato::Decimale), codice,
                                                  tapoColonna("descrizione_nc", "Descrizione NC", 250, false,
                                                              TipoDato::Testo)});
    gridNonConformita->impostaRowSet(&nc_);
    connect(gridNonConformita->modello(), &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (campo.compare("codice_nc", Qt::CaseInsensitive) == 0) eseguiProtetto([=, this] { codiceNcScelto(riga); });
        modificato();
    });
    l->addWidget(gridNonConformita);
}

void TFormAvanzamentoProduzioneManualeOLD::creaMateriePrime(QWidget* area) {
    pnlMateriePrime = new QGroupBox("Materie Prime Usate", area);
    pnlMateriePrime->setObjectName("pnlMateriePrime");
    auto* l = new QVBoxLayout(pnlMateriePrime);
    QToolBar* b = tapoBarra(pnlMateriePrime, "barMateriePrime");
    b->addAction("Aggiungi ", this, [this] {
         const int r = gridMateriePrime->modello()->aggiungiRiga();
         materie_.setValue(r, "usato_riversato", 0);
         materie_.setValue(r, "codice_magazzino", ticket_.magazzinoFase);
         gridMateriePrime->modello()->rigaCambiata(r);
         gridMateriePrime->impostaRigaCorrente(r);
         modificato();
     })->setObjectName("actAggiungiMateriaPrima");
    b->addAction("Rimuovi", this, [this] {
         const int r = gridMateriePrime->rigaCorrente();
         if (r < 0) return;
         gridMateriePrime->modello()->eliminaRiga(r);
         modificato();
     })->setObjectName("actRimuoviMateriaPrima");
    l->addWidget(b);
    gridMateriePrime = new KvaGriglia(pnlMateriePrime, "gridMateriePrime");
    ColonnaGriglia articolo = tapoColonna("codice_articolo", "Cod.Articolo", 110, true, TipoDato::Testo);
    articolo.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = listaArticoli_, .colonne = {{"codice_articolo", "Articolo"}, {"descrizione_articolo", "Descrizione"}}});
    ColonnaGriglia lotto = tapoColonna("id_lotto_materiale", "Id Lotto", 70, true, TipoDato::Intero);
    lotto.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.listaDellaRiga = [this](int r) { return lottiDellaRiga(r); },
                      .colonne = {{"id_lotto_materiale", "Lotto"}, {"giacenza", "Giacenza"}}});
    ColonnaGriglia movimento = tapoColonna("usato_riversato", "Movimento", 80, true, TipoDato::Intero);
    movimento.lookup = std::make_shared<LookupGriglia>(LookupGriglia{.lista = listaMovimento_});
    gridMateriePrime->modello()->impostaColonne(
        {articolo, tapoColonna("descrizione_articolo", "Desc.Articolo", 200, false, TipoDato::Testo),
         tapoColonna("revisione_articolo", "Rev", 40, true, TipoDato::Intero),
         tapoColonna("codice_unita_misura", "UM", 40, false, TipoDato::Testo),
         tapoColonna("tracciabile", "Tracc.", 45, false, TipoDato::Booleano), lotto, movimento,
         tapoColonna("codice_magazzino", "Magazzino", 70, true, TipoDato::Testo),
         tapoColonna("qta_assoluta", "Quantità", 80, true, TipoDato::Decimale)});
    gridMateriePrime->impostaRowSet(&materie_);
    connect(gridMateriePrime->modello(), &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (campo.compare("codice_articolo", Qt::CaseInsensitive) == 0)
            eseguiProtetto([=, this] { articoloScelto(riga); });
        modificato();
    });
    l->addWidget(gridMateriePrime);
}

void TFormAvanzamentoProduzioneManualeOLD::creaGestioneSn(QWidget* area) {
    pnlGestioneSn = new QGroupBox("Gestione Sn", area);
    pnlGestioneSn->setObjectName("pnlGestioneSn");
    auto* l = new QVBoxLayout(pnlGestioneSn);
    gridSn = new KvaGriglia(pnlGestioneSn, "gridSn");
    gridSn->modello()->impostaColonne(
        {tapoColonna("sn_lavorato", "Serial Number Lavorato", 110, false, TipoDato::Intero),
         tapoColonna("fase", "Fase", 50, false, TipoDato::Intero),
         tapoColonna("quantita_per_etichetta", "Qta", 50, false, TipoDato::Decimale)});
    gridSn->impostaRowSet(&sn_);
    gridSn->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        if (p.registro != "FrameRegistroSN") return false;
        bool fatto = false;
        eseguiProtetto([&] { fatto = RilascioSn(p); });
        return fatto;
    });
    l->addWidget(gridSn);
    pnlGestioneSn->setMinimumHeight(300);
    pnlGestioneSn->hide();
}

void TFormAvanzamentoProduzioneManualeOLD::creaSospensioni() {
    auto* pannello = new QWidget;
    auto* l = new QVBoxLayout(pannello);
    QToolBar* b = tapoBarra(pannello, "barSospensioni");
    b->addAction("Aggiungi", this, [this] {
         const int r = gridSospensioni->modello()->aggiungiRiga();
         const QDateTime mezzanotte(editDataOraAvvio->date(), QTime(0, 0));
         sospensioni_.setValue(r, "data_ora_inizio", mezzanotte);
         sospensioni_.setValue(r, "data_ora_fine", mezzanotte);
         gridSospensioni->modello()->rigaCambiata(r);
         gridSospensioni->impostaRigaCorrente(r);
         modificato();
     })->setObjectName("actAggiungiSospensione");
    b->addAction("Rimuovi", this, [this] {
         const int r = gridSospensioni->rigaCorrente();
         if (r < 0) return;
         gridSospensioni->modello()->eliminaRiga(r);
         modificato();
     })->setObjectName("actRimuoviSospensione");
    l->addWidget(b);
    gridSospensioni = new KvaGriglia(pannello, "gridSospensioni");
    ColonnaGriglia codice = tapoColonna("codice_sospensione", "Sospensione", 100, true, TipoDato::Testo);
    codice.lookup = std::make_shared<LookupGriglia>(LookupGriglia{.lista = listaSospensioni_});
    ColonnaGriglia inizio = tapoColonna("data_ora_inizio", "Data Ora Inizio", 130, true, TipoDato::DataOra);
    ColonnaGriglia fine = tapoColonna("data_ora_fine", "Data Ora Fine", 130, true, TipoDato::DataOra);
    inizio.formato.formatoData = fine.formato.formatoData = "dd/MM/yyyy HH:mm";
    gridSospensioni->modello()->impostaColonne({inizio, fine, codice});
    gridSospensioni->impostaRowSet(&sospensioni_);
    gridSospensioni->modello()->impostaStileRiga([this](int riga) {
        const av::Sospensione s{sospensioni_.at(riga, "data_ora_inizio").asDateTime(), {}, {}};
        return av::sospensioneInErrore(s, editDataOraAvvio->dateTime()) ? QString("cxStyleRigaConDiscordanza")
                                                                         : QString("cxStyleRigaStandard");
    });
    connect(gridSospensioni->modello(), &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    l->addWidget(gridSospensioni);
    auto* dock = new QDockWidget("Sospensioni", this);
    dock->setObjectName("dpSospensioni");
    dock->setWidget(pannello);
    addDockWidget(Qt::RightDockWidgetArea, dock);
}

void TFormAvanzamentoProduzioneManualeOLD::creaConcomitanti() {
    auto* pannello = new QWidget;
    auto* l = new QVBoxLayout(pannello);
    cbOperatoreConcomitanti = new QComboBox(pannello);
    cbOperatoreConcomitanti->setObjectName("editOperatoreConcomitanti");
    cbOperatoreConcomitanti->addItem(QString(), QVariant());
    const RowSet o = ConnessionePrincipale().query(
        "SELECT id_operatore, cognome_operatore, nome_operatore FROM operatori ORDER BY cognome_operatore, nome_operatore");
    for (int i = 0; i < o.rowCount(); ++i)
        cbOperatoreConcomitanti->addItem(o.at(i, "cognome_operatore").asString() + " " +
                                             o.at(i, "nome_operatore").asString(),
                                         o.value(i, "id_operatore"));
    connect(cbOperatoreConcomitanti, &QComboBox::currentIndexChanged, this,
            [this] { eseguiProtetto([this] { MostraConcomitanti(); }); });
    l->addWidget(cbOperatoreConcomitanti);
    gridConcomitanti = new KvaGriglia(pannello, "gridConcomitanti");
    ColonnaGriglia inizio = tapoColonna("data_ora_inizio", "Inizio", 110, false, TipoDato::DataOra);
    ColonnaGriglia fine = tapoColonna("data_ora_fine", "Fine", 110, false, TipoDato::DataOra);
    inizio.formato.formatoData = fine.formato.formatoData = "dd/MM/yyyy HH:mm";
    gridConcomitanti->modello()->impostaColonne(
        {tapoColonna("id_lavorazione", "id_lavorazione", 80, false, TipoDato::Intero), inizio, fine,
         tapoColonna("codice_bolla_lavoro", "Bolla", 80, false, TipoDato::Testo),
         tapoColonna("codice_commessa", "Commessa", 80, false, TipoDato::Testo),
         tapoColonna("codice_articolo", "Articolo", 90, false, TipoDato::Testo)});
    gridConcomitanti->impostaRowSet(&concomitanti_);
    pulsanteCella::ImpostaColonna(gridConcomitanti, "id_lavorazione",
                                  [this](int riga) { eseguiProtetto([=, this] { ApriConcomitante(riga); }); }, true);
    l->addWidget(gridConcomitanti);
    auto* dock = new QDockWidget("Lavorazioni Concomitanti", this);
    dock->setObjectName("dpLavorazioniConcomitanti");
    dock->setWidget(pannello);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    tabifyDockWidget(findChild<QDockWidget*>("dpSospensioni"), dock);
}

void TFormAvanzamentoProduzioneManualeOLD::MostraConcomitanti() {
    const QVariant operatore = cbOperatoreConcomitanti->currentData();
    if (operatore.isNull()) {
        gridConcomitanti->modello()->sostituisci(RowSet());
        return;
    }
    gridConcomitanti->modello()->sostituisci(av::lavorazioniConcomitanti(ConnessionePrincipale(), operatore.toInt(),
                                                                         idLavorazione_, editDataOraAvvio->dateTime(),
                                                                         editDataOraFine->dateTime()));
}

TFormAvanzamentoProduzioneManualeOLD* TFormAvanzamentoProduzioneManualeOLD::ApriConcomitante(int riga) {
    auto* altra = new TFormAvanzamentoProduzioneManualeOLD(this);
    altra->show();
    altra->move(pos() + QPoint(20, 20));
    altra->ApriPerModificaLavorazione(
        {concomitanti_.value(riga, "codice_bolla_lavoro"), concomitanti_.value(riga, "id_lavorazione")});
    return altra;
}

void TFormAvanzamentoProduzioneManualeOLD::creaRegistri() {
    // Every operator, in service or not.
    TFrameRegistroSpalla* r = FrameRegistroOperatori =
        aggiungiRegistro("Operatori", "dpOperatori", "FrameRegistroOperatori", Qt::LeftDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("cognome_operatore, nome_operatore, id_carta_chip, id_operatore, codice_operatore");
    r->ImpostaTabella("operatori");
    r->ImpostaOrdinamento("cognome_operatore, nome_operatore");
    r->AggiungiColonna("id_operatore", "ID", true, false, 20);
    r->AggiungiColonna("cognome_operatore", "Cognome", false, true, 40 * 3);
    r->AggiungiColonna("nome_operatore", "Nome", false, true, 40 * 3);
    r->AggiungiColonna("codice_operatore", "Matricola", false, true, 20 * 3);
    r->AggiungiFiltro("cognome_operatore,nome_operatore", "Cognome o Nome");
    r->AggiungiFiltro("codice_operatore", "Matricola");
    r->Apri();

    r = FrameRegistroSN = aggiungiRegistro("Serial Number", "dpSerialNumber", "FrameRegistroSN", Qt::LeftDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("sn, fase, quantita_per_etichetta");
    r->ImpostaTabella("sn");
    r->ImpostaCondizioneFissa("1=0");
    r->ImpostaOrdinamento("fase, sn");
    r->AggiungiColonna("sn", "Serial Number", true, true, 20 * 4);
    r->AggiungiColonna("fase", "Fase", false, true, 20 * 3);
    r->AggiungiColonna("quantita_per_etichetta", "Qta", false, true, 20 * 3);
    r->AggiungiFiltro("sn", "SN");
    r->ImpostaSelezioneMultipla(true);
}

// ---- opening ------------------------------------------------------------------------------

void TFormAvanzamentoProduzioneManualeOLD::ApriPerModificaLavorazione(const QVariantList& Parametri) {
    ApriPerModifica(Parametri);
    QScopedValueRollback<bool> c(caricamento_, true);
    Connection& db = ConnessionePrincipale();
    idLavorazione_ = Parametri.value(1).toInt();
    ticket_ = av::leggiTicket(db, Parametri.value(0).toString());
    classe_ = amo::leggiClasse(db, ticket_.codiceBolla);
    av::Lavorazione l;
    l.tipo = classe_.serializzata ? av::Tipo::Serializzata : av::Tipo::Semplice;
    av::caricaLavorazione(db, idLavorazione_, ticket_, l);
    if (classe_.pezzoUnico) l.materiePrime.clear();
    caricata_ = l;

    editBolla->setText(ticket_.codiceBolla);
    editCommessa->setText(ticket_.codiceCommessa);
    editArticolo->setText(ticket_.codiceArticolo);
    editDescrizione->setText(ticket_.descrizioneArticolo);
    editFase->setText(QString::number(ticket_.fase));
    editAttivita->setText(ticket_.codiceAttivita + " " + ticket_.nomeAttivita);
    labelQuantitaTotale->setText(av::formatoQuantita(ticket_.quantitaTotale));
    pnlProduzione->setVisible(!classe_.serializzata);
    pnlGestioneSn->setVisible(classe_.serializzata);
    if (classe_.serializzata) {
        const int precedente = amo::faseRegistroSn(db, ticket_.codiceCommessa, ticket_.fase);
        FrameRegistroSN->ImpostaCondizioneFissa(amo::condizioneRegistroSn(ticket_.codiceCommessa, precedente));
        FrameRegistroSN->Apri();
    }
    mostraLavorazione(l);
    if (classe_.pezzoUnico) editQtaBuoni->setText("1");
    editQtaBuoni->setReadOnly(classe_.pezzoUnico);
    SetDatiModificati(false);
}

void TFormAvanzamentoProduzioneManualeOLD::mostraLavorazione(const av::Lavorazione& l) {
    editQtaBuoni->setText(l.quantitaBuoni);
    editDataOraAvvio->setDateTime(l.inizio);
    editDataOraFine->setDateTime(l.fine);
    memoNote->setPlainText(l.note);
    cbRisorsa->setCurrentIndex(std::max(0, cbRisorsa->findText(l.risorsa)));
    RowSet o = tapoTabella({"cognome_operatore", "nome_operatore", "id_operatore", "id_carta_chip", "codice_operatore"});
    for (const av::Operatore& p : l.operatori) {
        const int r = o.appendRow();
        o.setValue(r, "cognome_operatore", p.cognome);
        o.setValue(r, "nome_operatore", p.nome);
        o.setValue(r, "id_operatore", p.idOperatore);
        o.setValue(r, "id_carta_chip", p.idCartaChip);
        o.setValue(r, "codice_operatore", p.codice);
    }
    gridOperatori->modello()->sostituisci(std::move(o));
    RowSet s = tapoTabella({"data_ora_inizio", "data_ora_fine", "codice_sospensione"});
    for (const av::Sospensione& p : l.sospensioni) {
        const int r = s.appendRow();
        s.setValue(r, "data_ora_inizio", p.inizio);
        s.setValue(r, "data_ora_fine", p.fine);
        s.setValue(r, "codice_sospensione", p.codice);
    }
    gridSospensioni->modello()->sostituisci(std::move(s));
    RowSet n = tapoTabella({"quantita", "codice_nc", "descrizione_nc"});
    for (const av::NonConformita& p : l.nonConformita) {
        const int r = n.appendRow();
        n.setValue(r, "quantita", QVariant::fromValue(p.quantita));
        n.setValue(r, "codice_nc", p.codiceNc);
        n.setValue(r, "descrizione_nc", p.descrizioneNc);
    }
    gridNonConformita->modello()->sostituisci(std::move(n));
    RowSet w = tapoTabella({"sn_lavorato", "fase", "quantita_per_etichetta"});
    for (const av::SnLavorato& p : l.sn) {
        const int r = w.appendRow();
        w.setValue(r, "sn_lavorato", p.sn);
        w.setValue(r, "fase", p.fase);
        w.setValue(r, "quantita_per_etichetta", QVariant::fromValue(p.quantitaPerEtichetta));
    }
    gridSn->modello()->sostituisci(std::move(w));
    mostraMateriePrime(l.materiePrime);
}

void TFormAvanzamentoProduzioneManualeOLD::mostraMateriePrime(const QList<av::MateriaPrima>& materie) {
    RowSet m = tapoMaterie();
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
    gridMateriePrime->modello()->sostituisci(std::move(m));
}

// ---- edits ----------------------------------------------------------------------------------

void TFormAvanzamentoProduzioneManualeOLD::modificato() {
    if (!caricamento_) SetDatiModificati(true);
}

void TFormAvanzamentoProduzioneManualeOLD::codiceNcScelto(int riga) {
    const int i = listaNc_->indiceDi(nc_.value(riga, "codice_nc"));
    if (i < 0) return;
    gridNonConformita->modello()->scrivi(riga, "codice_nc", listaNc_->righe().value(i, "codice_nc"));
    gridNonConformita->modello()->scrivi(riga, "descrizione_nc", listaNc_->righe().value(i, "descrizione_nc"));
}

void TFormAvanzamentoProduzioneManualeOLD::articoloScelto(int riga) {
    const av::MateriaPrima p = av::dettagliArticolo(ConnessionePrincipale(), materie_.at(riga, "codice_articolo").asString(),
                                                    ticket_.magazzinoFase);
    KvaRowSetModel* m = gridMateriePrime->modello();
    m->scrivi(riga, "descrizione_articolo", p.descrizioneArticolo);
    m->scrivi(riga, "codice_unita_misura", p.unitaMisura);
    m->scrivi(riga, "tracciabile", p.tracciabile);
    m->scrivi(riga, "codice_magazzino", p.magazzino);
    m->scrivi(riga, "revisione_articolo", p.revisione);
}

// The lots of the row's article with a positive stock, counting only
// movements without a phase in warehouses that count for stock.
std::shared_ptr<ListaLookup> TFormAvanzamentoProduzioneManualeOLD::lottiDellaRiga(int riga) {
    if (riga < 0 || riga >= materie_.rowCount()) return nullptr;
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT m.id_lotto_materiale, sum(m.quantita_movimento) AS giacenza"
                             " FROM ONLY movimenti_magazzino m"
                             " JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino"
                             " WHERE m.codice_articolo = :articolo AND m.fase IS NULL AND m.id_lotto_materiale IS NOT NULL"
                             "   AND coalesce(g.determina_giacenza, true)"
                             " GROUP BY m.id_lotto_materiale HAVING sum(m.quantita_movimento) > 0"
                             " ORDER BY m.id_lotto_materiale",
                             "id_lotto_materiale", "giacenza", {{"articolo", materie_.at(riga, "codice_articolo").asString()}});
}

// The older form tells operators apart by their code ("Matricola").
bool TFormAvanzamentoProduzioneManualeOLD::matricolaPresente(const QVariant& matricola, int esclusa) const {
    for (int i = 0; i < operatori_.rowCount(); ++i)
        if (i != esclusa && !operatori_.value(i, "id_operatore").isNull() &&
            operatori_.at(i, "codice_operatore").asString() == matricola.toString())
            return true;
    return false;
}

void TFormAvanzamentoProduzioneManualeOLD::operatoreScelto(int riga) {
    const int l = listaOperatori_->indiceDi(operatori_.value(riga, "id_operatore"));
    if (l < 0) return;
    if (matricolaPresente(listaOperatori_->righe().value(l, "codice_operatore"), riga)) {
        Dlg::MessaggioDlg("L'operatore è gia stato inserito", Dlg::TipoInformazione, Dlg::Ok);
        gridOperatori->modello()->eliminaRiga(riga);
        return;
    }
    for (const char* campo : {"cognome_operatore", "nome_operatore", "id_carta_chip", "codice_operatore"})
        gridOperatori->modello()->scrivi(riga, campo, listaOperatori_->righe().value(l, campo));
    modificato();
}

bool TFormAvanzamentoProduzioneManualeOLD::RilascioOperatore(const PayloadRegistro& payload) {
    for (int r = 0; r < payload.righe.size(); ++r) {
        if (matricolaPresente(payload.valore(r, "codice_operatore"), -1)) {
            Dlg::MessaggioDlg("L'operatore è gia stato inserito", Dlg::TipoInformazione, Dlg::Ok);
            return false;
        }
        const int riga = gridOperatori->modello()->aggiungiRiga();
        for (const char* campo : {"cognome_operatore", "nome_operatore", "id_carta_chip", "codice_operatore", "id_operatore"})
            operatori_.setValue(riga, campo, payload.valore(r, campo));
        gridOperatori->modello()->rigaCambiata(riga);
    }
    modificato();
    return true;
}

bool TFormAvanzamentoProduzioneManualeOLD::RilascioSn(const PayloadRegistro& payload) {
    for (int i = 0; i < payload.righe.size(); ++i) {
        const int sn = payload.valore(i, "sn").toInt();
        if (sn_.locate("sn_lavorato", sn)) continue;
        const int r = gridSn->modello()->aggiungiRiga();
        sn_.setValue(r, "sn_lavorato", sn);
        sn_.setValue(r, "fase", payload.valore(i, "fase"));
        sn_.setValue(r, "quantita_per_etichetta", payload.valore(i, "quantita_per_etichetta"));
        gridSn->modello()->rigaCambiata(r);
    }
    modificato();
    if (materie_.rowCount() == 0) CalcolaMateriePrime(false);
    else if (Dlg::MessaggioDlg("Ricalcolare la Materia Prima per i nuovi SN?", Dlg::TipoInformazione,
                               Dlg::Si | Dlg::No) == Dlg::EsitoSi)
        CalcolaMateriePrime(false);
    return true;
}

void TFormAvanzamentoProduzioneManualeOLD::CalcolaMateriePrime(bool chiedi) {
    if (classe_.pezzoUnico) return;
    if (chiedi && Dlg::MessaggioDlg("Attenzione: ricalcolare le Materie Prime?\rDovranno essere reinseriti eventuali "
                                    "lotti materiale\rper gli articoli Tracciabili",
                                    Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    const av::Lavorazione l = DatiLavorazione();
    const Decimal base = av::quantitaBase(l.tipo, l.quantitaBuoni, l.nonConformita, l.sn);
    mostraMateriePrime(av::calcolaMateriePrime(ConnessionePrincipale(), ticket_.codiceCommessa, ticket_.fase,
                                               ticket_.magazzinoFase, base));
    SetDatiModificati(true);
}

// ---- the save -------------------------------------------------------------------------------

av::Lavorazione TFormAvanzamentoProduzioneManualeOLD::DatiLavorazione() const {
    av::Lavorazione l;
    l.modifica = true;
    l.idLavorazione = idLavorazione_;
    l.codiceBolla = ticket_.codiceBolla;
    l.codiceCommessa = ticket_.codiceCommessa;
    l.codiceArticolo = ticket_.codiceArticolo;
    l.revisioneArticolo = ticket_.revisioneArticolo;
    l.fase = ticket_.fase;
    l.tipo = classe_.serializzata ? av::Tipo::Serializzata : av::Tipo::Semplice;
    l.magazzinoFase = ticket_.magazzinoFase;
    l.risorsa = cbRisorsa->currentText();
    l.inizio = editDataOraAvvio->dateTime();
    l.fine = editDataOraFine->dateTime();
    l.note = memoNote->toPlainText();
    l.quantitaBuoni = editQtaBuoni->text();
    for (int i = 0; i < operatori_.rowCount(); ++i)
        if (!operatori_.value(i, "id_operatore").isNull())
            l.operatori << av::Operatore{operatori_.at(i, "id_operatore").asInteger(),
                                         operatori_.at(i, "cognome_operatore").asString(),
                                         operatori_.at(i, "nome_operatore").asString(),
                                         operatori_.at(i, "codice_operatore").asString(),
                                         operatori_.value(i, "id_carta_chip")};
    if (!classe_.serializzata)
        for (int i = 0; i < nc_.rowCount(); ++i)
            l.nonConformita << av::NonConformita{nc_.at(i, "quantita").asDecimal(), nc_.at(i, "codice_nc").asString(),
                                                 nc_.at(i, "descrizione_nc").asString(), false};
    for (int i = 0; i < materie_.rowCount(); ++i) {
        av::MateriaPrima m;
        m.codiceArticolo = materie_.at(i, "codice_articolo").asString();
        m.revisione = materie_.value(i, "revisione_articolo");
        m.tracciabile = materie_.at(i, "tracciabile").asBoolean();
        m.idLotto = materie_.value(i, "id_lotto_materiale");
        m.riversato = materie_.value(i, "usato_riversato").toInt() == 1;
        m.magazzino = materie_.at(i, "codice_magazzino").asString();
        m.qtaAssoluta = materie_.at(i, "qta_assoluta").asDecimal().abs();
        l.materiePrime << m;
    }
    for (int i = 0; i < sospensioni_.rowCount(); ++i)
        l.sospensioni << av::Sospensione{sospensioni_.at(i, "data_ora_inizio").asDateTime(),
                                         sospensioni_.at(i, "data_ora_fine").asDateTime(),
                                         sospensioni_.at(i, "codice_sospensione").asString()};
    if (classe_.serializzata) {
        for (int i = 0; i < sn_.rowCount(); ++i)
            l.sn << av::SnLavorato{sn_.at(i, "sn_lavorato").asInteger(), sn_.at(i, "fase").asInteger(),
                                   sn_.at(i, "quantita_per_etichetta").asDecimal(), {}};
        l.richieste = caricata_.richieste;
        l.snNonConformi = caricata_.snNonConformi;
        l.infoNc = caricata_.infoNc;
    }
    return l;
}

void TFormAvanzamentoProduzioneManualeOLD::CreaMovimenti() {
    editCommessa->setFocus();
    const av::Lavorazione l = DatiLavorazione();
    // Machine, operators and times come before the raw-material code, the
    // list checks after it: the shared checks run here on the header alone,
    // and whole again by the save.
    av::Lavorazione intestazione = l;
    intestazione.materiePrime.clear();
    intestazione.richieste.clear();
    intestazione.snNonConformi.clear();
    intestazione.sospensioni.clear();
    av::controllaDati(intestazione);
    if (l.materiePrime.isEmpty() &&
        ConnessionePrincipale().scalar<bool>(
            "SELECT EXISTS (SELECT 1 FROM articoli_x_commessa WHERE codice_commessa = :commessa AND fase = :fase)",
            {{"commessa", ticket_.codiceCommessa}, {"fase", ticket_.fase}})) {
        const QString codice = amo::codiceConferma();
        if (KvaInputBox(amo::TitoloMateriaPrima, amo::testoConferma(codice), QString(), false) != codice) return;
    }
    SetDatiModificati(true);
    Salva();
    close();
}

void TFormAvanzamentoProduzioneManualeOLD::salvaDati() {
    const amo::Movimento movimento =
        amo::tipoMovimento(ticket_.prevedeAllestimento, classe_.pezzoUnico, classe_.serializzata);
    if (FormProgress) FormProgress->Mostra("Avvio Movimentazione Articoli...");
    try {
        amo::salva(ConnessionePrincipale(), DatiLavorazione(), classe_.pezzoUnico, movimento,
                   [](const QString& testo, int posizione) {
                       if (FormProgress) FormProgress->Avanza(testo, posizione);
                   });
    } catch (...) {
        if (FormProgress) FormProgress->Nascondi();
        throw;
    }
    if (FormProgress) FormProgress->Nascondi();
}

void TFormAvanzamentoProduzioneManualeOLD::closeEvent(QCloseEvent* evento) {
    TFormGestione::closeEvent(evento);
    if (!evento->isAccepted()) return;
    if (auto* frame = dynamic_cast<FrameLavorazioni*>(owner_.data())) frame->AggiornaDopoAvanzamento();
}
