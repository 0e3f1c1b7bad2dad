/*
 * Lets the user pick one article BOM from a registry on the left, while the right side shows that
 * article's details and its BOM. A change of the registry's focused row goes through
 * rigaRegistroCambiata to ApriPerModifica, which records the code, revision and BOM id and fills
 * the widgets from the same query row. Accepting changes no data: it closes the dialog, and the
 * three recorded values are the result. The destination code and revision must be set before the
 * user confirms, because ImportaDistintaBase compares the choice with them.
 */
#include "production/TFormImportDistinta.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// Read-only rather than disabled, so the text can still be selected and copied.
QLineEdit* campoImportDistinta(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

}  // namespace

TFormImportDistinta::TFormImportDistinta(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormImportDistinta");
    setWindowTitle("Elenco Articoli Con Distinta Base");
    auto* v = new QVBoxLayout(this);
    auto* barra = new QToolBar(this);
    barra->setObjectName("barraImportDistinta");
    actImportaDistintaBase = barra->addAction("&Importa Distinta Base");
    actImportaDistintaBase->setObjectName("actImportaDistintaBase");
    actEsci = barra->addAction("&Esci");
    actEsci->setObjectName("actEsci");
    v->addWidget(barra);
    auto* divisore = new QSplitter(Qt::Horizontal, this);
    auto* gbRegistro = new QGroupBox("Registro Articoli", divisore);
    gbRegistro->setObjectName("dpRegistroArticoli");
    auto* vr = new QVBoxLayout(gbRegistro);
    frameRegistroArticoli = new TFrameRegistroSpalla(gbRegistro, "frameRegistroArticoli");
    vr->addWidget(frameRegistroArticoli);
    auto* destra = new QWidget(divisore);
    auto* vd = new QVBoxLayout(destra);
    vd->setContentsMargins(0, 0, 0, 0);
    vd->addWidget(creaPannelloArticolo());
    auto* gbDistinta = new QGroupBox("Distinta Base", destra);
    gbDistinta->setObjectName("dpDistintaBase");
    auto* vdb = new QVBoxLayout(gbDistinta);
    // The frame is created by its registered name, so this dialog needs no header of the frame's
    // class. With no such registration the group box stays empty and the choice of a BOM still
    // works.
    frameDistintaBase = registroFinestre().creaFrame("TFrameDistintaBase", gbDistinta);
    if (frameDistintaBase) {
        // Set by name before any BOM is loaded. setProperty reports no error for an undeclared
        // name, it just creates a dynamic property, so the spelling must match the one the frame
        // reads.
        frameDistintaBase->setProperty("IsReadOnly", true);
        vdb->addWidget(frameDistintaBase);
    }
    vd->addWidget(gbDistinta, 1);
    divisore->setStretchFactor(1, 1);
    v->addWidget(divisore, 1);
    connect(actImportaDistintaBase, &QAction::triggered, this, [this] { protetto([this] { ImportaDistintaBase(); }); });
    // Leaving keeps the last shown BOM in the fields, so the caller must test the dialog result
    // before it reads the choice.
    connect(actEsci, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    // Must come after all the widgets are built: it opens the registry and at once shows the
    // current row, which writes to the edit fields and to the BOM frame.
    creaRegistro();
    resize(1100, 700);
}

QWidget* TFormImportDistinta::creaPannelloArticolo() {
    auto* gb = new QGroupBox("Articolo", this);
    gb->setObjectName("dpArticolo");
    auto* f = new QFormLayout(gb);
    f->addRow("Articolo", editArticolo = campoImportDistinta(gb, "editArticolo"));
    f->addRow("Descrizione", editDescrizione = campoImportDistinta(gb, "editDescrizione"));
    f->addRow("Revisione", editRevisione = campoImportDistinta(gb, "editRevisione"));
    f->addRow("Classe Articolo", editClasseArticolo = campoImportDistinta(gb, "editClasseArticolo"));
    f->addRow("Distinta Base N°", editIdDistinta = campoImportDistinta(gb, "editIdDistinta"));
    f->addRow("Categoria Merceologica",
              editCategoriaMerceologica = campoImportDistinta(gb, "editCategoriaMerceologica"));
    memoNote = new QPlainTextEdit(gb);
    memoNote->setObjectName("memoNote");
    memoNote->setReadOnly(true);
    memoNote->setMaximumHeight(60);
    f->addRow("Note", memoNote);
    return gb;
}

void TFormImportDistinta::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroArticoli;
    r->Inizializza(true);
    r->ImpostaCampi("codice_articolo,descrizione_articolo,revisione_articolo,id_distinta, "
                    "codice_classe_articolo,codice_categoria_articolo");
    // The inner join drops articles without a BOM and gives an article one row for each of its BOM
    // revisions, which is why a row is identified by code and revision together.
    r->ImpostaTabella("articoli JOIN distinta_base USING(codice_articolo)");
    r->ImpostaCondizioneFissa("codice_classe_articolo IN (SELECT codice_classe_articolo FROM classi_articolo"
                              " WHERE id_tipo_classe_articolo IN (2,7))");
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 60);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 120);
    r->AggiungiColonna("revisione_articolo", "Rev.", true, true, 30);
    r->AggiungiColonna("codice_classe_articolo", "Classe", false, true, 30);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    r->AggiungiFiltro("codice_articolo", "Articolo");
    r->AggiungiFiltro("descrizione_articolo", "Descrizione");
    r->AggiungiFiltro("codice_classe_articolo", "Classe Articolo");
    r->AggiungiFiltro("codice_categoria_articolo", "Categoria Merceologica");
    r->AggiungiFiltro("id_distinta", "Numero Distinta Base");
    r->ImpostaOrdinamento("codice_articolo ASC");
    // The dialog is no management form: the registry's focus is followed here.
    connect(r->GetVistaGriglia(), &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int riga) { protetto([this, riga] { rigaRegistroCambiata(riga); }); });
    // The signal is connected before opening, and the current row is then handled explicitly in
    // case opening did not announce it. If both happen, the second call finds the same code and
    // revision and returns.
    r->Apri();
    rigaRegistroCambiata(r->RigaCorrente());
}

void TFormImportDistinta::rigaRegistroCambiata(int riga) {
    const RowSet& q = frameRegistroArticoli->GetQueryRegistro();
    // An empty registry or a lost focus ends here and leaves the last article on display.
    if (riga < 0 || riga >= q.rowCount()) return;
    const QString codice = q.at(riga, "codice_articolo").asString();
    const int revisione = q.at(riga, "revisione_articolo").asInteger();
    // Avoids reloading the BOM when the same article merely moves, for example from row 5 to row 2
    // after a filter. Revisions 1 and 2 of one code count as different.
    if (codice == codice_ && revisione == revisione_) return;
    ApriPerModifica(codice, revisione);
}

void TFormImportDistinta::ApriPerModifica(const QString& codiceArticolo, int revisione) {
    // The class is left-joined and the category name is a subquery, so an article lacking either
    // one still gives a row, with that name null. The revision is matched on the BOM table.
    const RowSet q = ConnessionePrincipale().query(
        "SELECT *, (SELECT c.nome_categoria_articolo FROM categorie_merceologiche c"
        "   WHERE c.codice_categoria_articolo = a.codice_categoria_articolo) AS nome_categoria_articolo"
        " FROM articoli a JOIN distinta_base d USING (codice_articolo)"
        " LEFT JOIN (SELECT codice_classe_articolo, nome_classe_articolo, genera_sn, genera_distinta,"
        "   flag_di_sistema FROM classi_articolo) k ON k.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE codice_articolo = :codice_articolo AND d.revisione_articolo = :revisione_articolo",
        {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisione}});
    // Returning before any assignment keeps the recorded values and the widgets on the same
    // earlier BOM, so what is accepted is what is shown.
    if (q.isEmpty()) return;
    codice_ = codiceArticolo;
    revisione_ = revisione;
    idDistinta_ = q.at(0, "id_distinta").asInteger();
    editArticolo->setText(codice_);
    editDescrizione->setText(q.at(0, "descrizione_articolo").asString());
    editRevisione->setText(QString::number(revisione_));
    editClasseArticolo->setText(q.at(0, "nome_classe_articolo").asString());
    editIdDistinta->setText(QString::number(idDistinta_));
    editCategoriaMerceologica->setText(q.at(0, "nome_categoria_articolo").asString());
    memoNote->setPlainText(q.at(0, "note").asString());
    if (!frameDistintaBase) return;
    // Both calls find the frame's method by name at run time, so a renamed method or a changed
    // parameter type gives a runtime warning, not a compile error. The direct connection makes
    // them synchronous: ImpostaDistinta has finished before CaricaDistinta starts.
    QMetaObject::invokeMethod(frameDistintaBase, "ImpostaDistinta", Qt::DirectConnection, Q_ARG(int, 0),
                              Q_ARG(QString, codice_), Q_ARG(int, revisione_));
    QMetaObject::invokeMethod(frameDistintaBase, "CaricaDistinta", Qt::DirectConnection, Q_ARG(QString, codice_),
                              Q_ARG(int, revisione_), Q_ARG(bool, false));
}

void TFormImportDistinta::ImportaDistintaBase() {
    // The id stays 0 until a row has been loaded, as when the registry opens empty.
    if (idDistinta_ <= 0) {
        Dlg::MessaggioDlg("Nessuna distinta base selezionata", Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // Code and revision must both match to be refused: revision 1 can be copied onto revision 2 of
    // the same article. With a destination revision of -1, a chosen revision 0 passes.
    if (codice_ == CodiceArticoloDestinazione && revisione_ == RevisioneDestinazione) {
        Dlg::MessaggioDlg(TestoStessaDistinta, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    done(QDialog::Accepted);
}

// Wraps the work started by signals, so that an exception is reported instead of escaping through
// Qt's event handling. The first row shown by the constructor is not wrapped, and its errors reach
// whoever creates the dialog.
void TFormImportDistinta::protetto(const std::function<void()>& azione) {
    try {
        azione();
    } catch (...) {
        // Without the main data module there is nobody to report to, so the original exception
        // continues unchanged.
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}
