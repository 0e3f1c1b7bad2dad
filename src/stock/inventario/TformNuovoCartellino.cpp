/*
 * Creates a tag in the current inventory for an article or a lot, or adds a quantity to a tag that
 * already exists. Showing the dialog loads articles, warehouses and lots into memory; the choices
 * in the combos then fill the fields from these lists without a new query. After an article or
 * warehouse is chosen, cercaEsistente looks for a matching tag, keeps its number in esistente_ and
 * enables saving or adding accordingly. Both writes end in dopoScrittura, which locks the entry
 * fields until GeneraNuovoCartellino prepares the next tag. Errors travel as exceptions up to
 * protetto, which shows them.
 */
#include "stock/inventario/TformNuovoCartellino.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "stock/inventario/Inventario.h"
#include "stock/inventario/TFormInventario.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace inv = inventario;

namespace {

QLineEdit* campoNuovoCartellino(QWidget* parent, const char* nome, bool solaLettura) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(solaLettura);
    return e;
}

// Auto-default is off so that Enter in a quantity field does not click a button and write a tag by
// accident.
QPushButton* pulsanteNuovoCartellino(QWidget* parent, const char* nome, const QString& testo) {
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

// The first row of the list whose column holds the value; -1 when none.
int rigaNuovoCartellino(const RowSet& rs, const QString& colonna, const QVariant& valore) {
    // Both sides are compared as text, so the same search serves article codes and numeric lot
    // ids: lot 42 matches "42". With several matches the order of the query decides which row is
    // used.
    for (int r = 0; r < rs.rowCount(); ++r)
        if (rs.at(r, colonna).asString() == valore.toString()) return r;
    return -1;
}

}  // namespace

// collega connects the controls that costruisci creates, so the order is fixed. The lists are
// loaded in showEvent, not here.
TformNuovoCartellino::TformNuovoCartellino(TFormInventario* owner) : QDialog(owner), inventario_(owner) {
    setObjectName("TformNuovoCartellino");
    setWindowTitle("Crea Nuovo Cartellino");
    setModal(false);
    costruisci();
    collega();
    adjustSize();
}

// Creates and places the controls without connecting signals, so the initial states set here
// trigger no handler.
void TformNuovoCartellino::costruisci() {
    auto* g = new QGridLayout(this);
    rbInserisciArticolo = new QRadioButton("Inserisci Articolo", this);
    rbInserisciArticolo->setObjectName("rbInserisciArticolo");
    rbInserisciArticolo->setChecked(true);
    rbInserisciLotto = new QRadioButton("Inserisci Lotto", this);
    rbInserisciLotto->setObjectName("rbInserisciLotto");
    edCodiceInventario = campoNuovoCartellino(this, "edCodiceInventario", true);
    edIdCartellino = campoNuovoCartellino(this, "edIdCartellino", true);
    cbArticolo = new QComboBox(this);
    cbArticolo->setObjectName("cbArticolo");
    cbArticolo->setMinimumContentsLength(30);
    edDescrizioneArticolo = campoNuovoCartellino(this, "edDescrizioneArticolo", true);
    edRevisione = campoNuovoCartellino(this, "edRevisione", true);
    cbMagazzino = new QComboBox(this);
    cbMagazzino->setObjectName("cbMagazzino");
    cbLottoRicerca = new QComboBox(this);
    cbLottoRicerca->setObjectName("cbLottoRicerca");
    cbLottiArticolo = new QComboBox(this);
    cbLottiArticolo->setObjectName("cbLottiArticolo");
    edLotto = campoNuovoCartellino(this, "edLotto", true);
    ckGeneraNuovoLotto = new QCheckBox("Genera Nuovo Lotto", this);
    ckGeneraNuovoLotto->setObjectName("ckGeneraNuovoLotto");
    btnStampaLotto = pulsanteNuovoCartellino(this, "btnStampaLotto", "Stampa Lotto");
    // The button appears when at least one of the two label services is registered; StampaLotto
    // chooses between them by the content of the lot field.
    btnStampaLotto->setVisible(registroFinestre().haServizio(TFormInventario::ServizioEtichettaNuovoLotto) ||
                               registroFinestre().haServizio(TFormInventario::ServizioEtichettaIngresso));
    edQtaInventario = campoNuovoCartellino(this, "edQtaInventario", false);
    lblUM = new QLabel(this);
    lblUM->setObjectName("lblUM");
    edIdCartellinoEsistente = campoNuovoCartellino(this, "edIdCartellinoEsistente", true);
    edQtaLetta = campoNuovoCartellino(this, "edQtaLetta", true);
    edQtaDaAggiungere = campoNuovoCartellino(this, "edQtaDaAggiungere", false);
    btnSalva = pulsanteNuovoCartellino(this, "btnSalva", "&Salva");
    btnAggiungiQta = pulsanteNuovoCartellino(this, "btnAggiungiQta", QString::fromUtf8("&Aggiungi Qtà"));
    btnStampaCartellino = pulsanteNuovoCartellino(this, "btnStampaCartellino", "S&tampa Cartellino");
    btnGeneraNuovoCartellino = pulsanteNuovoCartellino(this, "btnGeneraNuovoCartellino", "&Genera Nuovo Cartellino");

    g->addWidget(rbInserisciArticolo, 0, 0, 1, 2);
    g->addWidget(rbInserisciLotto, 0, 2, 1, 2);
    // Each entry holds label, control, row and the label's column; the control goes one column to
    // the right. "Rev." at 3, 2 therefore has its field in column 3. Row 7 is left free for the
    // new lot check box and the lot label button.
    const QList<std::tuple<QString, QWidget*, int, int>> campi = {
        {"Codice Inventario", edCodiceInventario, 1, 0}, {"Id Cartellino", edIdCartellino, 1, 2},
        {"Codice Articolo", cbArticolo, 2, 0},           {"Descrizione Articolo", edDescrizioneArticolo, 3, 0},
        {"Rev.", edRevisione, 3, 2},                     {"Codice Magazzino", cbMagazzino, 4, 0},
        {"Lotto", cbLottoRicerca, 5, 0},                 {"Lotto", cbLottiArticolo, 6, 0},
        {"", edLotto, 6, 2},                             {"Qta. Inventario", edQtaInventario, 8, 0}};
    for (const auto& [testo, w, r, c] : campi) {
        g->addWidget(new QLabel(testo, this), r, c);
        g->addWidget(w, r, c + 1);
    }
    g->addWidget(ckGeneraNuovoLotto, 7, 1);
    g->addWidget(btnStampaLotto, 7, 3);
    g->addWidget(lblUM, 8, 2);
    // Placing the three existing-tag fields and btnAggiungiQta in this box's layout makes them its
    // children, although they were created with the dialog as parent.
    auto* esistente = new QGroupBox("Cartellino Esistente", this);
    auto* ge = new QGridLayout(esistente);
    ge->addWidget(new QLabel("Id Cartellino", esistente), 0, 0);
    ge->addWidget(edIdCartellinoEsistente, 0, 1);
    ge->addWidget(new QLabel(QString::fromUtf8("Qtà Letta"), esistente), 0, 2);
    ge->addWidget(edQtaLetta, 0, 3);
    ge->addWidget(new QLabel(QString::fromUtf8("Qtà da Aggiungere"), esistente), 1, 0);
    ge->addWidget(edQtaDaAggiungere, 1, 1);
    ge->addWidget(btnAggiungiQta, 1, 3);
    g->addWidget(esistente, 9, 0, 1, 4);
    g->addWidget(btnSalva, 10, 1);
    g->addWidget(btnStampaCartellino, 10, 2);
    g->addWidget(btnGeneraNuovoCartellino, 11, 0, 1, 4);
}

void TformNuovoCartellino::collega() {
    // Sends the button actions through protetto. The function is captured by value because it runs
    // long after collega has returned.
    auto click = [this](QPushButton* b, const std::function<void()>& f) {
        connect(b, &QPushButton::clicked, this, [this, f] { protetto(f); });
    };
    click(btnSalva, [this] { Salva(); });
    click(btnAggiungiQta, [this] { AggiungiQta(); });
    click(btnStampaCartellino, [this] { StampaCartellino(); });
    click(btnStampaLotto, [this] { StampaLotto(); });
    click(btnGeneraNuovoCartellino, [this] { GeneraNuovoCartellino(); });
    // activated reports choices made by the user and not setCurrentIndex from code, so the Scegli
    // methods can move the combos without calling each other again.
    connect(cbArticolo, &QComboBox::activated, this,
            [this] { protetto([this] { ScegliArticolo(cbArticolo->currentData().toString()); }); });
    connect(cbMagazzino, &QComboBox::activated, this,
            [this] { protetto([this] { ScegliMagazzino(cbMagazzino->currentData().toString()); }); });
    connect(cbLottoRicerca, &QComboBox::activated, this,
            [this] { protetto([this] { ScegliLotto(cbLottoRicerca->currentData().toInt()); }); });
    connect(cbLottiArticolo, &QComboBox::activated, this,
            [this] { edLotto->setText(cbLottiArticolo->currentText()); });
    // The two radio buttons exclude each other, so listening to one of them catches both
    // directions. Articles can be chosen in one mode and lots in the other.
    auto modo = [this] {
        const bool lotto = rbInserisciLotto->isChecked();
        cbArticolo->setEnabled(!lotto);
        cbLottoRicerca->setEnabled(lotto);
    };
    connect(rbInserisciArticolo, &QRadioButton::toggled, this, modo);
    // Called once by hand because the initial radio button was checked before the signal was
    // connected.
    modo();
    // With a new lot the number comes from the save, so typing one is blocked. Saving is opened
    // even if a tag for the article exists, the same exception that cercaEsistente makes.
    connect(ckGeneraNuovoLotto, &QCheckBox::toggled, this, [this](bool v) {
        edLotto->setEnabled(!v);
        if (v) {
            edQtaInventario->setEnabled(true);
            btnSalva->setEnabled(true);
        }
    });
}

// Keeps standard exceptions from passing through Qt's event handling, which does not support them.
// Validation errors appear as warnings, the rest as errors; the specific catch stands first so
// that the general one can't take its cases. Code that calls Salva or AggiungiQta directly
// receives the exception itself.
void TformNuovoCartellino::protetto(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKvaValidation& e) {
        Dlg::MessaggioDlg(QString::fromUtf8(e.what()), Dlg::TipoAttenzione, Dlg::Ok);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg("Errore!" + QString::fromUtf8(e.what()), Dlg::TipoErrore, Dlg::Ok);
    }
}

// Each real opening reloads the lists and proposes a number. Restoring a minimized window is a
// spontaneous show and leaves the user's input alone.
void TformNuovoCartellino::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) protetto([this] { PreparaCartellino(); });
}

// Runs whether or not a tag was written: the inventory window is reloaded, marked as unmodified
// and put back in its initial state.
void TformNuovoCartellino::closeEvent(QCloseEvent* e) {
    inventario_->RicaricaCartellini();
    inventario_->SetDatiModificati(false);
    inventario_->SetStato(fgIniziale);
    QDialog::closeEvent(e);
}

// Reloads the lists and leaves the three choices empty. Descriptions, revision and lot are not
// cleared here; GeneraNuovoCartellino does that before calling.
void TformNuovoCartellino::PreparaCartellino() {
    Connection& db = ConnessionePrincipale();
    const QString codice = inventario_->CodiceInventario();
    edCodiceInventario->setText(codice);
    // This number is a proposal for display. Salva does not pass it on and replaces it with the
    // number actually written.
    edIdCartellino->setText(QString::number(inv::prossimoCartellino(db, codice)));
    caricamento_ = true;
    // The left join gives one row for each revision and keeps articles without one, with a null
    // revision. The ordering is needed twice: the combo loop skips repeated codes that stand next
    // to each other, and ScegliArticolo takes the first row of the article.
    articoli_ = db.query("SELECT codice_articolo, descrizione_articolo, distinta_base.revisione_articolo,"
                         " magazzino_destinazione as codice_magazzino, codice_unita_misura FROM articoli"
                         " LEFT JOIN distinta_base USING(codice_articolo)"
                         " JOIN classi_articolo USING(codice_classe_articolo) WHERE genera_sn = false"
                         " ORDER BY codice_articolo, distinta_base.revisione_articolo");
    magazzini_ = db.query("SELECT codice_magazzino, nome_magazzino FROM Magazzini WHERE determina_giacenza = true"
                          " ORDER BY codice_magazzino");
    // The revision is the lot's own, not one from distinta_base. A null esaurito counts as false,
    // so such lots stay in the list.
    lotti_ = db.query("SELECT codice_articolo, descrizione_articolo, lotti_materiale.revisione_articolo,"
                      " magazzino_destinazione as codice_magazzino, codice_unita_misura, id_lotto_materiale"
                      " FROM articoli JOIN lotti_materiale USING (codice_articolo)"
                      " JOIN classi_articolo USING(codice_classe_articolo)"
                      " WHERE genera_sn = false AND NOT coalesce(esaurito, false) ORDER BY id_lotto_materiale");
    cbArticolo->clear();
    QString ultimo;
    for (int r = 0; r < articoli_.rowCount(); ++r) {
        const QString a = articoli_.at(r, "codice_articolo").asString();
        // An article with three revisions has three adjacent rows but gets one item. Without the
        // ORDER BY on the code, duplicates would appear.
        if (a == ultimo) continue;
        ultimo = a;
        cbArticolo->addItem(a + " - " + articoli_.at(r, "descrizione_articolo").asString(), a);
    }
    cbMagazzino->clear();
    for (int r = 0; r < magazzini_.rowCount(); ++r)
        cbMagazzino->addItem(magazzini_.at(r, "codice_magazzino").asString() + " - " +
                                 magazzini_.at(r, "nome_magazzino").asString(),
                             magazzini_.value(r, "codice_magazzino"));
    cbLottoRicerca->clear();
    for (int r = 0; r < lotti_.rowCount(); ++r)
        cbLottoRicerca->addItem(lotti_.at(r, "id_lotto_materiale").asString() + " - " +
                                    lotti_.at(r, "codice_articolo").asString(),
                                lotti_.value(r, "id_lotto_materiale"));
    // A combo selects its first item by itself when filled. Going back to -1 prevents a tag for an
    // article or warehouse that nobody chose.
    for (QComboBox* c : {cbArticolo, cbMagazzino, cbLottoRicerca}) c->setCurrentIndex(-1);
    caricamento_ = false;
    btnSalva->setEnabled(true);
    edQtaInventario->clear();
    btnStampaCartellino->setVisible(false);
    cbArticolo->setFocus();
}

QString TformNuovoCartellino::magazzinoScelto() const {
    return cbMagazzino->currentIndex() < 0 ? QString() : cbMagazzino->currentData().toString();
}

// Fills the form from the first row of the article, so with several revisions the first in query
// order is used. A code not in the list changes nothing.
void TformNuovoCartellino::ScegliArticolo(const QString& codice) {
    const int r = rigaNuovoCartellino(articoli_, "codice_articolo", codice);
    if (r < 0) return;
    cbArticolo->setCurrentIndex(cbArticolo->findData(codice));
    edDescrizioneArticolo->setText(articoli_.at(r, "descrizione_articolo").asString());
    edRevisione->setText(articoli_.at(r, "revisione_articolo").asString());
    lblUM->setText(articoli_.at(r, "codice_unita_misura").asString());
    // If the row's warehouse is not among those loaded, findData returns -1 and the combo stays
    // empty until the user picks one.
    cbMagazzino->setCurrentIndex(cbMagazzino->findData(articoli_.value(r, "codice_magazzino")));
    cbLottiArticolo->clear();
    // Lots are offered when article and revision both match; an article without a revision gets
    // none.
    if (!edRevisione->text().isEmpty())
        for (int l = 0; l < lotti_.rowCount(); ++l)
            if (lotti_.at(l, "codice_articolo").asString() == codice &&
                lotti_.at(l, "revisione_articolo").asString() == edRevisione->text())
                cbLottiArticolo->addItem(lotti_.at(l, "id_lotto_materiale").asString());
    // Has to come last, because the search reads article, warehouse and revision back from the
    // controls filled above.
    cercaEsistente();
}

// The existing tag depends on the warehouse as well, so the search is repeated after each change.
void TformNuovoCartellino::ScegliMagazzino(const QString& codice) {
    cbMagazzino->setCurrentIndex(cbMagazzino->findData(codice));
    cercaEsistente();
}

// Starts from a lot and fills in its article, revision, unit and warehouse. The lot's article is
// in cbArticolo too, since both queries use the same class filter. An unknown lot leaves the form
// unchanged.
void TformNuovoCartellino::ScegliLotto(int idLotto) {
    const int r = rigaNuovoCartellino(lotti_, "id_lotto_materiale", idLotto);
    if (r < 0) return;
    const QString articolo = lotti_.at(r, "codice_articolo").asString();
    cbArticolo->setCurrentIndex(cbArticolo->findData(articolo));
    edDescrizioneArticolo->setText(lotti_.at(r, "descrizione_articolo").asString());
    edRevisione->setText(lotti_.at(r, "revisione_articolo").asString());
    lblUM->setText(lotti_.at(r, "codice_unita_misura").asString());
    cbMagazzino->setCurrentIndex(cbMagazzino->findData(lotti_.value(r, "codice_magazzino")));
    edLotto->setText(QString::number(idLotto));
    cbLottiArticolo->clear();
}

void TformNuovoCartellino::cercaEsistente() {
    const QString articolo = cbArticolo->currentData().toString();
    // Reset before the early return, so that the number of a tag found for an earlier choice does
    // not remain as the target of AggiungiQta.
    esistente_ = 0;
    edIdCartellinoEsistente->clear();
    edQtaLetta->clear();
    if (articolo.isEmpty() || magazzinoScelto().isEmpty()) return;
    esistente_ = inv::cartellinoEsistente(ConnessionePrincipale(), inventario_->CodiceInventario(), articolo,
                                          magazzinoScelto(), edRevisione->text());
    const bool trovato = esistente_ > 0;
    if (trovato) {
        // trim_scale removes trailing zeros, so 12.500 is shown as 12.5.
        const QString q = ConnessionePrincipale().scalar<QString>(
            "SELECT trim_scale(quantita_inventario)::text FROM inventario_dati WHERE codice_inventario = :codice"
            " AND id_cartellino = :id",
            {{"codice", inventario_->CodiceInventario()}, {"id", esistente_}});
        edIdCartellinoEsistente->setText(QString::number(esistente_));
        edQtaLetta->setText(q);
    }
    // Without a match a new tag can be saved and adding is off. With a match it is the reverse,
    // unless a new lot is requested: then both ways are open.
    btnSalva->setEnabled(!trovato || ckGeneraNuovoLotto->isChecked());
    edQtaInventario->setEnabled(!trovato || ckGeneraNuovoLotto->isChecked());
    btnAggiungiQta->setEnabled(trovato);
    edQtaDaAggiungere->setEnabled(trovato);
    if (trovato) edQtaDaAggiungere->setFocus();
}

// true is the single return value; a failed write has to arrive as an exception, which also skips
// dopoScrittura and leaves the input in place.
bool TformNuovoCartellino::Salva() {
    inv::NuovoCartellino c;
    c.codiceInventario = inventario_->CodiceInventario();
    c.codiceArticolo = cbArticolo->currentData().toString();
    c.revisione = edRevisione->text();
    c.codiceMagazzino = magazzinoScelto();
    c.quantita = edQtaInventario->text();
    // For a new lot the value is null and generaLotto is set. Otherwise the field's text is passed
    // as it stands, even when empty.
    c.lotto = ckGeneraNuovoLotto->isChecked() ? QVariant() : QVariant(edLotto->text());
    c.generaLotto = ckGeneraNuovoLotto->isChecked();
    const inv::CartellinoScritto s = inv::salvaNuovoCartellino(ConnessionePrincipale(), c);
    // The number and lot returned by the write replace what was displayed, so the two print
    // buttons work on the stored tag.
    edIdCartellino->setText(QString::number(s.idCartellino));
    edLotto->setText(s.lotto.toString());
    dopoScrittura();
    return true;
}

// Adds to the tag that cercaEsistente left in esistente_. Its number then replaces the proposed
// one, so StampaCartellino prints this tag.
bool TformNuovoCartellino::AggiungiQta() {
    inv::aggiungiQuantita(ConnessionePrincipale(), inventario_->CodiceInventario(), esistente_,
                          edQtaDaAggiungere->text(), magazzinoScelto(), edRevisione->text(), edLotto->text());
    edIdCartellino->setText(QString::number(esistente_));
    dopoScrittura();
    return true;
}

// The number and lot stay visible for printing while entry is locked. Checking rbInserisciArticolo
// can enable cbArticolo again through its toggled handler, so the lock has to follow it.
void TformNuovoCartellino::dopoScrittura() {
    inventario_->RicaricaCartellini();
    btnStampaCartellino->setVisible(true);
    btnSalva->setEnabled(false);
    rbInserisciArticolo->setChecked(true);
    cbArticolo->setCurrentIndex(-1);
    abilitaInserimento(false);
    cbArticolo->setFocus();
}

// The lot field is handled apart: it stays disabled while a new lot is requested, even when the
// other fields open.
void TformNuovoCartellino::abilitaInserimento(bool abilita) {
    for (QWidget* w : std::initializer_list<QWidget*>{cbArticolo, edDescrizioneArticolo, edIdCartellino,
                                                      edRevisione, cbMagazzino, edQtaInventario, btnSalva})
        w->setEnabled(abilita);
    edLotto->setEnabled(abilita && !ckGeneraNuovoLotto->isChecked());
}

// Entry is unlocked after the reload, so if PreparaCartellino throws, fields locked by the last
// write stay locked. The tag number needs no clearing because PreparaCartellino overwrites it.
void TformNuovoCartellino::GeneraNuovoCartellino() {
    for (QLineEdit* e : {edDescrizioneArticolo, edRevisione, edLotto, edQtaInventario, edIdCartellinoEsistente,
                         edQtaLetta, edQtaDaAggiungere})
        e->clear();
    esistente_ = 0;
    cbLottiArticolo->clear();
    PreparaCartellino();
    abilitaInserimento(true);
}

void TformNuovoCartellino::StampaCartellino() {
    // An enabled btnSalva means the tag is not written yet, so it is saved first. After a write
    // the button is off and the tag is printed without a second save; if Salva throws, nothing is
    // printed.
    if (btnSalva->isEnabled() && !Salva()) return;
    inventario_->StampaCartellini(edIdCartellino->text().toInt());
    // Hidden after printing; the next write shows it again.
    btnStampaCartellino->setVisible(false);
}

void TformNuovoCartellino::StampaLotto() {
    bool numero = false;
    const int lotto = edLotto->text().toInt(&numero);
    const RegistroFinestre& reg = registroFinestre();
    // An empty field, "12A" or "0" is no usable lot number and leads to the entry label; "42" goes
    // on to the lot label below.
    if (!numero || lotto < 1) {
        Decimal q;
        // A quantity that can't be read becomes 0 instead of stopping the label.
        if (!inv::leggiQuantita(edQtaInventario->text(), q)) q = Decimal(0);
        // If the service is not registered, the empty result skips the call and nothing is printed
        // or reported.
        if (auto f = reg.servizio<TFormInventario::FirmaEtichettaIngresso>(TFormInventario::ServizioEtichettaIngresso))
            f(cbArticolo->currentData().toString(), -1, 0, q, true);
        return;
    }
    if (auto f = reg.servizio<TFormInventario::FirmaEtichettaNuovoLotto>(TFormInventario::ServizioEtichettaNuovoLotto))
        f(lotto);
}
