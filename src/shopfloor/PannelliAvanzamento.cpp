#include "shopfloor/PannelliAvanzamento.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/forms/TFormProgress.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "db/Connection.h"
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace av = avanzamento;

namespace pannelliAvanzamento {

// ---- tables and columns ---------------------------------------------------------------

RowSet tabella(std::initializer_list<const char*> campi) {
    std::vector<RowSet::Colonna> c;
    for (const char* n : campi) c.push_back({n});
    return RowSet(c);
}

RowSet tabellaOperatori() {
    return tabella({"cognome_operatore", "nome_operatore", "id_operatore", "id_carta_chip", "codice_operatore"});
}

RowSet tabellaSospensioni() { return tabella({"data_ora_inizio", "data_ora_fine", "codice_sospensione"}); }

RowSet tabellaMaterie() {
    return tabella({"codice_articolo", "descrizione_articolo", "revisione_articolo", "codice_unita_misura",
                    "tracciabile", "id_lotto_materiale", "usato_riversato", "codice_magazzino", "qta_assoluta"});
}

ColonnaGriglia colonna(const QString& campo, const QString& didascalia, int larghezza, bool modificabile, TipoDato tipo,
                       bool visibile) {
    return colonnaGriglia(campo, didascalia, larghezza,
                          {.modificabile = modificabile, .visibile = visibile, .tipo = tipo});
}

// ---- lookups --------------------------------------------------------------------------

std::shared_ptr<ListaLookup> listaArticoli() {
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT codice_articolo, descrizione_articolo FROM articoli ORDER BY codice_articolo",
                             "codice_articolo", "descrizione_articolo");
}

std::shared_ptr<ListaLookup> listaSospensioni() {
    return ListaLookup::crea(
        ConnessionePrincipale(),
        "SELECT codice_sospensione, descrizione_sospensione FROM sospensioni ORDER BY codice_sospensione",
        "codice_sospensione", "descrizione_sospensione");
}

std::shared_ptr<ListaLookup> listaMovimento() {
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT 0 AS usato_riversato, 'Usato' AS movimento UNION ALL SELECT 1, 'Riversato'",
                             "usato_riversato", "movimento");
}

// ---- commands -------------------------------------------------------------------------

void comandiRegistrazione(const Contesto& c, TFormGestione* form, QAction*& calcola, QAction*& crea,
                          const QString& testoCrea, const QString& suggerimentoCrea, std::function<void()> faiCalcola,
                          std::function<void()> faiCrea) {
    for (QAction* a : {form->actNuovo, form->actSalva, form->actElimina, form->actStampa, form->actAnnulla})
        a->setVisible(false);
    calcola = form->barraGestione->addAction("Calcola Materie Prime");
    calcola->setObjectName("actCalcolaMateriePrime");
    crea = form->barraGestione->addAction(testoCrea);
    crea->setObjectName("actCreaMovimenti");
    crea->setToolTip(suggerimentoCrea);
    QObject::connect(calcola, &QAction::triggered, c.proprietario,
                     [f = std::move(faiCalcola), p = c.protetto] { p(f); });
    QObject::connect(crea, &QAction::triggered, c.proprietario, [f = std::move(faiCrea), p = c.protetto] { p(f); });
}

// ---- small widgets --------------------------------------------------------------------

QLineEdit* solaLettura(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

QToolBar* barra(QWidget* parent, const QString& nome, const QString& titolo) {
    auto* b = new QToolBar(titolo, parent);
    b->setObjectName(nome);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

void riempiRisorse(QComboBox* combo) {
    const RowSet macchine = ConnessionePrincipale().query(
        "SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica FROM risorse_tecnologiche"
        " ORDER BY codice_risorsa_tecnologica");
    combo->addItem(QString(), QString());
    for (int i = 0; i < macchine.rowCount(); ++i)
        combo->addItem(macchine.at(i, "codice_risorsa_tecnologica").asString(),
                       macchine.at(i, "descrizione_risorsa_tecnologica").asString());
}

QDateTimeEdit* dataOra(QWidget* parent, const char* nome, const Contesto& c) {
    auto* e = new QDateTimeEdit(parent);
    e->setObjectName(nome);
    e->setDisplayFormat("dd/MM/yyyy HH:mm");
    e->setCalendarPopup(true);
    QObject::connect(e, &QDateTimeEdit::dateTimeChanged, c.proprietario, [m = c.modificato] { m(); });
    return e;
}

QPlainTextEdit* note(QWidget* parent, const Contesto& c) {
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName("memoNote");
    e->setMaximumHeight(50);
    QObject::connect(e, &QPlainTextEdit::textChanged, c.proprietario, [m = c.modificato] { m(); });
    return e;
}

void campo(QGridLayout* g, int riga, int colonna, const QString& etichetta, QWidget* w, int span) {
    g->addWidget(new QLabel(etichetta, g->parentWidget()), riga, colonna);
    g->addWidget(w, riga, colonna + 1, 1, span);
}

// ---- toolbar commands -----------------------------------------------------------------

QAction* azioneAggiungi(const Contesto& c, QToolBar* b, KvaGriglia* const& griglia, const char* nome) {
    QAction* a = b->addAction("Aggiungi", c.proprietario, [&griglia, m = c.modificato] {
        griglia->impostaRigaCorrente(griglia->modello()->aggiungiRiga());
        m();
    });
    a->setObjectName(nome);
    return a;
}

QAction* azioneRimuovi(const Contesto& c, QToolBar* b, KvaGriglia* const& griglia, const char* nome,
                       const std::function<void()>& dopo) {
    QAction* a = b->addAction("Rimuovi", c.proprietario, [&griglia, dopo, m = c.modificato] {
        const int r = griglia->rigaCorrente();
        if (r < 0) return;
        griglia->modello()->eliminaRiga(r);
        if (dopo) dopo();
        m();
    });
    a->setObjectName(nome);
    return a;
}

QAction* azioneAggiungiMateria(const Contesto& c, QToolBar* b, KvaGriglia* const& griglia, RowSet& materie,
                               const av::Ticket& ticket) {
    QAction* a = b->addAction("Aggiungi ", c.proprietario, [&griglia, &materie, &ticket, m = c.modificato] {
        const int r = griglia->modello()->aggiungiRiga();
        materie.setValue(r, "usato_riversato", 0);
        materie.setValue(r, "codice_magazzino", ticket.magazzinoFase);
        griglia->modello()->rigaCambiata(r);
        griglia->impostaRigaCorrente(r);
        m();
    });
    a->setObjectName("actAggiungiMateriaPrima");
    return a;
}

// ---- grids ----------------------------------------------------------------------------

void grigliaOperatori(const Contesto& c, QWidget* parent, KvaGriglia*& griglia, RowSet& righe,
                      const std::shared_ptr<ListaLookup>& lista, std::function<bool(const PayloadRegistro&)> rilascio,
                      std::function<void(int)> scelto) {
    griglia = new KvaGriglia(parent, "gridOperatori");
    ColonnaGriglia id = colonna("id_operatore", "ID", 60, true, TipoDato::Intero);
    id.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = lista,
        .colonne = {{"id_operatore", "ID"}, {"cognome_operatore", "Cognome"}, {"nome_operatore", "Nome"}}});
    griglia->modello()->impostaColonne(
        {id, colonna("codice_operatore", "Matricola", 80, false, TipoDato::Testo),
         colonna("cognome_operatore", "Cognome", 150, false, TipoDato::Testo),
         colonna("nome_operatore", "Nome", 150, false, TipoDato::Testo),
         colonna("id_carta_chip", "Id Carta Chip", 90, false, TipoDato::Intero)});
    griglia->impostaRowSet(&righe);
    griglia->impostaGestoreRilascio([rilascio = std::move(rilascio), p = c.protetto](const PayloadRegistro& d, int) {
        if (d.registro != "FrameRegistroOperatori") return false;
        bool fatto = false;
        p([&] { fatto = rilascio(d); });
        return fatto;
    });
    QObject::connect(griglia->modello(), &KvaRowSetModel::cellaModificata, c.proprietario,
                     [scelto = std::move(scelto), p = c.protetto](int riga, const QString& campo) {
                         if (campo.compare("id_operatore", Qt::CaseInsensitive) == 0) p([=] { scelto(riga); });
                     });
}

void grigliaNonConformita(const Contesto& c, QWidget* parent, KvaGriglia*& griglia, RowSet& righe,
                          const std::shared_ptr<ListaLookup>& lista, bool colonnaScarto, std::function<void(int)> scelto,
                          std::function<void()> altroCampo) {
    griglia = new KvaGriglia(parent, "gridNonConformita");
    ColonnaGriglia codice = colonna("codice_nc", "Codice NC", 90, true, TipoDato::Testo);
    codice.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = lista, .colonne = {{"codice_nc", "Codice NC"}, {"descrizione_nc", "Descrizione NC"}}});
    std::vector<ColonnaGriglia> colonne{colonna("quantita", "Qta.", 60, true, TipoDato::Decimale), codice};
    if (colonnaScarto) colonne.push_back(colonna("scarto_diretto", "Scarto", 50, false, TipoDato::Booleano));
    colonne.push_back(colonna("descrizione_nc", "Descrizione NC", 250, false, TipoDato::Testo));
    griglia->modello()->impostaColonne(colonne);
    griglia->impostaRowSet(&righe);
    QObject::connect(griglia->modello(), &KvaRowSetModel::cellaModificata, c.proprietario,
                     [scelto = std::move(scelto), altroCampo = std::move(altroCampo), p = c.protetto,
                      m = c.modificato](int riga, const QString& campo) {
                         if (campo.compare("codice_nc", Qt::CaseInsensitive) == 0) p([=] { scelto(riga); });
                         else if (altroCampo) altroCampo();
                         m();
                     });
}

void grigliaMateriePrime(const Contesto& c, QWidget* parent, KvaGriglia*& griglia, RowSet& righe,
                         const std::shared_ptr<ListaLookup>& articoli, const std::shared_ptr<ListaLookup>& movimento,
                         const LookupGriglia& lotti, std::function<void(int)> scelto) {
    griglia = new KvaGriglia(parent, "gridMateriePrime");
    ColonnaGriglia articolo = colonna("codice_articolo", "Cod.Articolo", 110, true, TipoDato::Testo);
    articolo.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = articoli, .colonne = {{"codice_articolo", "Articolo"}, {"descrizione_articolo", "Descrizione"}}});
    ColonnaGriglia lotto = colonna("id_lotto_materiale", "Id Lotto", 70, true, TipoDato::Intero);
    lotto.lookup = std::make_shared<LookupGriglia>(lotti);
    ColonnaGriglia mov = colonna("usato_riversato", "Movimento", 80, true, TipoDato::Intero);
    mov.lookup = std::make_shared<LookupGriglia>(LookupGriglia{.lista = movimento});
    griglia->modello()->impostaColonne(
        {articolo, colonna("descrizione_articolo", "Desc.Articolo", 200, false, TipoDato::Testo),
         colonna("revisione_articolo", "Rev", 40, true, TipoDato::Intero),
         colonna("codice_unita_misura", "UM", 40, false, TipoDato::Testo),
         colonna("tracciabile", "Tracc.", 45, false, TipoDato::Booleano), lotto, mov,
         colonna("codice_magazzino", "Magazzino", 70, true, TipoDato::Testo),
         colonna("qta_assoluta", "Quantità", 80, true, TipoDato::Decimale)});
    griglia->impostaRowSet(&righe);
    QObject::connect(griglia->modello(), &KvaRowSetModel::cellaModificata, c.proprietario,
                     [scelto = std::move(scelto), p = c.protetto, m = c.modificato](int riga, const QString& campo) {
                         if (campo.compare("codice_articolo", Qt::CaseInsensitive) == 0) p([=] { scelto(riga); });
                         m();
                     });
}

// ---- docks ----------------------------------------------------------------------------

void dockSospensioni(const Contesto& c, QMainWindow* finestra, KvaGriglia*& griglia, RowSet& righe,
                     const std::shared_ptr<ListaLookup>& lista, QDateTimeEdit* const& avvio,
                     const std::function<void()>& aggiungi, const QString& titoloBarra) {
    auto* pannello = new QWidget;
    auto* l = new QVBoxLayout(pannello);
    QToolBar* b = barra(pannello, "barSospensioni", titoloBarra);
    b->addAction("Aggiungi", c.proprietario, aggiungi)->setObjectName("actAggiungiSospensione");
    azioneRimuovi(c, b, griglia, "actRimuoviSospensione");
    l->addWidget(b);
    griglia = new KvaGriglia(pannello, "gridSospensioni");
    ColonnaGriglia codice = colonna("codice_sospensione", "Sospensione", 100, true, TipoDato::Testo);
    codice.lookup = std::make_shared<LookupGriglia>(LookupGriglia{.lista = lista});
    ColonnaGriglia inizio = colonna("data_ora_inizio", "Data Ora Inizio", 130, true, TipoDato::DataOra);
    ColonnaGriglia fine = colonna("data_ora_fine", "Data Ora Fine", 130, true, TipoDato::DataOra);
    inizio.formato.formatoData = fine.formato.formatoData = "dd/MM/yyyy HH:mm";
    griglia->modello()->impostaColonne({inizio, fine, codice});
    griglia->impostaRowSet(&righe);
    griglia->modello()->impostaStileRiga([&righe, &avvio](int riga) {
        const av::Sospensione s{righe.at(riga, "data_ora_inizio").asDateTime(), {}, {}};
        return av::sospensioneInErrore(s, avvio->dateTime()) ? QString("cxStyleRigaConDiscordanza")
                                                             : QString("cxStyleRigaStandard");
    });
    QObject::connect(griglia->modello(), &KvaRowSetModel::datiModificati, c.proprietario, [m = c.modificato] { m(); });
    l->addWidget(griglia);
    auto* dock = new QDockWidget("Sospensioni", finestra);
    dock->setObjectName("dpSospensioni");
    dock->setWidget(pannello);
    finestra->addDockWidget(Qt::RightDockWidgetArea, dock);
}

void dockConcomitanti(const Contesto& c, QMainWindow* finestra, QComboBox*& combo, KvaGriglia*& griglia,
                      RowSet& righe, const RowSet& operatori, const std::vector<ColonnaGriglia>& altreColonne,
                      const std::function<void()>& mostra, const std::function<void(int)>& apri) {
    auto* pannello = new QWidget;
    auto* l = new QVBoxLayout(pannello);
    combo = new QComboBox(pannello);
    combo->setObjectName("editOperatoreConcomitanti");
    combo->addItem(QString(), QVariant());
    for (int i = 0; i < operatori.rowCount(); ++i)
        combo->addItem(operatori.at(i, "cognome_operatore").asString() + " " +
                           operatori.at(i, "nome_operatore").asString(),
                       operatori.value(i, "id_operatore"));
    QObject::connect(combo, &QComboBox::currentIndexChanged, c.proprietario,
                     [mostra, p = c.protetto] { p(mostra); });
    l->addWidget(combo);
    griglia = new KvaGriglia(pannello, "gridConcomitanti");
    ColonnaGriglia inizio = colonna("data_ora_inizio", "Inizio", 110, false, TipoDato::DataOra);
    ColonnaGriglia fine = colonna("data_ora_fine", "Fine", 110, false, TipoDato::DataOra);
    inizio.formato.formatoData = fine.formato.formatoData = "dd/MM/yyyy HH:mm";
    std::vector<ColonnaGriglia> colonne{colonna("id_lavorazione", "id_lavorazione", 80, false, TipoDato::Intero),
                                        inizio,
                                        fine,
                                        colonna("codice_bolla_lavoro", "Bolla", 80, false, TipoDato::Testo),
                                        colonna("codice_commessa", "Commessa", 80, false, TipoDato::Testo),
                                        colonna("codice_articolo", "Articolo", 90, false, TipoDato::Testo)};
    colonne.insert(colonne.end(), altreColonne.begin(), altreColonne.end());
    griglia->modello()->impostaColonne(colonne);
    griglia->impostaRowSet(&righe);
    pulsanteCella::ImpostaColonna(
        griglia, "id_lavorazione", [apri, p = c.protetto](int riga) { p([=] { apri(riga); }); }, true);
    l->addWidget(griglia);
    auto* dock = new QDockWidget("Lavorazioni Concomitanti", finestra);
    dock->setObjectName("dpLavorazioniConcomitanti");
    dock->setWidget(pannello);
    finestra->addDockWidget(Qt::RightDockWidgetArea, dock);
    finestra->tabifyDockWidget(finestra->findChild<QDockWidget*>("dpSospensioni"), dock);
}

void mostraConcomitanti(KvaGriglia* griglia, QComboBox* combo, int idLavorazione, QDateTimeEdit* avvio,
                        QDateTimeEdit* fine) {
    const QVariant operatore = combo->currentData();
    if (operatore.isNull()) {
        griglia->modello()->sostituisci(RowSet());
        return;
    }
    griglia->modello()->sostituisci(av::lavorazioniConcomitanti(ConnessionePrincipale(), operatore.toInt(),
                                                                idLavorazione, avvio->dateTime(), fine->dateTime()));
}

// ---- side registries ------------------------------------------------------------------

TFrameRegistroSpalla* registroOperatori(TFormGestione* form, const std::optional<FrammentoSql>& condizione,
                                        bool colonnaCarta) {
    TFrameRegistroSpalla* r =
        form->aggiungiRegistro("Operatori", "dpOperatori", "FrameRegistroOperatori", Qt::LeftDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("cognome_operatore, nome_operatore, id_carta_chip, id_operatore, codice_operatore");
    r->ImpostaTabella("operatori");
    if (condizione) r->ImpostaCondizioneFissa(*condizione);
    r->ImpostaOrdinamento("cognome_operatore, nome_operatore");
    r->AggiungiColonna("id_operatore", "ID", true, false, 20);
    r->AggiungiColonna("cognome_operatore", "Cognome", false, true, 40 * 3);
    r->AggiungiColonna("nome_operatore", "Nome", false, true, 40 * 3);
    if (colonnaCarta) r->AggiungiColonna("id_carta_chip", "Carta", false, false, 20 * 3);
    r->AggiungiColonna("codice_operatore", "Matricola", false, true, 20 * 3);
    r->AggiungiFiltro("cognome_operatore,nome_operatore", "Cognome o Nome");
    r->AggiungiFiltro("codice_operatore", "Matricola");
    return r;
}

TFrameRegistroSpalla* registroSn(TFormGestione* form, const FrammentoSql& campi) {
    TFrameRegistroSpalla* r =
        form->aggiungiRegistro("Serial Number", "dpSerialNumber", "FrameRegistroSN", Qt::LeftDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi(campi);
    r->ImpostaTabella("sn");
    r->ImpostaCondizioneFissa("1=0");
    r->ImpostaOrdinamento("fase, sn");
    return r;
}

// ---- rows -----------------------------------------------------------------------------

void aggiungiSospensione(KvaGriglia* griglia, RowSet& righe, const QDate& giorno) {
    const int r = griglia->modello()->aggiungiRiga();
    const QDateTime mezzanotte(giorno, QTime(0, 0));
    righe.setValue(r, "data_ora_inizio", mezzanotte);
    righe.setValue(r, "data_ora_fine", mezzanotte);
    griglia->modello()->rigaCambiata(r);
    griglia->impostaRigaCorrente(r);
}

RowSet righeOperatori(const QList<av::Operatore>& operatori) {
    RowSet o = tabellaOperatori();
    for (const av::Operatore& p : operatori) {
        const int r = o.appendRow();
        o.setValue(r, "cognome_operatore", p.cognome);
        o.setValue(r, "nome_operatore", p.nome);
        o.setValue(r, "id_operatore", p.idOperatore);
        o.setValue(r, "id_carta_chip", p.idCartaChip);
        o.setValue(r, "codice_operatore", p.codice);
    }
    return o;
}

RowSet righeSospensioni(const QList<av::Sospensione>& sospensioni) {
    RowSet s = tabellaSospensioni();
    for (const av::Sospensione& p : sospensioni) {
        const int r = s.appendRow();
        s.setValue(r, "data_ora_inizio", p.inizio);
        s.setValue(r, "data_ora_fine", p.fine);
        s.setValue(r, "codice_sospensione", p.codice);
    }
    return s;
}

RowSet righeMaterie(const QList<av::MateriaPrima>& materie) {
    RowSet m = tabellaMaterie();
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
    return m;
}

QList<av::Operatore> operatoriDi(const RowSet& righe) {
    QList<av::Operatore> o;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (!righe.value(i, "id_operatore").isNull())
            o << av::Operatore{righe.at(i, "id_operatore").asInteger(), righe.at(i, "cognome_operatore").asString(),
                               righe.at(i, "nome_operatore").asString(), righe.at(i, "codice_operatore").asString(),
                               righe.value(i, "id_carta_chip")};
    return o;
}

QList<av::Sospensione> sospensioniDi(const RowSet& righe) {
    QList<av::Sospensione> s;
    for (int i = 0; i < righe.rowCount(); ++i)
        s << av::Sospensione{righe.at(i, "data_ora_inizio").asDateTime(), righe.at(i, "data_ora_fine").asDateTime(),
                             righe.at(i, "codice_sospensione").asString()};
    return s;
}

av::MateriaPrima materiaDi(const RowSet& righe, int i) {
    av::MateriaPrima m;
    m.codiceArticolo = righe.at(i, "codice_articolo").asString();
    m.revisione = righe.value(i, "revisione_articolo");
    m.tracciabile = righe.at(i, "tracciabile").asBoolean();
    m.idLotto = righe.value(i, "id_lotto_materiale");
    m.riversato = righe.value(i, "usato_riversato").toInt() == 1;
    m.magazzino = righe.at(i, "codice_magazzino").asString();
    m.qtaAssoluta = righe.at(i, "qta_assoluta").asDecimal().abs();
    return m;
}

void datiTicket(av::Lavorazione& l, const av::Ticket& ticket) {
    l.codiceBolla = ticket.codiceBolla;
    l.codiceCommessa = ticket.codiceCommessa;
    l.codiceArticolo = ticket.codiceArticolo;
    l.revisioneArticolo = ticket.revisioneArticolo;
    l.fase = ticket.fase;
    l.magazzinoFase = ticket.magazzinoFase;
}

// ---- rules ----------------------------------------------------------------------------

void copiaOperatore(KvaGriglia* griglia, int riga, ListaLookup& lista, int l) {
    for (const char* campo : {"cognome_operatore", "nome_operatore", "id_carta_chip", "codice_operatore"})
        griglia->modello()->scrivi(riga, campo, lista.righe().value(l, campo));
}

void aggiungiOperatore(KvaGriglia* griglia, RowSet& righe, const PayloadRegistro& payload, int r) {
    const int riga = griglia->modello()->aggiungiRiga();
    for (const char* campo : {"cognome_operatore", "nome_operatore", "id_carta_chip", "codice_operatore", "id_operatore"})
        righe.setValue(riga, campo, payload.valore(r, campo));
    griglia->modello()->rigaCambiata(riga);
}

int scriviCodiceNc(KvaGriglia* griglia, const RowSet& righe, ListaLookup& lista, int riga) {
    const int i = lista.indiceDi(righe.value(riga, "codice_nc"));
    if (i < 0) return -1;
    griglia->modello()->scrivi(riga, "codice_nc", lista.righe().value(i, "codice_nc"));
    griglia->modello()->scrivi(riga, "descrizione_nc", lista.righe().value(i, "descrizione_nc"));
    return i;
}

void articoloScelto(KvaGriglia* griglia, const RowSet& righe, int riga, const QString& magazzino) {
    const av::MateriaPrima p =
        av::dettagliArticolo(ConnessionePrincipale(), righe.at(riga, "codice_articolo").asString(), magazzino);
    KvaRowSetModel* m = griglia->modello();
    m->scrivi(riga, "descrizione_articolo", p.descrizioneArticolo);
    m->scrivi(riga, "codice_unita_misura", p.unitaMisura);
    m->scrivi(riga, "tracciabile", p.tracciabile);
    m->scrivi(riga, "codice_magazzino", p.magazzino);
    m->scrivi(riga, "revisione_articolo", p.revisione);
}

bool confermaRicalcolo() {
    return Dlg::MessaggioDlg("Attenzione: ricalcolare le Materie Prime?\rDovranno essere reinseriti eventuali "
                             "lotti materiale\rper gli articoli Tracciabili",
                             Dlg::TipoConferma, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
}

void conProgresso(const std::function<void(const av::Passo&)>& f) {
    if (FormProgress) FormProgress->Mostra("Avvio Movimentazione Articoli...");
    try {
        f([](const QString& testo, int posizione) {
            if (FormProgress) FormProgress->Avanza(testo, posizione);
        });
    } catch (...) {
        if (FormProgress) FormProgress->Nascondi();
        throw;
    }
    if (FormProgress) FormProgress->Nascondi();
}

}  // namespace pannelliAvanzamento
