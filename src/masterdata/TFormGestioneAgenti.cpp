/*
 * Builds and runs the window that edits one sales agent, keeping the record in dati_ and leaving
 * the rules and SQL to the agenti namespace. The constructor binds the header's editors to the
 * agent's row, declares the three detail pages over the other row sets and then opens the
 * registries. When a record is opened, leggiTestata or nuovaTestata fills the agent's row,
 * mostraTestata shows it, and each page reads its own rows by the agent's code. Edits and drops
 * change dati_ and mark the form modified. Saving runs the agenti parts, which hold pointers into
 * dati_, so dati_ must stay in place as long as they do.
 */
#include "masterdata/TFormGestioneAgenti.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PaginaGestione.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

using gestione::ChiaveProvvisoria;

namespace {

// The commercial category of an area: chosen from categorie_commerciali,
// shown by its description, stored by its code.
class DelegatoCategoria : public QStyledItemDelegate {
public:
    DelegatoCategoria(std::shared_ptr<ListaLookup> categorie, QObject* parent)
        : QStyledItemDelegate(parent), categorie_(std::move(categorie)) {}

    // A code the list does not hold is shown as it is, so the cell still tells which category was
    // stored.
    QString displayText(const QVariant& valore, const QLocale& locale) const override {
        if (categorie_->indiceDi(valore) >= 0) return categorie_->descrizioneDi(valore);
        return QStyledItemDelegate::displayText(valore, locale);
    }
    // The first entry is blank and carries a null value, so a category can be removed from an
    // area. It also shifts the rest by one: the list's position i is the combo's index i + 1.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        c->addItem(QString(), QVariant());
        for (int i = 0; i < categorie_->count(); ++i) c->addItem(categorie_->descrizione(i), categorie_->codice(i));
        return c;
    }
    // Follows the shift made by createEditor: the list's position 2 selects index 3, while a code
    // not found (-1) selects the blank entry at 0.
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        const int i = categorie_->indiceDi(indice.data(Qt::EditRole));
        c->setCurrentIndex(i < 0 ? 0 : i + 1);
    }
    // Stores the entry's data, which is the code, and not the description the user sees. The blank
    // entry stores a null.
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        modello->setData(indice, c->currentData(), Qt::EditRole);
    }

private:
    // Shared with the form. The delegate is a child of the grid and is destroyed by the form's
    // base destructor, after the form has released its own pointer, so it needs a share of its
    // own.
    std::shared_ptr<ListaLookup> categorie_;
};


// The page loaders receive the record's keys, while the agenti readers want the code as text.
QString codiceDi(const gestione::ChiaviRecord& chiavi) { return Campo(chiavi.value("codice_agente")).asString(); }

}  // namespace

// The order of the steps matters. The category list must exist before creaPagine hands it to the
// delegate, and the binding before creaAnagrafica uses it. The docks must exist before they are
// declared by name as self-hiding, and the start without a record comes last, when everything it
// may touch is built.
TFormGestioneAgenti::TFormGestioneAgenti(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("codice_agente"), QStringLiteral("Agenti")) {
    setObjectName("TFormGestioneAgenti");
    // TestoSql takes the statement only as a literal written here.
    categorie_.reset(new ListaLookup(ConnessionePrincipale(),
                                     "SELECT * FROM categorie_commerciali ORDER BY descrizione",
                                     "codice_categoria_commerciale", "descrizione"));
    legami_ = new LegameCampi(this);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaAnagrafica();
    // creaAnagrafica returns nothing, so the box is found by its object name; the two strings must
    // stay equal.
    layout->addWidget(findChild<QGroupBox*>("gbAnagrafica"));
    // The agent's part goes in before the pages are made, as in agenti::salvataggio, because areas
    // and bands refer to the agent's row.
    Salvataggio().aggiungi(agenti::parteAgente(dati_));
    agenti::impostaChiave(Salvataggio(), dati_);
    dichiaraTipo(agenti::TipoAgente);
    creaPagine();
    layout->addWidget(schedeDettagli, 1);
    creaRegistri();
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroClienti", Qt::RightDockWidgetArea},
        {"dockRegistroAreeGeografiche", Qt::RightDockWidgetArea},
    });

    // Wide enough for every field at its data's width, and for the registries.
    avviaSenzaRecord();
}

TFormGestioneAgenti::~TFormGestioneAgenti() {
    // The widgets outlive dati_ by the base's destructor: they let go of it first.
    for (PaginaGestione* p : Pagine()) p->usaRowSet(nullptr);
    // The binding has pointed at dati_.agente since mostraTestata and, being a child object, is
    // deleted by the base as well.
    legami_->impostaRowSet(nullptr);
}

// Works in three passes: create the editors on the grid, keep them in the members, then bind each
// one to its column. No row is attached here; mostraTestata does that once a record has been read.
void TFormGestioneAgenti::creaAnagrafica() {
    auto* riquadro = new QGroupBox("Anagrafica", AreaGestione());
    riquadro->setObjectName("gbAnagrafica");
    auto* griglia = new QGridLayout(riquadro);
    int posizione = 0;
    // Two editors per line: label and field, then label and field.
    auto campo = [&](const char* nome, const QString& etichetta) {
        auto* e = new QLineEdit(riquadro);
        e->setObjectName(nome);
        auto* l = new QLabel(etichetta, riquadro);
        l->setBuddy(e);
        // Even positions take columns 0 and 1, odd ones 2 and 3. editCitta, the sixth field, has
        // position 5: row 5 / 2 = 2, label in column 2, editor in column 3.
        griglia->addWidget(l, posizione / 2, (posizione % 2) * 2);
        griglia->addWidget(e, posizione / 2, (posizione % 2) * 2 + 1);
        ++posizione;
        return std::pair{e, l};
    };
    // The order of these calls decides both the place on the grid and, by Qt's default, the tab
    // order.
    auto [codice, lCodice] = campo("editCodiceAgente", "Id Agente");
    auto [nome, lNome] = campo("editNomeAgente", "Nome");
    auto [cognome, lCognome] = campo("editCognomeAgente", "Cognome");
    auto [indirizzo, lIndirizzo] = campo("editIndirizzo", "Indirizzo");
    auto [cap, lCap] = campo("editCap", "CAP");
    auto [citta, lCitta] = campo("editCitta", "Città");
    auto [provincia, lProvincia] = campo("editProvincia", "Provincia");
    auto [telefono, lTelefono] = campo("editTelefono", "Telefono");
    auto [fax, lFax] = campo("editFax", "Fax");
    auto [cellulare, lCellulare] = campo("editCellulare", "Cellulare");
    auto [email, lEmail] = campo("editEmail", "Email");
    auto [fiscale, lFiscale] = campo("editCodiceFiscale", "Codice Fiscale");
    auto [iva, lIva] = campo("editPartitaIva", "Partita IVA");
    auto [utente, lUtente] = campo("editNomeUtente", "Nome Utente");
    auto [password, lPassword] = campo("editPassword", "Password");
    auto [ripeti, lRipeti] = campo("editRipetiPassword", "Ripeti Password");
    labelStatoPassword = new QLabel("-", riquadro);
    labelStatoPassword->setObjectName("labelStatoPassword");
    // The status goes on the first free row. After 16 fields that is 16 / 2 + 0 = 8; with 17 it
    // would be 8 + 1 = 9, below the half-filled line.
    griglia->addWidget(labelStatoPassword, posizione / 2 + (posizione % 2), 1);
    // Columns 1 and 3 hold the editors, so they share the spare width and the labels keep theirs.
    griglia->setColumnStretch(1, 1);
    griglia->setColumnStretch(3, 1);

    editCodiceAgente = codice;
    editNomeAgente = nome;
    editCognomeAgente = cognome;
    editIndirizzo = indirizzo;
    editCap = cap;
    editCitta = citta;
    editProvincia = provincia;
    editTelefono = telefono;
    editFax = fax;
    editCellulare = cellulare;
    editEmail = email;
    editCodiceFiscale = fiscale;
    editPartitaIva = iva;
    editNomeUtente = utente;
    editPassword = password;
    editRipetiPassword = ripeti;

    // The user does not type the code: a new agent gets it from agenti::nuovoCodice, through the
    // key set by impostaChiave.
    editCodiceAgente->setReadOnly(true);
    legami_->testo(editCodiceAgente, "codice_agente", lCodice).larghezzaCaratteri(10);
    legami_->testo(editNomeAgente, "nome_agente", lNome).lunghezzaMassima(50).larghezzaCaratteri(30);
    legami_->testo(editCognomeAgente, "cognome_agente", lCognome).lunghezzaMassima(50).larghezzaCaratteri(30);
    legami_->testo(editIndirizzo, "indirizzo", lIndirizzo).lunghezzaMassima(50).larghezzaCaratteri(30);
    legami_->testo(editCap, "cap", lCap).lunghezzaMassima(5);
    legami_->testo(editCitta, "citta", lCitta).lunghezzaMassima(50).larghezzaCaratteri(30);
    legami_->testo(editProvincia, "provincia", lProvincia).lunghezzaMassima(2).larghezzaCaratteri(4);
    legami_->testo(editTelefono, "telefono", lTelefono).larghezzaCaratteri(20);
    legami_->testo(editFax, "fax", lFax).larghezzaCaratteri(20);
    legami_->testo(editCellulare, "cellulare", lCellulare).larghezzaCaratteri(20);
    legami_->testo(editEmail, "email", lEmail)
        .lunghezzaMassima(57)   // room for a pasted "mailto:" before the 50 stored characters
        .larghezzaCaratteri(30)
        .convertitore([](const QVariant& v) { return v; },
                      [](const QVariant& v) {
                          // A null is passed on as null, since toString() would turn it into an
                          // empty text.
                          return v.isNull() ? v : QVariant(agenti::senzaMailto(v.toString()));
                      });
    // Sixteen positions, each limited to a letter or a digit, with letters turned to upper case.
    // The mask's "a" and "9" permit a character without requiring it, so the field can also be
    // left empty or incomplete.
    editCodiceFiscale->setInputMask(">aaaaaa99a99a999a;_");
    legami_->testo(editCodiceFiscale, "codice_fiscale_agente", lFiscale).larghezzaCaratteri(17);
    // Up to eleven digits; as above, none of them is required by the mask.
    editPartitaIva->setInputMask("99999999999;_");
    legami_->testo(editPartitaIva, "partita_iva_agente", lIva).larghezzaCaratteri(12);
    legami_->testo(editNomeUtente, "nome_utente_agente", lUtente).larghezzaCaratteri(20);
    editPassword->setEchoMode(QLineEdit::Password);
    legami_->testo(editPassword, "password_agente", lPassword).lunghezzaMassima(40);
    editRipetiPassword->setEchoMode(QLineEdit::Password);
    // The repetition has no column and so no binding; it is there to be compared. Its limit must
    // equal the password's, or a long password could not be repeated in full.
    editRipetiPassword->setMaxLength(40);
    // Read after the password has been bound, so that a width set by the binding is matched too.
    editRipetiPassword->setMinimumWidth(editPassword->minimumWidth());

    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    connect(editEmail, &QLineEdit::editingFinished, this, [this] { ripulisciEmail(); });
    // textEdited fires for typing and not for setText(), so filling the boxes in mostraTestata
    // does not start the check.
    connect(editPassword, &QLineEdit::textEdited, this, [this] { controllaPassword(); });
    connect(editRipetiPassword, &QLineEdit::textEdited, this, [this] { controllaPassword(); });
}

void TFormGestioneAgenti::creaPagine() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");
    // Captured by value in the loaders below: they are called long after this function has
    // returned.
    auto codice = [](const gestione::ChiaviRecord& k) { return codiceDi(k); };

    paginaClienti = new PaginaGestione(schedeDettagli, "clienti", "Clienti", "gridClienti", "navBarClienti");
    // The customers are not rows of the agent but links, saved by comparing the list with the
    // codes it was read with. The step after loading records those codes, and must run after every
    // read or the comparison would use another agent's list.
    paginaClienti->usaRowSet(&dati_.clienti)
        .colonne({{.campo = "codice_soggetto", .didascalia = "Codice Cliente", .modificabile = false, .larghezza = 100},
                  {.campo = "nome_soggetto", .didascalia = "Nome Cliente", .modificabile = false, .larghezza = 250}})
        .caricatore(
            [codice](Connection& db, const gestione::ChiaviRecord& k) { return agenti::leggiClienti(db, codice(k)); })
        .dopoCaricamento([this](RowSet&) { agenti::ricordaClientiLetti(dati_); })
        .scrittura([this](RowSet*) { return agenti::parteClienti(dati_); })
        .rilascio([this](const PayloadRegistro& p, int) { return rilascioClienti(p); });

    paginaAree = new PaginaGestione(schedeDettagli, "aree", "Aree Geografiche", "gridAree", "navBarAree");
    // The category is the one editable column, and the one sqlAree can update. Municipality,
    // province and region come from the join with aree_geografiche and are there to be read.
    paginaAree->usaRowSet(&dati_.aree)
        .colonne({{.campo = "codice_istat_comune",
                   .didascalia = "Codice Istat Comune",
                   .modificabile = false,
                   .larghezza = 100},
                  {.campo = "comune", .didascalia = "Comune", .modificabile = false, .larghezza = 150},
                  {.campo = "provincia", .didascalia = "Provincia", .modificabile = false, .larghezza = 80},
                  {.campo = "regione", .didascalia = "Regione", .modificabile = false, .larghezza = 120},
                  {.campo = "codice_categoria_commerciale", .didascalia = "Categoria Commerciale", .larghezza = 180}})
        .caricatore(
            [codice](Connection& db, const gestione::ChiaviRecord& k) { return agenti::leggiAree(db, codice(k)); })
        .chiave("codice_agente", "codice_agente")
        .scrittura([this](RowSet*) { return agenti::parteAree(dati_); })
        .rilascio([this](const PayloadRegistro& p, int) { return rilascioAree(p); });

    paginaProvvigioni =
        new PaginaGestione(schedeDettagli, "provvigioni", "Provvigioni", "gridProvvigioni", "navBarProvvigioni");
    // An existing agent's bands come from the loader; a new agent starts from the default ones,
    // added under the provisional key that the save later replaces.
    paginaProvvigioni->usaRowSet(&dati_.provvigioni)
        .colonne({{.campo = "fino_a_sconto", .didascalia = "Sconto [%] (fino alla percentuale)", .larghezza = 200},
                  {.campo = "provvigione", .didascalia = "Provvigione [%]", .larghezza = 150}})
        .caricatore([codice](Connection& db, const gestione::ChiaviRecord& k) {
            return agenti::leggiProvvigioni(db, codice(k));
        })
        .righeNuovoRecord([](Connection& db, RowSet& righe, const gestione::ChiaviRecord&) {
            agenti::provvigioniPredefinite(db, righe);
        })
        .chiave("codice_agente", "codice_agente")
        .scrittura([this](RowSet*) { return agenti::parteProvvigioni(dati_); });

    for (PaginaGestione* p : {paginaClienti, paginaAree, paginaProvvigioni}) registraPagina(p);
    gridClienti = paginaClienti->griglia();
    gridAree = paginaAree->griglia();
    gridProvvigioni = paginaProvvigioni->griglia();
    navBarClienti = paginaClienti->barra();
    navBarAree = paginaAree->barra();
    navBarProvvigioni = paginaProvvigioni->barra();
    // Customers and areas come only from the registries.
    navBarClienti->nbiAggiungi->setVisible(false);
    navBarAree->nbiAggiungi->setVisible(false);
    // Column 4 is the category, counting from 0 in the declaration above; a column inserted before
    // it must move this number too. The view does not take ownership of a delegate, hence the grid
    // as its parent.
    gridAree->vista()->setItemDelegateForColumn(4, new DelegatoCategoria(categorie_, gridAree));
}

// Each registry is described in full before Apri. The one on the left lists the agents themselves,
// while the two on the right supply the rows for the drops.
void TFormGestioneAgenti::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroAgenti =
        aggiungiRegistro("Registro Agenti", "dockRegistroAgenti", "frameRegistroAgenti", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("codice_agente,nome_agente,cognome_agente");
    r->ImpostaTabella("agenti");
    r->AggiungiColonna("codice_agente", "Codice Agente", true, true, 100);
    r->AggiungiColonna("nome_agente", "Nome Agente", false, true, 200);
    r->AggiungiColonna("cognome_agente", "Cognome Agente", false, true, 200);
    r->AggiungiFiltro("nome_agente,cognome_agente", "Nome o Cognome Agente");
    r->ImpostaOrdinamento("cognome_agente");
    // Of the three registries, the agents' one is the form's main registry.
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroClienti =
        aggiungiRegistro("Registro Clienti", "dockRegistroClienti", "frameRegistroClienti", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // rilascioClienti reads codice_soggetto and nome_soggetto from the dropped rows, so both must
    // stay among these fields.
    r->ImpostaCampi("codice_soggetto,nome_soggetto,cliente");
    r->ImpostaTabella("clienti_fornitori");
    // Customers and suppliers share the table; this condition keeps the suppliers who are not
    // customers out of the list.
    r->ImpostaCondizioneFissa("cliente = True");
    // The code settles the order between customers of the same name.
    r->ImpostaOrdinamento("nome_soggetto,codice_soggetto ASC");
    r->AggiungiColonna("codice_soggetto", "Codice", true, true, 100);
    r->AggiungiColonna("nome_soggetto", "Nome Fornitore", false, true, 200);
    r->AggiungiColonna("cliente", "Cliente", false, false, 50);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Cliente");
    r->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("nome_soggetto", "Nome Cliente");
    r->Apri();

    r = frameRegistroAreeGeografiche = aggiungiRegistro("Registro Aree Geografiche", "dockRegistroAreeGeografiche",
                                                        "frameRegistroAreeGeografiche", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // The same four names are read by rilascioAree to fill the new row of the grid.
    r->ImpostaCampi("codice_istat_comune,comune ,provincia,regione");
    r->ImpostaTabella("aree_geografiche");
    r->ImpostaOrdinamento("regione");
    r->AggiungiColonna("codice_istat_comune", "Codice Istat Comune", true, true, 100);
    r->AggiungiColonna("comune", "Comune", false, true, 200);
    r->AggiungiColonna("provincia", "Provincia", false, true, 200);
    r->AggiungiColonna("regione", "Regione", false, true, 200);
    r->AggiungiFiltro("provincia", "Provincia");
    r->AggiungiFiltro("regione", "Regione");
    r->AggiungiFiltro("comune", "Comune");
    r->Apri();
}

// ---- showing and editing ------------------------------------------------------------

void TFormGestioneAgenti::mostraTestata() {
    // Runs for each record shown and again after a save, so it must bring back every part of the
    // header, including what is not bound to a column.
    legami_->impostaRowSet(&dati_.agente);
    legami_->carica();
    // Copied after the binding has loaded, so the two boxes agree until the user types in one of
    // them.
    editRipetiPassword->setText(editPassword->text());
    labelStatoPassword->setText("-");
    labelStatoPassword->setStyleSheet(QString());
    // A mismatch left from the previous record would otherwise make parteAgente refuse to save
    // this one.
    dati_.passwordErrata = false;
}

void TFormGestioneAgenti::ripulisciEmail() {
    // The binding's converter strips the prefix from the value; here the editor's own text is
    // brought in line once the user leaves the field.
    const QString pulito = agenti::senzaMailto(editEmail->text());
    // Written through the binding, as a user's edit.
    if (pulito != editEmail->text()) editEmail->setText(pulito);
}

void TFormGestioneAgenti::controllaPassword() {
    // Checked from both boxes: a new password typed without its repetition is a mismatch too.
    dati_.passwordErrata = editRipetiPassword->text() != editPassword->text();
    // Two empty boxes count as a match: an empty password means that the stored one is left alone.
    labelStatoPassword->setText(dati_.passwordErrata ? "Password Errata" : "Password Ok");
    labelStatoPassword->setStyleSheet(dati_.passwordErrata ? "color: red;" : "color: green;");
}

// ---- drag and drop ---------------------------------------------------------------------

bool TFormGestioneAgenti::rilascioClienti(const PayloadRegistro& payload) {
    // False tells the caller that the drop is not for this grid. Rows of the customers' registry
    // yield true even when all of them were already listed, because the drop has been dealt with.
    if (payload.registro != frameRegistroClienti->objectName()) return false;
    bool aggiunti = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (agenti::aggiungiCliente(dati_, payload.valore(i, "codice_soggetto"), payload.valore(i, "nome_soggetto")))
            aggiunti = true;
        else
            KvaMessageDialog::MessaggioDlg("Cliente già inserito", KvaMessageDialog::TipoInformazione,
                                           KvaMessageDialog::Ok);
    }
    // Done once after the loop. With three rows dropped and two already listed, one row is added,
    // two messages appear and the grid is refreshed once.
    if (aggiunti) {
        gridClienti->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

bool TFormGestioneAgenti::rilascioAree(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroAreeGeografiche->objectName()) return false;
    bool aggiunte = false;
    // The |= calls aggiungiArea for every row; a short-circuiting || would stop adding after the
    // first success. Areas already assigned are skipped without a message, unlike customers.
    for (int i = 0; i < payload.righe.size(); ++i)
        aggiunte |= agenti::aggiungiArea(dati_, payload.valore(i, "codice_istat_comune"), payload.valore(i, "comune"),
                                         payload.valore(i, "provincia"), payload.valore(i, "regione"));
    if (aggiunte) {
        // The rows were added straight to the row set, so the grid's model has to be told.
        gridAree->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

// ---- the form protocol ------------------------------------------------------------------

void TFormGestioneAgenti::leggiTestata(const QString& codice) {
    // Reads the agent's row alone; areas, customers and bands are read by the loaders of their
    // pages.
    agenti::caricaAgente(ConnessionePrincipale(), dati_, codice);
}

// The new row carries the provisional key, the same one chiaviNuovo gives to the pages.
void TFormGestioneAgenti::nuovaTestata() { agenti::nuovoAgente(ConnessionePrincipale(), dati_); }

QWidget* TFormGestioneAgenti::campoNuovo() const { return editCodiceAgente; }

void TFormGestioneAgenti::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFormRegistro::DopoSalvataggio(chiave, eraNuovo);
    // The password typed is forgotten once stored: both boxes show none.
    mostraTestata();
    // The name or surname may have changed with the save, and the title is made of them.
    setWindowTitle(agenti::didascalia(dati_));
}

void TFormGestioneAgenti::eliminaSalvato(UnitOfWork& uow) { Salvataggio().eliminaParti(uow); }

bool TFormGestioneAgenti::eliminazioneTrattenuta(const EDatabaseError& e) const {
    return gestione::erroreEliminazioneSilenzioso(e);
}

// The delegate shares the reloaded list, so new descriptions need no new delegate. The rows
// themselves have not changed, so the view is asked to repaint.
void TFormGestioneAgenti::AggiornaDati() {
    TFormRegistro::AggiornaDati();
    categorie_->ricarica();
    gridAree->vista()->viewport()->update();
}
