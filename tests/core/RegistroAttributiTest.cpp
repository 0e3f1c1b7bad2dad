/*
 * Checks how text typed into a registry search becomes a filter on article attributes. The first
 * test covers the free functions that recognise and read numbers; the others drive a whole
 * registry widget over a test database. Their fixture loads articles and attribute values, builds
 * the registry on the join of the two, and then each search test triggers a menu entry, sets the
 * filter text, refreshes and compares the article codes that come back. The entry picked is state
 * held by the registry: it governs the searches that follow until another entry is picked.
 */
#include "core/Dialoghi.h"
#include "core/RegistroAttributi.h"
#include "core/TFrameRegistroSpalla.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace registroAttributi;

TEST(RegoleAttributi, TestoNumericoENumeroLetto) {
    struct Caso {
        QString testo;
        bool numerico;
        const char* numero;   // nullptr: no number
    };
    // Being numeric and holding a number are two separate answers: empty text and a lone "." pass
    // as numeric yet give no number, so a caller has to test the optional. Comma and point both
    // serve as decimal separator, but just one may appear: "12,5" reads as 12.5, while "1,2.3" is
    // refused. A sign, an exponent or a trailing blank is refused too.
    for (const Caso& c : {Caso{"", true, nullptr}, Caso{"12", true, "12"}, Caso{"12,5", true, "12.5"},
                          Caso{"12.5", true, "12.5"}, Caso{",5", true, "0.5"}, Caso{"7.", true, "7"},
                          Caso{".", true, nullptr}, Caso{"1.2.3", false, nullptr}, Caso{"1,2.3", false, nullptr},
                          Caso{"-3", false, nullptr}, Caso{"1e3", false, nullptr}, Caso{"12 ", false, nullptr},
                          Caso{"abc", false, nullptr}}) {
        EXPECT_EQ(testoNumerico(c.testo), c.numerico) << c.testo.toStdString();
        const std::optional<Decimal> n = numero(c.testo);
        // Fatal on purpose: past this line a number present means c.numero is not null, so the
        // Decimal below is not built from a null pointer.
        ASSERT_EQ(n.has_value(), c.numero != nullptr) << c.testo.toStdString();
        if (n) {
            EXPECT_EQ(*n, Decimal(c.numero)) << c.testo.toStdString();
        }
    }
}

// An article registry as the article window builds it: the attribute values
// joined, one row per article.
class RegistroAttributiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Each value stands for a case: a decimal comma (A2), blanks around the number (A3), text
        // under a numeric attribute (A4), a quote inside the value (A5), and an article with no
        // attributes at all (A7).
        db().execScript(
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo, numerico) VALUES"
            "  ('DIAM', 'Diametro', true), ('MAT', 'Materiale', false), ('LUNG', 'Lunghezza', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES"
            "  ('A1', 'Vite'), ('A2', 'Dado'), ('A3', 'Rondella'), ('A4', 'Perno'), ('A5', 'Spina'),"
            "  ('A6', 'Tubo'), ('A7', 'Senza attributi');"
            "INSERT INTO attributi_x_articolo (codice_articolo, codice_attributo, valore) VALUES"
            "  ('A1', 'DIAM', '10'), ('A2', 'DIAM', '15,5'), ('A3', 'DIAM', ' 20 '), ('A4', 'DIAM', 'n.d.'),"
            "  ('A5', 'DIAM', '4'), ('A6', 'DIAM', '100'), ('A3', 'LUNG', '12'),"
            "  ('A1', 'MAT', 'Acciaio INOX'), ('A2', 'MAT', 'Ottone'), ('A5', 'MAT', 'l''ottone');");
        registro = std::make_unique<TFrameRegistroSpalla>(nullptr, "frameRegistroArticoli");
        registro->Inizializza(false);
        // DISTINCT is what keeps one row per article: A1, A2, A3 and A5 have two attributes each
        // and would come out of the join twice.
        registro->ImpostaCampi("DISTINCT codice_articolo, descrizione_articolo");
        // The LEFT JOIN keeps A7, which has no attribute rows; an inner join would lose it from
        // the searches that expect every article.
        registro->ImpostaTabella("articoli LEFT JOIN attributi_x_articolo USING (codice_articolo)");
        registro->AggiungiColonna("codice_articolo", "Codice", true, true, 100);
        registro->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 200);
        registro->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione");
        registro->AggiungiFiltriAttributi();
        registro->ImpostaOrdinamento("codice_articolo");
        registro->Apri();
    }
    void TearDown() override {
        // The registry goes before the base fixture is torn down, so its widgets and rows do not
        // outlive what the base set up.
        registro.reset();
        DbTest::TearDown();
    }

    QMenu* menuAttributi() const { return registro->menuFiltri->findChild<QMenu*>("menuAttributi"); }
    // Matches the exact text of the entry and triggers its action, as a click would. FAIL leaves
    // just this helper, so after a missing entry the calling test still runs on.
    void scegli(QMenu* menu, const QString& voce) {
        for (QAction* a : menu->actions())
            if (a->text() == voce) return a->trigger();
        FAIL() << "voce di menu assente: " << voce.toStdString();
    }
    // Runs the search directly, without the Enter key. Codes are returned in row order, so the
    // expected lists rely on the ordering by codice_articolo set in SetUp.
    QStringList cerca(const QString& testo) {
        registro->edFiltro->setEditText(testo);
        registro->RefreshFiltro();
        QStringList out;
        RowSet& rs = registro->GetQueryRegistro();
        for (int i = 0; i < rs.rowCount(); ++i) out << rs.at(i, "codice_articolo").asString();
        return out;
    }

    std::unique_ptr<TFrameRegistroSpalla> registro;
};

TEST_F(RegistroAttributiTest, MenuConUnaVocePerDescrizione) {
    QMenu* m = menuAttributi();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->title(), "Attributi");
    // The ordinary entries keep their places; the attributes come last.
    ASSERT_EQ(registro->menuFiltri->actions().size(), 2);
    EXPECT_EQ(registro->menuFiltri->actions().last()->menu(), m);
    QStringList voci;
    for (QAction* a : m->actions()) voci << a->text();
    // The rows were inserted as Diametro, Materiale, Lunghezza; the menu is expected in
    // alphabetical order instead.
    EXPECT_EQ(voci, (QStringList{"Diametro", "Lunghezza", "Materiale"}));
}

TEST_F(RegistroAttributiTest, RicercaNumericaConfrontaNumeri) {
    scegli(menuAttributi(), "Diametro");
    EXPECT_TRUE(registro->RicercaAttributi());
    EXPECT_EQ(registro->CodiceAttributo(), "DIAM");
    EXPECT_EQ(registro->labelFiltro->text(), "Attributo=Diametro");
    struct Caso {
        QString testo;
        QStringList attesi;
    };
    const QStringList tutti{"A1", "A2", "A3", "A4", "A5", "A6", "A7"};
    // Empty text still asks for the attribute, so A7 drops out while A4 with "n.d." stays. A bare
    // "<" or ">" sets no condition and brings A7 back. With a number the comparison is by value:
    // "<10,1" takes 4 and 10, and leaves out 15,5.
    for (const Caso& c : {
             // Both ends of a range are included: A1 holds 10 and A3 holds 20 once its blanks are
             // ignored. A range with one end missing, or with its ends reversed, finds nothing.
             Caso{"10-20", {"A1", "A2", "A3"}},   // "100" is not between, though it is as text
             Caso{"10,5-16", {"A2"}},             // decimal commas on both sides
             Caso{"15,5", {"A2"}}, Caso{"15.5", {"A2"}}, Caso{"10", {"A1"}}, Caso{"20", {"A3"}},
             Caso{"<5", {"A5"}}, Caso{"<10,1", {"A1", "A5"}}, Caso{">15", {"A2", "A3", "A6"}},
             Caso{">", tutti}, Caso{"<", tutti},  // every article, whatever its attributes
             Caso{"", {"A1", "A2", "A3", "A4", "A5", "A6"}},   // those that have the attribute
             Caso{"abc", {}}, Caso{"10-", {}}, Caso{"-10", {}}, Caso{".", {}}, Caso{"20-10", {}},
             Caso{"1-2-3", {}}, Caso{"'; DROP TABLE articoli; --", {}}}) {
        EXPECT_EQ(cerca(c.testo), c.attesi) << c.testo.toStdString();
    }
    // "n.d." is not a number: it never matched and never broke the statement.
    EXPECT_TRUE(risposte().richieste().isEmpty());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli"), 7);
}

TEST_F(RegistroAttributiTest, RicercaTestualeEInvio) {
    scegli(menuAttributi(), "Materiale");
    EXPECT_EQ(cerca(""), (QStringList{"A1", "A2", "A5"}));
    // Text search finds a part of the value whatever its case: "inox" is inside "Acciaio INOX".
    // Below, "%" finds nothing because it is taken as a plain character, not as a wildcard.
    EXPECT_EQ(cerca("inox"), QStringList{"A1"});
    EXPECT_EQ(cerca("ottone"), (QStringList{"A2", "A5"}));
    EXPECT_EQ(cerca("l'o"), QStringList{"A5"});
    EXPECT_EQ(cerca("%"), QStringList{});
    EXPECT_EQ(cerca("10"), QStringList{}) << "un attributo testuale non confronta numeri";

    // Enter runs the attribute search too, and the text joins the history.
    registro->show();
    registro->edFiltro->setEditText("acciaio");
    QTest::keyClick(registro->edFiltro->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(registro->GetQueryRegistro().rowCount(), 1);
    // Just the text confirmed with Enter is in the history; the earlier ones, run through cerca,
    // left no entry.
    EXPECT_EQ(registro->ElementiFiltro(), QStringList{"acciaio"});
}

TEST_F(RegistroAttributiTest, UnaVoceOrdinariaLasciaLaRicercaPerAttributo) {
    scegli(menuAttributi(), "Lunghezza");
    EXPECT_EQ(cerca("12"), QStringList{"A3"});
    scegli(registro->menuFiltri, "Codice o Descrizione");
    EXPECT_FALSE(registro->RicercaAttributi());
    EXPECT_EQ(registro->labelFiltro->text(), "Codice o Descrizione");
    // Back on code and description, "ond" finds A3 through "Rondella", and "12", which found A3 by
    // its length a moment ago, finds nothing.
    EXPECT_EQ(cerca("ond"), QStringList{"A3"});
    EXPECT_EQ(cerca("12"), QStringList{});
}
