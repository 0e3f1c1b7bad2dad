/*
 * Dialog that puts a ticket on a machine day and maintains the cards already there. AssegnaBolla
 * calls Prepara, which checks the machine, stores the ticket, machine and day and loads the data,
 * and then runs the dialog modally. With a ticket, the dialog stays on that ticket; without one it
 * follows the focused card, and Assegna is disabled. The grids work on the row sets schede_ and
 * attributi_, which the button handlers read before calling schedeMacchina. Handlers that change a
 * card reload the list afterwards, because row numbers and ids are taken from it.
 */
#include "planning/schedulazione/TFormAssegnaBollaASchedulatore.h"
#include "core/controlli/GrigliaCampi.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "planning/schedulazione/SchedeMacchina.h"
#include "planning/scheduling/Occupazione.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace sm = schedeMacchina;
namespace Dlg = KvaMessageDialog;

namespace {

// Returns void, which lets the void handlers below show a message and leave in one statement.
void abAvviso(const QString& testo) { Dlg::MessaggioDlg(testo, Dlg::TipoInformazione, Dlg::Ok); }

// The quantities show as " ,0.#####": thousands, up to five decimals.
QString abQuantita(const Decimal& q) { return formati::formattaMaschera(q, QStringLiteral("#,##0.#####")); }

// A typed quantity; an empty or unreadable text is none.
std::optional<Decimal> abLeggiQuantita(const QString& testo) {
    // d is handed out only after leggiNumero has succeeded. The result separates no number from
    // the number zero: "0" yields a Decimal of 0, while blanks or letters yield nullopt, and the
    // callers treat the two differently.
    Decimal d;
    if (testo.trimmed().isEmpty() || !formati::leggiNumero(testo.trimmed(), d)) return std::nullopt;
    return d;
}

}  // namespace

// Builds the widgets and connections only and reads nothing from the database; the content arrives
// with Prepara.
TFormAssegnaBollaASchedulatore::TFormAssegnaBollaASchedulatore(QWidget* owner) : QDialog(owner) {
    setObjectName("FormAssegnaBollaASchedulatore");
    setWindowTitle("Assegna Bolle a Risorsa");
    auto* layout = new QVBoxLayout(this);
    auto* riquadro = new QGroupBox("Assegna Tempo Occupazione", this);
    riquadro->setObjectName("dpAssegnaTempoOccupazione");
    layout->addWidget(riquadro);
    auto* dati = new QFormLayout(riquadro);
    // The reference day and machine, then the job order's and the ticket's
    // fields, four to a line.
    auto* campi = new QGridLayout;
    dati->addRow(campi);
    GrigliaCampi griglia(campi, 4);
    // Makes a read-only field: a label whose text can be selected and copied, placed next to its
    // title at the next free spot of the grid. It captures locals by reference and so must not
    // outlive the constructor.
    auto etichetta = [&](const char* nome, const QString& titolo) {
        auto* l = new QLabel(riquadro);
        l->setObjectName(nome);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        griglia.posa(titolo, l);
        return l;
    };
    lblDataRiferimento = etichetta("editDataRiferimento", "Data Riferimento");
    lblRisorsa = etichetta("editRisorsa", "Risorsa da schedulare");
    // Day and machine fill only two of the four places in row 0, so the job order's fields are
    // moved to a fresh row.
    griglia.vaiARiga(1);
    lblCommessa = etichetta("editCommessa", "Commessa");
    lblArticolo = etichetta("editArticolo", "Articolo");
    lblRevisione = etichetta("editRevisione", "Revisione");
    lblQuantitaTotale = etichetta("editQuantitaTotale", "Quantita Totale");
    lblDescrizioneArticolo = etichetta("editDescrizioneArticolo", "Descrizione Articolo");
    lblNomeCliente = etichetta("editNomeCliente", "Nome Cliente");
    lblQuantitaProdotta = etichetta("editQuantitaProdotta", "Quantita Prodotta");
    // The seven job order fields, four to a line, take rows 1 and 2; the ticket's fields therefore
    // start at row 3. Adding more than one field above means raising this number.
    griglia.vaiARiga(3);
    lblBolla = etichetta("editBolla", "Bolla Lavoro");
    lblFase = etichetta("editFase", "Fase");
    lblAttivita = etichetta("editAttivita", "Attività");
    lblDescrizioneFase = etichetta("editDescrizioneFase", "Descrizione Fase");
    // Four pairs of title and value take columns 0 to 7; only the value columns, the odd ones,
    // share the spare width.
    for (int c : {1, 3, 5, 7}) campi->setColumnStretch(c, 1);
    memoIstruzioni = new QPlainTextEdit(riquadro);
    memoIstruzioni->setObjectName("memoIstruzioni");
    memoIstruzioni->setMaximumHeight(70);
    btnSalvaIstruzioni = new QPushButton("Salva Istr.", riquadro);
    btnSalvaIstruzioni->setObjectName("btnSalvaIstr");
    dati->addRow("Istruzioni", memoIstruzioni);
    dati->addRow(QString(), btnSalvaIstruzioni);

    auto* centro = new QHBoxLayout;
    layout->addLayout(centro, 1);
    auto* colonnaAttributi = new QVBoxLayout;
    gridAttributi = new KvaGriglia(this, "gridAttributi");
    gridAttributi->modello()->impostaColonne({colonnaGriglia("codice_attributo", "Codice", 90),
                                              colonnaGriglia("valore_attributo", "Valore", 140, {.modificabile = true}),
                                              colonnaGriglia("descrizione_attributo", "Descrizione", 160)});
    // The grid works on the member itself, not on a copy, so values typed in the Valore column are
    // in attributi_ when SalvaAttributi passes it on.
    gridAttributi->impostaRowSet(&attributi_);
    // Article attributes (kind "A") are shown disabled and never written.
    gridAttributi->modello()->impostaModificabilita(
        [this](int riga, int) { return attributi_.at(riga, "tipo").asString() == QLatin1String("C"); });
    // This affects the look alone; what keeps article rows from being edited is the callback set
    // just before. Both test tipo, so a new kind of row has to be considered in each.
    gridAttributi->modello()->impostaStileRiga([this](int riga) {
        return attributi_.at(riga, "tipo").asString() == QLatin1String("A") ? QStringLiteral("cxStyleRigaDisabilitata")
                                                                            : QString();
    });
    btnSalvaAttributi = new QPushButton("Salva Attributi", this);
    btnSalvaAttributi->setObjectName("btnSalvaAttributi");
    colonnaAttributi->addWidget(gridAttributi, 1);
    colonnaAttributi->addWidget(btnSalvaAttributi);
    centro->addLayout(colonnaAttributi, 1);

    auto* colonnaSchede = new QHBoxLayout;
    // No column is editable here: a card is changed through the controls beside the grid, each
    // with its own confirm button.
    gridSchede = new KvaGriglia(this, "gridSchede");
    gridSchede->modello()->impostaColonne({colonnaGriglia("id_raggruppa_schede_macchina", "Raggruppamento", 90),
                                           colonnaGriglia("codice_bolla_lavoro", "Bolla di Lavoro", 90),
                                           colonnaGriglia("quantita_da_produrre", "Quantita", 70),
                                           colonnaGriglia("codice_articolo", "Codice Articolo", 110)});
    gridSchede->impostaRowSet(&schede_);
    colonnaSchede->addWidget(gridSchede, 1);
    auto* comandi = new QVBoxLayout;
    btnEliminaRiga = new QPushButton("Elimina Riga", this);
    btnEliminaRiga->setObjectName("btnEliminaRiga");
    // The group for moving an existing card; cmbGruppo at the bottom is the group for a new one.
    // The two quantity fields are split in the same way, so take care not to swap them.
    cmbGruppoScheda = new QComboBox(this);
    cmbGruppoScheda->setObjectName("cmbRaggruppamento");
    btnConfermaGruppo = new QPushButton("Conferma", this);
    btnConfermaGruppo->setObjectName("btnConfermaRaggruppamento");
    editQuantitaScheda = new QLineEdit(this);
    editQuantitaScheda->setObjectName("editQuantita");
    btnConfermaQuantita = new QPushButton("Conferma", this);
    btnConfermaQuantita->setObjectName("btnConfermaQuantita");
    comandi->addWidget(btnEliminaRiga);
    comandi->addWidget(new QLabel("Raggruppamento", this));
    comandi->addWidget(cmbGruppoScheda);
    comandi->addWidget(btnConfermaGruppo);
    comandi->addWidget(new QLabel("Quantità", this));
    comandi->addWidget(editQuantitaScheda);
    comandi->addWidget(btnConfermaQuantita);
    comandi->addStretch(1);
    colonnaSchede->addLayout(comandi);
    centro->addLayout(colonnaSchede, 1);

    auto* fondo = new QHBoxLayout;
    cmbGruppo = new QComboBox(this);
    cmbGruppo->setObjectName("cmbInserireNelRaggruppamento");
    editQta = new QLineEdit(this);
    editQta->setObjectName("editQta");
    btnAssegna = new QPushButton("Assegna", this);
    btnAssegna->setObjectName("btnAssegna");
    btnEsci = new QPushButton("Esci", this);
    btnEsci->setObjectName("btnEsci");
    fondo->addWidget(new QLabel("Inserire nel raggruppamento", this));
    fondo->addWidget(cmbGruppo);
    fondo->addWidget(new QLabel("Qtà", this));
    fondo->addWidget(editQta);
    fondo->addStretch(1);
    fondo->addWidget(btnAssegna);
    fondo->addWidget(btnEsci);
    layout->addLayout(fondo);

    connect(btnAssegna, &QPushButton::clicked, this, [this] { Assegna(); });
    // done() ends the modal loop, and its argument becomes the value that exec() and then
    // AssegnaBolla return.
    connect(btnEsci, &QPushButton::clicked, this, [this] { done(EsitoEsci); });
    connect(btnEliminaRiga, &QPushButton::clicked, this, [this] { EliminaRiga(); });
    connect(btnConfermaGruppo, &QPushButton::clicked, this, [this] { ConfermaGruppo(); });
    connect(btnConfermaQuantita, &QPushButton::clicked, this, [this] { ConfermaQuantita(); });
    connect(btnSalvaIstruzioni, &QPushButton::clicked, this, [this] { SalvaIstruzioni(); });
    connect(btnSalvaAttributi, &QPushButton::clicked, this, [this] { SalvaAttributi(); });
    // The view hands over a model index, whereas SchedaScelta needs a row number of schede_;
    // rigaSorgente does the conversion.
    connect(gridSchede->vista(), &QTreeView::doubleClicked, this,
            [this](const QModelIndex& i) { SchedaScelta(gridSchede->rigaSorgente(i)); });
    // Moving the focus is enough to load another card's ticket, whereas filling the edit controls
    // takes a double click.
    connect(gridSchede, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { schedaCorrenteCambiata(r); });
    resize(900, 600);
}

// The row sets are members and are destroyed before the base class deletes the child widgets.
// Without unhooking them here, the grids would for a moment point to row sets that no longer
// exist.
TFormAssegnaBollaASchedulatore::~TFormAssegnaBollaASchedulatore() {
    gridSchede->impostaRowSet(nullptr);
    gridAttributi->impostaRowSet(nullptr);
}

// A machine that does not suit the ticket returns the same value as the Esci button, without the
// dialog opening. The caller needs to refresh after EsitoAssegna, but cards may also have been
// deleted or changed before an exit through Esci.
int TFormAssegnaBollaASchedulatore::AssegnaBolla(const QString& bolla, const QString& risorsa, const QDate& giorno) {
    if (!Prepara(bolla, risorsa, giorno)) return EsitoEsci;
    return exec();
}

// An empty bolla opens the dialog just to manage the day's cards: the suitability check is skipped
// and Assegna is disabled.
bool TFormAssegnaBollaASchedulatore::Prepara(const QString& bolla, const QString& risorsa, const QDate& giorno) {
    Connection& db = MDPrincipale->DB2;
    // Tested before any member or widget is changed, so after a refusal the dialog still holds its
    // previous state.
    if (!bolla.isEmpty() && !occupazione::RisorsaAdeguata(db, bolla, risorsa)) {
        abAvviso(occupazione::MsgRisorsaNonAdeguata);
        return false;
    }
    // These must be set before the loading below: caricaBolla compares its argument with bolla_,
    // caricaSchede reads risorsa_ and giorno_, and schedaCorrenteCambiata looks at bolla_ when the
    // grid's current row changes.
    bolla_ = bolla;
    risorsa_ = risorsa;
    giorno_ = giorno;
    btnAssegna->setEnabled(!bolla.isEmpty());
    lblDataRiferimento->setText(giorno.toString("dd/MM/yyyy"));
    lblRisorsa->setText(risorsa);
    if (!bolla.isEmpty()) caricaBolla(bolla);
    caricaSchede();
    const QStringList gruppi = sm::gruppiDisponibili(db, risorsa, giorno);
    // Both combo boxes get the same groups. They are cleared first so that a second Prepara does
    // not append to the old list, and filling an empty combo box selects its first entry, group
    // "1".
    for (QComboBox* c : {cmbGruppo, cmbGruppoScheda}) {
        c->clear();
        c->addItems(gruppi);
    }
    return true;
}

// Besides filling the fields, this sets commessa_ and fase_, the target of SalvaIstruzioni and
// SalvaAttributi. When the dialog follows the focused card, those two buttons therefore write to
// the job order of the card loaded last.
void TFormAssegnaBollaASchedulatore::caricaBolla(const QString& bolla) {
    Connection& db = MDPrincipale->DB2;
    const RowSet b = sm::leggiBolla(db, bolla);
    // A ticket that is not found leaves the fields, commessa_ and fase_ as they were.
    if (b.isEmpty()) return;
    commessa_ = b.at(0, "codice_commessa").asString();
    // A null phase is kept as 0 for the later write, but its label is left blank so that it is not
    // taken for a real phase 0.
    fase_ = b.at(0, "fase").isNull() ? 0 : b.at(0, "fase").asInteger();
    lblBolla->setText(bolla);
    lblFase->setText(b.at(0, "fase").isNull() ? QString() : QString::number(fase_));
    lblAttivita->setText(b.at(0, "codice_attivita").asString());
    lblDescrizioneFase->setText(b.at(0, "descrizione_fase").asString());
    memoIstruzioni->setPlainText(b.at(0, "istruzioni_attivita_x_distinta").asString());
    const RowSet c = sm::leggiCommessa(db, commessa_);
    // Stays empty when the job order is not found; the attributes are still queried, by job order
    // code and an empty article code.
    QString articolo;
    if (!c.isEmpty()) {
        articolo = c.at(0, "codice_articolo").asString();
        lblCommessa->setText(commessa_);
        lblNomeCliente->setText(c.at(0, "nome_soggetto").asString());
        lblArticolo->setText(articolo);
        lblRevisione->setText(c.at(0, "revisione_articolo").asString());
        lblDescrizioneArticolo->setText(c.at(0, "descrizione_articolo").asString());
        const QString um = c.at(0, "codice_unita_misura").asString();
        const QString unita = um.isEmpty() ? QString() : "  " + um;
        lblQuantitaTotale->setText(abQuantita(c.at(0, "quantita_totale").asDecimal()) + unita);
        lblQuantitaProdotta->setText(abQuantita(c.at(0, "prodotto").asDecimal()) + unita);
        // Only the dialog's own ticket proposes a quantity for a new card. When the focused card's
        // ticket is loaded instead, bolla_ is empty, the comparison fails and editQta keeps its
        // text. The proposal is the job order's total, not what is left to produce: with 100
        // ordered and 40 produced it is 100.
        if (bolla == bolla_) editQta->setText(abQuantita(c.at(0, "quantita_totale").asDecimal()));
    }
    gridAttributi->modello()->sostituisci(sm::attributiCommessa(db, commessa_, articolo));
}

// Replaces the rows with what the database now holds. Row numbers obtained before this call are no
// longer valid afterwards.
void TFormAssegnaBollaASchedulatore::caricaSchede() {
    gridSchede->modello()->sostituisci(sm::schedeGiorno(MDPrincipale->DB2, risorsa_, giorno_));
}

// Connected to the grid's change of current row. The range check is needed because the number can
// be -1 or lie outside the rows just loaded.
void TFormAssegnaBollaASchedulatore::schedaCorrenteCambiata(int riga) {
    // Without a ticket of its own the dialog shows the focused card's.
    if (!bolla_.isEmpty() || riga < 0 || riga >= schede_.rowCount()) return;
    caricaBolla(schede_.at(riga, "codice_bolla_lavoro").asString());
}

int TFormAssegnaBollaASchedulatore::schedaCorrente() const {
    const int riga = gridSchede->rigaCorrente();
    // Without a valid current row the first card is taken: three cards and no focus give 0, an
    // empty list gives -1. Elimina Riga and the two Conferma buttons then act on that first card.
    return riga >= 0 && riga < schede_.rowCount() ? riga : (schede_.rowCount() > 0 ? 0 : -1);
}

// Copies the card's group and quantity into the controls as a starting point and writes nothing.
// The Conferma buttons do not remember this row; they act on the one schedaCorrente returns at
// that time.
void TFormAssegnaBollaASchedulatore::SchedaScelta(int riga) {
    if (riga < 0 || riga >= schede_.rowCount()) return;
    // On a combo box that is not editable, setCurrentText selects a matching entry and otherwise
    // leaves the selection alone.
    cmbGruppoScheda->setCurrentText(schede_.at(riga, "id_raggruppa_schede_macchina").asString());
    editQuantitaScheda->setText(abQuantita(schede_.at(riga, "quantita_da_produrre").asDecimal()));
}

void TFormAssegnaBollaASchedulatore::Assegna() {
    // The button is already disabled in this case; the test covers direct calls of the method.
    if (bolla_.isEmpty()) return;
    sm::Scheda s;
    s.gruppo = cmbGruppo->currentText().toInt();
    s.risorsa = risorsa_;
    s.giorno = giorno_;
    s.bolla = bolla_;
    // An empty or unreadable quantity is saved as 0 without a message, unlike in ConfermaQuantita,
    // which refuses it.
    s.quantita = abLeggiQuantita(editQta->text()).value_or(Decimal(0));
    sm::assegnaScheda(MDPrincipale->DB2, s);
    caricaSchede();
    // Reached only if the insert did not throw; after an exception the dialog is not closed from
    // here and its input is kept.
    done(EsitoAssegna);
}

// Deletes at once, without asking. The id is read from schede_ before the reload, since the same
// row number may mean another card afterwards.
void TFormAssegnaBollaASchedulatore::EliminaRiga() {
    const int riga = schedaCorrente();
    if (riga < 0) return abAvviso(sm::MsgNessunaScheda);
    sm::eliminaScheda(MDPrincipale->DB2, schede_.at(riga, "idsequenza").asInteger());
    caricaSchede();
}

void TFormAssegnaBollaASchedulatore::ConfermaGruppo() {
    const int riga = schedaCorrente();
    if (riga < 0) return abAvviso(sm::MsgNessunaScheda);
    // toInt() would turn an empty text into group 0, so an empty choice is refused before the
    // conversion.
    if (cmbGruppoScheda->currentText().isEmpty()) return abAvviso(sm::MsgNessunRaggruppamento);
    sm::cambiaGruppo(MDPrincipale->DB2, schede_.at(riga, "idsequenza").asInteger(),
                     cmbGruppoScheda->currentText().toInt());
    caricaSchede();
}

void TFormAssegnaBollaASchedulatore::ConfermaQuantita() {
    const int riga = schedaCorrente();
    if (riga < 0) return abAvviso(sm::MsgNessunaScheda);
    const std::optional<Decimal> quantita = abLeggiQuantita(editQuantitaScheda->text());
    // Tests whether a number was read, not its value: a typed 0 passes and is saved as the card's
    // quantity.
    if (!quantita) return abAvviso(sm::MsgNessunaQuantita);
    sm::cambiaQuantita(MDPrincipale->DB2, schede_.at(riga, "idsequenza").asInteger(), *quantita);
    caricaSchede();
}

void TFormAssegnaBollaASchedulatore::SalvaIstruzioni() {
    // commessa_ is empty until caricaBolla has found a ticket, for instance on a day without cards
    // opened without a ticket; there is then no job order to write to.
    if (commessa_.isEmpty()) return;
    sm::salvaIstruzioni(MDPrincipale->DB2, commessa_, fase_, memoIstruzioni->toPlainText());
}

void TFormAssegnaBollaASchedulatore::SalvaAttributi() {
    if (commessa_.isEmpty()) return;
    // The whole row set is passed, article rows included; salvaAttributi picks out the job order's
    // own. No reload follows, as attributi_ already holds the typed values.
    sm::salvaAttributi(MDPrincipale->DB2, commessa_, attributi_);
}
