/*
 * Modal dialog that allocates a ticket's hours to a machine on a day. Prepara checks the machine,
 * loads the ticket into bolla_ and fills the fields; the radio buttons then choose which of the
 * ticket's hours are proposed, and AssegnaOccupazione hands the final choice to the occupazione
 * namespace, which does the writing. bolla_ and risorsaProposta_ carry the state from preparation
 * to writing, so nothing may be assigned before a successful Prepara.
 */
#include "planning/scheduling/TFormAssegnaLavorazioni.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using occupazione::TipoAssegnazione;

namespace {
// Two decimals in the user's locale: 1.5 reads "1,50" under Italian settings.
QString falOre(double ore) { return QLocale().toString(ore, 'f', 2); }
}  // namespace

TFormAssegnaLavorazioni::TFormAssegnaLavorazioni(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAssegnaLavorazioni");
    setWindowTitle("Occupa Risorsa");
    auto* principale = new QVBoxLayout(this);
    auto* pannello = new QGroupBox("Assegna Tempo Occupazione", this);
    pannello->setObjectName("dpAssegnaTempoOccupazione");
    principale->addWidget(pannello);
    auto* griglia = new QHBoxLayout(pannello);

    auto* colCommessa = new QFormLayout;
    editDataRiferimento = new QDateEdit(this);
    editDataRiferimento->setObjectName("editDataRiferimento");
    editDataRiferimento->setCalendarPopup(true);
    colCommessa->addRow("Data Riferimento", editDataRiferimento);
    // Each text serves both as form label and as key in campi_; Prepara and caricaCommessa look
    // the fields up by the same spelling, accents included.
    for (const char* c : {"Commessa", "Articolo", "Revisione", "Quantita", "Um", "Descrizione Articolo", "Cliente",
                          "Nome Cliente"})
        colCommessa->addRow(c, campo(c));
    griglia->addLayout(colCommessa);

    auto* colBolla = new QFormLayout;
    for (const char* c : {"Bolla Lavoro", "Fase", "Attività", "Descrizione Fase", "Codice Risorsa Default", "Descrizione"})
        colBolla->addRow(c, campo(c));
    griglia->addLayout(colBolla);

    auto* colAllocazione = new QFormLayout;
    cbRisorsaPianificata = new QComboBox(this);
    cbRisorsaPianificata->setObjectName("cbRisorsaPianificata");
    lblDescrizioneRisorsa = new QLabel(this);
    colAllocazione->addRow("Risorsa Pianificata", cbRisorsaPianificata);
    colAllocazione->addRow("", lblDescrizioneRisorsa);
    colAllocazione->addRow("Quantità Rimanente", campo("Quantità Rimanente"));
    editTempoSetup = campo("Tempo Setup");
    editTempoLavoro = campo("Tempo Lavoro");
    editTotDaAllocare = campo("Tot Da Allocare");
    colAllocazione->addRow("Tempo Setup", editTempoSetup);
    colAllocazione->addRow("Tempo Lavoro", editTempoLavoro);
    colAllocazione->addRow("Tot Da Allocare", editTotDaAllocare);
    editAssegnaARisorsa = new QDoubleSpinBox(this);
    editAssegnaARisorsa->setObjectName("editAssegnaARisorsa");
    editAssegnaARisorsa->setDecimals(2);
    // The spin box rounds to two decimals and clips to this range, so the hours written can differ
    // slightly from those computed for the ticket.
    editAssegnaARisorsa->setRange(0, 1e6);
    colAllocazione->addRow("Assegna a Risorsa", editAssegnaARisorsa);
    auto* gruppoTipo = new QGroupBox("Tipo Lavorazione", this);
    gruppoTipo->setObjectName("rgTipoLavorazione");
    auto* lTipo = new QVBoxLayout(gruppoTipo);
    rbSetupStandard = new QRadioButton("Setup + Standard", gruppoTipo);
    rbSetup = new QRadioButton("Setup", gruppoTipo);
    rbStandard = new QRadioButton("Standard", gruppoTipo);
    for (QRadioButton* rb : {rbSetupStandard, rbSetup, rbStandard}) {
        lTipo->addWidget(rb);
        // The button that loses the check emits toggled too; reacting only to the one gaining it
        // proposes the hours for the new type alone.
        connect(rb, &QRadioButton::toggled, this, [this](bool attivo) {
            if (attivo) ImpostaTipo(tipo());
        });
    }
    colAllocazione->addRow(gruppoTipo);
    griglia->addLayout(colAllocazione);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    btnAssegna = new QPushButton("Assegna", this);
    btnAssegna->setObjectName("btnAssegna");
    btnAnnulla = new QPushButton("Annulla", this);
    btnAnnulla->setObjectName("btnAnnulla");
    pulsanti->addWidget(btnAssegna);
    pulsanti->addWidget(btnAnnulla);
    principale->addLayout(pulsanti);
    // An error thrown by the write skips done(), so the dialog does not close with OK.
    connect(btnAssegna, &QPushButton::clicked, this, [this] { eseguiGestito([this] { AssegnaOccupazione(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { done(KvaMessageDialog::EsitoAnnulla); });
    // The item data holds the machine description. Clearing the list sets the index to -1, which
    // empties the label.
    connect(cbRisorsaPianificata, &QComboBox::currentIndexChanged, this, [this] {
        lblDescrizioneRisorsa->setText(cbRisorsaPianificata->currentData().toString());
    });
}

// The object name drops spaces and turns "à" into "a": "Quantità Rimanente" becomes
// editQuantitaRimanente. The key in campi_ keeps the original text, and looking up a label never
// created here would give a null pointer.
QLineEdit* TFormAssegnaLavorazioni::campo(const QString& nome) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    e->setObjectName("edit" + QString(nome).remove(' ').replace(QChar(0xE0), 'a'));
    campi_.insert(nome, e);
    return e;
}

// A machine refused by Prepara gives the same result as Cancel, and the dialog is not shown.
int TFormAssegnaLavorazioni::OccupaRisorsa(const QString& bolla, const QString& risorsa, const QDate& giorno) {
    if (!Prepara(bolla, risorsa, giorno)) return KvaMessageDialog::EsitoAnnulla;
    return exec();
}

// The check comes first, so a refusal leaves the fields and the stored ticket of the previous use
// unchanged. After it the order matters: bolla_ must be loaded before caricaRisorse, which reads
// its associated machine, and before ImpostaTipo, which reads its hours.
bool TFormAssegnaLavorazioni::Prepara(const QString& bolla, const QString& risorsa, const QDate& giorno) {
    Connection& db = ConnessionePrincipale();
    if (!occupazione::RisorsaAdeguata(db, bolla, risorsa)) {
        KvaMessageDialog::MessaggioDlg(occupazione::MsgRisorsaNonAdeguata, KvaMessageDialog::TipoInformazione,
                                       KvaMessageDialog::Ok);
        return false;
    }
    risorsaProposta_ = risorsa;
    editDataRiferimento->setDate(giorno);
    bolla_ = occupazione::LeggiBolla(db, bolla);
    campi_["Bolla Lavoro"]->setText(bolla_.bolla);
    campi_["Fase"]->setText(QString::number(bolla_.fase));
    campi_["Attività"]->setText(bolla_.attivita);
    campi_["Descrizione Fase"]->setText(bolla_.descrizioneFase);
    campi_["Codice Risorsa Default"]->setText(bolla_.risorsaAssociata);
    campi_["Descrizione"]->setText(bolla_.descrizioneRisorsaAssociata);
    campi_["Quantità Rimanente"]->setText(QLocale().toString(bolla_.quantitaRimanente));
    editTempoSetup->setText(falOre(bolla_.oreSetup));
    editTempoLavoro->setText(falOre(bolla_.oreLavoro));
    editTotDaAllocare->setText(falOre(bolla_.oreTotali()));
    caricaCommessa(bolla_.commessa);
    caricaRisorse(risorsa);
    ImpostaTipo(TipoAssegnazione::SetupStandard);
    return true;
}

// The customer is reached through the planning links: from a link of the job order to a link with
// the same id_ppp that carries a customer order. LIMIT 1 keeps a single row when several orders
// are linked, with no fixed choice among them, and the LEFT JOIN keeps a job order that has none.
void TFormAssegnaLavorazioni::caricaCommessa(const QString& commessa) {
    const RowSet r = ConnessionePrincipale().query(
        "SELECT c.codice_commessa, c.codice_articolo, c.revisione_articolo, a.descrizione_articolo,"
        "       a.codice_unita_misura, c.quantita_totale, cl.codice_soggetto, cl.nome_soggetto"
        " FROM commesse c"
        "   LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "   LEFT JOIN LATERAL ("
        "       SELECT o.codice_soggetto, s.nome_soggetto"
        "         FROM legami_pianificazione l"
        "         JOIN legami_pianificazione t ON t.id_ppp = l.id_ppp AND t.id_ordine_cliente IS NOT NULL"
        "         JOIN ordini_clienti o ON o.id_ordine_cliente = t.id_ordine_cliente"
        "         LEFT JOIN clienti_fornitori s ON s.codice_soggetto = o.codice_soggetto"
        "        WHERE l.codice_commessa = c.codice_commessa"
        "        LIMIT 1) cl ON true"
        " WHERE c.codice_commessa = :codice_commessa",
        {{"codice_commessa", commessa}});
    // With no row found every field is set to empty text, so data of the previous ticket does not
    // remain on screen.
    const auto testo = [&](const char* col) { return r.isEmpty() ? QString() : r.at(0, col).asString(); };
    campi_["Commessa"]->setText(testo("codice_commessa"));
    campi_["Articolo"]->setText(testo("codice_articolo"));
    campi_["Revisione"]->setText(testo("revisione_articolo"));
    campi_["Descrizione Articolo"]->setText(testo("descrizione_articolo"));
    campi_["Um"]->setText(testo("codice_unita_misura"));
    campi_["Quantita"]->setText(r.isEmpty() ? QString() : QLocale().toString(r.at(0, "quantita_totale").asFloat()));
    campi_["Cliente"]->setText(testo("codice_soggetto"));
    campi_["Nome Cliente"]->setText(testo("nome_soggetto"));
}

// Item text is the machine code, which AssegnaOccupazione reads back, and item data is the
// description. The associated machine comes from bolla_, not from the parameter.
void TFormAssegnaLavorazioni::caricaRisorse(const QString& risorsa) {
    // The machines of any class of the ticket's associated machine; the
    // machine dropped on is always offered.
    const RowSet r = ConnessionePrincipale().query(
        "SELECT DISTINCT r.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica"
        " FROM risorse_tecnologiche r"
        " WHERE r.codice_risorsa_tecnologica = :risorsa"
        "    OR r.codice_risorsa_tecnologica IN ("
        "       SELECT x.codice_risorsa_tecnologica FROM risorse_tecnologiche_x_classi x"
        "        WHERE x.codice_classe_risorsa IN (SELECT y.codice_classe_risorsa FROM risorse_tecnologiche_x_classi y"
        "                                           WHERE y.codice_risorsa_tecnologica = :associata))"
        " ORDER BY 1",
        {{"risorsa", risorsa}, {"associata", bolla_.risorsaAssociata}});
    cbRisorsaPianificata->clear();
    for (int i = 0; i < r.rowCount(); ++i)
        cbRisorsaPianificata->addItem(r.value(i, 0).toString(), r.value(i, 1).toString());
    // Filling the list makes its first entry current, so the machine dropped on is selected
    // explicitly. If it is not in the list, findText gives -1 and nothing is selected.
    cbRisorsaPianificata->setCurrentIndex(cbRisorsaPianificata->findText(risorsa));
}

// Setup + Standard is also the answer while no button is checked, as just after construction.
TipoAssegnazione TFormAssegnaLavorazioni::tipo() const {
    if (rbSetup->isChecked()) return TipoAssegnazione::Setup;
    if (rbStandard->isChecked()) return TipoAssegnazione::Standard;
    return TipoAssegnazione::SetupStandard;
}

// Selects the button and proposes its hours: with 1.5 hours of setup and 6 of work, 7.5 for both,
// 1.5 for setup, 6 for standard. Hours typed by the user are replaced.
void TFormAssegnaLavorazioni::ImpostaTipo(TipoAssegnazione t) {
    QRadioButton* rb = t == TipoAssegnazione::Setup ? rbSetup : t == TipoAssegnazione::Standard ? rbStandard : rbSetupStandard;
    // The nested call finds the button already checked and only sets the hours, so the recursion
    // ends there. When the button was checked beforehand no signal comes, and the setValue below
    // refreshes the hours for a newly loaded ticket.
    if (!rb->isChecked()) rb->setChecked(true);   // toggled comes back here
    const double ore = t == TipoAssegnazione::Setup ? bolla_.oreSetup
                     : t == TipoAssegnazione::Standard ? bolla_.oreLavoro
                                                        : bolla_.oreTotali();
    editAssegnaARisorsa->setValue(ore);
}

// Each showing starts again from Setup + Standard and its full hours, so a type or hours set
// between Prepara and exec are lost.
void TFormAssegnaLavorazioni::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ImpostaTipo(TipoAssegnazione::SetupStandard);
}

// Date, machine, type and hours come from the widgets as the user left them; ticket code, setup
// hours and operator shares come from bolla_ as loaded by Prepara.
void TFormAssegnaLavorazioni::AssegnaOccupazione() {
    occupazione::Occupazione o;
    o.data = editDataRiferimento->date();
    o.bolla = bolla_.bolla;
    // Both machines are passed because the proposed one was checked in Prepara, while a different
    // one chosen in the list still has to be checked by the write.
    o.risorsaProposta = risorsaProposta_;
    o.risorsaPianificata = cbRisorsaPianificata->currentText();
    o.tipo = tipo();
    o.ore = editAssegnaARisorsa->value();
    // Limit of the setup part in Setup + Standard: with 1.5 here, assigning 5 hours gives 1.5 of
    // setup and 3.5 of standard, and assigning 1 hour gives setup only.
    o.oreSetup = bolla_.oreSetup;
    o.percentualeUomo = bolla_.percentualeUomo;
    o.percentualeUomoSetup = bolla_.percentualeUomoSetup;
    occupazione::AssegnaOccupazione(ConnessionePrincipale(), o);
    done(KvaMessageDialog::EsitoOk);
}

// One parentless instance is reused from call to call, so Prepara must refresh every field; it is
// built again only if it has been destroyed.
TFormAssegnaLavorazioni* FormAssegnaLavorazioni() {
    static QPointer<TFormAssegnaLavorazioni> istanza;
    if (!istanza) istanza = new TFormAssegnaLavorazioni;
    return istanza;
}
