/*
 * Checks the frame that lists an article's supplies and demands, and the free functions that
 * decide which article is asked for, which window a row opens and how its balance is styled. The
 * functions are called directly, without a database. The frame is built by name from the window
 * registry over a small seeded database, then driven through its fields, button and signals. The
 * document windows are replaced by recorders that share one static list, so a test can tell what a
 * row opened; that list and the registry are emptied after each test.
 */
#include "core/KvaEditData.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaGriglia.h"
#include "planning/RegistrazioniPianificazione.h"
#include "planning/impegni/ImpegniApprovvigionamenti.h"
#include "planning/impegni/TFrameImpegniApprovvigionamenti.h"
#include "support/DbTest.h"
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace iap = impegniApprovvigionamenti;

namespace {

// What the opened windows were loaded with: "class key".
class DocumentoImpegni : public TFormGestione {
public:
    DocumentoImpegni(QWidget* owner, QString classe) : TFormGestione(owner), classe_(std::move(classe)) {}
    void ApriPerModifica(const ParametriGestione& Parametri) override {
        // The entry has a third part after class and key: the number of parameters received. A job
        // order window opened on J1 with ten parameters leaves "TFormCommesse J1 10".
        aperti << QString("%1 %2 %3").arg(classe_, Parametri.value(0).toString()).arg(Parametri.size());
    }
    // Shared by all the recorders, so entries outlive the window that wrote them; TearDown has to
    // clear it or they would show up in the next test.
    static inline QStringList aperti;

private:
    QString classe_;
};

// Article A with revisions 0 and 1: stock 4 (revision 0), today a job order
// J1 of revision 0 making 2 and using 6 of A, customer demands of both
// revisions in the future.
class FrameImpegniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The 3 in articoli_x_commessa is per piece made: J1 makes 2, hence the demand for 2 × 3 =
        // 6. Revision 1 gets an order line but no stock movement.
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('MP', 'Mag P');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
            "  VALUES ('A', 'Telaio', 'PR');"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            "  quantita_movimento) VALUES ('A', 0, '2030-01-05 10:00', 'MP', 4);"
            "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
            "  quantita_prodotta, chiusa, data_avvio_previsto, data_chiusura_prevista)"
            "  VALUES ('J1', 'A', 0, 2, 0, false, current_date, current_date);"
            "INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, revisione_articolo, quantita)"
            "  VALUES ('J1', 10, 'A', 0, 3);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine) VALUES (500, current_date);"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, revisione_articolo,"
            "  quantita, stato_riga, data_consegna_prevista) VALUES"
            "  (500, 1, 'A', 0, 1, 0, current_date + 30), (500, 2, 'A', 1, 1, 0, current_date + 30);");
        // Registration comes before creaFrame, which finds the frame by its class name.
        registraFinestrePianificazione();
        // The lambda copies a pointer to a string literal, which lives as long as the program, so
        // the factory can run long after this loop.
        for (const char* classe : {"TFormCommesse", "TFormOrdiniCliente", "TFormOrdiniFornitore"})
            registroFinestre().registraFinestra(
                classe, [classe](QWidget* owner) { return new DocumentoImpegni(owner, classe); });
        // The frame has no parent, so the unique_ptr is its owner. A missing or different class
        // makes the cast give null, and the ASSERT below stops the test before it uses the frame.
        frame = std::unique_ptr<TFrameImpegniApprovvigionamenti>(qobject_cast<TFrameImpegniApprovvigionamenti*>(
            registroFinestre().creaFrame("TFrameImpegniApprovvigionamenti", nullptr)));
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        // The frame goes first, while the registry and the database it was built on are still
        // there.
        frame.reset();
        registroFinestre().azzera();
        DocumentoImpegni::aperti.clear();
        DbTest::TearDown();
    }
    // "causale revisione" of the listed rows, in the list's order.
    QStringList righe() const {
        QStringList t;
        const RowSet& r = frame->Impegni();
        for (int i = 0; i < r.rowCount(); ++i)
            t << r.at(i, "causale").asString() + " " + r.at(i, "revisione_articolo").asString();
        return t;
    }
    // Gives the first match, so with both revisions listed "IO" means the line of revision 0, at
    // index 5. Returns -1 when no row has that causale.
    int rigaDi(const QString& causale) const {
        for (int i = 0; i < frame->Impegni().rowCount(); ++i)
            if (frame->Impegni().at(i, "causale").asString() == causale) return i;
        return -1;
    }

    std::unique_ptr<TFrameImpegniApprovvigionamenti> frame;
};

}  // namespace

TEST(ImpegniApprovvigionamentiRegole, ArticoloERevisione) {
    struct Caso {
        QString codice, revisione;
        QString atteso;
        int revisioneAttesa;
    };
    // The starting article is A revision 5, and the 5 never survives: a blank, "-1" or unreadable
    // revision becomes -1, meaning all revisions. An empty code keeps A but still takes the typed
    // revision, as in "" with "2".
    const Caso casi[] = {{"B", "", "B", -1}, {"B", "-1", "B", -1}, {"B", "0", "B", 0},
                         {"B", "3", "B", 3}, {"", "2", "A", 2},    {"B", "x", "B", -1}};
    for (const Caso& c : casi) {
        const iap::Articolo a = iap::articoloImpostato({"A", 5}, c.codice, c.revisione);
        EXPECT_EQ(a.codice, c.atteso) << c.revisione.toStdString();
        EXPECT_EQ(a.revisione, c.revisioneAttesa) << c.revisione.toStdString();
    }
    // -1 is shown as blank, which reads back as -1; 0 is a real revision and has to stay visible.
    EXPECT_EQ(iap::testoRevisione({"A", -1}), "");
    EXPECT_EQ(iap::testoRevisione({"A", 0}), "0");
}

TEST(ImpegniApprovvigionamentiRegole, FinestraPerCausale) {
    auto testo = [](const QString& causale, const QString& riferimento) {
        // "-" stands for no document. The type name is compared too, because job orders are keyed
        // by text and customer and supplier orders by integer.
        const auto d = iap::documento(causale, riferimento);
        return d ? d->classe + " " + d->chiave.toString() + " " + d->chiave.typeName() : QString("-");
    };
    EXPECT_EQ(testo("IC", "J1"), "TFormCommesse J1 QString");
    EXPECT_EQ(testo("AC", "J'2"), "TFormCommesse J'2 QString");
    EXPECT_EQ(testo("IO", "500"), "TFormOrdiniCliente 500 int");
    EXPECT_EQ(testo("AO", "70"), "TFormOrdiniFornitore 70 int");
    for (const char* causale : {"SM", "DM", "IL", "II", "AP"}) EXPECT_EQ(testo(causale, "70"), "-") << causale;
    EXPECT_EQ(testo("IC", ""), "-");
}

TEST(ImpegniApprovvigionamentiRegole, StileDelSaldo) {
    // 1700 is PostgreSQL's type number for numeric, so the balance is held as a decimal. Zero
    // takes the positive style, and -0.001 is already negative: nothing is rounded first.
    RowSet r({{.nome = "saldo", .oid = 1700}});
    for (const char* s : {"-0.001", "0", "5"}) r.setValue(r.appendRow(), "saldo", QVariant::fromValue(Decimal(s)));
    EXPECT_EQ(iap::stileRiga(r, 0), "cxStyleMovimentiMagazzinoNegativi");
    EXPECT_EQ(iap::stileRiga(r, 1), "cxStyleMovimentiMagazzinoPositivi");
    EXPECT_EQ(iap::stileRiga(r, 2), "cxStyleMovimentiMagazzinoPositivi");
}

// Nothing is read before "Aggiorna"; every revision, or only 0; on today the
// supply before the demand and the stock after both.
TEST_F(FrameImpegniTest, ArticoloRevisioniEOrdine) {
    frame->ImpostaArticolo("A", "");
    EXPECT_EQ(frame->edCodArticolo->text(), "A");
    EXPECT_EQ(frame->edDescrArticolo->text(), "Telaio");
    EXPECT_FALSE(frame->ListaAperta());
    EXPECT_EQ(frame->gridIA->modello()->rowCount(), 0);
    frame->btnAggiorna->click();
    EXPECT_EQ(righe(), QStringList({"DM 0", "AC 0", "IC 0", "SM 0", "SM 1", "IO 0", "IO 1"}));

    frame->ImpostaArticolo("A", "-1");
    // Setting the article closes the list opened by the button, so rows of the former choice are
    // not left on show. "-1" then loads the same 7 rows as a blank revision.
    EXPECT_FALSE(frame->ListaAperta());
    frame->CaricaImpegni();
    EXPECT_EQ(righe().size(), 7);

    // The host calls it by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(frame.get(), "ImpostaArticolo", Q_ARG(QString, "A"), Q_ARG(QString, "0")));
    EXPECT_EQ(frame->edRevArticolo->text(), "0");
    frame->CaricaImpegni();
    // Revision 0 drops "SM 1" and "IO 1" from the seven rows, leaving five.
    EXPECT_EQ(righe(), QStringList({"DM 0", "AC 0", "IC 0", "SM 0", "IO 0"}));

    // An empty code keeps the article shown; the description empties.
    frame->ImpostaArticolo("", "");
    EXPECT_EQ(frame->edCodArticolo->text(), "A");
    EXPECT_EQ(frame->edDescrArticolo->text(), "");
}

// A new term reads the list up to it; a cleared term changes nothing.
TEST_F(FrameImpegniTest, TermineRicarica) {
    frame->ImpostaArticolo("A", "0");
    frame->edTermine->impostaData(QDate::currentDate().addDays(1));
    // Emitted by hand, as when the user leaves the field. No CaricaImpegni follows, so the open
    // list below is the signal's doing.
    emit frame->edTermine->editingFinished();
    ASSERT_TRUE(frame->ListaAperta());
    // With the term at tomorrow, today's stock and J1 rows stay, while the customer demands 30
    // days ahead fall out.
    EXPECT_EQ(righe(), QStringList({"DM 0", "AC 0", "IC 0", "SM 0"}));
    // Closes the list again; otherwise the last check could not tell whether the cleared term had
    // reloaded it.
    frame->ImpostaArticolo("A", "0");
    frame->edTermine->pulisci();
    emit frame->edTermine->editingFinished();
    EXPECT_FALSE(frame->ListaAperta());
}

// Job orders and customer orders open in their windows on their reference;
// the stock rows open nothing, nor does a closed list.
TEST_F(FrameImpegniTest, DoppioClicApreIlDocumento) {
    frame->ImpostaArticolo("A", "");
    frame->ApriRiga(0);
    EXPECT_TRUE(DocumentoImpegni::aperti.isEmpty());
    frame->CaricaImpegni();
    // SM and DM leave no entry. IC and AC both refer to J1, which is why the same job order is
    // expected twice.
    for (const char* causale : {"SM", "DM", "IC", "AC"}) frame->ApriRiga(rigaDi(causale));
    // The order row through the list's own signal, as its double click emits it.
    QTreeView* vista = frame->gridIA->vista();
    emit vista->doubleClicked(frame->gridIA->indiceVista(rigaDi("IO"), 0));
    EXPECT_EQ(DocumentoImpegni::aperti,
              QStringList({"TFormCommesse J1 10", "TFormCommesse J1 10", "TFormOrdiniCliente 500 10"}));
}
