/*
 * Shows one row of a list held by the inventory window and writes one value for it: a counted
 * quantity in tag mode, a phase in serial mode. Search, display and save meet in riga_, an index
 * into the list that the current mode selects, with -1 for no row. Cerca reloads the lists, sets
 * riga_ and fills the fields; Salva takes the tag's id from that row, writes, reloads and drops
 * the position. The mode has to be set before the dialog is shown, because the phases of the
 * selected serial are loaded at show time.
 */
#include "stock/inventario/TformGestioneCartelliniInventario.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "stock/inventario/Inventario.h"
#include "stock/inventario/TFormInventario.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace inv = inventario;

namespace {

QLineEdit* campoGestioneCartellini(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

const QString MsgSnNonSelezionato = QString::fromUtf8("Attenzione! Non è stato selezionato il Sn");

}  // namespace

// The owner must not be null: its inventory code is read here, and its lists and grids are used
// from then on.
TformGestioneCartelliniInventario::TformGestioneCartelliniInventario(TFormInventario* owner)
    : QDialog(owner), inventario_(owner) {
    setObjectName("TformGestioneCartelliniInventario");
    setWindowTitle("Gestione Cartellini");
    setModal(true);
    auto* v = new QVBoxLayout(this);
    lblCodiceInventario = new QLabel("Codice Inventario : " + owner->CodiceInventario(), this);
    lblCodiceInventario->setObjectName("lblCodiceInventario");
    v->addWidget(lblCodiceInventario);
    auto* cerca = new QHBoxLayout;
    lblCerca = new QLabel("Id Cartellino", this);
    edCerca = new QLineEdit(this);
    edCerca->setObjectName("edCerca");
    btnCerca = new QPushButton("Cerca", this);
    btnCerca->setObjectName("btnCerca");
    // Enter in edCerca already starts the search through returnPressed. An auto-default button in
    // a dialog would be clicked by the same key, so both buttons have this switched off.
    btnCerca->setAutoDefault(false);
    cerca->addWidget(lblCerca);
    cerca->addWidget(edCerca, 1);
    cerca->addWidget(btnCerca);
    v->addLayout(cerca);
    auto* g = new QGridLayout;
    edIdCartellino = campoGestioneCartellini(this, "edIdCartellino");
    edCodiceArticolo = campoGestioneCartellini(this, "edCodiceArticolo");
    edDescrizioneArticolo = campoGestioneCartellini(this, "edDescrizioneArticolo");
    edRevisione = campoGestioneCartellini(this, "edRevisione");
    edMagazzino = campoGestioneCartellini(this, "edMagazzino");
    edLotto = campoGestioneCartellini(this, "edLotto");
    edFase = campoGestioneCartellini(this, "edFase");
    edSn = campoGestioneCartellini(this, "edSn");
    lblSn = new QLabel("Sn", this);
    const QList<std::pair<QString, QWidget*>> campi = {
        {"Id Cartellino", edIdCartellino}, {"Codice Articolo", edCodiceArticolo},
        {"Descrizione Articolo", edDescrizioneArticolo}, {"Revisione", edRevisione}, {"Magazzino", edMagazzino},
        {"Lotto", edLotto}, {"Fase", edFase}};
    for (int i = 0; i < campi.size(); ++i) {
        g->addWidget(new QLabel(campi[i].first, this), i, 0);
        g->addWidget(campi[i].second, i, 1, 1, 2);
    }
    // The seven pairs above fill rows 0 to 6, so r is 7: Sn goes in row 7, the quantity in row 8
    // and the phase in row 9. A pair added to the list moves these down by itself.
    const int r = int(campi.size());
    g->addWidget(lblSn, r, 0);
    g->addWidget(edSn, r, 1, 1, 2);
    lblQtaInventario = new QLabel("Qta. Inventario", this);
    edQtaInventario = new QLineEdit(this);
    edQtaInventario->setObjectName("edQtaInventario");
    lblUM = new QLabel(this);
    lblUM->setObjectName("lblUM");
    g->addWidget(lblQtaInventario, r + 1, 0);
    g->addWidget(edQtaInventario, r + 1, 1);
    g->addWidget(lblUM, r + 1, 2);
    lblPortaAFase = new QLabel("Porta A Fase", this);
    cbPortaAFase = new QComboBox(this);
    cbPortaAFase->setObjectName("cbPortaAFase");
    g->addWidget(lblPortaAFase, r + 2, 0);
    g->addWidget(cbPortaAFase, r + 2, 1, 1, 2);
    v->addLayout(g);
    btnSave = new QPushButton("Save", this);
    btnSave->setObjectName("btnSave");
    btnSave->setAutoDefault(false);
    v->addWidget(btnSave, 0, Qt::AlignRight);
    connect(btnCerca, &QPushButton::clicked, this, [this] { Cerca(); });
    connect(edCerca, &QLineEdit::returnPressed, this, [this] { Cerca(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { Salva(); });
    // Must follow the creation of the controls, since it shows, hides and fills them through their
    // pointers.
    ImpostaModalita(ModalitaCartellini);
    adjustSize();
}

// Gives the inventory window's own list, not a copy, so its rows change with each reload there and
// a row index kept from before a reload may point at another tag.
RowSet& TformGestioneCartelliniInventario::lista() const {
    return modalita_ == ModalitaSerial ? inventario_->Serial() : inventario_->Cartellini();
}

// A value other than ModalitaSerial counts as tag mode, so 5 is stored as 0. The phases are not
// loaded here; showEvent and Cerca do that.
void TformGestioneCartelliniInventario::ImpostaModalita(int Modalita) {
    modalita_ = Modalita == ModalitaSerial ? ModalitaSerial : ModalitaCartellini;
    const bool serial = modalita_ == ModalitaSerial;
    for (QWidget* w : {static_cast<QWidget*>(lblSn), static_cast<QWidget*>(edSn),
                       static_cast<QWidget*>(lblPortaAFase), static_cast<QWidget*>(cbPortaAFase)})
        w->setVisible(serial);
    for (QWidget* w : {static_cast<QWidget*>(lblQtaInventario), static_cast<QWidget*>(edQtaInventario),
                       static_cast<QWidget*>(lblUM)})
        w->setVisible(!serial);
    lblCerca->setText(serial ? "SN" : "Id Cartellino");
    KvaGriglia* griglia = serial ? inventario_->gridSerial : inventario_->gridCartellini;
    // The dialog starts on the row selected in the matching grid. With no valid row there,
    // mostraRiga empties the fields.
    riga_ = griglia->rigaCorrente();
    mostraRiga();
}

// A spontaneous show comes from the window system, for example when a minimized window is
// restored. Reloading the phases then would discard a choice not yet saved.
void TformGestioneCartelliniInventario::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous() && modalita_ == ModalitaSerial) caricaFasi();
}

void TformGestioneCartelliniInventario::mostraRiga() {
    const RowSet& rs = lista();
    if (riga_ < 0 || riga_ >= rs.rowCount()) {
        svuota();
        return;
    }
    edIdCartellino->setText(rs.at(riga_, "id_cartellino").asString());
    edCodiceArticolo->setText(rs.at(riga_, "codice_articolo").asString());
    edDescrizioneArticolo->setText(rs.at(riga_, "descrizione_articolo").asString());
    edRevisione->setText(rs.at(riga_, "revisione_articolo").asString());
    edMagazzino->setText(rs.at(riga_, "codice_magazzino").asString());
    edLotto->setText(rs.at(riga_, "id_lotto_materiale").asString());
    edFase->setText(rs.at(riga_, "fase").asString());
    edSn->setText(rs.at(riga_, "sn").asString());
    edQtaInventario->setText(rs.at(riga_, "quantita_inventario").asString());
    lblUM->setText(rs.at(riga_, "codice_unita_misura").asString());
}

// Emptying the phase combo sets its index to -1, so in serial mode Salva refuses to write until
// phases are loaded again.
void TformGestioneCartelliniInventario::svuota() {
    for (QLineEdit* e : {edIdCartellino, edCodiceArticolo, edDescrizioneArticolo, edRevisione, edMagazzino, edLotto,
                         edFase, edSn})
        e->clear();
    edQtaInventario->setText("0");
    cbPortaAFase->clear();
}

// Needs riga_ on a row with a serial number; otherwise it warns, leaves the combo empty and
// returns false.
bool TformGestioneCartelliniInventario::caricaFasi() {
    cbPortaAFase->clear();
    const RowSet& rs = lista();
    if (riga_ < 0 || riga_ >= rs.rowCount() || rs.at(riga_, "sn").isNull()) {
        Dlg::MessaggioDlg(MsgSnNonSelezionato, Dlg::TipoAttenzione, Dlg::Ok);
        return false;
    }
    fasi_ = inv::fasiSerial(ConnessionePrincipale(), rs.at(riga_, "codice_articolo").asString(),
                            rs.at(riga_, "sn").asInteger());
    // The phase number travels as item data beside the visible text, and Salva reads it back from
    // there.
    for (int i = 0; i < fasi_.rowCount(); ++i)
        cbPortaAFase->addItem(fasi_.at(i, "fase").asString() + " - " + fasi_.at(i, "nome_attivita").asString(),
                              fasi_.value(i, "fase"));
    // Preselects the phase already recorded. With items 10, 20 and 30 and a recorded 20 the index
    // is 1; a phase not in the list gives -1, and the user has to choose.
    cbPortaAFase->setCurrentIndex(cbPortaAFase->findData(rs.value(riga_, "fase_inventario")));
    return true;
}

// Reloads before searching, so that tags written since the last load are found. The match is on
// the whole text: "12" does not find 123.
bool TformGestioneCartelliniInventario::Cerca() {
    const QString testo = edCerca->text().trimmed();
    inventario_->RicaricaCartellini();
    const RowSet& rs = lista();
    const QString campo = modalita_ == ModalitaSerial ? "sn" : "id_cartellino";
    riga_ = -1;
    // The loop ends at the first match because its condition also tests riga_, which was reset to
    // -1 just before.
    for (int r = 0; r < rs.rowCount() && riga_ < 0; ++r)
        if (rs.at(r, campo).asString() == testo) riga_ = r;
    if (riga_ < 0) {
        svuota();
        Dlg::MessaggioDlg("Attenzione! Cartellino non trovato...", Dlg::TipoAttenzione, Dlg::Ok);
        return false;
    }
    mostraRiga();
    if (modalita_ == ModalitaSerial) caricaFasi();
    return true;
}

// On failure the fields and riga_ stay as they are, so the user can correct the value and save
// again.
bool TformGestioneCartelliniInventario::Salva() {
    const bool serial = modalita_ == ModalitaSerial;
    if (serial && cbPortaAFase->currentIndex() < 0) {
        Dlg::MessaggioDlg("Attenzione! Il campo Porta A Fase deve essere popolato", Dlg::TipoAttenzione, Dlg::Ok);
        return false;
    }
    const RowSet& rs = lista();
    if (riga_ < 0 || riga_ >= rs.rowCount()) return false;
    const int id = rs.at(riga_, "id_cartellino").asInteger();
    try {
        if (serial) {
            inv::salvaFaseInventario(ConnessionePrincipale(), inventario_->CodiceInventario(), id,
                                     cbPortaAFase->currentData().toInt());
        } else {
            Decimal q;
            // The throw comes before the write, so a quantity that can't be read stores nothing.
            if (!inv::leggiQuantita(edQtaInventario->text(), q)) throw EKvaValidation(inv::MsgQtaMancante);
            inv::salvaQuantitaContata(ConnessionePrincipale(), inventario_->CodiceInventario(), id, q);
        }
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(QString::fromUtf8(e.what()), Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    // The reload may change the row order, so riga_ is dropped with it. A second Save then writes
    // nothing until a new search finds a tag, and the focus is ready for that search.
    inventario_->RicaricaCartellini();
    riga_ = -1;
    svuota();
    edCerca->clear();
    edCerca->setFocus();
    return true;
}
