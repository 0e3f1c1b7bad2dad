/*
 * Checks, against a database, how a supplier's article rows and their quantity price breaks are
 * listed, filtered, edited, saved and copied from another supplier. Tests start from the rows
 * their fixture inserts, then run SQL, call the articoliFornitore functions directly, or open the
 * supplier form and work its article tab. Results are read from the tab's row sets and with SQL,
 * so an edit still in memory can be told from one already written. Dialogs are answered through
 * the shared risposte() object: an answer is pushed before the action that asks, and the recorded
 * requests are inspected afterwards. Clearing it just before a step makes the next check speak for
 * that step alone.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/fornitori/ArticoliFornitore.h"
#include "masterdata/fornitori/TFormFornitori.h"
#include "masterdata/fornitori/TFormImportaListinoFornitori.h"
#include "masterdata/fornitori/TFrameArticoliFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;
namespace af = articoliFornitore;

namespace {

// Articles A (with brands ND and M1 and their part numbers), B, C, K (a BOM
// article, never tied to a supplier code) and O (obsolete). Suppliers D, S,
// E and V (V sells nothing). D sells A (code "DA-1", break at 1) and B
// (break at 5); S sells B (primary, breaks 1 and 10) and C (brand M1); E is
// primary for A under both brands.
class ArticoliFornitoreTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        // Class MP, unit PZ and brand ND are used here without being inserted, so they must
        // already exist in the test database. The suppliers and articles go in before
        // righeFornitori(), whose rows refer to them by code.
        db().execScript(
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, genera_distinta)"
            "  VALUES ('CD', 'Con distinta', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  articolo_obsoleto) VALUES ('A', 'Vite d''acciaio', 'MP', 'PZ', false), ('B', 'Bullone', 'MP', 'PZ', "
            "false),"
            "  ('C', 'Dado', 'MP', 'PZ', false), ('K', 'Kit', 'CD', 'PZ', false), ('O', 'Vecchio', 'MP', 'PZ', true);"
            "INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('M1', 'Marca Uno');"
            "INSERT INTO marche_x_articolo (codice_articolo, codice_marca, codice_costruttore)"
            "  VALUES ('A', 'ND', 'PN-ND-A'), ('A', 'M1', 'PN-M1-A'), ('C', 'M1', 'PN-M1-C');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore, soggetto_attivo)"
            "  VALUES ('D', 'Destinazione', false, true, true), ('S', 'Sorgente', false, true, true),"
            "         ('E', 'Altro', false, true, true), ('V', 'Vuoto', false, true, true);");
        righeFornitori();
    }
    // Kept apart from SetUp so that a test can empty articoli_x_fornitore and load the same rows
    // again, as the copy test does for each of its cases. It only inserts, so the old rows have to
    // be deleted first.
    void righeFornitori() {
        db().execScript(
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca, "
            "codice_articolo_fornitore,"
            "  descrizione_articolo_fornitore, lead_time, principale, quantita_x_confezione) VALUES"
            "  ('A', 'D', 'ND', 'DA-1', 'Vite del fornitore', 3, false, 1),"
            "  ('B', 'D', 'ND', 'DB-1', NULL, 4, false, 1),"
            "  ('B', 'S', 'ND', 'SB-1', 'Bullone S', 7, true, 10),"
            "  ('C', 'S', 'M1', 'SC-1', 'Dado S', 9, false, 5),"
            "  ('A', 'E', 'ND', NULL, NULL, 1, true, 1), ('A', 'E', 'M1', NULL, NULL, 1, true, 1);"
            "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, codice_marca, quantita_da,"
            "  prezzo_fornitore, sconto_fornitore, data_inserimento) VALUES"
            "  ('A', 'D', 'ND', 1, 2.5, 0, '2020-01-01'), ('B', 'D', 'ND', 5, 1.1, 0, '2020-01-01'),"
            "  ('B', 'S', 'ND', 1, 1.0, 5, '2020-01-01'), ('B', 'S', 'ND', 10, 0.9, 5, '2020-01-01'),"
            "  ('C', 'S', 'M1', 1, 0.2, 0, '2020-01-01');");
    }
    void TearDown() override {
        // The form goes first, while the window registry and the database it was opened on are
        // still there.
        f.reset();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    TFrameArticoliFornitore* apri(const char* codice) {
        // The new form replaces the one held in f, which destroys the old one: a frame pointer
        // from an earlier call is dangling after this and must be taken again from the return
        // value.
        f = std::make_unique<TFormFornitori>();
        // The unique_ptr owns the form. With delete-on-close left on, closing the window would
        // free it a second time.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->ApriPerModifica({QString(codice)});
        // Drops whatever was recorded while the form was opening, so that tests see only the
        // requests raised by their own steps.
        risposte().azzera();
        return f->frameArticoli;
    }
    // Focuses the supplier article with this article code.
    int focalizza(TFrameArticoliFornitore* p, const char* articolo, const char* marca = "ND") {
        // The search runs over all the rows of the tab, not just the filtered ones, and needs the
        // brand too because a supplier can sell one article under several brands. The index
        // returned is a position in Articoli() and goes stale once a row is deleted.
        RowSet& a = p->Articoli();
        for (int r = 0; r < a.rowCount(); ++r)
            if (a.at(r, "codice_articolo").asString() == articolo && a.at(r, "codice_marca").asString() == marca) {
                p->gridArticoliFornitore->impostaRigaCorrente(r);
                return r;
            }
        // Not fatal: the test is marked as failed but goes on with -1 as its row.
        ADD_FAILURE() << "riga assente: " << articolo;
        return -1;
    }
    QString ultimoMessaggio() const {
        // Gives an empty text when nothing was asked, so it can be used in failure messages
        // without checking the list first.
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    QString valore(TestoSql sql) { return db().scalar<QString>(sql); }
    qint64 conta(TestoSql sql) { return db().scalar<qint64>(sql); }
    // "articolo:principale" of every row of a supplier, by article and brand.
    QString principali(const QString& fornitore) {
        // Article and brand are joined without a separator, so A under ND reads "AND" and A under
        // M1 reads "AM1". With the starting rows, supplier D gives "AND:false,BND:false". The
        // ORDER BY inside the aggregate keeps the text stable enough to compare whole.
        return db().scalar<QString>("SELECT string_agg(codice_articolo || codice_marca || ':' || principale::text, ','"
                                    " ORDER BY codice_articolo, codice_marca)"
                                    " FROM articoli_x_fornitore WHERE codice_soggetto = :f",
                                    {{"f", fornitore}});
    }

    std::unique_ptr<TFormFornitori> f;
};

// The copy of another supplier's list, over the same suppliers.
class ImportaListinoFornitoriTest : public ArticoliFornitoreTest {};

// A window that records how it was asked to show a record.
class DocumentoAcquistoRegistrato : public TFormGestione {
public:
    // Stands in for the windows that the tab opens on a delivery note or an order. Adding items to
    // an empty combo selects the first one, so currentIndex() is 0 until someone changes it; index
    // 4 is "Tutti gli ordini".
    explicit DocumentoAcquistoRegistrato(QWidget* owner) : TFormGestione(owner) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        tipologia = new QComboBox(this);
        tipologia->setObjectName("editTipologia");
        tipologia->addItems({"Da Confermare", "Non Evasi", "Evasi", "In Ritardo", "Tutti gli ordini"});
    }
    void PosizionaSuRecord(const QString& campo, const QVariant& valore, int indice) override {
        // Writes field, value, index and the combo's position at the moment of the call. Order 21
        // asked for with index 0 while "Tutti gli ordini" is selected gives
        // "id_ordine_fornitore=21/0 (4)", which also proves that the combo was set before the
        // record was asked for. The list is static, so it outlives the window and has to be
        // cleared by the test that reads it.
        chiamate
            << QStringLiteral("%1=%2/%3 (%4)").arg(campo, valore.toString()).arg(indice).arg(tipologia->currentIndex());
    }
    QComboBox* tipologia;
    static inline QStringList chiamate;
};

}  // namespace

// ---- rules ---------------------------------------------------------------------------------

TEST_F(ArticoliFornitoreTest, ArticoliFornitoreFiltroLocale) {
    RowSet righe = af::leggiArticoli(db(), "E");
    const RowSet d = af::leggiArticoli(db(), "D");
    struct Caso { const char* testo; const char* marca; const char* attese; };
    // The article text and the brand text must both match, and an empty one lets every row
    // through. In the case "a" with "m1" the text finds article A, but D sells it only under ND,
    // so nothing passes.
    const Caso casi[] = {
        {"", "", "A/ND,B/ND"},
        {"b", "", "B/ND"},                 // article code, any letter case
        {"d'acc", "", "A/ND"},             // a quote is searched as typed
        {"fornitore", "", "A/ND"},         // the supplier's description
        {"DB-", "", "B/ND"},               // the supplier's code
        {"", "definita", "A/ND,B/ND"},     // the brand's name
        {"a", "m1", ""},
        {"zzz", "", ""},
    };
    for (const Caso& c : casi) {
        QStringList passano;
        for (int r = 0; r < d.rowCount(); ++r)
            if (af::rigaNelFiltro(d, r, c.testo, c.marca))
                passano << d.at(r, "codice_articolo").asString() + "/" + d.at(r, "codice_marca").asString();
        EXPECT_EQ(passano.join(","), c.attese) << c.testo << " " << c.marca;
    }
    // E sells A under M1 and ND: the brand is searched by name too.
    ASSERT_EQ(righe.rowCount(), 2);
    EXPECT_TRUE(af::rigaNelFiltro(righe, 0, "", "uno"));
    EXPECT_FALSE(af::rigaNelFiltro(righe, 1, "", "uno"));
}

// Brand ND is the default of codice_marca in the supplier rows, so the database itself refuses to
// delete it or change its code. Its name stays free to change. The statements after the two
// refusals run on the same connection, which must therefore still be usable.
TEST_F(ArticoliFornitoreTest, ArticoliFornitoreMarcaNDFissa) {
    EXPECT_THROW(db().exec("DELETE FROM marche_articoli WHERE codice_marca = 'ND'"), EDatabaseError);
    EXPECT_THROW(db().exec("UPDATE marche_articoli SET codice_marca = 'XX' WHERE codice_marca = 'ND'"),
                 EDatabaseError);
    db().exec("UPDATE marche_articoli SET nome_marca = 'Nessuna' WHERE codice_marca = 'ND'");
    EXPECT_EQ(valore("SELECT column_default FROM information_schema.columns"
                     " WHERE table_name = 'articoli_x_fornitore' AND column_name = 'codice_marca'"),
              "'ND'::text");
}

// ---- the tab --------------------------------------------------------------------------------

TEST_F(ArticoliFornitoreTest, ArticoliFornitoreListaEPrezziDellaRiga) {
    TFrameArticoliFornitore* p = apri("D");
    ASSERT_EQ(p->Articoli().rowCount(), 2);
    EXPECT_EQ(p->Articoli().at(0, "codice_costruttore").asString(), "PN-ND-A");
    EXPECT_EQ(p->Articoli().at(0, "nome_marca").asString(), "Non definita");
    focalizza(p, "B");
    EXPECT_EQ(p->editLeadTime->text(), "4");
    // prezziDi returns positions in Prezzi(), not the breaks themselves. D has one break for A
    // (from 1) and one for B (from 5); with B focused only the second must come back.
    const std::vector<int> suoi = af::prezziDi(p->Prezzi(), p->Articoli(), p->rigaCorrente());
    ASSERT_EQ(suoi.size(), 1u);
    EXPECT_EQ(p->Prezzi().at(suoi[0], "quantita_da").asString(), "5");
    EXPECT_EQ(f->schede->tabText(f->schede->indexOf(p)), "Articoli per Fornitore");
}

TEST_F(ArticoliFornitoreTest, ArticoliFornitorePrezziVuotiAZeroEQuantitaObbligatoria) {
    TFrameArticoliFornitore* p = apri("D");
    const int a = focalizza(p, "A");
    // The new break is appended at the end and takes supplier, article and brand from the focused
    // row, which is why A is focused first. Its quantity starts out empty.
    p->FrameNavBarListinoFornitore->nbiAggiungi->trigger();
    RowSet& prezzi = p->Prezzi();
    const int nuovo = prezzi.rowCount() - 1;
    EXPECT_EQ(prezzi.at(nuovo, "codice_soggetto").asString(), "D");
    EXPECT_EQ(prezzi.at(nuovo, "codice_articolo").asString(), "A");
    EXPECT_EQ(prezzi.at(nuovo, "codice_marca").asString(), "ND");
    EXPECT_TRUE(f->DatiModificati());

    // No quantity: refused, nothing written, the window keeps its rows.
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), af::ErroreQuantitaNulla);
    // Still the two starting breaks of D, A from 1 and B from 5: the refusal comes before anything
    // is written.
    EXPECT_EQ(conta("SELECT count(*) FROM listini_x_articoli_fornitore WHERE codice_soggetto = 'D'"), 2);
    EXPECT_TRUE(f->DatiModificati());

    prezzi.setValue(nuovo, "quantita_da", QVariant::fromValue(Decimal(100)));
    risposte().azzera();
    f->actSalva->trigger();
    // A save that succeeds raises no message, so an empty list is the sign of success; otherwise
    // the last message is printed.
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // Price and discount were never filled in, and the save stores them as 0 rather than NULL.
    EXPECT_EQ(valore("SELECT prezzo_fornitore::text || '/' || sconto_fornitore::text FROM listini_x_articoli_fornitore"
                     " WHERE codice_soggetto = 'D' AND codice_articolo = 'A' AND quantita_da = 100"),
              "0/0");
    // The save must leave the same article focused.
    EXPECT_EQ(a, p->rigaCorrente());

    // Breaks at 1 and 100: the price lookup takes the first for 50 pieces, the second from 100.
    db().exec("UPDATE listini_x_articoli_fornitore SET prezzo_fornitore = 2.1, sconto_fornitore = 3"
              " WHERE codice_soggetto = 'D' AND codice_articolo = 'A' AND quantita_da = 100");
    struct Caso { int quantita; const char* prezzo; const char* sconto; };
    // The break that applies is the one with the highest starting quantity not above the quantity
    // asked for. For 50 pieces that is the break from 1 (2.5, discount 0); 100 is already inside
    // the break from 100 (2.1, discount 3), and so is 150. The lookup reads the database, so the
    // direct UPDATE above is enough to change its answer.
    for (const Caso& c : {Caso{50, "2.5", "0"}, Caso{100, "2.1", "3"}, Caso{150, "2.1", "3"}}) {
        Decimal prezzo, sconto;
        KvaDBUtils::GetPrezzoFornitore(db(), "D", "A", prezzo, Decimal(c.quantita), sconto);
        EXPECT_EQ(prezzo.normalized().toString(), c.prezzo) << c.quantita;
        EXPECT_EQ(sconto.normalized().toString(), c.sconto) << c.quantita;
    }
}

TEST_F(ArticoliFornitoreTest, ArticoliFornitoreRilascioSceltaArticoloEMarca) {
    TFrameArticoliFornitore* p = apri("D");
    ASSERT_TRUE(p->frameRegistroArticoli);
    // This payload carries a perfectly usable article code but names another list as its origin.
    // The grid accepts drops by origin, so it must refuse this one and add no row.
    PayloadRegistro estraneo{"frameRegistroFornitori", {"codice_articolo"}, {}};
    estraneo.righe.append({{"C"}, {{"codice_articolo", "C"}}});
    EXPECT_FALSE(p->gridArticoliFornitore->rilascia(estraneo));
    EXPECT_EQ(p->Articoli().rowCount(), 2);

    PayloadRegistro dal{p->frameRegistroArticoli->objectName(), {"codice_articolo"}, {}};
    dal.righe.append({{"C"}, {{"codice_articolo", "C"}, {"descrizione_articolo", "Dado"},
                              {"codice_unita_misura", "PZ"}}});
    ASSERT_TRUE(p->gridArticoliFornitore->rilascia(dal));
    // The dropped article becomes the focused row, filled with brand ND and one piece per package.
    const int r = p->rigaCorrente();
    RowSet& a = p->Articoli();
    EXPECT_EQ(a.at(r, "codice_articolo").asString(), "C");
    EXPECT_EQ(a.at(r, "codice_marca").asString(), "ND");
    EXPECT_EQ(a.at(r, "quantita_x_confezione").asString(), "1");
    EXPECT_TRUE(f->DatiModificati());

    // Choosing another article resets the brand to ND with that article's part number.
    p->scegliMarca(r, "M1");
    EXPECT_EQ(a.at(r, "codice_costruttore").asString(), "PN-M1-C");
    // D already sells A under ND, so for a moment two rows in memory hold the same article and
    // brand. Choosing M1 below tells them apart again before the save, which then writes three
    // distinct rows.
    p->scegliArticolo(r, "A");
    EXPECT_EQ(a.at(r, "descrizione_articolo").asString(), "Vite d'acciaio");
    EXPECT_EQ(a.at(r, "codice_marca").asString(), "ND");
    EXPECT_EQ(a.at(r, "codice_costruttore").asString(), "PN-ND-A");
    p->scegliMarca(r, "M1");
    EXPECT_EQ(a.at(r, "nome_marca").asString(), "Marca Uno");
    EXPECT_EQ(a.at(r, "codice_costruttore").asString(), "PN-M1-A");

    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(principali("D"), "AM1:false,AND:false,BND:false");

    // A row without its article is refused at the save.
    const int vuota = a.appendRow();
    af::valoriNuovoArticolo(a, vuota, "D");
    f->ImpostaDatiModificati();
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), af::ErroreArticoloMancante);
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_fornitore WHERE codice_soggetto = 'D'"), 3);
}

TEST_F(ArticoliFornitoreTest, ArticoliFornitorePrezziSeguonoLaRiga) {
    // A brand change carries the row's breaks; a deleted row takes its breaks with it.
    TFrameArticoliFornitore* p = apri("D");
    int a = focalizza(p, "A");
    p->scegliMarca(a, "M1");
    const int b = focalizza(p, "B");
    // The deletion asks for confirmation, so the answer must be waiting before the call.
    risposte().push(Dlg::Si);
    p->eliminaArticolo();
    // Row positions may have shifted with the deletion, and A is now found only under its new
    // brand M1.
    a = focalizza(p, "A", "M1");
    p->FrameNavBarListinoFornitore->nbiAggiungi->trigger();
    p->Prezzi().setValue(p->Prezzi().rowCount() - 1, "quantita_da", QVariant::fromValue(Decimal(20)));
    // Forgets the deletion's question; without this the check after the save would find it and
    // fail.
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_NE(a, b);
    // A's break from 1 was stored under ND and must now appear under M1, next to the new one from
    // 20. B's break from 5 must be gone along with its row.
    EXPECT_EQ(valore("SELECT string_agg(codice_articolo || codice_marca || ':' || quantita_da::text, ','"
                     " ORDER BY quantita_da) FROM listini_x_articoli_fornitore WHERE codice_soggetto = 'D'"),
              "AM1:1,AM1:20");
    EXPECT_EQ(principali("D"), "AM1:false");
}

// Article and break are added while supplier N1 exists only in the form. A single save must write
// the supplier and the rows that depend on it.
TEST_F(ArticoliFornitoreTest, ArticoliFornitoreNuovoFornitoreSalvaLeRighe) {
    f = std::make_unique<TFormFornitori>();
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->actNuovo->trigger();
    f->editCodiceFornitore->setText("N1");
    f->editRagioneSociale->setText("Nuovo");
    TFrameArticoliFornitore* p = f->frameArticoli;
    EXPECT_EQ(p->Articoli().rowCount(), 0);
    PayloadRegistro dal{p->frameRegistroArticoli->objectName(), {"codice_articolo"}, {}};
    dal.righe.append({{"B"}, {{"codice_articolo", "B"}, {"descrizione_articolo", "Bullone"}}});
    ASSERT_TRUE(p->rilascioArticoli(dal));
    p->FrameNavBarListinoFornitore->nbiAggiungi->trigger();
    // A new supplier has no other breaks, so the one just added is at position 0.
    p->Prezzi().setValue(0, "quantita_da", QVariant::fromValue(Decimal(1)));
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(principali("N1"), "BND:false");
    EXPECT_EQ(conta("SELECT count(*) FROM listini_x_articoli_fornitore WHERE codice_soggetto = 'N1'"), 1);
}

TEST_F(ArticoliFornitoreTest, ArticoliFornitoreImpostaPrincipale) {
    TFrameArticoliFornitore* p = apri("D");
    // No: nothing changes.
    risposte().push(Dlg::No);
    p->btnImpostaPrincipale->click();
    // value(0) gives an empty request when nothing was asked, so a missing question fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(risposte().richieste().value(0).testo, af::DomandaPrincipale);
    EXPECT_EQ(principali("E"), "AM1:true,AND:true");

    // Only the rows the filter shows: B, hidden, keeps its supplier S primary.
    p->editCercaArticolo->setText("vite");
    p->btnCercaArticoli->click();
    ASSERT_EQ(p->righeFiltrate().size(), 1u);
    risposte().azzera();
    risposte().push(Dlg::Si);
    p->btnImpostaPrincipale->click();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    // D sells A only under ND, yet E loses the primary mark under both ND and M1: an article has
    // one primary supplier, whatever the brand.
    EXPECT_EQ(principali("E"), "AM1:false,AND:false");
    EXPECT_EQ(principali("D"), "AND:true,BND:false");
    EXPECT_EQ(principali("S"), "BND:true,CM1:false");
    // The marks are written to the database at once, not left as edits waiting for a save.
    EXPECT_FALSE(p->Articoli().hasPendingUpdates());

    // A filter that lists nothing.
    p->editCercaArticolo->setText("nessuno");
    p->btnCercaArticoli->click();
    risposte().azzera();
    risposte().push(Dlg::Si);
    p->btnImpostaPrincipale->click();
    EXPECT_EQ(ultimoMessaggio(), af::NessunArticoloPresente);
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoInformazione);

    // Empty texts list every row again.
    p->editCercaArticolo->clear();
    p->btnCercaArticoli->click();
    EXPECT_EQ(p->righeFiltrate().size(), 2u);
}

TEST_F(ArticoliFornitoreTest, ArticoliFornitoreRegistroArticoli) {
    TFrameArticoliFornitore* p = apri("D");
    auto codici = [p] {
        // Loading has to be completed before the rows are read. The lambda runs again after each
        // change of the combo, so it fetches the current rows every time.
        p->frameRegistroArticoli->CompletaCaricamento();
        QStringList c;
        RowSet& r = p->frameRegistroArticoli->GetQueryRegistro();
        for (int i = 0; i < r.rowCount(); ++i) c << r.at(i, "codice_articolo").asString();
        return c.join(",");
    };
    // O is missing because it is obsolete.
    EXPECT_EQ(codici(), "A,B,C,K");
    p->comboMostraArticoli->setCurrentText("Non associati a Fornitore");
    // E's rows of A carry no supplier code; K builds a bill of materials.
    EXPECT_EQ(codici(), "A");
}

TEST_F(ArticoliFornitoreTest, ArticoliFornitoreStorici) {
    // The dates sit around the edges of 2024: note 13 was received an hour before the year began
    // and order 22 is dated the day after it ended. Note 14 falls inside the year but belongs to
    // supplier S.
    db().execScript(
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_soggetto, data_ricevimento, data_bolla) VALUES"
        "  (11, 'D', '2024-02-01 10:00', '2024-01-30'), (12, 'D', '2024-06-01 10:00', '2024-05-30'),"
        "  (13, 'D', '2023-12-31 23:00', '2023-12-30'), (14, 'S', '2024-03-01 10:00', '2024-03-01');"
        "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita, prezzo_unitario,"
        "  sconto1) VALUES (11, 1, 'A', 5, 10, 10), (11, 2, 'B', 1, 3, 0), (12, 1, 'B', 2, 4, NULL),"
        "  (13, 1, 'A', 1, 9, 0), (14, 1, 'A', 1, 8, 0);"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine) VALUES"
        "  (21, 'D', '2024-01-10'), (22, 'D', '2025-01-01');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
        "  prezzo_unitario, sconto1) VALUES (21, 1, 'A', 3, 20, 50), (21, 2, 'B', 1, 1, 0), (22, 1, 'A', 1, 1, 0);");
    TFrameArticoliFornitore* p = apri("D");
    focalizza(p, "A");
    p->editAnnoAcquisti->setValue(2024);
    EXPECT_FALSE(p->btnGraficoAcquisti->isEnabled());
    p->btnMostraStoricoAcquisti->click();
    // One line per delivery note, whatever article it carries.
    RowSet& acquisti = p->StoricoAcquisti();
    ASSERT_EQ(acquisti.rowCount(), 2);
    EXPECT_EQ(acquisti.at(0, "id_ddt_ingresso").asInteger(), 11);
    // The cost is the unit price less its discount: 10 less 10% is 9. Note 12 has a NULL discount,
    // which counts as none, so its price of 4 stays 4.
    EXPECT_EQ(acquisti.at(0, "costo").asDecimal().normalized().toString(), "9");
    EXPECT_EQ(acquisti.at(1, "costo").asDecimal().normalized().toString(), "4");

    // The chart follows the price of one article, so its button is enabled only while the history
    // is limited to the focused one. Of the two notes only 11 carries A.
    p->ckSoloArticoloAcquisti->setChecked(true);
    EXPECT_TRUE(p->btnGraficoAcquisti->isEnabled());
    p->btnMostraStoricoAcquisti->click();
    ASSERT_EQ(acquisti.rowCount(), 1);
    p->btnGraficoAcquisti->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].genere, "grafico");
    EXPECT_EQ(risposte().richieste()[0].titolo, "Grafico andamento prezzi acquisto: A");

    p->editAnnoAcquisti->setValue(2022);
    p->btnMostraStoricoAcquisti->click();
    EXPECT_EQ(acquisti.rowCount(), 0);

    p->editAnnoOrdini->setValue(2024);
    p->btnMostraStoricoOrdini->click();
    ASSERT_EQ(p->StoricoOrdini().rowCount(), 1);
    // Order 21 has two lines but gives one row, showing A's price of 20 less 50%.
    EXPECT_EQ(p->StoricoOrdini().at(0, "costo").asDecimal().normalized().toString(), "10");
}

TEST_F(ArticoliFornitoreTest, ArticoliFornitoreCollegamentiDalRegistroFinestre) {
    db().execScript(
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_soggetto, data_ricevimento) VALUES (11, 'D', '2024-02-01');"
        "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo) VALUES (11, 1, 'A');"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine) VALUES (21, 'D', "
        "'2024-01-10');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo) VALUES (21, 1, 'A');");
    TFrameArticoliFornitore* p = apri("D");
    // isHidden() looks at the button's own state, while isVisible() would also be false whenever a
    // parent is not shown.
    EXPECT_TRUE(p->btnApriDDTIngresso->isHidden());
    EXPECT_TRUE(p->btnApriOrdineFornitore->isHidden());

    DocumentoAcquistoRegistrato::chiamate.clear();
    // Registering a class is what makes its button appear. It has to happen before the form is
    // opened again below, since the form opened earlier showed both buttons as hidden.
    for (const QString& classe : {TFrameArticoliFornitore::ClasseDDTIngresso,
                                  TFrameArticoliFornitore::ClasseOrdiniFornitore})
        registroFinestre().registraFinestra(classe,
                                            [](QWidget* owner) { return new DocumentoAcquistoRegistrato(owner); });
    p = apri("D");
    EXPECT_FALSE(p->btnApriDDTIngresso->isHidden());
    p->editAnnoAcquisti->setValue(2024);
    p->btnMostraStoricoAcquisti->click();
    p->gridStoricoAcquisti->impostaRigaCorrente(0);
    p->btnApriDDTIngresso->click();
    p->editAnnoOrdini->setValue(2024);
    p->btnMostraStoricoOrdini->click();
    p->gridStoricoOrdini->impostaRigaCorrente(0);
    p->btnApriOrdineFornitore->click();
    // The delivery note window keeps its combo at 0, while the order window is switched to "Tutti
    // gli ordini" first, so that an order in any state can be found.
    EXPECT_EQ(DocumentoAcquistoRegistrato::chiamate,
              QStringList({"id_ddt_ingresso=11/0 (0)", "id_ordine_fornitore=21/0 (4)"}));
    // These windows were built with delete-on-close off, so the test deletes them itself.
    for (QWidget* w : registroFinestre().aperte(TFrameArticoliFornitore::ClasseDDTIngresso)) delete w;
    for (QWidget* w : registroFinestre().aperte(TFrameArticoliFornitore::ClasseOrdiniFornitore)) delete w;
}

// ---- copying another supplier's list -----------------------------------------------------------

TEST_F(ImportaListinoFornitoriTest, CopiaConLeOpzioni) {
    struct Caso {
        bool principale, prezzi;
        const char* righeD;     // article+brand:primary
        const char* righeS;
        qint64 prezziD;         // D's breaks after the copy
    };
    // S sells B and C. D's own B is replaced, so its break from 5 disappears and only A's is left:
    // 1 in all. With prices, S's two breaks for B and one for C are added: 4. With the primary
    // option only B moves from S to D, because S was never primary for C.
    const Caso casi[] = {
        {false, false, "AND:false,BND:false,CM1:false", "BND:true,CM1:false", 1},
        {true, false, "AND:false,BND:true,CM1:false", "BND:false,CM1:false", 1},
        {false, true, "AND:false,BND:false,CM1:false", "BND:true,CM1:false", 4},
    };
    for (const Caso& c : casi) {
        // Every copy changes the rows of both suppliers, so each case starts again from the
        // initial ones. The breaks must go with the rows deleted here, or the counts below would
        // not hold.
        db().exec("DELETE FROM articoli_x_fornitore");
        righeFornitori();
        af::importa(db(), "D", "S", {c.principale, c.prezzi});
        EXPECT_EQ(principali("D"), c.righeD) << c.principale << c.prezzi;
        EXPECT_EQ(principali("S"), c.righeS) << c.principale << c.prezzi;
        EXPECT_EQ(conta("SELECT count(*) FROM listini_x_articoli_fornitore WHERE codice_soggetto = 'D'"), c.prezziD);
        // A untouched, B and C copied from S: no supplier code or description, prices 0, S's supply data.
        EXPECT_EQ(valore("SELECT string_agg(codice_articolo || ':' || coalesce(codice_articolo_fornitore, '-') || ':'"
                         " || coalesce(descrizione_articolo_fornitore, '-') || ':' || lead_time || ':'"
                         " || quantita_x_confezione || ':' || prezzo_ultimo || ':' || sconto || ':' || prezzo_pattuito"
                         " || ':' || fornitore_qualificato, ',' ORDER BY codice_articolo)"
                         " FROM articoli_x_fornitore WHERE codice_soggetto = 'D'"),
                  "A:DA-1:Vite del fornitore:3:1:0:0:0:false,B:-:-:7:10:0:0:0:false,C:-:-:9:5:0:0:0:false");
        if (c.prezzi) {
            // The copied breaks carry today's date, not the 2020-01-01 they have under S.
            EXPECT_EQ(conta("SELECT count(*) FROM listini_x_articoli_fornitore WHERE codice_soggetto = 'D'"
                            " AND codice_articolo <> 'A' AND data_inserimento = current_date"),
                      3);
        }
    }
}

TEST_F(ImportaListinoFornitoriTest, GuastoAMetaNonScriveNulla) {
    // The trigger is created after the starting breaks are in place and blocks only new ones. The
    // copy therefore needs the price option on to run into it.
    db().execScript("CREATE FUNCTION guasto() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$ BEGIN RAISE EXCEPTION 'guasto di prova'; END $$;"
                    "CREATE TRIGGER guasto BEFORE INSERT ON listini_x_articoli_fornitore"
                    " FOR EACH ROW EXECUTE FUNCTION guasto();");
    const QString prima = principali("D");
    EXPECT_THROW(af::importa(db(), "D", "S", {true, true}), EDatabaseError);
    // The failed copy must close its own transaction and undo everything: the primary marks of
    // both suppliers and D's two breaks are as they were before.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(principali("D"), prima);
    EXPECT_EQ(principali("S"), "BND:true,CM1:false");
    EXPECT_EQ(conta("SELECT count(*) FROM listini_x_articoli_fornitore WHERE codice_soggetto = 'D'"), 2);
}

TEST_F(ImportaListinoFornitoriTest, DalDialogo) {
    // The destination qualified: the copied rows are qualified too.
    db().exec("UPDATE clienti_fornitori SET valutazione = 50 WHERE codice_soggetto = 'D'");
    TFrameArticoliFornitore* p = apri("D");
    focalizza(p, "A");
    // An edit that is never saved, left pending to show what the import does with it.
    p->Articoli().setValue(p->rigaCorrente(), "codice_articolo_fornitore", "MAI-SALVATO");
    f->ImpostaDatiModificati();

    // No to the question: no dialog.
    risposte().push(Dlg::No);
    p->btnImportaArticoli->click();
    EXPECT_EQ(risposte().richieste().value(0).testo, af::DomandaImportazione);

    risposte().azzera();
    risposte().push(Dlg::Si);
    // The click opens a modal dialog and returns only when that closes, so everything done inside
    // it goes in the second function, which runs while it is open.
    conFinestraModale<TFormImportaListinoFornitori>(
        [&] { p->btnImportaArticoli->click(); },
        [&](TFormImportaListinoFornitori* d) {
            EXPECT_EQ(d->CodiceFornitoreDestinazione, "D");
            auto scegli = [d](const char* codice) {
                TFrameRegistroSpalla* r = d->frameRegistroFornitori;
                r->Posiziona("codice_soggetto", QString(codice));
                r->FocalizzaRiga(r->RigaCorrente());
            };
            // The same supplier and one with nothing to sell are both refused, and the dialog
            // stays open so that another can be chosen. The import from S is the step that closes
            // it.
            scegli("D");
            d->actImportaArticoli->trigger();
            EXPECT_EQ(ultimoMessaggio(), af::ErroreStessoFornitore);
            EXPECT_TRUE(d->isVisible());
            scegli("V");
            d->actImportaArticoli->trigger();
            EXPECT_EQ(ultimoMessaggio(), af::ErroreNessunArticoloDaImportare);
            EXPECT_TRUE(d->isVisible());
            scegli("S");
            EXPECT_EQ(d->Articoli().rowCount(), 2);
            d->ckImportaPrezzi->setChecked(true);
            d->actImportaArticoli->trigger();
        });
    EXPECT_EQ(principali("D"), "AND:false,BND:false,CM1:false");
    // B and C, the two copied rows, take their qualified mark from the destination's rating set
    // above. In the copy test D has no rating and the same rows come out as false.
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_fornitore WHERE codice_soggetto = 'D'"
                    " AND codice_articolo <> 'A' AND fornitore_qualificato"),
              2);
    EXPECT_EQ(conta("SELECT count(*) FROM listini_x_articoli_fornitore WHERE codice_soggetto = 'D'"), 4);
    // The window shows the rows as copied; the unsaved edit is gone.
    EXPECT_EQ(p->Articoli().rowCount(), 3);
    EXPECT_FALSE(p->Articoli().hasPendingUpdates());
    // The pending edit was dropped when the tab reloaded, and it must not have reached the
    // database on the way either.
    EXPECT_EQ(valore("SELECT codice_articolo_fornitore FROM articoli_x_fornitore"
                     " WHERE codice_soggetto = 'D' AND codice_articolo = 'A'"),
              "DA-1");

    // Leaving the dialog copies nothing.
    risposte().azzera();
    risposte().push(Dlg::Si);
    conFinestraModale<TFormImportaListinoFornitori>([&] { p->btnImportaArticoli->click(); },
                                                    [&](TFormImportaListinoFornitori* d) { d->actEsci->trigger(); });
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_fornitore WHERE codice_soggetto = 'D'"), 3);
}
