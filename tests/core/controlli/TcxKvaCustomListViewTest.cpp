/*
 * Tests a list of ticked codes that turns into an SQL condition for a key field. Items are added
 * by hand or loaded from a row set, ticks are set singly or all at once, and CondizioneIn then
 * builds either a condition that lets everything through or an "= ANY(?)" with the codes as a
 * bound value. The list also keeps an all-selected state apart from the ticks, and building the
 * condition can change it. Most database tests run the condition in a real query, to see which
 * codes pass.
 */
#include "core/controlli/TcxKvaCustomListView.h"
#include "db/Errors.h"
#include "db/TzMacroQuery.h"
#include "support/DbTest.h"
#include <QAction>
#include <gtest/gtest.h>

namespace {

// Codes a pasted IN-list would have to quote: apostrophes, a quote-comma-quote
// run, double quotes, a backslash, braces and the word NULL.
const QStringList CodiciDifficili = {"O'Brien", "a','b", "x\"y", "back\\slash", "{graffa}", "NULL"};

// Fills a list with the awkward codes in their declared order, so index i in a test is
// CodiciDifficili[i]. The key field "codice" matches the column name of the query in
// codiciFiltrati.
class ListaCodiciDb : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        for (const QString& c : CodiciDifficili) lista.AggiungiElemento(c, "descrizione " + c);
        lista.ImpostaCampoChiave("codice");
    }

    // The codes of a small VALUES table (the same codes, bound) that pass the list's condition.
    QStringList codiciFiltrati(const FrammentoSql& condizione) {
        TzMacroQuery q(&db());
        // The six placeholders must match the number of codes in CodiciDifficili, which the loop
        // below binds as c0 to c5.
        q.setSQL({"SELECT codice FROM (VALUES (:c0), (:c1), (:c2), (:c3), (:c4), (:c5)) AS t(codice)",
                  "WHERE %condizione", "ORDER BY codice"});
        for (int i = 0; i < CodiciDifficili.size(); ++i) q.setParametro(QString("c%1").arg(i), CodiciDifficili[i]);
        // The macro takes the fragment whole, text and bound value together, so the condition's
        // own "?" lives beside the named parameters.
        q.MacroByName("condizione").setValore(condizione);
        RowSet righe = q.Open();
        QStringList codici;
        for (int r = 0; r < righe.rowCount(); ++r) codici << righe.at(r, "codice").asString();
        return codici;
    }

    static QStringList ordinati(QStringList l) {
        // Sorts by character code, upper case first: NULL, O'Brien, a','b, back\slash, x"y,
        // {graffa}. The query's ORDER BY has to give the same order for the comparisons to hold.
        l.sort();
        return l;
    }

    TcxKvaCustomListView lista;
};

}  // namespace

TEST_F(ListaCodiciDb, SelezionaTuttoNonRestringe) {
    lista.SelezionaTutto();
    const FrammentoSql condizione = lista.CondizioneIn();
    // "0=0" marks the all-selected case and "1=1" the case with nothing ticked. Both let every row
    // through, but the text tells which path was taken.
    EXPECT_EQ(condizione.testo(), "0=0");
    EXPECT_TRUE(lista.TuttiSelezionati());
    EXPECT_EQ(codiciFiltrati(condizione), ordinati(CodiciDifficili));
}

TEST_F(ListaCodiciDb, TolteLaSpuntaAUnoRestanoGliAltriComeValoreLegato) {
    lista.SelezionaTutto();
    lista.ImpostaSelezionato(1, false);   // "a','b"
    const FrammentoSql condizione = lista.CondizioneIn();
    // The codes are one bound value: nothing of them is in the text.
    EXPECT_EQ(condizione.testo(), "codice = ANY(?)");
    // Read after CondizioneIn, which is the call that drops the state when it finds an unticked
    // item.
    EXPECT_FALSE(lista.TuttiSelezionati());
    QStringList attesi = CodiciDifficili;
    attesi.removeAt(1);
    EXPECT_EQ(lista.ElementiSelezionati(), attesi);   // list order
    EXPECT_EQ(codiciFiltrati(condizione), ordinati(attesi));
}

TEST_F(ListaCodiciDb, SoloAlcuniSpuntatiSenzaSelezionaTutto) {
    lista.ImpostaSelezionato(0, true);
    // Index 3 is the code with the backslash.
    lista.ImpostaSelezionato(3, true);
    EXPECT_EQ(codiciFiltrati(lista.CondizioneIn()), ordinati({"O'Brien", "back\\slash"}));
}

TEST_F(ListaCodiciDb, NienteSpuntatoNonRestringe) {
    const FrammentoSql condizione = lista.CondizioneIn();
    EXPECT_EQ(condizione.testo(), "1=1");
    EXPECT_EQ(codiciFiltrati(condizione), ordinati(CodiciDifficili));
}

TEST_F(ListaCodiciDb, DeselezionaTuttoLasciaCadereLoStatoAllaCondizioneSeguente) {
    int selezionaTutto = 0, deselezionaTutto = 0;
    lista.OnSelezionaTutto = [&] { ++selezionaTutto; };
    lista.OnDeselezionaTutto = [&] { ++deselezionaTutto; };
    // Goes through the menu actions and not the methods, so the callbacks are checked along with
    // the ticks.
    lista.actSelezionaTutto->trigger();
    lista.actDeselezionaTutto->trigger();
    EXPECT_EQ(selezionaTutto, 1);
    EXPECT_EQ(deselezionaTutto, 1);
    EXPECT_TRUE(lista.TuttiSelezionati());   // untouched until the condition meets an unticked item
    // The order of these three checks matters. The state is still true before the call;
    // CondizioneIn finds unticked items, clears it, and with nothing ticked returns "1=1".
    EXPECT_EQ(lista.CondizioneIn().testo(), "1=1");
    EXPECT_FALSE(lista.TuttiSelezionati());
}

TEST_F(ListaCodiciDb, ChiaveIntera) {
    TcxKvaCustomListView fasi;
    // The codes go in as integers and are compared with an integer column, so they must be bound
    // in a form that PostgreSQL accepts against that type.
    for (int fase : {10, 20, 30}) fasi.AggiungiElemento(fase, QString("Fase %1").arg(fase));
    fasi.ImpostaCampoChiave("fase");
    fasi.ImpostaSelezionato(0, true);
    fasi.ImpostaSelezionato(2, true);
    TzMacroQuery q(&db());
    q.setSQL({"SELECT fase FROM (VALUES (10), (20), (30)) AS t(fase) WHERE %cond ORDER BY fase"});
    q.MacroByName("cond").setValore(fasi.CondizioneIn());
    RowSet righe = q.Open();
    ASSERT_EQ(righe.rowCount(), 2);
    EXPECT_EQ(righe.at(0, "fase").asInteger(), 10);
    EXPECT_EQ(righe.at(1, "fase").asInteger(), 30);
}

TEST(ListaCodici, SenzaCampoChiaveCodiceNonAssegnato) {
    TcxKvaCustomListView lista;
    lista.AggiungiElemento("A", "a");
    lista.SelezionaTutto();
    try {
        // The missing key field is reported even with everything selected, although "0=0" would
        // not have needed the name.
        lista.CondizioneIn();
        FAIL() << "nessuna eccezione";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Codice Non Assegnato");
    }
}

TEST(ListaCodici, IlCampoChiaveRestaUnNome) {
    // A key field that is not a plain name is quoted as one identifier.
    QList<listaCodici::Elemento> elementi{{QVariant("A"), true}, {QVariant("B"), false}};
    bool tutti = false;
    // A name qualified with a dot passes through without quotes.
    EXPECT_EQ(listaCodici::CondizioneIn("a.codice", elementi, tutti).testo(), "a.codice = ANY(?)");
    EXPECT_EQ(listaCodici::CondizioneIn("codice; DROP TABLE x", elementi, tutti).testo(),
              "\"codice; DROP TABLE x\" = ANY(?)");
}

TEST_F(ListaCodiciDb, CaricaDaDataSetECaricaDaQuery) {
    RowSet righe = db().query("SELECT * FROM (VALUES ('A', 'Alfa', 1), ('B', 'Beta', 2)) AS t(c, d, n)");
    // The cursor is moved off its start so that the check after loading can show it was put back.
    righe.setCursore(1);
    TcxKvaCustomListView l;
    // Column 0 gives the codes and column 1 the descriptions; then come the two captions and the
    // key field.
    l.CaricaDaDataSet(righe, 0, 1, "Fase", "Attivita", "c");
    EXPECT_EQ(righe.cursore(), 1);
    EXPECT_EQ(l.CampoChiave(), "c");
    EXPECT_EQ(l.headerItem()->text(0), "Fase");
    EXPECT_EQ(l.headerItem()->text(1), "Attivita");
    ASSERT_EQ(l.topLevelItemCount(), 2);
    EXPECT_EQ(l.topLevelItem(1)->text(0), "B");
    EXPECT_EQ(l.topLevelItem(1)->text(1), "Beta");
    // Loaded items start without a tick.
    EXPECT_FALSE(l.Selezionato(0));

    // By column index; captions and key field stay.
    l.CaricaDaQuery(righe, 2, 0);
    ASSERT_EQ(l.topLevelItemCount(), 4);
    EXPECT_EQ(l.Codice(2).toInt(), 1);
    EXPECT_EQ(l.topLevelItem(3)->text(1), "B");
    EXPECT_EQ(l.headerItem()->text(0), "Fase");
    EXPECT_EQ(l.CampoChiave(), "c");

    l.SelezionaTutto();
    l.Svuota();
    EXPECT_EQ(l.topLevelItemCount(), 0);
    EXPECT_TRUE(l.TuttiSelezionati());   // emptying keeps the all-selected state
}

TEST(ListaCodici, MenuEIntestazioni) {
    TcxKvaCustomListView l;
    EXPECT_EQ(l.headerItem()->text(0), "Codice");
    EXPECT_EQ(l.headerItem()->text(1), "Descrizione");
    EXPECT_EQ(l.contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(l.actions().size(), 2);
    EXPECT_EQ(l.actions()[0]->text(), "Seleziona Tutto");
    EXPECT_EQ(l.actions()[1]->text(), "Deseleziona Tutto");
    EXPECT_EQ(l.selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST(ListaCodici, AnnullaSelezioneTotaleNominaLUnicoElemento) {
    TcxKvaCustomListView l;
    l.ImpostaCampoChiave("codice_risorsa");
    l.AggiungiElemento("M1", "Macchina 1");
    l.SelezionaTutto();
    // The tick on M1 stays and the all-selected state goes, so the condition names the one code
    // instead of falling back to "0=0".
    l.AnnullaSelezioneTotale();
    EXPECT_EQ(l.CondizioneIn().testo(), "codice_risorsa = ANY(?)");
}
