/*
 * Lets the user pick customer orders and runs a purchase or semi-finished report on them. Two row
 * sets, disponibili_ and scelti_, each feed a grid, and sposta moves rows between them in either
 * direction. CalcolaClick writes the chosen order ids to a working table, commits, and then opens
 * the query named by NomeQuery in a TFormDebug, which is how the selection reaches the report.
 */
#include "planning/approvvigionamenti/TFormOrdiniClientePerPianificazioneAcquisti.h"
#include "core/Schermo.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/querybuilder/TFormDebug.h"
#include "db/Connection.h"
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormOrdiniClientePerPianificazioneAcquisti::TFormOrdiniClientePerPianificazioneAcquisti(QWidget* owner)
    : QDialog(owner) {
    setObjectName("TFormOrdiniClientePerPianificazioneAcquisti");
    setWindowTitle("Pianifica Ordini per Acquisti");
    Connection& db = ConnessionePrincipale();
    // The join to the lines keeps orders with at least one line in state 0; DISTINCT is needed
    // because an order with three such lines would otherwise be listed three times.
    disponibili_ = db.query(
        "SELECT DISTINCT o.id_ordine_cliente, c.nome_soggetto, o.data_ordine FROM ordini_clienti o"
        "  JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
        "  JOIN ordini_clienti_righe r ON r.id_ordine_cliente = o.id_ordine_cliente"
        " WHERE r.stato_riga = 0 ORDER BY o.id_ordine_cliente");
    // WHERE false returns no rows but gives scelti_ the same three columns, which sposta needs to
    // set values by name.
    scelti_ = db.query("SELECT o.id_ordine_cliente, c.nome_soggetto, o.data_ordine FROM ordini_clienti o"
                       " JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto WHERE false");
    auto* g = new QGridLayout(this);
    // The grids work on pointers to the member row sets, so what sposta changes there is what they
    // display once refreshed.
    auto griglia = [this](RowSet* rs, const char* nome) {
        auto* k = new KvaGriglia(this, nome);
        k->impostaRowSet(rs);
        k->modello()->impostaSolaLettura(true);
        k->impostaSelezioneMultipla(true);
        k->modello()->impostaColonne({colonnaGriglia("id_ordine_cliente", "Ordine", 70),
                                      colonnaGriglia("nome_soggetto", "Soggetto", 180),
                                      colonnaGriglia("data_ordine", "Data", 85)});
        return k;
    };
    gridOrdini = griglia(&disponibili_, "gridOrdini");
    gridScelti = griglia(&scelti_, "gridScelti");
    auto* centro = new QVBoxLayout;
    btnInserisci = new QPushButton("Inserisci >", this);
    btnInserisci->setObjectName("btnInserisci");
    btnRimuovi = new QPushButton("< Rimuovi", this);
    btnRimuovi->setObjectName("btnRimuovi");
    centro->addStretch();
    centro->addWidget(btnInserisci);
    centro->addWidget(btnRimuovi);
    centro->addStretch();
    g->addWidget(gridOrdini, 0, 0);
    g->addLayout(centro, 0, 1);
    g->addWidget(gridScelti, 0, 2);
    auto* opzioni = new QHBoxLayout;
    opzioni->addWidget(new QLabel("Solo articoli Mancanti", this));
    cbSoloMancanti = new QComboBox(this);
    cbSoloMancanti->setObjectName("cbSoloMancanti");
    cbSoloMancanti->addItems({"SI", "NO"});
    opzioni->addWidget(cbSoloMancanti);
    opzioni->addWidget(new QLabel("Tipo Report", this));
    cbTipoReport = new QComboBox(this);
    cbTipoReport->setObjectName("cbTipoReport");
    cbTipoReport->addItems({"Acquisto Materie Prime", "Semilavorati"});
    opzioni->addWidget(cbTipoReport);
    opzioni->addStretch();
    btnCalcola = new QPushButton("Calcola", this);
    btnCalcola->setObjectName("btnCalcola");
    opzioni->addWidget(btnCalcola);
    opzioni->addWidget(schermo::pulsanteEsci(this));
    g->addLayout(opzioni, 1, 0, 1, 3);
    connect(btnInserisci, &QPushButton::clicked, this, [this] { InserisciClick(); });
    connect(btnRimuovi, &QPushButton::clicked, this, [this] { RimuoviClick(); });
    connect(btnCalcola, &QPushButton::clicked, this, [this] { CalcolaClick(); });
    resize(760, 480);
}

// Members are destroyed before the QDialog base deletes its child widgets, so the grids outlive
// the row sets; detaching them first keeps them from holding dangling pointers.
TFormOrdiniClientePerPianificazioneAcquisti::~TFormOrdiniClientePerPianificazioneAcquisti() {
    gridOrdini->impostaRowSet(nullptr);
    gridScelti->impostaRowSet(nullptr);
}

void TFormOrdiniClientePerPianificazioneAcquisti::sposta(KvaGriglia* da, RowSet& origine, RowSet& destinazione,
                                                          KvaGriglia* a) {
    std::vector<int> righe = da->righeSelezionate();
    // With nothing selected the current row is moved; with no current row either, the list stays
    // empty and nothing changes.
    if (righe.empty() && da->rigaCorrente() >= 0) righe.push_back(da->rigaCorrente());
    std::sort(righe.begin(), righe.end());
    // All rows are copied before any is deleted, so the indexes stay valid. They are appended at
    // the end, so an order moved back does not return to its sorted place.
    for (int r : righe) {
        const int n = destinazione.appendRow();
        for (const char* c : {"id_ordine_cliente", "nome_soggetto", "data_ordine"})
            destinazione.setValue(n, c, origine.value(r, c));
    }
    // Deletes from the highest index down: with rows 1 and 3, removing 1 first would shift row 3
    // to 2.
    for (auto it = righe.rbegin(); it != righe.rend(); ++it) origine.deleteRow(*it);
    da->modello()->aggiorna();
    a->modello()->aggiorna();
}

void TFormOrdiniClientePerPianificazioneAcquisti::InserisciClick() {
    sposta(gridOrdini, disponibili_, scelti_, gridScelti);
}

void TFormOrdiniClientePerPianificazioneAcquisti::RimuoviClick() {
    sposta(gridScelti, scelti_, disponibili_, gridOrdini);
}

// Depends on the order of the entries in cbTipoReport: index 1 is "Semilavorati", anything else
// takes the raw material query.
QString TFormOrdiniClientePerPianificazioneAcquisti::NomeQuery() const {
    return cbTipoReport->currentIndex() == 1 ? QStringLiteral("esploso_ordine_per_acquisti2_array")
                                             : QStringLiteral("esploso_ordine_per_acquisti_array");
}

void TFormOrdiniClientePerPianificazioneAcquisti::CalcolaClick() {
    Connection& db = ConnessionePrincipale();
    {
        // The old selection is cleared and the new one written together, and the block ends before
        // the report opens, so the query finds the committed ids.
        UnitOfWork uow(db);
        db.exec("SELECT acq_custom.svuota_tabella_di_lavoro('acq_custom.ordini_clienti_array')");
        for (int i = 0; i < scelti_.rowCount(); ++i)
            db.exec("INSERT INTO acq_custom.ordini_clienti_array VALUES (:id_ordine_cliente)",
                    {{"id_ordine_cliente", scelti_.value(i, "id_ordine_cliente")}});
        uow.commit();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor when the function is left, also through an exception from the query.
    struct Ripristina {
        ~Ripristina() { QApplication::restoreOverrideCursor(); }
    } ripristina;
    auto* builder = new TFormDebug(this);
    // Keeps the object alive if its window is closed, as the calls below still use it; being a
    // child of this dialog, it is deleted with it.
    builder->setAttribute(Qt::WA_DeleteOnClose, false);
    builder->Inizializza(db, this, {});
    builder->ApriQuery(NomeQuery());
    // The combo's text itself, "SI" or "NO", is the query's parameter, so changing those labels
    // would change what the query receives.
    builder->EseguiConParametri({cbSoloMancanti->currentText()});
}
