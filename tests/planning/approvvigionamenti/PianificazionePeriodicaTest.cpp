// Periodic reorder planning: the under-stock tests of the two windows, the
// proposed and sized quantities, and the creation in one unit of work.
#include "ApprovvigionamentiTestComune.h"
#include "db/Errors.h"
#include "core/Dialoghi.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/grid/TendinaLookup.h"
#include <QAction>
#include "planning/approvvigionamenti/PianificazionePeriodica.h"
#include "planning/approvvigionamenti/TFormPianificazionePeriodica.h"
#include "planning/approvvigionamenti/TFormPianificazionePeriodicaSviluppo.h"
#include "production/ordiniinterni/TFormOrdiniInterni.h"
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace pp = pianificazionePeriodica;
using pp::Variante;

// The two variants part company at exact coverage: stock plus supplies equal to the minimum is
// short for Classi and covered for Sviluppo. One piece either side they agree again: 6 + 3 = 9 is
// below 10, and for Classi 6 + 5 = 11 gives a ratio of 1.1, above the limit of 1.
TEST(PianificazionePeriodicaRegole, SottoScortaDelleDueFinestre) {
    // Factor 1, minimum 10, stock 6, supplies 4: 10 < 10 is false, 10 / 10 <= 1 is true.
    EXPECT_FALSE(pp::sottoScorta(Variante::Sviluppo, Decimal(6), Decimal(4), Decimal(10), Decimal(1)));
    EXPECT_TRUE(pp::sottoScorta(Variante::Classi, Decimal(6), Decimal(4), Decimal(10), Decimal(1)));
    EXPECT_TRUE(pp::sottoScorta(Variante::Sviluppo, Decimal(6), Decimal(3), Decimal(10), Decimal(1)));
    EXPECT_FALSE(pp::sottoScorta(Variante::Classi, Decimal(6), Decimal(5), Decimal(10), Decimal(1)));
}

TEST(PianificazionePeriodicaRegole, QuantitaProposteEDimensionate) {
    // A negative sottoscorta is the missing quantity and a positive one a surplus; a lotto of 0
    // means that no economic lot is set.
    struct Caso { int sottoscorta, lotto, attesa; };
    // With a lot, Sviluppo proposes the whole lots contained in the shortage plus one more: 25
    // over 10 holds two lots, so 30, and 20 over 10 also holds two, so an exact multiple still
    // gives 30. A surplus of 5 yields a single lot, and without a lot the shortage of 7 is
    // proposed as it is.
    for (const Caso& c : {Caso{-25, 10, 30}, Caso{-20, 10, 30}, Caso{5, 10, 10}, Caso{-7, 0, 7}})
        EXPECT_EQ(pp::quantitaProposta(Variante::Sviluppo, Decimal(c.sottoscorta), Decimal(c.lotto)), Decimal(c.attesa))
            << c.sottoscorta << "/" << c.lotto;
    // Classi proposes the bare lot whatever the size of the shortage: the same -25 that gives 30
    // above gives 10 here.
    EXPECT_EQ(pp::quantitaProposta(Variante::Classi, Decimal(-25), Decimal(10)), Decimal(10));
    // Need 17, availability 5, lot 10: 12; need 12: the lot; availability 40, minimum 10: covered.
    EXPECT_EQ(pp::quantitaComponente(Decimal(5), Decimal(17), Decimal(0), Decimal(17), Decimal(10)), Decimal(12));
    // The lot is a floor and not a multiple: 12 - 5 = 7 is raised to 10, while the 12 missing in
    // the case before stays 12 and is not rounded up to 20.
    EXPECT_EQ(pp::quantitaComponente(Decimal(5), Decimal(12), Decimal(0), Decimal(12), Decimal(10)), Decimal(10));
    // A covered component returns no quantity at all, which differs from a zero: 40 - 12 leaves
    // 28, still above the minimum of 10.
    EXPECT_FALSE(pp::quantitaComponente(Decimal(40), Decimal(12), Decimal(10), Decimal(12), Decimal(10)));
    // Without a lot a fractional need is rounded up to a whole piece, 2.5 to 3, so the quantity
    // can never fall below the need.
    EXPECT_EQ(pp::quantitaComponente(Decimal(0), Decimal("2.5"), Decimal(0), Decimal("2.5"), Decimal(0)), Decimal(3));
}

namespace {

// Gives the creation tests an internal order 9 to write into and a ready list of articles, so that
// pp::crea can be run without opening a window.
class PianificazionePeriodicaTest : public ApprovvigionamentiDbTest {
protected:
    void SetUp() override {
        ApprovvigionamentiDbTest::SetUp();
        // The planned article has to be inserted before the last statement, because the explosion
        // function works on the rows it finds in the table at that moment.
        db().execScript(
            "INSERT INTO ordini_interni (id_ordine_interno, descrizione_ordine, data_inizio_periodo, data_fine_periodo)"
            "  VALUES (9, 'Giugno', '2026-06-01', '2026-06-30');"
            "INSERT INTO acq_custom.articoli_in_pianificazione (codice_articolo, revisione_articolo, quantita)"
            "  VALUES ('PF', 0, 5);"
            "SELECT acq_custom.popola_esploso_articoli_in_pianificazione();");
    }
    // Stands in for the list a window would hand to pp::crea. PF leaves livello at its default and
    // is expected at level 0, SEMI is its component at level 1. The order matters to the callers:
    // CreazioneCompleta reads the first returned code as the job order of PF and the second as
    // that of SEMI.
    QList<pp::Pianificato> pianificati() const {
        pp::Pianificato pf, semi;
        pf.codiceArticolo = "PF", pf.descrizione = "Prodotto finito", pf.unitaMisura = "PZ", pf.quantita = Decimal(5);
        semi.codiceArticolo = "SEMI", semi.descrizione = "Semilavorato", semi.unitaMisura = "PZ";
        semi.quantita = Decimal(5), semi.livello = 1;
        return {pf, semi};
    }
    int conta(const TestoSql& sql) { return db().scalar<int>(sql); }
};

}  // namespace

// Job orders launched with lot and tickets, the list's line, its links at
// levels 0 and 1 and the "800" loads of the stock variant.
TEST_F(PianificazionePeriodicaTest, CreazioneCompleta) {
    // The period repeats the dates stored on order 9. The returned codes follow the order of the
    // list, and the checks below rely on it to tell the two job orders apart.
    const QStringList codici = pp::crea(db(), Variante::Sviluppo, {9, {2026, 6, 1}, {2026, 6, 30}}, pianificati());
    ASSERT_EQ(codici.size(), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE codice_commessa IS NOT NULL"), 2);
    // One ticket per phase plus phase 0: PF has two phases, SEMI one.
    EXPECT_EQ(righe("SELECT codice_commessa || ':' || count(*) FROM bolle_di_lavoro GROUP BY codice_commessa"
                    " ORDER BY 1"),
              QStringList({codici[0] + ":3", codici[1] + ":2"}));
    // Only the level 0 article becomes a line of the internal order; SEMI is reached through the
    // links alone. trim_scale drops trailing zeros, so the text comparison does not depend on the
    // scale of the column.
    EXPECT_EQ(righe("SELECT numero_riga || ' ' || codice_articolo || ' ' || trim_scale(quantita) || ' ' || pianificato"
                    " FROM ordini_interni_righe WHERE id_ordine_interno = 9"),
              QStringList({"1 PF 5 true"}));
    // The link without a job order ties the planned article to the line itself. NULLS FIRST fixes
    // its place before the job order of the same level, which the exact list comparison needs.
    EXPECT_EQ(righe("SELECT coalesce(codice_commessa, '-') || ' ' || livello_legame FROM legami_pianificazione"
                    " WHERE id_ordine_interno = 9 AND numero_riga = 1 ORDER BY livello_legame, codice_commessa NULLS FIRST"),
              QStringList({"- 0", codici[0] + " 0", codici[1] + " 1"}));
    // The links of one creation share a single id_ppp, which is what holds them together as one
    // planning run.
    EXPECT_EQ(conta("SELECT count(DISTINCT id_ppp) FROM legami_pianificazione"), 1);
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || trim_scale(quantita_movimento) || ' ' || fase"
                    " || ' ' || (id_lotto_materiale IS NOT NULL) FROM movimenti_magazzino WHERE codice_causale = '800'"
                    " ORDER BY codice_commessa"),
              QStringList({codici[0] + " 5 0 true", codici[1] + " 5 0 true"}));
}

// A failure anywhere leaves nothing behind and says "ERRORE:".
TEST_F(PianificazionePeriodicaTest, GuastoAnnullaTutto) {
    // The fault sits in the database, on the table of the links, so pp::crea runs unchanged and
    // meets a real server error in the middle of its work.
    db().execScript(
        "CREATE FUNCTION guasto_legami() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'legame rifiutato'; END; $$;"
        "CREATE TRIGGER guasto BEFORE INSERT ON legami_pianificazione FOR EACH ROW EXECUTE FUNCTION guasto_legami();");
    // Both variants run on the same database, so the second one starts from whatever the first
    // left; the zero counts at the end of each turn cover that too.
    for (Variante v : {Variante::Sviluppo, Variante::Classi}) {
        try {
            pp::crea(db(), v, {9, {2026, 6, 1}, {2026, 6, 30}}, pianificati());
            ADD_FAILURE() << "no error";
        } catch (const EKvaError& e) {
            // The message must carry both the prefix and the text raised by the trigger, so that
            // the user still sees the cause.
            EXPECT_TRUE(e.messaggio().startsWith("ERRORE:")) << e.messaggio().toStdString();
            EXPECT_TRUE(e.messaggio().contains("legame rifiutato")) << e.messaggio().toStdString();
        }
        // These counts also show that the connection is usable again: PostgreSQL refuses further
        // queries in a failed transaction until it is rolled back.
        EXPECT_EQ(conta("SELECT count(*) FROM commesse"), 0);
        EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni_righe"), 0);
        EXPECT_EQ(conta("SELECT count(*) FROM legami_pianificazione"), 0);
        EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro"), 0);
        EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale"), 0);
        EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    }
}

// The two windows over one internal order: the candidates each test keeps,
// the list, the times, the sizing and the creation.
namespace {

class FinestrePianificazionePeriodicaTest : public PianificazionePeriodicaTest {
protected:
    // The numbers put PF exactly on the limit, 6 in stock + 4 on order = 10 against a minimum of
    // 10, the one case in which the two windows disagree. The recorded messages are cleared last,
    // so that the tests read only those of the windows.
    void SetUp() override {
        PianificazionePeriodicaTest::SetUp();
        // PF: minimum 10, stock 6, an open supply of 4, economic lot 10.
        db().execScript(
            "UPDATE articoli SET quantita_minima = 10, caratteristica = 1 WHERE codice_articolo = 'PF';"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, lotto_economico) VALUES ('PF', 0, 10);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine) VALUES (70, 'FO', current_date);"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, revisione_articolo,"
            "  quantita, stato_riga, data_consegna_prevista) VALUES (70, 1, 'PF', 0, 4, 0, current_date + 3);");
        giacenza("PF", 0, 6);
        risposte().azzera();
    }
    // The order window must go while the database of the base fixture is still there. When the
    // pointer is already null the delete does nothing.
    void TearDown() override {
        delete owner;
        PianificazionePeriodicaTest::TearDown();
    }
    // Opens the window over internal order 9 and computes its candidates at once. Data a test
    // wants to be considered must therefore be changed before this call, as DaListaACommesse does
    // with the minimum.
    template <class Finestra>
    Finestra* apri() {
        owner = new TFormOrdiniInterni(nullptr);
        owner->ApriPerModifica({9});
        auto* f = new Finestra(owner);
        // Thirty days reach past the supply expected in three days, so its 4 pieces count in the
        // availability.
        f->edDataLimite->impostaData(QDate::currentDate().addDays(30));
        f->btnCalcolaClick();
        return f;
    }
    QPointer<TFormOrdiniInterni> owner;
};

QStringList codiciCandidati(FinestraPianificazionePeriodica* f) {
    QStringList c;
    for (int i = 0; i < f->Candidati().rowCount(); ++i) c << f->Candidati().at(i, "codice_articolo").asString();
    return c;
}

}  // namespace

TEST_F(FinestrePianificazionePeriodicaTest, CandidatiEPeriodo) {
    auto* s = apri<TFormPianificazionePeriodicaSviluppo>();
    EXPECT_EQ(s->Ordine().idOrdineInterno, 9);
    EXPECT_EQ(s->Ordine().fine, QDate(2026, 6, 30));
    EXPECT_TRUE(risposte().richieste().last().testo.startsWith("ATTENZIONE: Si sta cercando di Pianifcare un Ordine"));
    EXPECT_FALSE(codiciCandidati(s).contains("PF"));   // 6 + 4 < 10 is false
    auto* c = apri<TFormPianificazionePeriodica>();
    EXPECT_EQ(codiciCandidati(c), QStringList({"PF"}));   // (6 + 4) / 10 <= 1
    // Adding the same candidate twice leaves one row, with its quantity still at the single lot of
    // 10 that Classi proposes.
    c->AggiungiArticolo(0);
    c->AggiungiArticolo(0);
    ASSERT_EQ(c->DaPianificare().rowCount(), 1);
    EXPECT_EQ(c->DaPianificare().at(0, "quantita_da_produrre").asDecimal(), Decimal(10));
    EXPECT_EQ(c->DaPianificare().at(0, "revisione_articolo").asInteger(), 0);
}

TEST_F(FinestrePianificazionePeriodicaTest, DaListaACommesse) {
    // Raising the minimum to 20 leaves 6 + 4 - 20 = -10, so PF becomes a candidate for Sviluppo as
    // well.
    db().exec("UPDATE articoli SET quantita_minima = 20 WHERE codice_articolo = 'PF'");
    auto* f = apri<TFormPianificazionePeriodicaSviluppo>();
    ASSERT_EQ(codiciCandidati(f), QStringList({"PF"}));
    f->AggiungiArticolo(0);
    ASSERT_EQ(f->DaPianificare().rowCount(), 1);
    EXPECT_EQ(f->DaPianificare().at(0, "quantita_da_produrre").asDecimal(), Decimal(20));   // sottoscorta -10, lot 10
    f->btnCalcolaTempi->click();
    EXPECT_EQ(f->lblOreNecessarie->text(), "Ore Necessarie:30.00");   // 1.5 h x 20
    EXPECT_TRUE(f->lblOreInCorso->text().startsWith("Ore In Corso:"));
    f->btnCreaCommesse->click();
    // The order is part of the expectation: the component SEMI comes before the PF that uses it.
    QStringList pianificati;
    for (const auto& p : f->Pianificati()) pianificati << p.codiceArticolo + ":" + p.quantita.toString();
    // SEMI: need 20, nothing available, no lot.
    EXPECT_EQ(pianificati.join(' ').toStdString(), "SEMI:20 PF:20");
    // Cleared so that the last recorded message can only come from the creation.
    risposte().azzera();
    f->btnCrea->click();
    EXPECT_EQ(risposte().richieste().last().testo.toStdString(), pp::MsgCreazioneCompletata.toStdString());
    // The internal order gains one planned line, for PF, whereas each entry of the sized list,
    // SEMI included, gets its own job order.
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni_righe WHERE id_ordine_interno = 9 AND pianificato"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM commesse"), f->Pianificati().size());
}

// The stock variant takes rows by hand: "Aggiungi" on the list's bar, the
// code chosen among the articles of class types 0, 2 and 7, which fills
// description and unit. The other variant has no such rows.
TEST_F(FinestrePianificazionePeriodicaTest, RigheAggiunteAManoConIlLookUpDellArticolo) {
    // MANX has a class outside the admitted types, so its absence from the offered codes below
    // shows that the filter works.
    db().exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
              " VALUES ('MANX', 'Manutenzione', 'MAN', 'PZ')");
    auto* c = apri<TFormPianificazionePeriodica>();
    EXPECT_TRUE(c->navBarLista->isHidden());
    EXPECT_FALSE(c->gridDaPianificare->modello()->colonna(0).lookup);
    auto* f = apri<TFormPianificazionePeriodicaSviluppo>();
    f->show();
    ASSERT_TRUE(f->navBarLista->nbiAggiungi->isVisible());
    f->navBarLista->nbiAggiungi->trigger();
    ASSERT_EQ(f->DaPianificare().rowCount(), 1);
    EXPECT_EQ(tendinaLookup::offerti(f->gridDaPianificare, 0, "codice_articolo"),
              (QStringList{"LAMA", "PF", "SEMI", "VITE"}));
    ASSERT_TRUE(tendinaLookup::scegli(f->gridDaPianificare, 0, "codice_articolo", "SEMI"));
    EXPECT_EQ(f->DaPianificare().at(0, "codice_articolo").asString(), "SEMI");
    EXPECT_EQ(f->DaPianificare().at(0, "descrizione_articolo").asString(), "Semilavorato");
    EXPECT_EQ(f->DaPianificare().at(0, "codice_unita_misura").asString(), "PZ");
    // Typing goes through the cell editor, which also checks that a row added by hand accepts a
    // quantity and stores it as a number.
    ASSERT_TRUE(cellaGriglia::digita(f->gridDaPianificare, 0, "quantita_da_produrre", "12"));
    EXPECT_EQ(f->DaPianificare().at(0, "quantita_da_produrre").asDecimal(), Decimal(12));
}
