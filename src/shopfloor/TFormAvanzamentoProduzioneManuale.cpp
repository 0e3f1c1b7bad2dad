// The recording window: header, operators, production, raw materials,
// suspensions, picking panel, entry operations and the save.
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormProgress.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "db/Connection.h"
#include "production/commesse/FrameLavorazioni.h"
#include "shared_units/KvaDBUtils.h"
#include "shopfloor/PrelievoMaterialiProduzione.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace av = avanzamento;

namespace {

RowSet tapmTabella(std::initializer_list<const char*> campi) {
    std::vector<RowSet::Colonna> c;
    for (const char* n : campi) c.push_back({n});
    return RowSet(c);
}

ColonnaGriglia tapmColonna(const QString& campo, const QString& didascalia, int larghezza, bool modificabile,
                           TipoDato tipo, bool visibile = true) {
    return colonnaGriglia(campo, didascalia, larghezza,
                          {.modificabile = modificabile, .visibile = visibile, .tipo = tipo});
}

QLineEdit* tapmSolaLettura(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

}  // namespace

TFormAvanzamentoProduzioneManuale::TFormAvanzamentoProduzioneManuale(QWidget* owner)
    : TFormGestione(owner), owner_(owner) {
    setObjectName("FormAvanzamentoProduzioneManuale");
    setWindowTitle("Avanzamento Produzione Manuale");
    Connection& db = ConnessionePrincipale();
    operatori_ = tapmTabella({"cognome_operatore", "nome_operatore", "id_operatore", "id_carta_chip", "codice_operatore"});
    nc_ = tapmTabella({"quantita", "codice_nc", "descrizione_nc", "scarto_diretto"});
    materie_ = tapmTabella({"codice_articolo", "descrizione_articolo", "revisione_articolo", "codice_unita_misura",
                            "tracciabile", "id_lotto_materiale", "usato_riversato", "codice_magazzino", "qta_assoluta"});
    sospensioni_ = tapmTabella({"data_ora_inizio", "data_ora_fine", "codice_sospensione"});
    sn_ = tapmTabella({"sn_lavorato", "custom_sn", "fase", "quantita_per_etichetta"});
    richieste_ = tapmTabella({"sn_lavorato", "codice_articolo_aggiuntivo", "codice_info", "codice_richiesta",
                              "descrizione_richiesta", "dato_richiesta", "sn_aggiuntivo", "Note"});
    snNc_ = tapmTabella({"sn_lavorato", "fase", "codice_nc", "descrizione_nc"});
    infoNc_ = tapmTabella({"sn_lavorato", "fase", "codice_nc", "codice_info", "dato_info"});
    preformati_ = tapmTabella({"codice_articolo_da_preformare", "codice_articolo_preformato", "fase", "descrizione_fase",
                               "giacenza_articolo_da_preformare", "giacenza_articolo_preformato", "quantita_preformata"});

    listaOperatori_ = ListaLookup::crea(db,
                                        "SELECT id_operatore, cognome_operatore, nome_operatore, codice_operatore,"
                                        " id_carta_chip FROM operatori WHERE in_servizio"
                                        " ORDER BY cognome_operatore, nome_operatore",
                                        "id_operatore", "cognome_operatore");
    listaNc_ = ListaLookup::crea(db,
                                 "SELECT codice_nc, descrizione_nc, codice_classe_nc, necessita_rilavorazione,"
                                 " consuma_materiale, dichiara_materiale_consumato, scarto_diretto"
                                 " FROM codifica_non_conformita ORDER BY codice_nc",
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

    // Only the recording's own commands: nothing of the base's record cycle.
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    actCalcolaMateriePrime = barraGestione->addAction("Calcola Materie Prime");
    actCalcolaMateriePrime->setObjectName("actCalcolaMateriePrime");
    actCreaMovimenti = barraGestione->addAction("Crea Movimenti ed Esci");
    actCreaMovimenti->setObjectName("actCreaMovimenti");
    actCreaMovimenti->setToolTip("Salva, Crea Movimenti ed Esci");
    connect(actCalcolaMateriePrime, &QAction::triggered, this, [this] { eseguiProtetto([this] { CalcolaMateriePrime(); }); });
    connect(actCreaMovimenti, &QAction::triggered, this, [this] { eseguiProtetto([this] { CreaMovimentiEdEsci(); }); });

    mostraSnCustom_ = MDPrincipale && MDPrincipale->LeggiConfigurazione("PRODUZIONE", "Mostra Sn Custom")
                                              .trimmed()
                                              .compare("true", Qt::CaseInsensitive) == 0;

    auto* layout = new QVBoxLayout(AreaGestione());
    layout->setContentsMargins(4, 4, 4, 4);
    creaIntestazione(AreaGestione());
    auto* corpo = new QSplitter(Qt::Vertical, AreaGestione());
    corpo->setObjectName("splitterCorpo");
    layout->addWidget(corpo, 1);
    creaOperatori(corpo);
    creaProduzione(corpo);
    creaGestioneSn(corpo);
    creaMateriePrime(corpo);
    creaPrelievi(corpo);
    creaPreformati(corpo);
    creaSospensioni();
    creaConcomitanti();
    creaRegistri();
    creaRegistroSn();
    resize(1100, 700);
}

TFormAvanzamentoProduzioneManuale::~TFormAvanzamentoProduzioneManuale() {
    for (KvaGriglia* g : {gridOperatori, gridNonConformita, gridMateriePrime, gridSospensioni, gridSn, gridRichieste,
                          gridSnNc, gridInfoNc, gridPreformati, gridConcomitanti})
        if (g) g->impostaRowSet(nullptr);
}

QToolBar* TFormAvanzamentoProduzioneManuale::barra(QWidget* parent, const QString& nome, const QString& titolo) {
    auto* b = new QToolBar(titolo, parent);
    b->setObjectName(nome);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

void TFormAvanzamentoProduzioneManuale::creaIntestazione(QWidget* area) {
    auto* gruppo = new QGroupBox("Dati Lavorazione", area);
    gruppo->setObjectName("pnlDatiLavorazione");
    auto* g = new QGridLayout(gruppo);
    editBolla = tapmSolaLettura(gruppo, "editBolla");
    editArticolo = tapmSolaLettura(gruppo, "editArticolo");
    editDescrizione = tapmSolaLettura(gruppo, "editDescrizione");
    editRevisione = tapmSolaLettura(gruppo, "editRevisione");
    editFase = tapmSolaLettura(gruppo, "editFase");
    editAttivita = tapmSolaLettura(gruppo, "editAttivita");
    editDescrizioneAttivita = tapmSolaLettura(gruppo, "editDescrizioneAttivita");
    editCommessa = tapmSolaLettura(gruppo, "editCommessa");
    editTipologia = tapmSolaLettura(gruppo, "editTipologia");
    cbRisorsa = new QComboBox(gruppo);
    cbRisorsa->setObjectName("editRisorsa");
    RowSet macchine = ConnessionePrincipale().query(
        "SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica FROM risorse_tecnologiche"
        " ORDER BY codice_risorsa_tecnologica");
    cbRisorsa->addItem(QString(), QString());
    for (int i = 0; i < macchine.rowCount(); ++i)
        cbRisorsa->addItem(macchine.at(i, "codice_risorsa_tecnologica").asString(),
                           macchine.at(i, "descrizione_risorsa_tecnologica").asString());
    editDescrizioneRisorsa = tapmSolaLettura(gruppo, "editDescrizioneRisorsa");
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
    labelAllestimento = new QLabel("Allestimento Usato", gruppo);
    cbAllestimento = new QComboBox(gruppo);
    cbAllestimento->setObjectName("editAllestimento");
    connect(cbRisorsa, &QComboBox::currentIndexChanged, this, [this] { risorsaCambiata(); });
    connect(cbAllestimento, &QComboBox::currentIndexChanged, this, [this] { modificato(); });
    connect(memoNote, &QPlainTextEdit::textChanged, this, [this] { modificato(); });

    auto campo = [&](int riga, int colonna, const QString& etichetta, QWidget* w, int span = 1) {
        g->addWidget(new QLabel(etichetta, gruppo), riga, colonna);
        g->addWidget(w, riga, colonna + 1, 1, span);
    };
    campo(0, 0, "Bolla Di Lavoro", editBolla);
    campo(0, 2, "Commessa", editCommessa);
    campo(0, 4, "Tipologia Lavorazione ", editTipologia);
    campo(1, 0, "Articolo", editArticolo);
    campo(1, 2, "Descrizione", editDescrizione);
    campo(1, 4, "Rev.", editRevisione);
    campo(2, 0, "Fase", editFase);
    campo(2, 2, "Attivita", editAttivita);
    campo(2, 4, "Descrizione Att.", editDescrizioneAttivita);
    campo(3, 0, "Ris.Tecn.", cbRisorsa);
    campo(3, 2, "Descrizione", editDescrizioneRisorsa);
    g->addWidget(labelAllestimento, 3, 4);
    g->addWidget(cbAllestimento, 3, 5);
    campo(4, 0, "Data Ora Avvio", editDataOraAvvio);
    campo(4, 2, "Data Ora Fine", editDataOraFine);
    campo(5, 0, "Note", memoNote, 5);
    area->layout()->addWidget(gruppo);
}

void TFormAvanzamentoProduzioneManuale::creaOperatori(QWidget* area) {
    auto* gruppo = new QGroupBox("Operatori", area);
    gruppo->setObjectName("pnlOperatori");
    auto* l = new QVBoxLayout(gruppo);
    QToolBar* b = barra(gruppo, "barOperatori", "Operatori");
    b->addAction("Aggiungi", this, [this] { eseguiProtetto([this] { AggiungiOperatore(); }); })
        ->setObjectName("actAggiungiOperatore");
    b->addAction("Rimuovi", this, [this] {
         const int r = gridOperatori->rigaCorrente();
         if (r >= 0) gridOperatori->modello()->eliminaRiga(r);
     })->setObjectName("actRimuoviOperatore");
    l->addWidget(b);
    gridOperatori = new KvaGriglia(gruppo, "gridOperatori");
    ColonnaGriglia id = tapmColonna("id_operatore", "ID", 60, true, TipoDato::Intero);
    id.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = listaOperatori_,
        .colonne = {{"id_operatore", "ID"}, {"cognome_operatore", "Cognome"}, {"nome_operatore", "Nome"}}});
    gridOperatori->modello()->impostaColonne(
        {id, tapmColonna("codice_operatore", "Matricola", 80, false, TipoDato::Testo),
         tapmColonna("cognome_operatore", "Cognome", 150, false, TipoDato::Testo),
         tapmColonna("nome_operatore", "Nome", 150, false, TipoDato::Testo),
         tapmColonna("id_carta_chip", "Id Carta Chip", 90, false, TipoDato::Intero)});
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
    connect(gridOperatori->modello(), &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    l->addWidget(gridOperatori);
}

void TFormAvanzamentoProduzioneManuale::creaProduzione(QWidget* area) {
    pnlProduzione = new QGroupBox("Produzione", area);
    pnlProduzione->setObjectName("pnlProduzione");
    auto* l = new QVBoxLayout(pnlProduzione);
    auto* riga = new QHBoxLayout;
    const auto* validatore =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), this);
    editQtaBuoni = new QLineEdit(pnlProduzione);
    editQtaBuoni->setObjectName("editQtaBuoni");
    editScarti = new QLineEdit(pnlProduzione);
    editScarti->setObjectName("editScarti");
    for (QLineEdit* e : {editQtaBuoni, editScarti}) {
        e->setValidator(validatore);
        e->setMaximumWidth(90);
        connect(e, &QLineEdit::textEdited, this, [this] { modificato(); });
    }
    labelUnitaMisura = new QLabel(pnlProduzione);
    labelQuantitaTotale = new QLabel(pnlProduzione);
    riga->addWidget(new QLabel("Qta.Buoni", pnlProduzione));
    riga->addWidget(editQtaBuoni);
    riga->addWidget(labelUnitaMisura);
    riga->addWidget(new QLabel("su", pnlProduzione));
    riga->addWidget(labelQuantitaTotale);
    riga->addSpacing(20);
    riga->addWidget(new QLabel("Scarti Rilevati", pnlProduzione));
    riga->addWidget(editScarti);
    riga->addWidget(new QLabel("<- Calcolato da quantità non conformi con scarto diretto", pnlProduzione));
    riga->addStretch(1);
    l->addLayout(riga);
    l->addWidget(new QLabel("Qta. Non Conformi", pnlProduzione));
    QToolBar* b = barra(pnlProduzione, "barNonConformita", "Non Conformità");
    b->addAction("Aggiungi", this, [this] {
         gridNonConformita->impostaRigaCorrente(gridNonConformita->modello()->aggiungiRiga());
         modificato();
     })->setObjectName("actAggiungiNC");
    b->addAction("Rimuovi", this, [this] {
         const int r = gridNonConformita->rigaCorrente();
         if (r < 0) return;
         gridNonConformita->modello()->eliminaRiga(r);
         ricalcolaScarti();
         modificato();
     })->setObjectName("actRimuoviNC");
    l->addWidget(b);
    gridNonConformita = new KvaGriglia(pnlProduzione, "gridNonConformita");
    ColonnaGriglia codice = tapmColonna("codice_nc", "Codice NC", 90, true, TipoDato::Testo);
    codice.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = listaNc_, .colonne = {{"codice_nc", "Codice NC"}, {"descrizione_nc", "Descrizione NC"}}});
    gridNonConformita->modello()->impostaColonne(
        {tapmColonna("quantita", "Qta.", 60, true, TipoDato::Decimale), codice,
         tapmColonna("scarto_diretto", "Scarto", 50, false, TipoDato::Booleano),
         tapmColonna("descrizione_nc", "Descrizione NC", 250, false, TipoDato::Testo)});
    gridNonConformita->impostaRowSet(&nc_);
    connect(gridNonConformita->modello(), &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (campo.compare("codice_nc", Qt::CaseInsensitive) == 0) eseguiProtetto([=, this] { codiceNcScelto(riga); });
        else ricalcolaScarti();
        modificato();
    });
    l->addWidget(gridNonConformita);
}

void TFormAvanzamentoProduzioneManuale::creaMateriePrime(QWidget* area) {
    pnlMateriePrime = new QGroupBox("Materie Prime Usate", area);
    pnlMateriePrime->setObjectName("pnlMateriePrime");
    auto* l = new QVBoxLayout(pnlMateriePrime);
    auto* riga = new QHBoxLayout;
    QToolBar* b = barra(pnlMateriePrime, "barMateriePrime", "Materie Prime");
    b->addAction("Aggiungi Lotto", this, [this] { eseguiProtetto([this] { AggiungiLotto(); }); })
        ->setObjectName("actAggiungiLotto");
    b->addAction("Elimina Lotto")->setObjectName("actEliminaLotto");   // no action, as in the system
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
    riga->addWidget(b);
    ckConsideraEquivalenti = new QCheckBox("Considera Equivalenti", pnlMateriePrime);
    ckConsideraEquivalenti->setObjectName("ckConsideraEquivalenti");
    riga->addWidget(ckConsideraEquivalenti);
    riga->addStretch(1);
    l->addLayout(riga);
    gridMateriePrime = new KvaGriglia(pnlMateriePrime, "gridMateriePrime");
    ColonnaGriglia articolo = tapmColonna("codice_articolo", "Cod.Articolo", 110, true, TipoDato::Testo);
    articolo.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = listaArticoli_, .colonne = {{"codice_articolo", "Articolo"}, {"descrizione_articolo", "Descrizione"}}});
    ColonnaGriglia lotto = tapmColonna("id_lotto_materiale", "Id Lotto", 70, true, TipoDato::Intero);
    lotto.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .listaDellaRiga = [this](int r) { return lottiDellaRiga(r); },
        .colonne = {{"id_lotto_materiale", "Lotto"}, {"codice_lotto_fornitore", "Lotto Fornitore"},
                    {"codice_articolo", "Articolo"}}});
    ColonnaGriglia movimento = tapmColonna("usato_riversato", "Movimento", 80, true, TipoDato::Intero);
    movimento.lookup = std::make_shared<LookupGriglia>(LookupGriglia{.lista = listaMovimento_});
    ColonnaGriglia quantita = tapmColonna("qta_assoluta", "Quantità", 80, true, TipoDato::Decimale);
    gridMateriePrime->modello()->impostaColonne(
        {articolo, tapmColonna("descrizione_articolo", "Desc.Articolo", 200, false, TipoDato::Testo),
         tapmColonna("revisione_articolo", "Rev", 40, true, TipoDato::Intero),
         tapmColonna("codice_unita_misura", "UM", 40, false, TipoDato::Testo),
         tapmColonna("tracciabile", "Tracc.", 45, false, TipoDato::Booleano), lotto, movimento,
         tapmColonna("codice_magazzino", "Magazzino", 70, true, TipoDato::Testo), quantita});
    gridMateriePrime->impostaRowSet(&materie_);
    gridMateriePrime->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        if (p.registro != "FrameRegistroLotti") return false;
        bool fatto = false;
        eseguiProtetto([&] { fatto = RilascioLotto(p); });
        return fatto;
    });
    connect(gridMateriePrime->modello(), &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (campo.compare("codice_articolo", Qt::CaseInsensitive) == 0)
            eseguiProtetto([=, this] { articoloScelto(riga); });
        modificato();
    });
    l->addWidget(gridMateriePrime);
}

void TFormAvanzamentoProduzioneManuale::creaPrelievi(QWidget* area) {
    pnlPrelievi = new QGroupBox("Prelievi per Produzione", area);
    pnlPrelievi->setObjectName("pnlPrelievi");
    auto* l = new QVBoxLayout(pnlPrelievi);
    FramePrelievoMaterialiProduzione1 = registroFinestre().creaFrame("TFramePrelievoMaterialiProduzione", pnlPrelievi);
    if (FramePrelievoMaterialiProduzione1) {
        FramePrelievoMaterialiProduzione1->setObjectName("FramePrelievoMaterialiProduzione1");
        l->addWidget(FramePrelievoMaterialiProduzione1);
    }
    pnlPrelievi->hide();
}

void TFormAvanzamentoProduzioneManuale::creaPreformati(QWidget* area) {
    pnlPreformati = new QGroupBox("Attualizzazione Componenti", area);
    pnlPreformati->setObjectName("pnlPreformati");
    auto* l = new QVBoxLayout(pnlPreformati);
    QToolBar* b = barra(pnlPreformati, "barPreformatura", "Preformatura");
    b->addAction("Aggiungi")->setObjectName("actAggiungiPreformato");   // no action, as in the system
    b->addAction("Rimuovi", this, [this] {
         const int r = gridPreformati->rigaCorrente();
         if (r < 0) return;
         gridPreformati->modello()->eliminaRiga(r);
         modificato();
     })->setObjectName("actRimuoviPreformato");
    l->addWidget(b);
    gridPreformati = new KvaGriglia(pnlPreformati, "gridPreformati");
    gridPreformati->modello()->impostaColonne(
        {tapmColonna("codice_articolo_preformato", "Codice Articolo Preformato", 130, false, TipoDato::Testo),
         tapmColonna("codice_articolo_da_preformare", "Codice Articolo Da Preformare", 130, false, TipoDato::Testo),
         tapmColonna("fase", "Fase", 50, false, TipoDato::Intero),
         tapmColonna("descrizione_fase", "Descrizione Fase", 150, false, TipoDato::Testo),
         tapmColonna("giacenza_articolo_da_preformare", "Giacenza Articolo Da Preformare", 110, false, TipoDato::Decimale),
         tapmColonna("giacenza_articolo_preformato", "Giacenza Articolo Preformato", 110, false, TipoDato::Decimale),
         tapmColonna("quantita_preformata", "Quantita Preformata", 100, true, TipoDato::Decimale)});
    gridPreformati->impostaRowSet(&preformati_);
    connect(gridPreformati->modello(), &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    l->addWidget(gridPreformati);
    pnlPreformati->hide();
}

void TFormAvanzamentoProduzioneManuale::caricaPreformati() {
    RowSet p = tapmTabella({"codice_articolo_da_preformare", "codice_articolo_preformato", "fase", "descrizione_fase",
                            "giacenza_articolo_da_preformare", "giacenza_articolo_preformato", "quantita_preformata"});
    for (const av::Preformato& x : av::leggiPreformati(ConnessionePrincipale(), ticket_.codiceCommessa)) {
        const int r = p.appendRow();
        p.setValue(r, "codice_articolo_da_preformare", x.codiceArticoloDaPreformare);
        p.setValue(r, "codice_articolo_preformato", x.codiceArticoloPreformato);
        p.setValue(r, "fase", x.fase);
        p.setValue(r, "descrizione_fase", x.descrizioneFase);
        p.setValue(r, "giacenza_articolo_da_preformare", QVariant::fromValue(x.giacenzaDaPreformare));
        p.setValue(r, "giacenza_articolo_preformato", QVariant::fromValue(x.giacenzaPreformato));
    }
    gridPreformati->modello()->sostituisci(std::move(p));
}

// The preformed quantities: one beyond its stock is refused and cleared; the
// save goes on without quantities only when the user says so.
void TFormAvanzamentoProduzioneManuale::controllaPreformati(av::Lavorazione& l) {
    const av::EsitoPreformati esito = av::controllaPreformati(l.preformati);
    for (int i = 0; i < preformati_.rowCount(); ++i)
        if (esito.oltreGiacenza.contains(preformati_.at(i, "codice_articolo_da_preformare").asString()))
            gridPreformati->modello()->scrivi(i, "quantita_preformata", QVariant());
    for (const QString& articolo : esito.oltreGiacenza)
        Dlg::MessaggioDlg(articolo + " Non è possibile preformare più articoli di quelli giacenti", Dlg::TipoErrore,
                          Dlg::Ok);
    if (!esito.oltreGiacenza.isEmpty()) throw EAnnullaSilenzioso();
    if (!esito.senzaQuantita.isEmpty() &&
        Dlg::MessaggioDlg("I seguenti articoli non hanno quantità preformata \n\r" + esito.senzaQuantita.join(", ") +
                              "\n\r" + "Continuare lo stesso?",
                          Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        throw EAnnullaSilenzioso();
}

void TFormAvanzamentoProduzioneManuale::creaSospensioni() {
    auto* pannello = new QWidget;
    auto* l = new QVBoxLayout(pannello);
    QToolBar* b = barra(pannello, "barSospensioni", "Sospensioni");
    b->addAction("Aggiungi", this, [this] { eseguiProtetto([this] { AggiungiSospensione(); }); })
        ->setObjectName("actAggiungiSospensione");
    b->addAction("Rimuovi", this, [this] {
         const int r = gridSospensioni->rigaCorrente();
         if (r < 0) return;
         gridSospensioni->modello()->eliminaRiga(r);
         modificato();
     })->setObjectName("actRimuoviSospensione");
    l->addWidget(b);
    gridSospensioni = new KvaGriglia(pannello, "gridSospensioni");
    ColonnaGriglia codice = tapmColonna("codice_sospensione", "Sospensione", 100, true, TipoDato::Testo);
    codice.lookup = std::make_shared<LookupGriglia>(LookupGriglia{.lista = listaSospensioni_});
    ColonnaGriglia inizio = tapmColonna("data_ora_inizio", "Data Ora Inizio", 130, true, TipoDato::DataOra);
    ColonnaGriglia fine = tapmColonna("data_ora_fine", "Data Ora Fine", 130, true, TipoDato::DataOra);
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

void TFormAvanzamentoProduzioneManuale::creaConcomitanti() {
    auto* pannello = new QWidget;
    auto* l = new QVBoxLayout(pannello);
    cbOperatoreConcomitanti = new QComboBox(pannello);
    cbOperatoreConcomitanti->setObjectName("editOperatoreConcomitanti");
    cbOperatoreConcomitanti->addItem(QString(), QVariant());
    const RowSet& o = listaOperatori_->righe();
    for (int i = 0; i < o.rowCount(); ++i)
        cbOperatoreConcomitanti->addItem(o.at(i, "cognome_operatore").asString() + " " +
                                             o.at(i, "nome_operatore").asString(),
                                         o.value(i, "id_operatore"));
    connect(cbOperatoreConcomitanti, &QComboBox::currentIndexChanged, this,
            [this] { eseguiProtetto([this] { MostraConcomitanti(); }); });
    l->addWidget(cbOperatoreConcomitanti);
    gridConcomitanti = new KvaGriglia(pannello, "gridConcomitanti");
    ColonnaGriglia inizio = tapmColonna("data_ora_inizio", "Inizio", 110, false, TipoDato::DataOra);
    ColonnaGriglia fine = tapmColonna("data_ora_fine", "Fine", 110, false, TipoDato::DataOra);
    inizio.formato.formatoData = fine.formato.formatoData = "dd/MM/yyyy HH:mm";
    gridConcomitanti->modello()->impostaColonne(
        {tapmColonna("id_lavorazione", "id_lavorazione", 80, false, TipoDato::Intero), inizio, fine,
         tapmColonna("codice_bolla_lavoro", "Bolla", 80, false, TipoDato::Testo),
         tapmColonna("codice_commessa", "Commessa", 80, false, TipoDato::Testo),
         tapmColonna("codice_articolo", "Articolo", 90, false, TipoDato::Testo),
         tapmColonna("genera_sn", "Sn", 35, false, TipoDato::Booleano)});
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

void TFormAvanzamentoProduzioneManuale::MostraConcomitanti() {
    const QVariant operatore = cbOperatoreConcomitanti->currentData();
    if (operatore.isNull()) {
        gridConcomitanti->modello()->sostituisci(RowSet());
        return;
    }
    gridConcomitanti->modello()->sostituisci(av::lavorazioniConcomitanti(
        ConnessionePrincipale(), operatore.toInt(), idLavorazione_, editDataOraAvvio->dateTime(),
        editDataOraFine->dateTime()));
}

TFormAvanzamentoProduzioneManuale* TFormAvanzamentoProduzioneManuale::ApriConcomitante(int riga) {
    auto* altra = new TFormAvanzamentoProduzioneManuale(this);
    altra->show();
    altra->move(pos() + QPoint(20, 20));
    altra->ApriPerModificaLavorazione({concomitanti_.value(riga, "codice_bolla_lavoro"),
                                       concomitanti_.value(riga, "id_lavorazione"), 1, 0, false});
    return altra;
}

void TFormAvanzamentoProduzioneManuale::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroOperatori =
        aggiungiRegistro("Operatori", "dpOperatori", "FrameRegistroOperatori", Qt::LeftDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("cognome_operatore, nome_operatore, id_carta_chip, id_operatore, codice_operatore");
    r->ImpostaTabella("operatori");
    r->ImpostaCondizioneFissa("in_servizio");
    r->ImpostaOrdinamento("cognome_operatore, nome_operatore");
    r->AggiungiColonna("id_operatore", "ID", true, false, 20);
    r->AggiungiColonna("cognome_operatore", "Cognome", false, true, 40 * 3);
    r->AggiungiColonna("nome_operatore", "Nome", false, true, 40 * 3);
    r->AggiungiColonna("id_carta_chip", "Carta", false, false, 20 * 3);
    r->AggiungiColonna("codice_operatore", "Matricola", false, true, 20 * 3);
    r->AggiungiFiltro("cognome_operatore,nome_operatore", "Cognome o Nome");
    r->AggiungiFiltro("codice_operatore", "Matricola");
    ckMostraTutti = new QCheckBox("Mostra Tutti", this);
    ckMostraTutti->setObjectName("ckMostraTutti");
    connect(ckMostraTutti, &QCheckBox::clicked, this, [this] { eseguiProtetto([this] { MostraTuttiCambiato(); }); });
    mettiSopraRegistro("dpOperatori", ckMostraTutti);
    r->Apri();

    r = FrameRegistroLotti = aggiungiRegistro("Lotti Materiale", "dpLottiMateriale", "FrameRegistroLotti",
                                              Qt::LeftDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("id_lotto_materiale, codice_lotto_fornitore, codice_articolo, descrizione_articolo,"
                    " codice_originale, equivalente, codice_commessa, fase");
    // The lots with stock of the job order's BOM articles, of their
    // equivalents and of the job order's alternatives.
    r->ImpostaTabella(
        "(SELECT l.id_lotto_materiale, l.codice_lotto_fornitore, a.codice_articolo, a.descrizione_articolo,"
        "  x.codice_articolo AS codice_originale, a.codice_articolo <> x.codice_articolo AS equivalente,"
        "  x.codice_commessa, x.fase"
        " FROM articoli_x_commessa x"
        " JOIN articoli o ON o.codice_articolo = x.codice_articolo"
        " JOIN articoli a ON a.codice_articolo = x.codice_articolo OR a.codice_articolo = o.codice_articolo_equivalente"
        "   OR a.codice_articolo IN (SELECT y.codice_articolo_alternativo FROM articoli_x_commessa_alternativi y"
        "                            WHERE y.codice_commessa = x.codice_commessa AND y.codice_articolo = x.codice_articolo)"
        " JOIN lotti_materiale l ON l.codice_articolo = a.codice_articolo"
        " WHERE (SELECT coalesce(sum(m.quantita_movimento), 0) FROM ONLY movimenti_magazzino m"
        "        WHERE m.id_lotto_materiale = l.id_lotto_materiale) > 0) AS lotti");
    r->ImpostaCondizioneFissa("1=0");
    r->ImpostaOrdinamento("codice_articolo, id_lotto_materiale");
    r->AggiungiColonna("id_lotto_materiale", "Lotto Materiale", true, true, 20 * 4);
    r->AggiungiColonna("codice_lotto_fornitore", "Lotto Fornitore", false, true, 20 * 4);
    r->AggiungiColonna("codice_articolo", "Codice Articolo", false, true, 20 * 4);
    r->AggiungiColonna("descrizione_articolo", "Descrizione Articolo", false, true, 20 * 4);
    r->AggiungiFiltro("id_lotto_materiale", "Lotto Materiale");
    r->AggiungiFiltro("codice_lotto_fornitore", "Lotto Fornitore");
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice/Descrizione Articolo");
}

// ---- entry operations ----------------------------------------------------------------

void TFormAvanzamentoProduzioneManuale::leggiParametri(const ParametriGestione& p) {
    modo_ = p.value(2, 1).toInt();
    costoDiretto_ = modo_ == 0 && p.value(4).toBool();
    ImpostaTipologiaLavorazione(modo_ == 1 ? 0 : p.value(3).toInt());
}

void TFormAvanzamentoProduzioneManuale::ImpostaTipologiaLavorazione(int Tipologia) {
    tipologia_ = Tipologia;
    const QVariant nome = ConnessionePrincipale().scalarValue(
        "SELECT nome_tipologia FROM tipologia_lavorazione WHERE tipologia_lavorazione = :t", {{"t", Tipologia}});
    editTipologia->setText(nome.isNull() ? QString("--") : nome.toString());
}

void TFormAvanzamentoProduzioneManuale::impostaBolla(const QString& codiceBolla) {
    ticket_ = av::leggiTicket(ConnessionePrincipale(), codiceBolla);
    tipo_ = av::tipoRegistrazione(modo_, ticket_.generaSn, tipologia_);
}

void TFormAvanzamentoProduzioneManuale::mostraIntestazione() {
    editBolla->setText(ticket_.codiceBolla);
    editCommessa->setText(ticket_.codiceCommessa);
    editArticolo->setText(ticket_.codiceArticolo);
    editDescrizione->setText(ticket_.descrizioneArticolo);
    editRevisione->setText(ticket_.revisioneArticolo.toString());
    editFase->setText(QString::number(ticket_.fase));
    editAttivita->setText(ticket_.codiceAttivita);
    editDescrizioneAttivita->setText(ticket_.nomeAttivita);
    labelUnitaMisura->setText(ticket_.unitaMisura);
    labelQuantitaTotale->setText(av::formatoQuantita(ticket_.quantitaTotale));
}

void TFormAvanzamentoProduzioneManuale::ApriPerInserimentoDaBolla(const ParametriGestione& Parametri) {
    ApriPerInserimento(Parametri);
    QScopedValueRollback<bool> c(caricamento_, true);
    modifica_ = false;
    idLavorazione_ = -1;
    leggiParametri(Parametri);
    impostaBolla(Parametri.value(0).toString());
    mostraIntestazione();
    cbRisorsa->setCurrentIndex(std::max(0, cbRisorsa->findText(ticket_.risorsaAssociata)));
    risorsaCambiata();
    const QDateTime adesso = QDateTime::currentDateTime();
    editDataOraAvvio->setDateTime(adesso);
    editDataOraFine->setDateTime(adesso);
    disponiPerTipo();
    SetDatiModificati(false);
}

void TFormAvanzamentoProduzioneManuale::ApriPerModificaLavorazione(const ParametriGestione& Parametri) {
    ApriPerModifica(Parametri);
    QScopedValueRollback<bool> c(caricamento_, true);
    Connection& db = ConnessionePrincipale();
    modifica_ = true;
    idLavorazione_ = Parametri.value(1).toInt();
    leggiParametri(Parametri);
    impostaBolla(av::bollaDellaLavorazione(db, idLavorazione_));
    mostraIntestazione();
    av::Lavorazione l;
    l.tipo = tipo_;
    av::caricaLavorazione(db, idLavorazione_, ticket_, l);
    disponiPerTipo();
    mostraLavorazione(l);
    SetDatiModificati(false);
}

void TFormAvanzamentoProduzioneManuale::mostraLavorazione(const av::Lavorazione& l) {
    editQtaBuoni->setText(l.quantitaBuoni);
    editDataOraAvvio->setDateTime(l.inizio);
    editDataOraFine->setDateTime(l.fine);
    memoNote->setPlainText(l.note);
    cbRisorsa->setCurrentIndex(std::max(0, cbRisorsa->findText(l.risorsa)));
    risorsaCambiata();
    if (!l.idAllestimento.isNull())
        cbAllestimento->setCurrentIndex(std::max(0, cbAllestimento->findData(l.idAllestimento.toString())));
    RowSet o = tapmTabella({"cognome_operatore", "nome_operatore", "id_operatore", "id_carta_chip", "codice_operatore"});
    for (const av::Operatore& p : l.operatori) {
        const int r = o.appendRow();
        o.setValue(r, "cognome_operatore", p.cognome);
        o.setValue(r, "nome_operatore", p.nome);
        o.setValue(r, "id_operatore", p.idOperatore);
        o.setValue(r, "id_carta_chip", p.idCartaChip);
        o.setValue(r, "codice_operatore", p.codice);
    }
    gridOperatori->modello()->sostituisci(std::move(o));
    RowSet s = tapmTabella({"data_ora_inizio", "data_ora_fine", "codice_sospensione"});
    for (const av::Sospensione& p : l.sospensioni) {
        const int r = s.appendRow();
        s.setValue(r, "data_ora_inizio", p.inizio);
        s.setValue(r, "data_ora_fine", p.fine);
        s.setValue(r, "codice_sospensione", p.codice);
    }
    gridSospensioni->modello()->sostituisci(std::move(s));
    RowSet m = tapmTabella({"codice_articolo", "descrizione_articolo", "revisione_articolo", "codice_unita_misura",
                            "tracciabile", "id_lotto_materiale", "usato_riversato", "codice_magazzino", "qta_assoluta"});
    for (const av::MateriaPrima& p : l.materiePrime) {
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
    RowSet n = tapmTabella({"quantita", "codice_nc", "descrizione_nc", "scarto_diretto"});
    for (const av::NonConformita& p : l.nonConformita) {
        const int r = n.appendRow();
        n.setValue(r, "quantita", QVariant::fromValue(p.quantita));
        n.setValue(r, "codice_nc", p.codiceNc);
        n.setValue(r, "descrizione_nc", p.descrizioneNc);
        n.setValue(r, "scarto_diretto", p.scartoDiretto);
    }
    gridNonConformita->modello()->sostituisci(std::move(n));
    ricalcolaScarti();
    mostraSerialNumbers(l);
}

void TFormAvanzamentoProduzioneManuale::disponiPerTipo() {
    const bool kit = ticket_.prevedeAllestimento;
    const bool produzione = tipo_ == av::Tipo::Semplice;
    pnlProduzione->setVisible(produzione);
    if (produzione && !kit) pnlProduzione->setMaximumHeight(200);
    pnlGestioneSn->setVisible(tipo_ == av::Tipo::Serializzata);
    pnlPrelievi->setVisible(tipo_ == av::Tipo::Prelievo);
    const bool materie = (tipo_ == av::Tipo::Semplice || tipo_ == av::Tipo::Serializzata) && !kit;
    pnlMateriePrime->setVisible(materie);
    labelAllestimento->setVisible(kit && tipo_ != av::Tipo::Prelievo);
    cbAllestimento->setVisible(kit && tipo_ != av::Tipo::Prelievo);
    if (kit) caricaAllestimenti();
    if (tipo_ == av::Tipo::Serializzata) impostaRegistroSn();
    pnlPreformati->setVisible(tipo_ == av::Tipo::Tipologia && costoDiretto_);
    if (pnlPreformati->isVisibleTo(this)) caricaPreformati();
    if (tipo_ == av::Tipo::Prelievo)
        if (auto* f = dynamic_cast<PrelievoMaterialiProduzione*>(FramePrelievoMaterialiProduzione1)) {
            f->CaricaPrelieviCommessa(ticket_.codiceCommessa, ticket_.quantitaTotale);
            f->MostraComandiPrelievo();
        }
    FrameRegistroLotti->ImpostaCondizioneFissa(
        FrammentoSql("codice_commessa = ") + FrammentoSql::valore(ticket_.codiceCommessa) + " AND fase = " +
        FrammentoSql::valore(ticket_.fase));
    FrameRegistroLotti->Apri();
    applicaCondizioneOperatori();
}

void TFormAvanzamentoProduzioneManuale::applicaCondizioneOperatori() {
    // Job-order level opens with everybody (the box ticked); unticking lists
    // those qualified for the ticket's phase, in either mode.
    if (modo_ == 0 && caricamento_) ckMostraTutti->setChecked(true);
    if (ckMostraTutti->isChecked()) {
        FrameRegistroOperatori->ImpostaCondizioneFissa("in_servizio");
    } else {
        FrameRegistroOperatori->ImpostaCondizioneFissa(
            FrammentoSql("in_servizio AND id_operatore IN (SELECT p.id_operatore FROM operatori_x_profili_professionali p"
                         " JOIN attivita_x_profili_professionali a ON a.codice_profilo_professionale ="
                         " p.codice_profilo_professionale JOIN attivita_x_commessa f ON f.codice_attivita ="
                         " a.codice_attivita WHERE f.codice_commessa = ") +
            FrammentoSql::valore(ticket_.codiceCommessa) + " AND f.fase = " + FrammentoSql::valore(ticket_.fase) + ")");
    }
    FrameRegistroOperatori->Apri();
}

void TFormAvanzamentoProduzioneManuale::MostraTuttiCambiato() { applicaCondizioneOperatori(); }

void TFormAvanzamentoProduzioneManuale::caricaAllestimenti() {
    RowSet a = ConnessionePrincipale().query(
        "SELECT id_allestimento::text AS chiave, CAST(CASE stato WHEN 0 THEN 'ALLESTIMENTO ATTIVO'"
        " WHEN 1 THEN 'ALLESTIMENTO IN MODIFICA' WHEN 2 THEN 'IN DISALLESTIMENTO' WHEN 3 THEN 'DISALLESTITO'"
        " ELSE '>> STATO SCONOSCIUTO <<' END AS varchar(20)) AS stato_testo"
        " FROM allestimenti_x_prodotto WHERE codice_articolo = :articolo AND fase = :fase"
        " ORDER BY stato, id_allestimento DESC",
        {{"articolo", ticket_.codiceArticolo}, {"fase", ticket_.fase}});
    QSignalBlocker b(cbAllestimento);
    cbAllestimento->clear();
    cbAllestimento->addItem(QString(), QString());
    for (int i = 0; i < a.rowCount(); ++i)
        cbAllestimento->addItem(a.at(i, "chiave").asString() + " - " + a.at(i, "stato_testo").asString(),
                                a.at(i, "chiave").asString());
}

// ---- edits ---------------------------------------------------------------------------

void TFormAvanzamentoProduzioneManuale::modificato() {
    if (!caricamento_) SetDatiModificati(true);
}

void TFormAvanzamentoProduzioneManuale::risorsaCambiata() {
    editDescrizioneRisorsa->setText(cbRisorsa->currentData().toString());
    modificato();
}

void TFormAvanzamentoProduzioneManuale::ricalcolaScarti() {
    QList<av::NonConformita> nc;
    for (int i = 0; i < nc_.rowCount(); ++i)
        nc << av::NonConformita{nc_.at(i, "quantita").asDecimal(), {}, {}, nc_.at(i, "scarto_diretto").asBoolean()};
    editScarti->setText(av::formatoQuantita(av::scartiRilevati(nc)));
}

void TFormAvanzamentoProduzioneManuale::codiceNcScelto(int riga) {
    const int i = listaNc_->indiceDi(nc_.value(riga, "codice_nc"));
    if (i >= 0) {
        gridNonConformita->modello()->scrivi(riga, "codice_nc", listaNc_->righe().value(i, "codice_nc"));
        gridNonConformita->modello()->scrivi(riga, "descrizione_nc", listaNc_->righe().value(i, "descrizione_nc"));
        gridNonConformita->modello()->scrivi(riga, "scarto_diretto", listaNc_->righe().value(i, "scarto_diretto"));
    }
    ricalcolaScarti();
}

bool TFormAvanzamentoProduzioneManuale::RilascioOperatore(const PayloadRegistro& payload) {
    for (int r = 0; r < payload.righe.size(); ++r) {
        const QVariant id = payload.valore(r, "id_operatore");
        if (operatori_.locate("id_operatore", id)) {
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

void TFormAvanzamentoProduzioneManuale::AggiungiOperatore() {
    gridOperatori->impostaRigaCorrente(gridOperatori->modello()->aggiungiRiga());
    modificato();
}

void TFormAvanzamentoProduzioneManuale::operatoreScelto(int riga) {
    const QVariant id = operatori_.value(riga, "id_operatore");
    for (int i = 0; i < operatori_.rowCount(); ++i)
        if (i != riga && !id.isNull() && operatori_.value(i, "id_operatore").toInt() == id.toInt()) {
            Dlg::MessaggioDlg("L'operatore è gia stato inserito", Dlg::TipoInformazione, Dlg::Ok);
            gridOperatori->modello()->eliminaRiga(riga);
            return;
        }
    const int l = listaOperatori_->indiceDi(id);
    if (l < 0) return;
    for (const char* campo : {"cognome_operatore", "nome_operatore", "id_carta_chip", "codice_operatore"})
        gridOperatori->modello()->scrivi(riga, campo, listaOperatori_->righe().value(l, campo));
}

void TFormAvanzamentoProduzioneManuale::AggiungiSospensione() {
    const int corrente = gridSospensioni->rigaCorrente();
    if (sospensioni_.rowCount() > 0 &&
        (corrente < 0 || sospensioni_.at(corrente, "codice_sospensione").asString().isEmpty()))
        return;
    const int r = gridSospensioni->modello()->aggiungiRiga();
    const QDateTime mezzanotte(editDataOraAvvio->date(), QTime(0, 0));
    sospensioni_.setValue(r, "data_ora_inizio", mezzanotte);
    sospensioni_.setValue(r, "data_ora_fine", mezzanotte);
    gridSospensioni->modello()->rigaCambiata(r);
    gridSospensioni->impostaRigaCorrente(r);
    modificato();
}

// ---- raw materials -------------------------------------------------------------------

void TFormAvanzamentoProduzioneManuale::CalcolaMateriePrime(bool chiedi) {
    if (chiedi && Dlg::MessaggioDlg("Attenzione: ricalcolare le Materie Prime?\rDovranno essere reinseriti eventuali "
                                    "lotti materiale\rper gli articoli Tracciabili",
                                    Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    const av::Lavorazione l = DatiLavorazione();
    const Decimal base = av::quantitaBase(tipo_, l.quantitaBuoni, l.nonConformita, l.sn);
    RowSet m = tapmTabella({"codice_articolo", "descrizione_articolo", "revisione_articolo", "codice_unita_misura",
                            "tracciabile", "id_lotto_materiale", "usato_riversato", "codice_magazzino", "qta_assoluta"});
    for (const av::MateriaPrima& p :
         av::calcolaMateriePrime(ConnessionePrincipale(), ticket_.codiceCommessa, ticket_.fase, ticket_.magazzinoFase, base)) {
        const int r = m.appendRow();
        m.setValue(r, "codice_articolo", p.codiceArticolo);
        m.setValue(r, "descrizione_articolo", p.descrizioneArticolo);
        m.setValue(r, "revisione_articolo", p.revisione);
        m.setValue(r, "codice_unita_misura", p.unitaMisura);
        m.setValue(r, "tracciabile", p.tracciabile);
        m.setValue(r, "usato_riversato", 0);
        m.setValue(r, "codice_magazzino", p.magazzino);
        m.setValue(r, "qta_assoluta", QVariant::fromValue(p.qtaAssoluta));
    }
    gridMateriePrime->modello()->sostituisci(std::move(m));
    SetDatiModificati(true);
}

void TFormAvanzamentoProduzioneManuale::articoloScelto(int riga) {
    const av::MateriaPrima p =
        av::dettagliArticolo(ConnessionePrincipale(), materie_.at(riga, "codice_articolo").asString(), ticket_.magazzinoFase);
    KvaRowSetModel* m = gridMateriePrime->modello();
    m->scrivi(riga, "descrizione_articolo", p.descrizioneArticolo);
    m->scrivi(riga, "codice_unita_misura", p.unitaMisura);
    m->scrivi(riga, "tracciabile", p.tracciabile);
    m->scrivi(riga, "codice_magazzino", p.magazzino);
    m->scrivi(riga, "revisione_articolo", p.revisione);
}

std::shared_ptr<ListaLookup> TFormAvanzamentoProduzioneManuale::lottiDellaRiga(int riga) {
    if (riga < 0 || riga >= materie_.rowCount()) return nullptr;
    return ListaLookup::crea(
        ConnessionePrincipale(),
        "SELECT l.id_lotto_materiale, l.codice_lotto_fornitore, l.codice_articolo FROM lotti_materiale l"
        " JOIN articoli o ON o.codice_articolo = :articolo"
        " WHERE (l.codice_articolo = :articolo OR (:equivalenti AND (l.codice_articolo = o.codice_articolo_equivalente"
        "        OR l.codice_articolo IN (SELECT y.codice_articolo_alternativo FROM articoli_x_commessa_alternativi y"
        "                                 WHERE y.codice_commessa = :commessa AND y.codice_articolo = :articolo))))"
        "   AND (SELECT coalesce(sum(m.quantita_movimento), 0) FROM ONLY movimenti_magazzino m"
        "         JOIN articoli a ON a.codice_articolo = l.codice_articolo"
        "        WHERE m.id_lotto_materiale = l.id_lotto_materiale AND m.codice_magazzino = a.magazzino_destinazione) > 0"
        " ORDER BY l.id_lotto_materiale",
        "id_lotto_materiale", "codice_lotto_fornitore",
        {{"articolo", materie_.at(riga, "codice_articolo").asString()},
         {"equivalenti", ckConsideraEquivalenti->isChecked()},
         {"commessa", ticket_.codiceCommessa}});
}

void TFormAvanzamentoProduzioneManuale::AggiungiLotto() {
    const int riga = gridMateriePrime->rigaCorrente();
    if (riga < 0 || !materie_.at(riga, "tracciabile").asBoolean()) return;
    const QString articolo = materie_.at(riga, "codice_articolo").asString();
    const QVariant lotto = ConnessionePrincipale().scalarValue(
        "SELECT id_lotto_materiale FROM lotti_materiale WHERE codice_articolo = :a ORDER BY id_lotto_materiale LIMIT 1",
        {{"a", articolo}});
    // Inserted before the focused row: the rows below move down by one.
    const int nuova = gridMateriePrime->modello()->aggiungiRiga();
    for (int r = nuova; r > riga; --r)
        for (const RowSet::Colonna& c : materie_.colonne()) materie_.setValue(r, c.nome, materie_.value(r - 1, c.nome));
    for (const RowSet::Colonna& c : materie_.colonne()) materie_.setValue(riga, c.nome, QVariant());
    materie_.setValue(riga, "codice_articolo", articolo);
    materie_.setValue(riga, "descrizione_articolo", materie_.value(riga + 1, "descrizione_articolo"));
    materie_.setValue(riga, "tracciabile", true);
    materie_.setValue(riga, "id_lotto_materiale", lotto);
    materie_.setValue(riga, "usato_riversato", 0);
    materie_.setValue(riga, "codice_magazzino", materie_.value(riga + 1, "codice_magazzino"));
    gridMateriePrime->modello()->aggiorna();
    modificato();
}

bool TFormAvanzamentoProduzioneManuale::RilascioLotto(const PayloadRegistro& payload) {
    const int riga = gridMateriePrime->rigaCorrente();
    if (riga < 0 || payload.isEmpty()) return false;
    const QVariant lotto = payload.valore(0, "id_lotto_materiale");
    const QString articoloLotto = payload.valore(0, "codice_articolo").toString();
    for (int i = 0; i < materie_.rowCount(); ++i)
        if (materie_.at(i, "codice_articolo").asString() == articoloLotto &&
            materie_.value(i, "id_lotto_materiale").toInt() == lotto.toInt() && !materie_.value(i, "id_lotto_materiale").isNull()) {
            Dlg::MessaggioDlg("Lotto materiale è gia stato inserito", Dlg::TipoInformazione, Dlg::Ok);
            return false;
        }
    const QString articoloRiga = materie_.at(riga, "codice_articolo").asString();
    if (articoloLotto != articoloRiga &&
        !(ckConsideraEquivalenti->isChecked() &&
          KvaDBUtils::ArticoloEquivalente(ConnessionePrincipale(), articoloRiga, articoloLotto))) {
        Dlg::MessaggioDlg("Articolo trascinato diverso da quello selezionato", Dlg::TipoInformazione, Dlg::Ok);
        return false;
    }
    gridMateriePrime->modello()->scrivi(riga, "id_lotto_materiale", lotto);
    modificato();
    return true;
}

// ---- the save ------------------------------------------------------------------------

av::Lavorazione TFormAvanzamentoProduzioneManuale::DatiLavorazione() {
    av::Lavorazione l;
    l.modifica = modifica_;
    l.idLavorazione = idLavorazione_;
    l.codiceBolla = ticket_.codiceBolla;
    l.codiceCommessa = ticket_.codiceCommessa;
    l.codiceArticolo = ticket_.codiceArticolo;
    l.revisioneArticolo = ticket_.revisioneArticolo;
    l.fase = ticket_.fase;
    l.tipo = tipo_;
    l.tipologia = tipologia_;
    l.magazzinoFase = ticket_.magazzinoFase;
    l.allestimentoMostrato = cbAllestimento->isVisibleTo(this);
    if (l.allestimentoMostrato && !cbAllestimento->currentData().toString().isEmpty())
        l.idAllestimento = cbAllestimento->currentData().toInt();
    l.risorsa = cbRisorsa->currentText();
    l.inizio = editDataOraAvvio->dateTime();
    l.fine = editDataOraFine->dateTime();
    l.note = memoNote->toPlainText();
    l.quantitaBuoni = editQtaBuoni->text();
    l.scarti = editScarti->text();
    for (int i = 0; i < operatori_.rowCount(); ++i)
        if (!operatori_.value(i, "id_operatore").isNull())
            l.operatori << av::Operatore{operatori_.at(i, "id_operatore").asInteger(),
                                         operatori_.at(i, "cognome_operatore").asString(),
                                         operatori_.at(i, "nome_operatore").asString(),
                                         operatori_.at(i, "codice_operatore").asString(),
                                         operatori_.value(i, "id_carta_chip")};
    if (tipo_ != av::Tipo::Serializzata)
        for (int i = 0; i < nc_.rowCount(); ++i)
            l.nonConformita << av::NonConformita{nc_.at(i, "quantita").asDecimal(), nc_.at(i, "codice_nc").asString(),
                                                 nc_.at(i, "descrizione_nc").asString(),
                                                 nc_.at(i, "scarto_diretto").asBoolean()};
    if (pnlMateriePrime->isVisibleTo(this))
        for (int i = 0; i < materie_.rowCount(); ++i) {
            av::MateriaPrima m;
            m.codiceArticolo = materie_.at(i, "codice_articolo").asString();
            m.descrizioneArticolo = materie_.at(i, "descrizione_articolo").asString();
            m.revisione = materie_.value(i, "revisione_articolo");
            m.unitaMisura = materie_.at(i, "codice_unita_misura").asString();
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
    if (pnlPreformati->isVisibleTo(this))
        for (int i = 0; i < preformati_.rowCount(); ++i)
            l.preformati << av::Preformato{preformati_.at(i, "codice_articolo_da_preformare").asString(),
                                           preformati_.at(i, "codice_articolo_preformato").asString(),
                                           preformati_.at(i, "descrizione_fase").asString(),
                                           preformati_.at(i, "fase").asInteger(),
                                           preformati_.at(i, "giacenza_articolo_da_preformare").asDecimal(),
                                           preformati_.at(i, "giacenza_articolo_preformato").asDecimal(),
                                           preformati_.at(i, "quantita_preformata").asDecimal()};
    if (tipo_ == av::Tipo::Serializzata) {
        for (int i = 0; i < sn_.rowCount(); ++i)
            l.sn << av::SnLavorato{sn_.at(i, "sn_lavorato").asInteger(), sn_.at(i, "fase").asInteger(),
                                   sn_.at(i, "quantita_per_etichetta").asDecimal(), sn_.at(i, "custom_sn").asString()};
        for (int i = 0; i < richieste_.rowCount(); ++i) {
            av::RichiestaSn r;
            r.sn = richieste_.at(i, "sn_lavorato").asInteger();
            r.codiceArticoloAggiuntivo = richieste_.at(i, "codice_articolo_aggiuntivo").asString();
            r.codiceInfo = richieste_.at(i, "codice_info").asString();
            r.codiceRichiesta = richieste_.at(i, "codice_richiesta").asString();
            r.descrizioneRichiesta = richieste_.at(i, "descrizione_richiesta").asString();
            r.datoRichiesta = richieste_.at(i, "dato_richiesta").asString();
            r.snAggiuntivo = richieste_.value(i, "sn_aggiuntivo").isNull() ? -1 : richieste_.value(i, "sn_aggiuntivo").toInt();
            r.note = richieste_.at(i, "Note").asString();
            l.richieste << r;
        }
        for (int i = 0; i < snNc_.rowCount(); ++i)
            l.snNonConformi << av::SnNonConforme{snNc_.at(i, "sn_lavorato").asInteger(), snNc_.at(i, "fase").asInteger(),
                                                 snNc_.at(i, "codice_nc").asString(), snNc_.at(i, "descrizione_nc").asString()};
        for (int i = 0; i < infoNc_.rowCount(); ++i)
            l.infoNc << av::InfoNc{infoNc_.at(i, "sn_lavorato").asInteger(), infoNc_.at(i, "fase").asInteger(),
                                   infoNc_.at(i, "codice_nc").asString(), infoNc_.at(i, "codice_info").asString(),
                                   infoNc_.at(i, "dato_info").asString()};
    }
    return l;
}

void TFormAvanzamentoProduzioneManuale::salvaDati() {
    av::Lavorazione l = DatiLavorazione();
    av::controllaDati(l, [&] { controllaPreformati(l); });
    if (FormProgress) FormProgress->Mostra("Avvio Movimentazione Articoli...");
    try {
        idLavorazione_ = av::salvaLavorazione(ConnessionePrincipale(), l, [](const QString& testo, int posizione) {
            if (FormProgress) FormProgress->Avanza(testo, posizione);
        });
    } catch (...) {
        if (FormProgress) FormProgress->Nascondi();
        throw;
    }
    if (FormProgress) FormProgress->Nascondi();
    modifica_ = true;
}

void TFormAvanzamentoProduzioneManuale::CreaMovimentiEdEsci() {
    editCommessa->setFocus();
    // Only where the list is shown: a kit phase or a job-order-level record
    // could never satisfy it.
    if (pnlMateriePrime->isVisibleTo(this))
        av::controllaMateriePrimeCalcolate(ConnessionePrincipale(), DatiLavorazione());
    Salva();
    close();
}

void TFormAvanzamentoProduzioneManuale::closeEvent(QCloseEvent* evento) {
    TFormGestione::closeEvent(evento);
    if (!evento->isAccepted()) return;
    if (auto* frame = dynamic_cast<FrameLavorazioni*>(owner_.data())) frame->AggiornaDopoAvanzamento();
}
