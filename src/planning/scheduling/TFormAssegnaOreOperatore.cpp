/*
 * Books one operator's hours on the machine allocations of a chosen day. Prepara stores the
 * operator, the machine and the Monday of the week; SelezionaGiorno turns a weekday index into a
 * date and reloads the rows through CaricaAllocazioni. The grid is bound to the RowSet
 * allocazioni_, and a tick or typed hours lead to cellaModificata, which proposes hours and
 * refreshes the day's total. Assegna then hands the rows to occupazione::AssegnaOreOperatore.
 * Prepara has to run before the dialog is shown, because showEvent queries again with the state it
 * left.
 */
#include "planning/scheduling/TFormAssegnaOreOperatore.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "planning/scheduling/Occupazione.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Read-only, because these fields just display what Prepara looked up.
QLineEdit* faoCampo(QWidget* parent, const QString& nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

}  // namespace

TFormAssegnaOreOperatore::TFormAssegnaOreOperatore(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAssegnaOreOperatore");
    setWindowTitle("Assegna Ore Operatore");
    auto* principale = new QVBoxLayout(this);
    auto* testa = new QHBoxLayout;
    auto* fOperatore = new QFormLayout;
    editCodice = faoCampo(this, "editCodiceOperatore");
    editNome = faoCampo(this, "editNomeOperatore");
    editCognome = faoCampo(this, "editCognomeOperatore");
    fOperatore->addRow("Cod.", editCodice);
    fOperatore->addRow("Nome", editNome);
    fOperatore->addRow("Cognome", editCognome);
    testa->addLayout(fOperatore);
    auto* fRisorsa = new QFormLayout;
    editRisorsa = faoCampo(this, "editRisorsa");
    editDescrizioneRisorsa = faoCampo(this, "editDescrizioneRisorsa");
    fRisorsa->addRow("Risorsa", editRisorsa);
    fRisorsa->addRow("Descrizione", editDescrizioneRisorsa);
    cbTurno = new QComboBox(this);
    cbTurno->setObjectName("cbTurno");
    // Assegna passes the index and not the text, so shift "2" travels as 1. The order of these
    // items is therefore part of the data.
    cbTurno->addItems({"1", "2", "3"});
    fRisorsa->addRow("Turno", cbTurno);
    testa->addLayout(fRisorsa);
    principale->addLayout(testa);

    auto* giorni = new QGridLayout;
    static const char* const nomi[] = {"Lun", "Mar", "Mer", "Gio", "Ven", "Sab", "Dom"};
    // The radio buttons share one parent, so Qt makes them exclusive and checking one day clears
    // the others. Position i ties together the button, its hours field and the offset from Monday.
    for (int i = 0; i < 7; ++i) {
        rbGiorni[size_t(i)] = new QRadioButton(nomi[i], this);
        rbGiorni[size_t(i)]->setObjectName(QStringLiteral("rb%1").arg(nomi[i]));
        auto* ore = new QDoubleSpinBox(this);
        ore->setObjectName(QStringLiteral("editOre%1").arg(nomi[i]));
        ore->setReadOnly(true);
        ore->setSingleStep(0.5);
        ore->setDecimals(1);
        // The default maximum of a QDoubleSpinBox is 99.99 and setValue clamps to the range, so a
        // larger total would be cut without this. With one decimal, a total of 7.28 is held as
        // 7.3, and OreGiorno returns that rounded value.
        ore->setRange(0, 1000);
        ore->setValue(0);
        editOreGiorni[size_t(i)] = ore;
        giorni->addWidget(rbGiorni[size_t(i)], 0, i);
        giorni->addWidget(ore, 1, i);
        // clicked fires on user action only. The setChecked call inside SelezionaGiorno would fire
        // toggled, and the method would then be entered a second time.
        connect(rbGiorni[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            eseguiGestito([this, i] { SelezionaGiorno(i); });
        });
    }
    principale->addLayout(giorni);

    auto* barra = new QHBoxLayout;
    lblDataSelezionata = new QLabel("- DAY - ", this);
    lblDataSelezionata->setObjectName("lblDataSelezionata");
    ckMostraTutteRisorse = new QCheckBox("Mostra Tutte le Risorse", this);
    ckMostraTutteRisorse->setObjectName("ckMostraTutteRisorse");
    editMaxOreTurno = new QDoubleSpinBox(this);
    editMaxOreTurno->setObjectName("editMaxOreTurno");
    editMaxOreTurno->setReadOnly(true);
    editMaxOreTurno->setRange(0, 16);
    editMaxOreTurno->setSingleStep(0.5);
    editMaxOreTurno->setDecimals(1);
    // Passed to OreProposte whenever a row is ticked. The field is read-only, so it stays at 8.0
    // unless code sets it.
    editMaxOreTurno->setValue(8.0);
    barra->addWidget(lblDataSelezionata);
    barra->addWidget(ckMostraTutteRisorse);
    barra->addStretch();
    barra->addWidget(new QLabel("Max Ore Turno", this));
    barra->addWidget(editMaxOreTurno);
    principale->addLayout(barra);
    connect(ckMostraTutteRisorse, &QCheckBox::toggled, this, [this] {
        // Prepara ticks this box itself before the new date is in place; the flag keeps that from
        // running a query for the day of the previous call.
        if (!inAggiornamento_) eseguiGestito([this] { CaricaAllocazioni(); });
    });

    gridAllocazioni = new KvaGriglia(this, "gridAllocazioni");
    // The names are the column aliases of the query in CaricaAllocazioni, so renaming one means
    // changing both. Only the tick and the assigned hours can be edited.
    gridAllocazioni->modello()->impostaColonne({
        colonnaGriglia("check_allocazione", "Check", 50, {.modificabile = true}),
        colonnaGriglia("fase", "Fase", 50),
        colonnaGriglia("codice_risorsa_tecnologica", "Risorsa", 80),
        colonnaGriglia("descrizione_fase", "Descrizione Fase", 140),
        colonnaGriglia("ore_allocazione", "Ore Risorsa", 80, {.formato = {.decimali = 2}}),
        colonnaGriglia("percentuale_uomo", "% Uomo", 60),
        colonnaGriglia("ore_allocazione_uomo", "Ore Uomo", 70, {.formato = {.decimali = 2}}),
        colonnaGriglia("ore_uomo_da_assegnare", "Assegnate", 80, {.modificabile = true, .formato = {.decimali = 2}}),
        colonnaGriglia("nome_tipologia", "Tipo Lavoro", 90),
        colonnaGriglia("id_operatore", "Operatore", 70),
        colonnaGriglia("turno", "Turno", 50),
        colonnaGriglia("codice_commessa", "Commessa", 90),
        colonnaGriglia("codice_articolo", "Articolo", 90),
        colonnaGriglia("descrizione_articolo", "Descrizione", 160),
        colonnaGriglia("id_allocazione", "id_allocazione", 50, {.visibile = false}),
        colonnaGriglia("data_calendario", "data_calendario", 80, {.visibile = false}),
        colonnaGriglia("codice_bolla_lavoro", "codice_bolla_lavoro", 80, {.visibile = false}),
        colonnaGriglia("descrizione_risorsa_tecnologica", "descrizione_risorsa_tecnologica", 80, {.visibile = false}),
        colonnaGriglia("ore_uomo_assegnabili", "Assegnabili", 80, {.visibile = false}),
        colonnaGriglia("tempo_allocazione", "tempo_allocazione", 80, {.visibile = false}),
        colonnaGriglia("tempo_allocazione_operatore", "tempo_allocazione_operatore", 80, {.visibile = false}),
    });
    // The grid keeps working on this member: CaricaAllocazioni assigns a new result to the same
    // object and then calls aggiorna(), so no second binding is needed.
    gridAllocazioni->impostaRowSet(&allocazioni_);
    connect(gridAllocazioni->modello(), &KvaRowSetModel::cellaModificata, this,
            [this](int riga, const QString& campo) { cellaModificata(riga, campo); });
    principale->addWidget(gridAllocazioni, 1);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    btnAnnulla = new QPushButton("Annulla", this);
    btnAnnulla->setObjectName("btnAnnulla");
    btnAssegna = new QPushButton("Assegna", this);
    btnAssegna->setObjectName("btnAssegna");
    pulsanti->addWidget(btnAnnulla);
    pulsanti->addWidget(btnAssegna);
    principale->addLayout(pulsanti);
    connect(btnAssegna, &QPushButton::clicked, this, [this] { eseguiGestito([this] { Assegna(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { done(KvaMessageDialog::EsitoAnnulla); });
    resize(1000, 520);
}

// exec() shows the dialog and so triggers showEvent, which loads the rows once more and computes
// the total that Prepara leaves alone.
int TFormAssegnaOreOperatore::AssegnaOre(int idOperatore, const QString& risorsa, int indiceTurno,
                                         const QDate& giorno) {
    Prepara(idOperatore, risorsa, indiceTurno, giorno);
    return exec();
}

// The call to SelezionaGiorno comes last because its query reads the operator, the machine,
// lunedi_ and the show-all box, which are all set above it.
void TFormAssegnaOreOperatore::Prepara(int idOperatore, const QString& risorsa, int indiceTurno,
                                       const QDate& giorno) {
    Connection& db = ConnessionePrincipale();
    // Clamped to the three entries: 5 becomes 2 and -1 becomes 0.
    cbTurno->setCurrentIndex(qBound(0, indiceTurno, 2));
    idOperatore_ = idOperatore;
    risorsa_ = risorsa;
    const RowSet op = db.query("SELECT codice_operatore, nome_operatore, cognome_operatore FROM operatori"
                               " WHERE id_operatore = :id_operatore",
                               {{"id_operatore", idOperatore}});
    // An operator that is not found clears the fields; the instance is reused, so the previous
    // name would otherwise stay visible.
    editCodice->setText(op.isEmpty() ? QString() : op.at(0, "codice_operatore").asString());
    editNome->setText(op.isEmpty() ? QString() : op.at(0, "nome_operatore").asString());
    editCognome->setText(op.isEmpty() ? QString() : op.at(0, "cognome_operatore").asString());
    QString descrizione;
    // "*" stands for every machine, so there is no description to look up.
    if (risorsa != "*") {
        const RowSet r = db.query("SELECT descrizione_risorsa_tecnologica FROM risorse_tecnologiche"
                                  " WHERE codice_risorsa_tecnologica = :risorsa",
                                  {{"risorsa", risorsa}});
        if (!r.isEmpty()) descrizione = r.at(0, "descrizione_risorsa_tecnologica").asString();
    }
    editRisorsa->setText(risorsa == "*" ? QString() : risorsa);
    editDescrizioneRisorsa->setText(descrizione);
    // Qt counts Monday as 1, so a Thursday gives 4 - 1 = 3 and lunedi_ lies three days earlier.
    // The same d then selects the button.
    const int d = giorno.dayOfWeek() - 1;
    lunedi_ = giorno.addDays(-d);
    if (risorsa == "*") {
        // The toggled handler would load at once, while dataSelezionata_ still holds the old day;
        // SelezionaGiorno below does the one load that is wanted.
        inAggiornamento_ = true;
        ckMostraTutteRisorse->setChecked(true);
        inAggiornamento_ = false;
    }
    SelezionaGiorno(d);
}

// The reload replaces the rows, so ticks and hours not yet assigned are dropped when another day
// is chosen. One "Assegna" covers one day.
void TFormAssegnaOreOperatore::SelezionaGiorno(int indice) {
    giorno_ = qBound(0, indice, 6);
    rbGiorni[size_t(giorno_)]->setChecked(true);
    // The fields of the other days are only disabled and keep the totals they last showed.
    for (int i = 0; i < 7; ++i) editOreGiorni[size_t(i)]->setEnabled(i == giorno_);
    dataSelezionata_ = lunedi_.addDays(giorno_);
    lblDataSelezionata->setText(dataSelezionata_.toString("dd/MM/yyyy"));
    CaricaAllocazioni();
}

// An allocation this operator has no share in still appears, unticked and with null assigned
// hours, thanks to the LEFT JOIN on the operator table. Times are stored in seconds; dividing by
// 3600.0 keeps the fraction, so 5400 gives 1.5 hours. Allocations without a matching ticket, order
// or machine drop out through the inner joins.
void TFormAssegnaOreOperatore::CaricaAllocazioni() {
    // No day has been chosen until Prepara has run, and there is nothing to query for.
    if (!dataSelezionata_.isValid()) return;
    // With "*" the first half of the OR in the query holds for each row, so the machine condition
    // falls away.
    const QString risorsa = ckMostraTutteRisorse->isChecked() ? QStringLiteral("*") : risorsa_;
    // One row per machine allocation of the day, with this operator's share
    // of it when there is one.
    allocazioni_ = ConnessionePrincipale().query(
        "SELECT (o.id_operatore IS NOT NULL) AS check_allocazione,"
        "       a.id_allocazione, a.codice_bolla_lavoro, a.codice_risorsa_tecnologica, a.data_calendario,"
        "       a.tempo_allocazione, a.tipologia_lavorazione, t.nome_tipologia,"
        "       coalesce(a.percentuale_uomo, 100) AS percentuale_uomo,"
        "       o.id_operatore, o.turno, o.tempo_allocazione AS tempo_allocazione_operatore,"
        "       (a.tempo_allocazione - coalesce(o.tempo_allocazione, 0)) / 3600.0 AS ore_uomo_assegnabili,"
        "       o.tempo_allocazione / 3600.0 AS ore_uomo_da_assegnare,"
        "       b.codice_commessa, c.codice_articolo, ar.descrizione_articolo, b.fase, f.descrizione_fase,"
        "       r.descrizione_risorsa_tecnologica,"
        "       a.tempo_allocazione / 3600.0 AS ore_allocazione,"
        "       o.tempo_allocazione / 3600.0 AS ore_allocazione_uomo"
        " FROM allocazione_risorse_x_commessa a"
        "   LEFT JOIN allocazione_operatori_x_commessa o"
        "          ON o.id_allocazione = a.id_allocazione AND o.id_operatore = :id_operatore"
        "   JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = a.codice_bolla_lavoro"
        "   LEFT JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
        "   JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "   LEFT JOIN articoli ar ON ar.codice_articolo = c.codice_articolo"
        "   JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = a.codice_risorsa_tecnologica"
        "   LEFT JOIN tipologia_lavorazione t ON t.tipologia_lavorazione = a.tipologia_lavorazione"
        " WHERE a.data_calendario = :data_calendario"
        "   AND (:codice_risorsa_tecnologica = '*' OR a.codice_risorsa_tecnologica = :codice_risorsa_tecnologica)"
        " ORDER BY a.codice_risorsa_tecnologica, a.id_allocazione",
        {{"data_calendario", dataSelezionata_}, {"codice_risorsa_tecnologica", risorsa},
         {"id_operatore", idOperatore_}});
    gridAllocazioni->modello()->aggiorna();
}

// The index is clamped, so 9 reads Sunday and -1 reads Monday.
double TFormAssegnaOreOperatore::OreGiorno(int indice) const {
    return editOreGiorni[size_t(qBound(0, indice, 6))]->value();
}

// Rebuilds the total from the rows instead of adjusting it, so the order of the edits does not
// matter. Whether hours are null travels as its own flag, which lets TotaleGiorno tell a missing
// entry from zero. Only the field of giorno_ is written.
void TFormAssegnaOreOperatore::AggiornaTotaleGiorno() {
    QList<occupazione::RigaOreOperatore> righe;
    for (int i = 0; i < allocazioni_.rowCount(); ++i) {
        const QVariant assegnate = allocazioni_.value(i, "ore_uomo_da_assegnare");
        righe.append({allocazioni_.value(i, "id_allocazione").toInt(),
                      allocazioni_.value(i, "check_allocazione").toBool(), !assegnate.isNull(),
                      allocazioni_.at(i, "ore_uomo_da_assegnare").asFloat(),
                      allocazioni_.at(i, "percentuale_uomo").asFloat()});
    }
    editOreGiorni[size_t(giorno_)]->setValue(occupazione::TotaleGiorno(righe));
}

// The value is stored first, because cellaModificata reads the tick back from the RowSet. A tick
// set from code thus gets the same proposal as one made in the grid.
void TFormAssegnaOreOperatore::SpuntaRiga(int riga, bool spuntata) {
    allocazioni_.setValue(riga, "check_allocazione", spuntata);
    cellaModificata(riga, "check_allocazione");
    gridAllocazioni->modello()->rigaCambiata(riga);
}

void TFormAssegnaOreOperatore::ImpostaAssegnate(int riga, double ore) {
    allocazioni_.setValue(riga, "ore_uomo_da_assegnare", ore);
    cellaModificata(riga, "ore_uomo_da_assegnare");
    gridAllocazioni->modello()->rigaCambiata(riga);
}

// Ticking overwrites the assigned hours with a proposal, even when some had been typed. Unticking
// or editing the hours leaves the values as they are and only leads to a new total.
void TFormAssegnaOreOperatore::cellaModificata(int riga, const QString& campo) {
    if (campo.compare("check_allocazione", Qt::CaseInsensitive) == 0 &&
        allocazioni_.value(riga, "check_allocazione").toBool()) {
        allocazioni_.setValue(riga, "ore_uomo_da_assegnare",
                              occupazione::OreProposte(allocazioni_.at(riga, "ore_allocazione").asFloat(),
                                                       editMaxOreTurno->value()));
        gridAllocazioni->modello()->rigaCambiata(riga);
    }
    // Has to follow the proposal, since the total is summed from the hours just written.
    AggiornaTotaleGiorno();
}

// Unticked rows are passed on too, with their flag false, so the receiver sees the whole day and
// not just the chosen allocations.
void TFormAssegnaOreOperatore::Assegna() {
    QList<occupazione::RigaOreOperatore> righe;
    for (int i = 0; i < allocazioni_.rowCount(); ++i) {
        const QVariant assegnate = allocazioni_.value(i, "ore_uomo_da_assegnare");
        // The percentage is a fixed 100 here, whereas AggiornaTotaleGiorno passes the one of the
        // row.
        righe.append({allocazioni_.value(i, "id_allocazione").toInt(),
                      allocazioni_.value(i, "check_allocazione").toBool(), !assegnate.isNull(),
                      allocazioni_.at(i, "ore_uomo_da_assegnare").asFloat(), 100});
    }
    occupazione::AssegnaOreOperatore(ConnessionePrincipale(), idOperatore_, dataSelezionata_,
                                     cbTurno->currentIndex(), righe);
    // Reached only when the write has returned; if it throws, the dialog is not closed with the
    // result that makes the caller reload.
    done(KvaMessageDialog::EsitoOk);
}

void TFormAssegnaOreOperatore::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    eseguiGestito([this] {
        // The load comes first because the total is summed from allocazioni_.
        CaricaAllocazioni();
        AggiornaTotaleGiorno();
    });
}

TFormAssegnaOreOperatore* FormAssegnaOreOperatore() {
    // QPointer turns null when the dialog is destroyed, so the next call builds a new one instead
    // of returning a dangling pointer.
    static QPointer<TFormAssegnaOreOperatore> istanza;
    if (!istanza) istanza = new TFormAssegnaOreOperatore;
    return istanza;
}
