/*
 * Runs the dialog that collects stock movements for a job order and writes them on confirmation.
 * Opening fixes the direction, class type and causal; production then waits for a confirmed
 * activity, while maintenance unlocks its fields at once. Reading a code sets the current article,
 * and inserting combines it with the header fields into a held request, after which the list is
 * reloaded. Held requests live in a table tied to the main connection's session, prepared by the
 * constructor and dropped by the destructor, so they last no longer than the dialog.
 */
#include "shopfloor/prelievi/TFormPrelieviRiversamentiProduzione.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace mvi = movimentiInterni;
namespace Dlg = KvaMessageDialog;

namespace {

// The side registry is created with this name and RilascioArticoli compares the payload against
// it, so both uses must share the constant.
const QString RegistroArticoli = QStringLiteral("FrameRegistroSpallaArticoli");

QComboBox* prpCombo(QWidget* parent, const char* nome) {
    auto* c = new QComboBox(parent);
    c->setObjectName(nome);
    return c;
}

// Item 0 is a blank entry with an invalid QVariant as data, which is how the rest of the dialog
// recognises "nothing chosen" through currentData().isValid(). Database rows follow in query
// order, with the key as item data.
void prpRiempi(QComboBox* c, const RowSet& rs, const QString& chiave, const QString& testo) {
    c->clear();
    c->addItem(QString(), QVariant());
    for (int i = 0; i < rs.rowCount(); ++i) c->addItem(rs.at(i, testo).asString(), rs.at(i, chiave).value());
}

// A key that is not found selects item 0. That is the blank entry in the lists filled by
// prpRiempi, but the first real revision in lkRevisione, which has no blank.
void prpSeleziona(QComboBox* c, const QVariant& valore) {
    const int i = c->findData(valore);
    c->setCurrentIndex(i < 0 ? 0 : i);
}

}  // namespace

TFormPrelieviRiversamentiProduzione::TFormPrelieviRiversamentiProduzione(QWidget* owner)
    : TFormPrelieviRiversamentiProduzione(owner, false) {}

// The mode is stored in a const member, so it holds for the dialog's whole life. Only widgets,
// connections, lists and the session table are set up here; everything that depends on the job
// order waits for apri.
TFormPrelieviRiversamentiProduzione::TFormPrelieviRiversamentiProduzione(QWidget* owner, bool manutenzione)
    : QDialog(owner), manutenzione_(manutenzione) {
    setObjectName(manutenzione ? "FormPrelieviRiversamenti" : "FormPrelieviRiversamentiProduzione");
    setWindowTitle("Movimenti Interni");
    auto* esterno = new QVBoxLayout(this);
    auto* divisore = new QSplitter(Qt::Horizontal, this);
    esterno->addWidget(divisore);
    auto* principale = new QWidget(divisore);
    auto* v = new QVBoxLayout(principale);
    v->setContentsMargins(0, 0, 0, 0);
    auto* testata = new QGridLayout;
    edCausale = new QLineEdit(this);
    edCausale->setObjectName("edCausale");
    // The causal is worked out from class type and direction in apri, so the user can see it but
    // not edit it.
    edCausale->setEnabled(false);
    lblDescrizioneCausale = new QLabel(this);
    edDataOra = new QDateTimeEdit(ConnessionePrincipale().adesso(), this);
    edDataOra->setObjectName("edDataOra");
    edDataOra->setDisplayFormat("dd/MM/yyyy hh:mm");
    lkOperatore = prpCombo(this, "lkOperatore");
    lkAttivita = prpCombo(this, "lkAttivita");
    btnConfermaAttivita = new QPushButton("Conferma Attività", this);
    btnConfermaAttivita->setObjectName("btnConfermaAttivita");
    testata->addWidget(new QLabel("Causale", this), 0, 0);
    testata->addWidget(edCausale, 0, 1);
    testata->addWidget(lblDescrizioneCausale, 0, 2, 1, 2);
    testata->addWidget(new QLabel("Data/Ora", this), 1, 0);
    testata->addWidget(edDataOra, 1, 1);
    testata->addWidget(new QLabel("Operatore", this), 1, 2);
    testata->addWidget(lkOperatore, 1, 3);
    testata->addWidget(new QLabel("Attività", this), 2, 0);
    testata->addWidget(lkAttivita, 2, 1, 1, 2);
    testata->addWidget(btnConfermaAttivita, 2, 3);
    v->addLayout(testata);

    auto* riga = new QGridLayout;
    edCodice = new QLineEdit(this);
    edCodice->setObjectName("edCodice");
    lblDescrizione = new QLabel(this);
    lblUnita = new QLabel(this);
    lkRevisione = prpCombo(this, "lkRevisione");
    lkMagazzinoDal = prpCombo(this, "lkMagazzinoDal");
    lkMagazzinoAl = prpCombo(this, "lkMagazzinoAl");
    edQuantita = new QDoubleSpinBox(this);
    edQuantita->setObjectName("edQuantita");
    // Negative quantities cannot be entered because the direction is decided by the pair of
    // stores. Zero is allowed in the field and refused only on insertion.
    edQuantita->setRange(0, 999999999);
    edQuantita->setDecimals(4);
    edQuantita->setSingleStep(1);
    btnInserisci = new QPushButton("&Inserisci", this);
    btnInserisci->setObjectName("btnInserisci");
    riga->addWidget(new QLabel("Bar Code/Cod. Articolo", this), 0, 0);
    riga->addWidget(edCodice, 0, 1);
    riga->addWidget(lblDescrizione, 0, 2, 1, 3);
    riga->addWidget(new QLabel("Rev.", this), 1, 0);
    riga->addWidget(lkRevisione, 1, 1);
    riga->addWidget(new QLabel("Dal Magazzino", this), 1, 2);
    riga->addWidget(lkMagazzinoDal, 1, 3);
    riga->addWidget(new QLabel("Al Magazzino", this), 1, 4);
    riga->addWidget(lkMagazzinoAl, 1, 5);
    riga->addWidget(new QLabel("Q.tà", this), 2, 0);
    riga->addWidget(edQuantita, 2, 1);
    riga->addWidget(lblUnita, 2, 2);
    riga->addWidget(btnInserisci, 2, 5);
    v->addLayout(riga);

    grigliaMovimenti = new KvaGriglia(this, "Movimenti");
    // The grid works directly on lista_ through this pointer. Reloads go through the model's
    // sostituisci, while the double click and the deletion read lista_ at the grid's current row,
    // so list and grid must stay the same set of rows.
    grigliaMovimenti->impostaRowSet(&lista_);
    grigliaMovimenti->modello()->impostaSolaLettura(true);
    // The result starts as false and is set only when RilascioArticoli returns, so a drop that
    // fails with an exception is reported and counts as not accepted.
    grigliaMovimenti->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        bool fatto = false;
        eseguiProtetto([&] { fatto = RilascioArticoli(p); });
        return fatto;
    });
    navBarMovimenti = new TFrameNavBarGriglia(this);
    navBarMovimenti->setObjectName("FrameNavBarGriglia1");
    navBarMovimenti->ImpostaGriglia(grigliaMovimenti);
    navBarMovimenti->ImpostaTitoloStampa("Movimenti Interni");
    navBarMovimenti->nbiAggiungi->setVisible(false);
    // Removes the receivers already attached to the bar's delete action, so that only
    // btnEliminaClick answers it: the rows to delete are in the session table, not just in the
    // grid. It has to follow ImpostaGriglia, since it cannot affect connections made later.
    disconnect(navBarMovimenti->nbiElimina, &QAction::triggered, nullptr, nullptr);
    connect(navBarMovimenti->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { btnEliminaClick(); }); });
    auto* righe = new QHBoxLayout;
    righe->addWidget(grigliaMovimenti, 1);
    righe->addWidget(navBarMovimenti);
    v->addLayout(righe, 1);

    auto* pulsanti = new QHBoxLayout;
    // The maintenance twin also deletes through a button of its own.
    btnElimina = new QPushButton("Elimina Movimento", this);
    btnElimina->setObjectName("btnElimina");
    btnElimina->setVisible(manutenzione);
    btnConferma = new QPushButton("&Conferma Movimenti", this);
    btnConferma->setObjectName("btnConferma");
    btnAnnulla = new QPushButton("&Annulla", this);
    btnAnnulla->setObjectName("btnAnnulla");
    pulsanti->addWidget(btnElimina);
    pulsanti->addStretch();
    pulsanti->addWidget(btnConferma);
    pulsanti->addWidget(btnAnnulla);
    v->addLayout(pulsanti);

    auto* gbRegistro = new QGroupBox("Registro Articoli", divisore);
    gbRegistro->setObjectName("dpRegistroArticoli");
    auto* vr = new QVBoxLayout(gbRegistro);
    FrameRegistroSpallaArticoli = new TFrameRegistroSpalla(gbRegistro, RegistroArticoli);
    vr->addWidget(FrameRegistroSpallaArticoli);
    divisore->setStretchFactor(0, 1);

    connect(btnConfermaAttivita, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { btnConfermaAttivitaClick(); }); });
    connect(edCodice, &QLineEdit::returnPressed, this, [this] { eseguiProtetto([this] { leggiCodice(); }); });
    connect(btnInserisci, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnInserisciClick(); }); });
    connect(btnElimina, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnEliminaClick(); }); });
    connect(btnConferma, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnConfermaClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // Copies the row's article code into the code field and reads it as if it had been typed, then
    // moves to the quantity. The negative row check covers a grid without a current row.
    connect(grigliaMovimenti->vista(), &QAbstractItemView::doubleClicked, this, [this] {
        const int r = grigliaMovimenti->rigaCorrente();
        if (r < 0) return;
        edCodice->setText(lista_.at(r, "codice_articolo").asString());
        eseguiProtetto([this] { leggiCodice(); });
        edQuantita->setFocus();
    });

    // The table must be ready before apri, because loading the list and holding requests depend on
    // it. The combos are also filled first, since apri selects entries in them by key.
    mvi::preparaTabella(ConnessionePrincipale());
    caricaElenchi();
    creaRegistroArticoli();
    resize(1150, 600);
}

// The held rows go away with the table, whether the dialog was confirmed or cancelled. The
// exception is caught here because one leaving a destructor would terminate the program.
TFormPrelieviRiversamentiProduzione::~TFormPrelieviRiversamentiProduzione() {
    try {
        mvi::eliminaTabella(ConnessionePrincipale());
    } catch (const EKvaError&) {
        // The connection is gone: so is the session's table.
    }
}

// Runs an action for a slot or drop handler and returns true only if it completed. An exception
// goes to the main module's handler and gives false; without a main module it is thrown again. The
// public click methods throw by themselves, so a new connection to one of them should also pass
// through here.
bool TFormPrelieviRiversamentiProduzione::eseguiProtetto(const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
        return false;
    }
}

// Fills the lists that do not depend on the job order, so once per dialog is enough. The coalesce
// calls matter because in SQL joining text with a null gives null, and an operator without a first
// name would otherwise have no text at all.
void TFormPrelieviRiversamentiProduzione::caricaElenchi() {
    Connection& db = ConnessionePrincipale();
    prpRiempi(lkOperatore,
              db.query("SELECT id_operatore, cognome_operatore || ' ' || coalesce(nome_operatore, '') AS cognome_nome"
                       " FROM operatori WHERE in_servizio ORDER BY cognome_operatore, nome_operatore"),
              "id_operatore", "cognome_nome");
    // Maintenance offers only stores flagged for storage, so a null flag leaves a store out.
    // Production offers every store not flagged as work in progress, so there a null flag keeps it
    // in.
    const RowSet magazzini =
        manutenzione_
            ? db.query("SELECT codice_magazzino, codice_magazzino || ' - ' || coalesce(nome_magazzino, '') AS testo"
                       " FROM magazzini WHERE magazzino_stoccaggio AND codice_magazzino <> 'AI00'"
                       " ORDER BY codice_magazzino")
            : db.query("SELECT codice_magazzino, codice_magazzino || ' - ' || coalesce(nome_magazzino, '') AS testo"
                       " FROM magazzini WHERE NOT coalesce(magazzino_working_progress, false)"
                       " AND codice_magazzino <> 'AI00' ORDER BY codice_magazzino");
    // Both combos get the same stores because one dialog serves both directions; apri decides
    // which of them the user can choose from.
    prpRiempi(lkMagazzinoDal, magazzini, "codice_magazzino", "testo");
    prpRiempi(lkMagazzinoAl, magazzini, "codice_magazzino", "testo");
}

// Only configures the registry. It is opened in apri, once the job order is known and, in
// production, its fixed condition has been set.
void TFormPrelieviRiversamentiProduzione::creaRegistroArticoli() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaArticoli;
    r->Inizializza(false);
    r->ImpostaCampi("codice_articolo,descrizione_articolo,codice_unita_misura");
    r->ImpostaTabella("articoli");
    r->ImpostaOrdinamento("codice_articolo ASC");
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 180);
    r->AggiungiColonna("codice_unita_misura", "UM", false, true, 40);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    // A drop can therefore carry several rows, which RilascioArticoli handles in a loop.
    r->ImpostaSelezioneMultipla(true);
}

bool TFormPrelieviRiversamentiProduzione::ApriPerPrelievo(const QVariantList& Parametri) {
    return apri(Parametri, mvi::Tipo::Prelievo);
}

bool TFormPrelieviRiversamentiProduzione::ApriPerRiversamento(const QVariantList& Parametri) {
    return apri(Parametri, mvi::Tipo::Riversamento);
}

// Prepares the dialog for one job order and direction. Only item 1 of the parameters is read, as
// the job order code. It returns false, after showing a message, when the class type has no causal
// for this direction, and the caller must then not run the dialog.
bool TFormPrelieviRiversamentiProduzione::apri(const QVariantList& parametri, mvi::Tipo tipo) {
    Connection& db = ConnessionePrincipale();
    tipo_ = tipo;
    commessa_ = parametri.value(1).toString();
    tipoClasse_ = mvi::tipoClasseCommessa(db, commessa_);
    causale_ = mvi::causale(tipoClasse_, tipo);
    if (causale_.isEmpty()) {
        Dlg::MessaggioDlg("La classe dell'articolo della commessa non prevede prelievi o riversamenti di produzione",
                          Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    const bool prelievo = tipo == mvi::Tipo::Prelievo;
    // True only in production with class type 2 or 7. It decides here whether the activity list is
    // filled, lets btnInserisciClick proceed, and is passed on by btnConfermaClick.
    attivita_ = !manutenzione_ && (tipoClasse_ == 2 || tipoClasse_ == 7);
    edCausale->setText(causale_);
    lblDescrizioneCausale->setText(
        db.scalar<QString>("SELECT descrizione_causale FROM causali WHERE codice_causale = :c", {{"c", causale_}}));
    edDataOra->setDateTime(db.adesso());
    if (!manutenzione_) prpSeleziona(lkOperatore, mvi::operatoreUtente(db));
    setWindowTitle((prelievo ? "Prelievo Materiali per la Commessa n°: " : "Riversamento Materiali per la Commessa n°: ") +
                   commessa_);
    // Only the store the user chooses is shown: the source for a pick, the destination for a
    // return. The opposite store is derived by magazzinoDal or magazzinoAl, and maintenance shows
    // it again below as a disabled field.
    lkMagazzinoDal->setVisible(prelievo);
    lkMagazzinoAl->setVisible(!prelievo);
    // The rows are kept in a member because magazzinoFase later looks up the phase's store in
    // them, without another query.
    attivitaCommessa_ = db.query("SELECT x.fase, x.codice_attivita, a.nome_attivita, x.codice_magazzino,"
                                 " x.fase || ' - ' || x.codice_attivita || ' - ' || coalesce(a.nome_attivita, '')"
                                 " AS testo FROM attivita_x_commessa x"
                                 " LEFT JOIN attivita a ON a.codice_attivita = x.codice_attivita"
                                 " WHERE x.codice_commessa = :c ORDER BY x.fase",
                                 {{"c", commessa_}});
    prpRiempi(lkAttivita, attivita_ ? attivitaCommessa_ : RowSet(), "fase", "testo");
    impostaColonne();
    // Production lists the job order's components; maintenance every article.
    if (!manutenzione_)
        FrameRegistroSpallaArticoli->ImpostaCondizioneFissa(
            "codice_articolo IN (SELECT codice_articolo FROM articoli_x_commessa WHERE codice_commessa = " +
            FrammentoSql::valore(commessa_) + ")");
    // Opened after the fixed condition, so that in production the first load is already limited to
    // the job order's components.
    FrameRegistroSpallaArticoli->Apri();
    if (manutenzione_) {
        lkAttivita->setVisible(false);
        btnConfermaAttivita->setVisible(false);
        (prelievo ? lkMagazzinoAl : lkMagazzinoDal)->setVisible(true);
        (prelievo ? lkMagazzinoAl : lkMagazzinoDal)->setEnabled(false);
        // For display only: magazzinoDal and magazzinoAl take this store from the class type, not
        // from the combo. If the code is not among the listed stores, the field is blank but the
        // movement still uses the right one.
        prpSeleziona(prelievo ? lkMagazzinoAl : lkMagazzinoDal, mvi::magazzinoManutenzione(tipoClasse_));
        // Maintenance has no activity to confirm, but ricaricaLista does nothing until this flag
        // is set.
        attivitaConfermata_ = true;
        // Unlocking enables both store combos, including the fixed one, which is why that one is
        // disabled again straight after.
        bloccaTestata(false);
        (prelievo ? lkMagazzinoAl : lkMagazzinoDal)->setEnabled(false);
        ricaricaLista();
        (lkOperatore->currentData().isValid() ? static_cast<QWidget*>(edCodice) : lkOperatore)->setFocus();
        return true;
    }
    // Production starts locked and with no list loaded. btnConfermaAttivitaClick sets the flag,
    // loads the list for the chosen phase and unlocks the fields.
    attivitaConfermata_ = false;
    lkAttivita->setEnabled(true);
    btnConfermaAttivita->setEnabled(true);
    bloccaTestata(true);
    return true;
}

// The activity combo and its button are deliberately not in this list: they must stay usable while
// the rest is locked, since they are what unlocks it.
void TFormPrelieviRiversamentiProduzione::bloccaTestata(bool bloccata) {
    for (QWidget* w : std::initializer_list<QWidget*>{edDataOra, lkOperatore, edCodice, lkRevisione, lkMagazzinoDal,
                                                      lkMagazzinoAl, edQuantita, btnInserisci})
        w->setEnabled(!bloccata);
}

// The field names must match the columns of the lists loaded by ricaricaLista. The maintenance
// pick has a layout of its own with date, causal and operator; the other three cases share the one
// built below, where the direction selects the quantity columns.
void TFormPrelieviRiversamentiProduzione::impostaColonne() {
    const bool prelievo = tipo_ == mvi::Tipo::Prelievo;
    if (manutenzione_ && prelievo) {
        grigliaMovimenti->modello()->impostaColonne(
            {colonnaGriglia("codice_articolo", "Codice Articolo", 110), colonnaGriglia("revisione_articolo", "Rev.", 40),
             colonnaGriglia("descrizione_articolo", "Descrizione", 220), colonnaGriglia("data_e_ora", "Data", 110),
             colonnaGriglia("descrizione_causale", "Causale", 120), colonnaGriglia("operatore", "Operatore", 120),
             colonnaGriglia("magazzino_dal", "Dal Magazzino", 90), colonnaGriglia("magazzino_al", "Al Magazzino", 90),
             colonnaGriglia("quantita_distinta", "Q.tà Distinta", 80),
             colonnaGriglia("quantita_movimento", "Q.tà Movimento", 80),
             colonnaGriglia("codice_unita_misura", "U.M.", 40)});
        return;
    }
    std::vector<ColonnaGriglia> c{colonnaGriglia("codice_articolo", "Codice Articolo", 110),
                                  colonnaGriglia("revisione_articolo", "Rev.", 40),
                                  colonnaGriglia("descrizione_articolo", "Descrizione", 220),
                                  colonnaGriglia("magazzino_dal", prelievo ? "Magazzino Dal" : "Dal Magazzino", 90),
                                  colonnaGriglia("magazzino_al", prelievo ? "Magazzino Al" : "Al Magazzino", 90)};
    // The direction changes the columns: a pick shows bill of materials and picked quantities, a
    // return shows picked and returned ones.
    if (prelievo) c.push_back(colonnaGriglia("quantita_distinta", "Q.tà Distinta", 80));
    c.push_back(colonnaGriglia("quantita_prelevata", "Q.tà Prelevata", 80));
    if (!prelievo) c.push_back(colonnaGriglia("quantita_riversata", "Q.tà Riversata", 80));
    c.push_back(colonnaGriglia("codice_unita_misura", "U.M.", 40));
    grigliaMovimenti->modello()->impostaColonne(std::move(c));
}

// The blank entry gives 0. Confirming the activity disables the combo, so the phase cannot change
// under requests already held for it.
int TFormPrelieviRiversamentiProduzione::fase() const {
    return lkAttivita->currentData().toInt();
}

// Searches the rows loaded by apri for the chosen phase. With phase 20 selected it returns the
// store of the first row whose phase is 20, or an empty string if there is none.
QString TFormPrelieviRiversamentiProduzione::magazzinoFase() const {
    for (int i = 0; i < attivitaCommessa_.rowCount(); ++i)
        if (attivitaCommessa_.at(i, "fase").asInteger() == fase())
            return attivitaCommessa_.at(i, "codice_magazzino").asString();
    return {};
}

// For a pick the source is the user's choice. For a return it is the work-in-progress side, given
// by the class type in maintenance and by the phase in production. magazzinoAl mirrors this.
QString TFormPrelieviRiversamentiProduzione::magazzinoDal() const {
    if (tipo_ == mvi::Tipo::Prelievo) return lkMagazzinoDal->currentData().toString();
    return manutenzione_ ? mvi::magazzinoManutenzione(tipoClasse_) : magazzinoFase();
}

QString TFormPrelieviRiversamentiProduzione::magazzinoAl() const {
    if (tipo_ == mvi::Tipo::Riversamento) return lkMagazzinoAl->currentData().toString();
    return manutenzione_ ? mvi::magazzinoManutenzione(tipoClasse_) : magazzinoFase();
}

// Replaces the grid's rows with a fresh query, by mode and direction. It runs after each insertion
// or deletion, so the list follows the session table.
void TFormPrelieviRiversamentiProduzione::ricaricaLista() {
    Connection& db = ConnessionePrincipale();
    // Before confirmation there is no valid phase to query for.
    if (!attivitaConfermata_) return;
    if (manutenzione_) {
        grigliaMovimenti->modello()->sostituisci(tipo_ == mvi::Tipo::Prelievo
                                                     ? mvi::listaPrelievoManutenzione(db, commessa_)
                                                     : mvi::listaRiversamentoManutenzione(db, commessa_, tipoClasse_));
        return;
    }
    grigliaMovimenti->modello()->sostituisci(tipo_ == mvi::Tipo::Prelievo
                                                 ? mvi::listaPrelievo(db, commessa_, fase())
                                                 : mvi::listaRiversamento(db, commessa_, fase()));
}

// The flag must be set before the reload, which would otherwise return without loading anything.
void TFormPrelieviRiversamentiProduzione::btnConfermaAttivitaClick() {
    if (!lkAttivita->currentData().isValid()) throw EKvaValidation("Inserire l'Attività");
    attivitaConfermata_ = true;
    lkAttivita->setEnabled(false);
    btnConfermaAttivita->setEnabled(false);
    ricaricaLista();
    bloccaTestata(false);
}

// Resolves the typed or scanned code to an article and fills the fields that depend on it. Text is
// trimmed and upper-cased first, so " lt125" becomes "LT125" and is read as lot 125. Maintenance
// also drops an "AT" prefix, so "AT4500" finds article "4500", while production searches for
// "AT4500" as it stands.
void TFormPrelieviRiversamentiProduzione::leggiCodice() {
    Connection& db = ConnessionePrincipale();
    const QString codice = edCodice->text().trimmed().toUpper();
    edCodice->setText(codice);
    if (codice.isEmpty()) return;
    RowSet a;
    QVariant revisioneLotto;
    const QString articolo = manutenzione_ && codice.startsWith("AT") ? codice.mid(2) : codice;
    if (codice.startsWith("LT")) {
        a = db.query("SELECT l.codice_articolo, l.revisione_articolo, l.quantita_lotto, a.descrizione_articolo,"
                     " a.codice_unita_misura, a.magazzino_destinazione, coalesce(u.divisibile, false) AS divisibile"
                     " FROM lotti_materiale l JOIN articoli a ON a.codice_articolo = l.codice_articolo"
                     " LEFT JOIN unita_misura u ON u.codice_unita_misura = a.codice_unita_misura"
                     " WHERE l.id_lotto_materiale = :id",
                     {{"id", codice.mid(2).toInt()}});
        // Only the lot query returns a revision; for a plain article this stays invalid and the
        // selection further down is skipped.
        if (!a.isEmpty()) revisioneLotto = a.at(0, "revisione_articolo").value();
    } else {
        a = db.query("SELECT a.codice_articolo, a.descrizione_articolo, a.codice_unita_misura,"
                     " a.magazzino_destinazione, coalesce(u.divisibile, false) AS divisibile FROM articoli a"
                     " LEFT JOIN unita_misura u ON u.codice_unita_misura = a.codice_unita_misura"
                     " WHERE a.codice_articolo = :c",
                     {{"c", articolo}});
    }
    lkRevisione->clear();
    // An unknown code raises no error here. It clears articolo_, and that makes btnInserisciClick
    // refuse the insertion.
    if (a.isEmpty()) {
        articolo_.clear();
        lblDescrizione->clear();
        lblUnita->clear();
        edQuantita->setSingleStep(1);
        edQuantita->setValue(0);
        return;
    }
    articolo_ = a.at(0, "codice_articolo").asString();
    lblDescrizione->setText(a.at(0, "descrizione_articolo").asString());
    lblUnita->setText(a.at(0, "codice_unita_misura").asString());
    // The step affects only the arrows of the field; a typed quantity may have four decimals
    // whatever the unit. An article without a known unit counts as not divisible.
    edQuantita->setSingleStep(mvi::passoQuantita(a.at(0, "divisibile").asBoolean()));
    // Scanning a lot proposes its whole quantity; a plain article code leaves the field's value
    // unchanged.
    if (codice.startsWith("LT")) edQuantita->setValue(a.at(0, "quantita_lotto").asDecimal().toDouble());
    // Highest revision first, because Qt selects the first item added to an empty combo. With
    // revisions 3, 2 and 1, a plain article starts at 3, while a lot of revision 2 moves the
    // selection to 2. An article with no bill of materials leaves the combo empty.
    const RowSet rev = db.query("SELECT revisione_articolo FROM distinta_base WHERE codice_articolo = :c"
                                " ORDER BY revisione_articolo DESC",
                                {{"c", articolo_}});
    for (int i = 0; i < rev.rowCount(); ++i)
        lkRevisione->addItem(rev.at(i, "revisione_articolo").asString(), rev.at(i, "revisione_articolo").asInteger());
    if (revisioneLotto.isValid() && !revisioneLotto.isNull()) prpSeleziona(lkRevisione, revisioneLotto.toInt());
    if (manutenzione_) return;
    // Proposes the article's destination store on the side the user chooses. If it is not among
    // the listed stores, the blank entry is selected.
    prpSeleziona(tipo_ == mvi::Tipo::Prelievo ? lkMagazzinoDal : lkMagazzinoAl,
                 a.at(0, "magazzino_destinazione").asString());
}

// Checks the fields, builds the request and holds it. Missing data and an excessive return throw
// and stop the insertion, while a stock shortage only asks for confirmation.
void TFormPrelieviRiversamentiProduzione::btnInserisciClick() {
    Connection& db = ConnessionePrincipale();
    const bool prelievo = tipo_ == mvi::Tipo::Prelievo;
    // Passing through text with the field's own decimals gives an exact decimal: 2.5 becomes
    // "2.5000". The comparisons below then do not suffer from binary rounding.
    const Decimal quantita(QString::number(edQuantita->value(), 'f', edQuantita->decimals()));
    if (!lkOperatore->currentData().isValid()) throw EKvaValidation("Inserire l'Operatore");
    if (articolo_.isEmpty()) throw EKvaValidation("Leggere il Codice a Barre o Inserire il Codice Articolo");
    if (!edDataOra->dateTime().isValid()) throw EKvaValidation("Inserire la Data del Movimento");
    if (quantita == Decimal(0))
        throw EKvaValidation("La quantità dell'articolo da movimentare non può essere nulla");
    if (!attivita_ && !manutenzione_) return;
    if (attivita_ || tipoClasse_ == 1) {
        if (!prelievo && !lkMagazzinoAl->currentData().isValid())
            throw EKvaValidation("Inserire il magazzino di Destinazione");
        if (prelievo && !lkMagazzinoDal->currentData().isValid())
            throw EKvaValidation("Inserire il magazzino di Prelievo");
    }
    mvi::Richiesta r;
    r.causale = causale_;
    r.codiceArticolo = articolo_;
    // -1 stands for "no revision", the same convention btnEliminaClick uses to find the held rows
    // again.
    r.revisione = lkRevisione->currentData().isValid() ? lkRevisione->currentData().toInt() : -1;
    r.codiceCommessa = commessa_;
    if (!manutenzione_) r.fase = fase();
    r.magazzinoDal = magazzinoDal();
    r.magazzinoAl = magazzinoAl();
    r.quantita = quantita;
    r.dataEOra = edDataOra->dateTime();
    r.idOperatore = lkOperatore->currentData();
    r.lottiDiscendenti = !prelievo;
    // A return has a hard limit, computed from the completed request. If 4 can still be returned,
    // 4 is accepted and 5 throws with the remaining quantity in the message.
    if (!prelievo) {
        const Decimal residuo = mvi::riversabile(db, r);
        if (quantita > residuo) throw EKvaValidation(mvi::erroreRiversamento(articolo_, residuo));
    }
    // This applies to both directions. With 3 available and 5 requested the user is asked; Yes
    // holds the 5 anyway, while any other answer holds nothing and leaves the fields as they are.
    if (mvi::disponibile(db, r) < quantita &&
        Dlg::MessaggioDlg("La quantita da movimentare non è disponibile in magazzino,\r\nSiete Sicuri di inserire il "
                          "Movimento?",
                          Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    mvi::trattieni(db, r);
    ricaricaLista();
}

// Serves both the navigation bar and the maintenance button. It quietly does nothing without a
// current row, or in maintenance when the class type is not 1.
void TFormPrelieviRiversamentiProduzione::btnEliminaClick() {
    const int r = grigliaMovimenti->rigaCorrente();
    if (r < 0 || (manutenzione_ && tipoClasse_ != 1)) return;
    if (Dlg::MessaggioDlg("Si è Sicuri di voler eliminare il movimento selezionato?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // Deletion goes by article and revision, not by single request: held quantities of 2 and 3 for
    // the same article and revision go together. A null revision becomes -1, as it was stored on
    // insertion.
    const Campo rev = lista_.at(r, "revisione_articolo");
    mvi::eliminaTrattenuti(ConnessionePrincipale(), lista_.at(r, "codice_articolo").asString(),
                           rev.isNull() ? -1 : rev.asInteger());
    ricaricaLista();
}

// Drops from another registry or without rows are refused. Each row passes through leggiCodice,
// which overwrites the same fields, so after three rows the third is the current article. Nothing
// is held until the user enters a quantity and inserts it.
bool TFormPrelieviRiversamentiProduzione::RilascioArticoli(const PayloadRegistro& payload) {
    if (payload.registro != RegistroArticoli || payload.isEmpty()) return false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        edCodice->setText(payload.valore(i, "codice_articolo").toString());
        leggiCodice();
    }
    edQuantita->setFocus();
    return true;
}

void TFormPrelieviRiversamentiProduzione::btnConfermaClick() {
    Connection& db = ConnessionePrincipale();
    // With no held rows the dialog closes as accepted without asking, so an accepted result does
    // not prove that movements were written. The last argument of conferma is true for class types
    // 2 and 7 in both modes, because attivita_ follows the same types in production.
    if (mvi::haTrattenuti(db)) {
        if (Dlg::MessaggioDlg("Sei Sicuro di Confermare i Movimenti?", Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
            Dlg::EsitoSi) {
            accept();
            return;
        }
        // A failure reaches the handler before accept(): the dialog stays open with its rows.
        mvi::conferma(db, tipo_, manutenzione_ ? tipoClasse_ == 2 || tipoClasse_ == 7 : attivita_);
    }
    accept();
}
