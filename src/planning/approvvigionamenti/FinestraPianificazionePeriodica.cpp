/*
 * Leads the user from proposed articles to a created plan, with the calculations left to the
 * functions of pp. btnCalcola fills candidati_, and rows dragged to the lower grid are copied into
 * daPianificare_, where quantities can be edited. CalcolaTempi hands that list to pp and shows the
 * hours, btnCreaCommesse fetches the sized articles into pianificati_, and btnCrea passes those on
 * to be created. The inserito flag on the candidates ties the two grids together: adding sets it,
 * deleting clears it, and the upper grid colours its rows by it. The variant decides which columns
 * show, whether rows can be added by hand and whether the window closes at the end.
 */
#include "planning/approvvigionamenti/FinestraPianificazionePeriodica.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/ListaLookup.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDate.h"
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace pp = pianificazionePeriodica;

namespace {
// Names both the upper grid and its drag payloads. rilascioArticoli compares against it, so the
// source and the check cannot drift apart.
const QString PeriodicaRegistroCandidati = QStringLiteral("gridArticoliDaProdurre");
}  // namespace

FinestraPianificazionePeriodica::FinestraPianificazionePeriodica(QWidget* owner, pp::Variante variante)
    : TFormKanvatra(owner), variante_(variante) {
    // Closing only hides the window; the object and its row sets stay alive afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Connection& db = ConnessionePrincipale();
    // WHERE false yields no rows, while the casts still give each column a name and a type. The
    // result is an empty list that rows can be appended to.
    daPianificare_ = db.query("SELECT CAST(NULL AS text) AS codice_articolo, CAST(NULL AS integer) AS revisione_articolo,"
                              " CAST(NULL AS text) AS descrizione_articolo, CAST(NULL AS numeric) AS quantita_da_produrre,"
                              " CAST(NULL AS text) AS codice_unita_misura WHERE false");
    auto* centro = new QSplitter(Qt::Vertical, this);
    auto* alto = new QWidget(centro);
    auto* g = new QGridLayout(alto);
    auto data = [&](const QString& testo, const char* nome, int colonna) {
        g->addWidget(new QLabel(testo, alto), 0, colonna);
        auto* d = new KvaEditData(alto);
        d->setObjectName(nome);
        g->addWidget(d, 1, colonna);
        return d;
    };
    edDataLimite = data("Data Limite", "edDataLimite", 0);
    g->addWidget(new QLabel("Fattore Sottoscorta", alto), 0, 1);
    edFattireSottoscorta = new QDoubleSpinBox(alto);
    edFattireSottoscorta->setObjectName("edFattireSottoscorta");
    edFattireSottoscorta->setRange(0, 100);
    edFattireSottoscorta->setValue(1);
    g->addWidget(edFattireSottoscorta, 1, 1);
    edDataConsumiDal = data("Controllo Consumi Articolo dal", "edDataConsumiDal", 2);
    edDataConsumiAl = data("al", "edDataConsumiAl", 3);
    btnCalcola = new QPushButton("Calcola", alto);
    btnCalcola->setObjectName("btnCalcola");
    g->addWidget(btnCalcola, 1, 4);
    gridArticoliDaProdurre = new KvaGriglia(alto, PeriodicaRegistroCandidati);
    // The grid is given the address of the member, so btnCalcolaClick can assign a new result to
    // candidati_ and then only has to refresh the model.
    gridArticoliDaProdurre->impostaRowSet(&candidati_);
    gridArticoliDaProdurre->modello()->impostaSolaLettura(true);
    gridArticoliDaProdurre->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice", 100), colonnaGriglia("descrizione_articolo", "Descrizione", 200),
         colonnaGriglia("codice_unita_misura", "UM", 35),
         colonnaGriglia("diametro", "Diametro", 60, {.visibile = variante == pp::Variante::Sviluppo}),
         colonnaGriglia("giacenza", "Giacenza", 70), colonnaGriglia("impegno_approvigionamento", "Imp. Appr.", 70),
         colonnaGriglia("quantita_consumata", "Consumo Mensile", 80, {.formato = {.maschera = "0.0#"}}),
         colonnaGriglia("codice_classe_articolo", "Classe", 50), colonnaGriglia("lotto_economico", "Lotto Eco", 60),
         colonnaGriglia("quantita_minima", "Qta Min", 60), colonnaGriglia("quantita_massima", "Qta Max", 60),
         colonnaGriglia("sottoscorta", "Sottoscorta", 70), colonnaGriglia("sottoscorta_max", "Sottosc. Max", 70),
         colonnaGriglia("min_data_utile", "Data Utile MIN", 90)});
    // An article already on the list takes precedence over negative stock: with inserito true and
    // giacenza -5 the row gets cxStyleDistintaAttivita.
    gridArticoliDaProdurre->modello()->impostaStileRiga([this](int r) {
        if (candidati_.at(r, "inserito").asBoolean()) return QStringLiteral("cxStyleDistintaAttivita");
        return candidati_.at(r, "giacenza").asDecimal() < Decimal() ? QStringLiteral("cxStyleMovimentiMagazzinoNegativi")
                                                                   : QString();
    });
    // Classi groups by the diameter, while the column itself is visible only in Sviluppo.
    if (variante == pp::Variante::Classi) gridArticoliDaProdurre->raggruppa({"diametro"});
    gridArticoliDaProdurre->impostaSelezioneMultipla(true);
    // Only the article code travels with the drag, so the drop has to find the candidate rows
    // again by that code.
    gridArticoliDaProdurre->impostaTrascinamento(PeriodicaRegistroCandidati, {"codice_articolo"});
    g->addWidget(gridArticoliDaProdurre, 2, 0, 1, 5);
    centro->addWidget(alto);

    auto* basso = new QWidget(centro);
    auto* h = new QHBoxLayout(basso);
    pagineLista = new QStackedWidget(basso);
    gridDaPianificare = new KvaGriglia(pagineLista, "gridArticoliDaPianificare");
    gridDaPianificare->impostaRowSet(&daPianificare_);
    gridDaPianificare->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 110),
         colonnaGriglia("revisione_articolo", "Rev.", 35, {.visibile = variante == pp::Variante::Classi}),
         colonnaGriglia("descrizione_articolo", "Descrizione", 220),
         colonnaGriglia("quantita_da_produrre", "Qta da Produrre", 90, {.modificabile = true}),
         colonnaGriglia("codice_unita_misura", "UM", 35)});
    // The drop position is ignored, because new rows are appended at the end.
    gridDaPianificare->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioArticoli(p); });
    if (variante == pp::Variante::Sviluppo) {
        // Rows added by hand name their article through its look-up.
        articoliManuali_ = pp::listaArticoliManuali(db);
        // Index 0 is codice_articolo only because it comes first in impostaColonne above.
        // Reordering those columns would put the look-up on another field.
        gridDaPianificare->modello()->modificaColonna(0, [this](ColonnaGriglia& c) {
            c.modificabile = true;
            c.lookup = std::make_shared<const LookupGriglia>(LookupGriglia{
                .lista = articoliManuali_, .colonne = {{"codice_articolo", "Articolo"}, {"descrizione_articolo", "Descrizione"}}});
        });
        // The test on the field name also keeps the description and unit written by
        // articoloManualeScelto from starting it again, should those writes be signalled too.
        connect(gridDaPianificare->modello(), &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
            if (campo.compare("codice_articolo", Qt::CaseInsensitive) == 0) articoloManualeScelto(riga);
        });
    }
    gridPianificati = new KvaGriglia(pagineLista, "gridArticoliPianificati");
    // This grid gets its columns in btnCreaCommesseClick, together with its rows.
    gridPianificati->impostaRowSet(&pianificatiRs_);
    gridPianificati->modello()->impostaSolaLettura(true);
    pagineLista->addWidget(gridDaPianificare);
    pagineLista->addWidget(gridPianificati);
    h->addWidget(pagineLista, 1);
    navBarLista = new TFrameNavBarGriglia(basso);
    navBarLista->setObjectName("FrameNavBarLista");
    navBarLista->ImpostaGriglia(gridDaPianificare);
    navBarLista->nbiAggiungi->setVisible(variante == pp::Variante::Sviluppo);
    navBarLista->setVisible(variante == pp::Variante::Sviluppo);
    // The bar's own delete is replaced because EliminaRiga must also clear the inserito flag on
    // the candidate, which the bar knows nothing about.
    disconnect(navBarLista->nbiElimina, nullptr, navBarLista, nullptr);
    connect(navBarLista->nbiElimina, &QAction::triggered, this, [this] { EliminaRiga(); });
    h->addWidget(navBarLista);
    auto* pulsanti = new QVBoxLayout;
    auto pulsante = [&](const QString& testo, const char* nome) {
        auto* b = new QPushButton(testo, basso);
        b->setObjectName(nome);
        pulsanti->addWidget(b);
        return b;
    };
    btnCalcolaTempi = pulsante("Calcola Tempi", "btnCalcolaTempi");
    lblOreNecessarie = new QLabel(basso);
    lblOreNecessarie->setObjectName("lblOreNecessarie");
    lblOreInCorso = new QLabel(basso);
    lblOreInCorso->setObjectName("lblOreInCorso");
    pulsanti->addWidget(lblOreNecessarie);
    pulsanti->addWidget(lblOreInCorso);
    btnCreaCommesse = pulsante(">> Crea Commesse di Produzione", "btnCreaCommesse");
    btnVediArticoli = pulsante("<", "btnVediArticoli");
    btnCrea = pulsante(variante == pp::Variante::Sviluppo ? ">> OK" : ">>", "btnCrea");
    pulsanti->addStretch();
    h->addLayout(pulsanti);
    centro->addWidget(basso);
    setCentralWidget(centro);

    connect(btnCalcola, &QPushButton::clicked, this, [this] { btnCalcolaClick(); });
    connect(btnCalcolaTempi, &QPushButton::clicked, this, [this] { CalcolaTempi(); });
    connect(btnCreaCommesse, &QPushButton::clicked, this, [this] { btnCreaCommesseClick(); });
    connect(btnVediArticoli, &QPushButton::clicked, this, [this] { btnVediArticoliClick(); });
    connect(btnCrea, &QPushButton::clicked, this, [this] { btnCreaClick(); });

    const KvaDate::PeriodoConsumi consumi = KvaDate::ConsumiStessaStagione(db.oggi());
    edDataConsumiDal->impostaData(consumi.dal);
    edDataConsumiAl->impostaData(consumi.al);
    leggiOrdine(owner);
    resize(1200, 800);
    // This only warns; the window opens all the same. The start date counts from midnight, so an
    // order starting today already triggers it at nine in the morning. Without a valid start date
    // the check is skipped.
    if (ordine_.inizio.isValid() && db.adesso() > QDateTime(ordine_.inizio, QTime(0, 0)))
        Dlg::MessaggioDlg("ATTENZIONE: Si sta cercando di Pianifcare un Ordine\r\ncon Data Inizio Minore di quella attuale",
                          Dlg::TipoInformazione, Dlg::Ok);
}

FinestraPianificazionePeriodica::~FinestraPianificazionePeriodica() {
    // The row sets are members and are destroyed before the base class deletes the child grids, so
    // the grids must let go of them here.
    for (KvaGriglia* g : {gridArticoliDaProdurre, gridDaPianificare, gridPianificati}) g->impostaRowSet(nullptr);
}

void FinestraPianificazionePeriodica::articoloManualeScelto(int riga) {
    // A negative index means the code is not in the look-up list. Both fields are then emptied, so
    // the row does not keep the description and unit of the article chosen before.
    const int l = articoliManuali_->indiceDi(daPianificare_.value(riga, "codice_articolo"));
    const RowSet& articoli = articoliManuali_->righe();
    for (const char* c : {"descrizione_articolo", "codice_unita_misura"})
        gridDaPianificare->modello()->scrivi(riga, c, l < 0 ? QVariant() : articoli.value(l, c));
}

void FinestraPianificazionePeriodica::leggiOrdine(QWidget* owner) {
    // Without an owner ordine_ keeps its initial value.
    if (!owner) return;
    int id = 0;
    QDateTime inizio, fine;
    // The owner is asked by method name, so this window need not know its class. The methods must
    // be invokable and return exactly these types; if a call fails, the variable keeps its
    // starting value, 0 for the id and an invalid date for the other two.
    QMetaObject::invokeMethod(owner, "IdOrdineInterno", Qt::DirectConnection, Q_RETURN_ARG(int, id));
    QMetaObject::invokeMethod(owner, "DataInizioPeriodo", Qt::DirectConnection, Q_RETURN_ARG(QDateTime, inizio));
    QMetaObject::invokeMethod(owner, "DataFinePeriodo", Qt::DirectConnection, Q_RETURN_ARG(QDateTime, fine));
    ordine_ = {id, inizio.date(), fine.date()};
}

void FinestraPianificazionePeriodica::btnCalcolaClick() {
    pp::Parametri p;
    p.dataLimite = edDataLimite->data();
    // A double cannot hold a value such as 1.15 exactly, so it is rounded to the two decimals a
    // QDoubleSpinBox shows by default.
    p.fattore = Decimal::fromDouble(edFattireSottoscorta->value()).roundHalfAwayFromZero(2);
    p.consumiDal = edDataConsumiDal->data();
    p.consumiAl = edDataConsumiAl->data();
    // The candidates are replaced as a whole, but the lower list is left as it is. The check by
    // code in AggiungiArticolo still keeps a listed article from being added twice.
    candidati_ = pp::candidati(ConnessionePrincipale(), variante_, p);
    gridArticoliDaProdurre->modello()->aggiorna();
}

bool FinestraPianificazionePeriodica::rilascioArticoli(const PayloadRegistro& payload) {
    // A payload from another source is refused with false. An accepted one returns true even if no
    // row ends up on the list.
    if (payload.registro != PeriodicaRegistroCandidati) return false;
    for (int i = 0; i < payload.righe.size(); ++i)
        for (int r = 0; r < candidati_.rowCount(); ++r)
            if (candidati_.value(r, "codice_articolo") == payload.valore(i, "codice_articolo")) AggiungiArticolo(r);
    return true;
}

void FinestraPianificazionePeriodica::AggiungiArticolo(int r) {
    const QString codice = candidati_.at(r, "codice_articolo").asString();
    // Tested before anything is written, so a refused article leaves both row sets unchanged.
    if (candidati_.at(r, "caratteristica").asDecimal().isZero()) {
        Dlg::MessaggioDlg("Attenzione l'articolo" + codice + " non ha Distinta Completa (Caratteristica = 0)",
                          Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // One row per article: if the code is already listed, that row keeps its quantity, perhaps
    // edited by hand, and no message is shown.
    for (int i = 0; i < daPianificare_.rowCount(); ++i)
        if (daPianificare_.at(i, "codice_articolo").asString() == codice) return;
    const int n = daPianificare_.appendRow();
    for (const char* c : {"codice_articolo", "descrizione_articolo", "codice_unita_misura"})
        daPianificare_.setValue(n, c, candidati_.value(r, c));
    // Only Classi takes the revision from the candidate; otherwise it is set to 0.
    daPianificare_.setValue(n, "revisione_articolo",
                            variante_ == pp::Variante::Classi ? candidati_.value(r, "revisione_articolo") : QVariant(0));
    // This is just a starting figure, worked out from the shortage and the economic lot; the
    // column stays editable.
    daPianificare_.setValue(n, "quantita_da_produrre",
                            QVariant::fromValue(pp::quantitaProposta(variante_, candidati_.at(r, "sottoscorta").asDecimal(),
                                                                     candidati_.at(r, "lotto_economico").asDecimal())));
    candidati_.setValue(r, "inserito", true);
    // The values were written straight into the row sets and not through the models, so both grids
    // have to be refreshed by hand.
    gridDaPianificare->modello()->aggiorna();
    gridArticoliDaProdurre->modello()->aggiorna();
}

void FinestraPianificazionePeriodica::EliminaRiga() {
    const int r = gridDaPianificare->rigaCorrente();
    if (r < 0 || r >= daPianificare_.rowCount()) return;
    if (Dlg::MessaggioDlg("Eliminare la riga selezionata?", Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // The flags are cleared before deleteRow, because the code to look for is read from the row
    // about to go. Every candidate with that code is released; a hand-added article that is not
    // among the candidates matches none.
    for (int i = 0; i < candidati_.rowCount(); ++i)
        if (candidati_.value(i, "codice_articolo") == daPianificare_.value(r, "codice_articolo"))
            candidati_.setValue(i, "inserito", false);
    daPianificare_.deleteRow(r);
    gridDaPianificare->modello()->aggiorna();
    gridArticoliDaProdurre->modello()->aggiorna();
}

void FinestraPianificazionePeriodica::CalcolaTempi() {
    QList<pp::RigaDaPianificare> righe;
    // A null revision counts as 0. Rows added by hand need this, since articoloManualeScelto fills
    // in only the description and the unit.
    for (int i = 0; i < daPianificare_.rowCount(); ++i)
        righe.append({daPianificare_.at(i, "codice_articolo").asString(),
                      daPianificare_.value(i, "revisione_articolo").isNull()
                          ? 0
                          : daPianificare_.at(i, "revisione_articolo").asInteger(),
                      daPianificare_.at(i, "quantita_da_produrre").asDecimal()});
    Connection& db = ConnessionePrincipale();
    const Decimal ore = pp::scriviDaPianificare(db, righe);
    lblOreNecessarie->setText("Ore Necessarie:" + ore.toString(2));
    lblOreInCorso->setText("Ore In Corso:" + pp::oreInCorso(db).toString(2));
}

void FinestraPianificazionePeriodica::btnCreaCommesseClick() {
    // The result is kept as a member because btnCreaClick passes it to pp::crea. pianificatiRs_ is
    // just a copy for the grid, so changing that row set would not change what is created.
    pianificati_ = pp::dimensiona(ConnessionePrincipale(), variante_, edDataLimite->data());
    pianificatiRs_ = ConnessionePrincipale().query(
        "SELECT CAST(NULL AS text) AS codice_articolo, CAST(NULL AS integer) AS revisione_articolo,"
        " CAST(NULL AS text) AS descrizione_articolo, CAST(NULL AS text) AS codice_unita_misura,"
        " CAST(NULL AS numeric) AS giacenza, CAST(NULL AS numeric) AS quantita_necessaria,"
        " CAST(NULL AS numeric) AS disponibilita, CAST(NULL AS numeric) AS quantita_da_produrre,"
        " CAST(NULL AS integer) AS livello WHERE false");
    for (const pp::Pianificato& p : pianificati_) {
        const int n = pianificatiRs_.appendRow();
        pianificatiRs_.setValue(n, "codice_articolo", p.codiceArticolo);
        pianificatiRs_.setValue(n, "revisione_articolo", p.revisione);
        pianificatiRs_.setValue(n, "descrizione_articolo", p.descrizione);
        pianificatiRs_.setValue(n, "codice_unita_misura", p.unitaMisura);
        pianificatiRs_.setValue(n, "giacenza", QVariant::fromValue(p.giacenza));
        pianificatiRs_.setValue(n, "quantita_necessaria", QVariant::fromValue(p.quantitaNecessaria));
        pianificatiRs_.setValue(n, "disponibilita", QVariant::fromValue(p.disponibilita));
        pianificatiRs_.setValue(n, "quantita_da_produrre", QVariant::fromValue(p.quantita));
        // The level has no column in the grid, but the style rule below reads it.
        pianificatiRs_.setValue(n, "livello", p.livello);
    }
    gridPianificati->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 110), colonnaGriglia("revisione_articolo", "Rev", 35),
         colonnaGriglia("descrizione_articolo", "Descrizione", 200), colonnaGriglia("codice_unita_misura", "UM", 35),
         colonnaGriglia("giacenza", "Giacenza", 70), colonnaGriglia("quantita_necessaria", "Qta Necessaria", 80),
         colonnaGriglia("disponibilita", "Disponibilità", 80),
         colonnaGriglia("quantita_da_produrre", "Qta da Produrre", 80)});
    // With giacenza 5 a row at livello 1 gets the first style and one at livello 0 gets none. With
    // giacenza -2 the row is marked as negative at any level, and with 0 it stays plain.
    gridPianificati->modello()->impostaStileRiga([this](int r) {
        const Decimal giacenza = pianificatiRs_.at(r, "giacenza").asDecimal();
        if (giacenza > Decimal() && pianificatiRs_.at(r, "livello").asInteger() > 0)
            return QStringLiteral("cxStyleChiavePrimariaRegistroPrincipale");
        return giacenza < Decimal() ? QStringLiteral("cxStyleMovimentiMagazzinoNegativi") : QString();
    });
    gridPianificati->modello()->aggiorna();
    pagineLista->setCurrentWidget(gridPianificati);
    // The bar works on gridDaPianificare, which is no longer the page shown.
    navBarLista->setVisible(false);
}

void FinestraPianificazionePeriodica::btnVediArticoliClick() {
    // Only the page changes: pianificati_ is kept, so btnCrea would still pass the last sized
    // result.
    pagineLista->setCurrentWidget(gridDaPianificare);
    // The same rule as in the constructor, so going back does not reveal the bar in a variant that
    // never had it.
    navBarLista->setVisible(variante_ == pp::Variante::Sviluppo);
}

void FinestraPianificazionePeriodica::btnCreaClick() {
    // An EKvaError is shown and the window stays open with its data, so the user can try again.
    // Other exceptions are not caught here.
    try {
        pp::crea(ConnessionePrincipale(), variante_, ordine_, pianificati_);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    // Any other variant ends here, without a message and with the window still open.
    if (variante_ != pp::Variante::Sviluppo) return;
    Dlg::MessaggioDlg(pp::MsgCreazioneCompletata, Dlg::TipoInformazione, Dlg::Ok);
    close();
}
