/*
 * Shows a bill of materials as a tree of root, phases and components, with text tabs for the
 * selected node. Loading records the request, empties the widgets, reads the rows through
 * distintaBase and hangs components under their phases. The long texts travel inside the tree
 * items as data roles, and nodoCambiato copies them into the editors when the current item
 * changes. The host's calls for an existing or a new record end in CaricaDistinta or
 * ImpostaDistinta.
 */
#include "commesse/TFrameDistintaBase.h"
#include "commesse/DistintaBase.h"
#include "core/TMDPrincipale.h"
#include "db/Valori.h"
#include <QApplication>
#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QHash>
#include <QVBoxLayout>

namespace {

// Used as column indexes, so the order must match the labels given to setHeaderLabels in the
// constructor.
enum ColonnaDistinta { ColCodice, ColRevisione, ColDescrizione, ColMagazzino, ColUM, ColQuantita };
// Level of a node: 0 root, 1 phase, 2 component. This and the roles below are stored on ColCodice
// and must be read from that column.
constexpr int RuoloLivello = Qt::UserRole;
constexpr int RuoloIstruzioni = Qt::UserRole + 1;
constexpr int RuoloNote = Qt::UserRole + 2;
constexpr int RuoloPosizioni = Qt::UserRole + 3;

// Tabs are numbered in the order of these calls; ImpostaDistinta relies on the phase instructions
// being at index 0.
QTextEdit* editorDistinta(QTabWidget* schede, const char* nome, const QString& titolo) {
    auto* e = new QTextEdit(schede);
    e->setObjectName(nome);
    e->setReadOnly(true);
    schede->addTab(e, titolo);
    return e;
}

void mostraTestoDistinta(QTextEdit* editor, const QString& testo) {
    // Plain text must not go through setHtml, which would fold its line breaks into spaces.
    if (Qt::mightBeRichText(testo))
        editor->setHtml(testo);
    else
        editor->setPlainText(testo);
}

QString quantitaDistinta(const QVariant& v) {
    // A null quantity gives a blank cell, not a zero.
    return v.isNull() ? QString() : Campo(v).asDecimal().normalized().toString();
}

// The hourglass while the tree is read, put back whatever happens.
struct CursoreAttesaDistinta {
    CursoreAttesaDistinta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursoreAttesaDistinta() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TFrameDistintaBase::TFrameDistintaBase(QWidget* owner) : QWidget(owner) {
    setObjectName("TFrameDistintaBase");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* divisore = new QSplitter(Qt::Vertical, this);
    layout->addWidget(divisore);

    tlDistintaBase = new QTreeWidget(divisore);
    tlDistintaBase->setObjectName("tlDistintaBase");
    tlDistintaBase->setHeaderLabels({"Fase / Articolo", "Rev.", "Descrizione", "Magazzino", "U.M.", "Quantità"});
    tlDistintaBase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlDistintaBase->setDragDropMode(QAbstractItemView::NoDragDrop);
    tlDistintaBase->header()->resizeSection(ColCodice, 180);
    tlDistintaBase->header()->resizeSection(ColDescrizione, 260);
    divisore->addWidget(tlDistintaBase);

    auto* dettagli = new QTabWidget(divisore);
    dettagli->setObjectName("pcDettagliDistinta");
    edIstruzioniFase = editorDistinta(dettagli, "edIstruzioniFase", "Istruzioni Fase");
    edNoteArticolo = editorDistinta(dettagli, "edNoteArticolo", "Note Articolo");
    edPosizioniArticolo = editorDistinta(dettagli, "edPosizioniArticolo", "Posizioni");
    divisore->addWidget(dettagli);
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 1);

    connect(tlDistintaBase, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* nodo) { nodoCambiato(nodo); });
}

void TFrameDistintaBase::ImpostaDistinta(int Tipo, const QString& Codice, int Revisione) {
    tipo_ = Tipo;
    codice_ = Codice;
    revisione_ = Revisione;
    if (auto* dettagli = findChild<QTabWidget*>("pcDettagliDistinta")) dettagli->setCurrentIndex(0);
    svuota();
}

void TFrameDistintaBase::svuota() {
    tlDistintaBase->clear();
    // Called directly so that the editors are blanked even if clearing the tree changed no current
    // item.
    nodoCambiato(nullptr);
}

// The kind is not passed here: tipo_ stays as the last ImpostaDistinta left it, or 0 at the start.
// Code, revision and flag are stored before the checks, so the getters report the request even
// when no tree results.
void TFrameDistintaBase::CaricaDistinta(const QString& Codice, int Revisione, bool SolaLettura) {
    CursoreAttesaDistinta attesa;
    codice_ = Codice;
    revisione_ = Revisione;
    solaLettura_ = SolaLettura;
    svuota();
    // Only article revisions have their tables read here.
    if (tipo_ != 0 || Codice.isEmpty() || Revisione < 0) return;
    Connection& db = ConnessionePrincipale();
    const int id = distintaBase::idDistinta(db, Codice, Revisione);
    if (id == 0) return;
    auto* radice = new QTreeWidgetItem(tlDistintaBase);
    radice->setText(ColCodice, Codice);
    radice->setText(ColRevisione, QString::number(Revisione));
    radice->setData(ColCodice, RuoloLivello, 0);
    // Maps a phase number to its node, so the phases must be loaded before the components. If a
    // number came twice, insert would keep the later node.
    QHash<int, QTreeWidgetItem*> fasi;
    const RowSet righeFasi = distintaBase::leggiFasi(db, id);
    for (int i = 0; i < righeFasi.rowCount(); ++i) {
        auto* fase = new QTreeWidgetItem(radice);
        const int numero = righeFasi.at(i, "fase").asInteger();
        fase->setText(ColCodice, QString::number(numero) + " - " + righeFasi.at(i, "codice_attivita").asString());
        fase->setText(ColDescrizione, righeFasi.at(i, "descrizione").asString());
        fase->setText(ColMagazzino, righeFasi.at(i, "codice_magazzino").asString());
        fase->setText(ColQuantita, quantitaDistinta(righeFasi.value(i, "quantita")));
        fase->setData(ColCodice, RuoloLivello, 1);
        fase->setData(ColCodice, RuoloIstruzioni, righeFasi.at(i, "istruzioni_fase").asString());
        fasi.insert(numero, fase);
    }
    const RowSet componenti = distintaBase::leggiComponenti(db, id);
    for (int i = 0; i < componenti.rowCount(); ++i) {
        const int numero = componenti.at(i, "fase").asInteger();
        QTreeWidgetItem* fase = fasi.value(numero);
        if (!fase) continue;   // a component of a phase that is not there has no place in the tree
        auto* c = new QTreeWidgetItem(fase);
        // A null revision becomes -1 and leaves the column blank, which keeps it apart from a real
        // revision 0.
        const int rev = componenti.value(i, "revisione_articolo").isNull()
                            ? -1
                            : componenti.at(i, "revisione_articolo").asInteger();
        c->setText(ColCodice, componenti.at(i, "codice_articolo").asString());
        c->setText(ColRevisione, rev >= 0 ? QString::number(rev) : QString());
        c->setText(ColDescrizione, componenti.at(i, "descrizione_articolo").asString());
        c->setText(ColMagazzino, componenti.at(i, "magazzino_destinazione").asString());
        c->setText(ColUM, componenti.at(i, "codice_unita_misura").asString());
        c->setText(ColQuantita, quantitaDistinta(componenti.value(i, "quantita")));
        c->setData(ColCodice, RuoloLivello, 2);
        c->setData(ColCodice, RuoloNote, componenti.at(i, "note").asString());
        c->setData(ColCodice, RuoloPosizioni, componenti.at(i, "posizioni").asString());
    }
    EspandiFinoALivello(1);
    // Fires nodoCambiato through currentItemChanged; the root carries no texts, so the editors
    // stay blank.
    tlDistintaBase->setCurrentItem(radice);
}

void TFrameDistintaBase::EspandiFinoALivello(int Livello) {
    QTreeWidgetItemIterator it(tlDistintaBase);
    // With Livello 1 the root (0) and the phases (1) open, so the components show; with 0 only the
    // root opens.
    for (; *it; ++it) (*it)->setExpanded((*it)->data(ColCodice, RuoloLivello).toInt() <= Livello);
}

void TFrameDistintaBase::SalvaDistinta() {}

// A role the node does not carry reads as an empty string: a phase fills only the instructions, a
// component only notes and positions, and a null node clears all three.
void TFrameDistintaBase::nodoCambiato(QTreeWidgetItem* nodo) {
    auto testo = [nodo](int ruolo) { return nodo ? nodo->data(ColCodice, ruolo).toString() : QString(); };
    mostraTestoDistinta(edIstruzioniFase, testo(RuoloIstruzioni));
    mostraTestoDistinta(edNoteArticolo, testo(RuoloNote));
    mostraTestoDistinta(edPosizioniArticolo, testo(RuoloPosizioni));
}

void TFrameDistintaBase::caricaPer(const gestione::ChiaviRecord& chiavi) {
    const QString codice = Campo(chiavi.value("codice_articolo")).asString();
    const QVariant revisione = chiavi.value("revisione_articolo");
    // Without a revision there is nothing to look up, so the frame is only bound, with -1, and
    // emptied.
    if (!revisione.isValid() || revisione.isNull()) {
        ImpostaDistinta(0, codice, -1);
        return;
    }
    CaricaDistinta(codice, Campo(revisione).asInteger(), false);
}

void TFrameDistintaBase::nuovoRecord(const gestione::ChiaviRecord&) {
    ImpostaDistinta(0, QString(), -1);
}

// The callbacks capture this frame, so the returned part must not be used after the frame is
// destroyed. The modified state is asked when the callback runs, not when the part is built.
gestione::ParteSalvataggio TFrameDistintaBase::parteSalvataggio() {
    gestione::ParteSalvataggio p;
    p.nome = "TFrameDistintaBase";
    p.modificata = [this] { return DistintaModificata(); };
    p.scrivi = [this](UnitOfWork&, gestione::ChiaviRecord&) { SalvaDistinta(); };
    return p;
}
