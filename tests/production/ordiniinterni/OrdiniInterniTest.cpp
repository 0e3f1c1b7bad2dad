/*
 * Exercises the internal-order window and the database functions behind it: order names, row
 * entry, saving, deletion, cancelled planning, prints, stock and the calls to other windows. The
 * fixture creates order 1 and fixes today's date. Its helpers then add rows, job orders and
 * tickets by plain SQL, and apri() brings the order into the window. Tests that open the window
 * first register the production windows, and they insert the rows they want to see before opening
 * it. Prompts and messages are read back from risposte(), where answers are queued before the
 * action that asks for them.
 */
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TendinaLookup.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "production/RegistrazioniProduzione.h"
#include "production/commesse/CommesseTestComune.h"
#include "production/ordiniinterni/OrdiniInterni.h"
#include "production/ordiniinterni/TFormOrdiniInterni.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
using namespace ordiniInterni;

namespace {

// A window of another subsystem that records how it was opened.
class OrdiniInterniFinestraRegistrata : public TFormGestione {
public:
    explicit OrdiniInterniFinestraRegistrata(QWidget* owner) : TFormGestione(owner) { ++create; }
    // Keeps the parameters in a static, because the window is created by the registry's factory
    // and the test never holds a pointer to it.
    void ApriConParametri(const ParametriGestione& p) override { parametri = p; }
    static inline int create = 0;
    static inline ParametriGestione parametri;
};

// Job orders ASS (main) and SUB (sub-assembly) of one planning of order 1,
// row `riga`, each with a ticket per phase of its BOM plus phase 0.
class OrdiniInterniTest : public CommesseDbTest {
protected:
    // The base set-up runs first, since the inserts use db(). TAGLIO belongs to class C001, which
    // is in the list classiTaglio returns. BANCO belongs to CX, which is not, so the choice of
    // resource decides which print a job order lands in.
    void SetUp() override {
        CommesseDbTest::SetUp();
        db().execScript(
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa)"
            "  VALUES ('C001', 'Taglio coils'), ('CX', 'Montaggio');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
            "  VALUES ('TAGLIO', 'Taglierina'), ('BANCO', 'Banco');"
            "INSERT INTO risorse_tecnologiche_x_classi (codice_risorsa_tecnologica, codice_classe_risorsa)"
            "  VALUES ('TAGLIO', 'C001'), ('BANCO', 'CX');"
            "INSERT INTO ordini_interni (id_ordine_interno, descrizione_ordine, data_inizio_periodo,"
            "  data_fine_periodo) VALUES (1, 'WEEK 7', '2026-02-09', '2026-02-15');");
        // Statics outlive a test, so values left by an earlier one are cleared here.
        OrdiniInterniFinestraRegistrata::create = 0;
        OrdiniInterniFinestraRegistrata::parametri.clear();
        // Both the proposed order name and the default due date of a new row follow this date, so
        // the expected texts hold on whatever day the tests run.
        impostaOggi(QDate(2026, 2, 10));   // ISO week 7
    }
    void TearDown() override {
        // The window goes before the registry is reset and before the base class tears down. If
        // the test has already deleted it, the QPointer is null and the delete does nothing.
        delete f.data();
        registroFinestre().azzera();
        impostaOggi(QDate());
        CommesseDbTest::TearDown();
    }

    // Adds a row to order 1 with revision 0, quantity 10 and due date 15 February 2026. Other
    // tests count on these values, such as the text "ASS - 15/02/2026 - Riga 1" and the check that
    // a refused save leaves quantity 10.
    void riga(int numero, bool pianificato, const char* articolo = "ASS") {
        db().exec("INSERT INTO ordini_interni_righe (id_ordine_interno, numero_riga, codice_articolo,"
                  " revisione_articolo, quantita, data_termine, pianificato)"
                  " VALUES (1, :n, :a, 0, 10, '2026-02-15', :p)",
                  {{"n", numero}, {"a", articolo}, {"p", pianificato}});
    }
    // The ticket code is the job order followed by the phase, so C1 at phase 10 gives C110. The
    // activity is copied from the job order's phase, and MONT stands in when the job order has no
    // activity for it. The job order must therefore be created before its tickets.
    void ticket(const QString& commessa, int fase, const QString& risorsa) {
        db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita,"
                  " codice_risorsa_tecnologica_associata)"
                  " SELECT :b, :c, :f, coalesce((SELECT codice_attivita FROM attivita_x_commessa"
                  "   WHERE codice_commessa = :c AND fase = :f), 'MONT'), :r",
                  {{"b", commessa + QString::number(fase)}, {"c", commessa}, {"f", fase}, {"r", risorsa}});
    }
    // A planned row with its main job order `principale` (ASS) and the
    // sub-assembly's `sotto` (SUB), tickets on the given resources.
    void pianifica(int numero, int ppp, const QString& principale, const QString& sotto,
                   const QString& risorsaPrincipale = "TAGLIO", const QString& risorsaSotto = "BANCO") {
        riga(numero, true);
        creaCommessa(principale, "ASS", 10);
        creaCommessa(sotto, "SUB", 10);
        // Phase 0 gets no resource, so by itself this ticket belongs to no resource class. Three
        // tickets here and two for the sub-assembly make the five that later tests count.
        for (int fase : {0, 10, 20}) ticket(principale, fase, fase ? risorsaPrincipale : QString());
        for (int fase : {0, 10}) ticket(sotto, fase, fase ? risorsaSotto : QString());
        // Three links share one id_ppp: the order row without a job order, the main job order tied
        // to that row, and the sub-assembly one level down. The last carries no order or row
        // number, so only the shared id_ppp connects it to the order.
        db().exec("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, id_ordine_interno, numero_riga,"
                  " livello_legame, quantita_legame) VALUES (:p, NULL, 1, :n, 0, 10), (:p, :c, 1, :n, 0, 10),"
                  " (:p, :s, NULL, NULL, 1, 10)",
                  {{"p", ppp}, {"n", numero}, {"c", principale}, {"s", sotto}});
    }
    int conta(const TestoSql& sql) { return db().scalar<int>(sql); }

    // Needs the window to be registered already. The side list finishes loading before the search
    // for the order, and the last check proves that the window really shows it. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void apri(int id = 1) {
        f = qobject_cast<TFormOrdiniInterni*>(registroFinestre().apri("TFormOrdiniInterni", nullptr));
        ASSERT_TRUE(f);
        f->FrameRegistroSpallaOrdini->CompletaCaricamento();
        f->PosizionaSuRecord("id_ordine_interno", id);
        ASSERT_EQ(f->editIdOrdine->text(), QString::number(id));
    }
    // Gives the text of the latest recorded prompt or message. With nothing recorded it returns an
    // empty string, because last() may not be called on an empty list.
    QString ultimo() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Builds the payload of a drag from a side list. Each row carries a shortage of -7 and the
    // date 1 March 2026 whatever the registry name, so a test can tell whether the drop used those
    // fields or ignored them.
    PayloadRegistro articoli(const QString& registro, const QStringList& codici) const {
        PayloadRegistro p;
        p.registro = registro;
        p.campiChiave = {"codice_articolo"};
        for (const QString& c : codici) {
            RigaRegistro r;
            r.chiave = {c};
            r.valori = {{"codice_articolo", c}, {"descrizione_articolo", "Descr " + c}, {"codice_unita_misura", "PZ"},
                        {"sottoscorta", -7}, {"data", QDate(2026, 3, 1)}};
            p.righe << r;
        }
        return p;
    }

    // Becomes null by itself when the window is deleted, which lets a test close the window
    // halfway and open another.
    QPointer<TFormOrdiniInterni> f;
};

TEST(OrdiniInterniNomi, SettimanaESuffisso) {
    struct Caso { int settimana, conteggio; const char* atteso; };
    // A count of 0 adds no suffix. A count of n adds the character n-1 places after A, so 2 gives
    // B and 26 gives Z, while 27 gives the character that follows Z in ASCII.
    for (auto c : {Caso{7, 0, "WEEK 7"}, {7, 1, "WEEK 7/A"}, {12, 2, "WEEK 12/B"}, {12, 26, "WEEK 12/Z"},
                   {12, 27, "WEEK 12/["}})
        EXPECT_EQ(nomeOrdine(c.settimana, c.conteggio), c.atteso) << c.conteggio;
    EXPECT_EQ(domandaAnnullaPianificazione(1), "Annullare la Pianificazione della riga selezionata?");
    EXPECT_EQ(domandaAnnullaPianificazione(3), "Annullare la Pianificazione delle 3 righe Selezionate?");
}

TEST_F(OrdiniInterniTest, NomePropostoContaLeSettimaneSenzaRiguardoAlleMaiuscole) {
    // The fixture's order is itself called WEEK 7 and would be counted, making the first proposal
    // WEEK 7/A.
    db().exec("DELETE FROM ordini_interni");
    EXPECT_EQ(nomeProposto(db(), QDate(2026, 2, 10)), "WEEK 7");
    db().exec("INSERT INTO ordini_interni (id_ordine_interno, descrizione_ordine) VALUES (5, 'week 7 extra')");
    // The existing description is in lower case and has more text after the number, yet it counts:
    // the match ignores case and accepts the name anywhere in the description.
    EXPECT_EQ(nomeProposto(db(), QDate(2026, 2, 10)), "WEEK 7/A");
    // "WEEK 12" holds "WEEK 1": the first order of week 1 is already /A.
    db().exec("INSERT INTO ordini_interni (id_ordine_interno, descrizione_ordine) VALUES (6, 'WEEK 12')");
    // 1 January 2026 is a Thursday and so falls in ISO week 1.
    EXPECT_EQ(nomeProposto(db(), QDate(2026, 1, 1)), "WEEK 1/A");
}

TEST_F(OrdiniInterniTest, NuovoOrdineRilascioValidazioneENumerazione) {
    // Gives ASS a revision above the 0 it already has, so that the drop below has to choose
    // between two.
    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (60, 'ASS', 1)");
    db().exec("DELETE FROM ordini_interni");
    registraFinestreProduzione();
    // Opened directly because apri() looks for order 1, which has just been deleted.
    f = qobject_cast<TFormOrdiniInterni*>(registroFinestre().apri("TFormOrdiniInterni", nullptr));
    ASSERT_TRUE(f);
    f->actNuovo->trigger();
    EXPECT_EQ(f->editDescrizione->text(), "WEEK 7");
    // Filling in the proposed name does not count as a change by the user.
    EXPECT_FALSE(f->DatiModificati());
    // The article list combines its searches in stacked filter rows.
    EXPECT_NE(dynamic_cast<TFrameRegistroSpallaConFiltro*>(f->FrameRegistroSpallaArticoli), nullptr);
    ASSERT_TRUE(f->gridRighe->rilascia(articoli("FrameRegistroSpallaArticoli", {"ASS", "VITE", "SUB"})));
    // A reference to the window's own rows, not a copy: values set through it are what salvaDati
    // checks, and it is still used after the second new order has refilled them.
    RowSet& r = f->Dati().righe;
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.at(0, "numero_riga").asInteger(), 1);
    EXPECT_EQ(r.at(2, "numero_riga").asInteger(), 3);
    EXPECT_EQ(r.at(0, "revisione_articolo").asInteger(), 1);   // the highest
    EXPECT_TRUE(r.value(1, "revisione_articolo").isNull());    // no bill of materials
    // An article from the plain list gets today's date and not the 1 March in the payload.
    EXPECT_EQ(r.at(0, "data_termine").asDate(), QDate(2026, 2, 10));
    EXPECT_TRUE(f->DatiModificati());
    r.setValue(0, "quantita", 5);
    r.setValue(1, "quantita", 2);
    r.setValue(2, "quantita", 0);
    // The inner try checks the message and throws again, so that EXPECT_THROW can still check the
    // type. The zero quantity sits at index 2, and the message names it by row number 3.
    EXPECT_THROW(
        {
            try {
                f->salvaDati();
            } catch (const EKvaValidation& e) {
                EXPECT_STREQ(e.what(), "Errore: Quantità per articolo non valida nella riga:3");
                throw;
            }
        },
        EKvaValidation);
    // The check comes before any write, so not even the order's header was stored.
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni"), 0);
    // A row without article and quantity passes.
    r.setValue(2, "quantita", 4);
    r.setValue(r.appendRow(), "numero_riga", 4);
    f->salvaDati();
    const int id = f->IdOrdineInterno();
    EXPECT_GT(id, 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_interni_righe WHERE id_ordine_interno = :id",
                               {{"id", id}}),
              4);
    EXPECT_EQ(f->windowTitle(), "Ordine Interno: " + QString::number(id));
    // A second order of the week; an under-stock row brings its shortage and date, other registries nothing.
    f->actNuovo->trigger();
    EXPECT_EQ(f->editDescrizione->text(), "WEEK 7/A");
    // rilascia returns false for a registry the grid does not take, and the row count of 1 further
    // down shows that this drop added nothing.
    EXPECT_FALSE(f->gridRighe->rilascia(articoli("FrameRegistroSpallaClienti", {"VITE"})));
    ASSERT_TRUE(f->gridRighe->rilascia(articoli(TFormOrdiniInterni::NomeSottoScorta, {"VITE"})));
    ASSERT_EQ(r.rowCount(), 1);
    // The shortage of -7 is turned into a quantity to produce of 7.
    EXPECT_EQ(r.at(0, "quantita").asDecimal(), Decimal(7));
    EXPECT_EQ(r.at(0, "data_termine").asDate(), QDate(2026, 3, 1));
}

// The article cell offers the article list; the revision cell the revisions
// of its row's article, highest first, re-read on F5.
TEST_F(OrdiniInterniTest, ArticoloERevisioneScelteDalleListe) {
    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (60, 'ASS', 1)");
    registraFinestreProduzione();
    apri();
    f->show();
    KvaGriglia* g = f->gridRighe;
    RowSet& r = f->Dati().righe;
    f->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
    ASSERT_EQ(r.rowCount(), 1);
    const QStringList articoli = tendinaLookup::offerti(g, 0, "codice_articolo");
    EXPECT_TRUE(articoli.contains("ASS") && articoli.contains("SUB")) << articoli.join(",").toStdString();
    ASSERT_TRUE(tendinaLookup::scegli(g, 0, "codice_articolo", "ASS"));
    EXPECT_EQ(r.at(0, "descrizione_articolo").asString(), "Assieme");
    EXPECT_EQ(r.at(0, "revisione_articolo").asInteger(), 1);
    EXPECT_EQ(tendinaLookup::offerti(g, 0, "revisione_articolo"), (QStringList{"1", "0"}));
    ASSERT_TRUE(tendinaLookup::scegli(g, 0, "revisione_articolo", "0"));
    EXPECT_EQ(r.at(0, "revisione_articolo").asInteger(), 0);
    EXPECT_TRUE(f->DatiModificati());

    f->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
    // The second row has another article with a single revision. The two checks that follow show
    // that each row's list depends on its own article and that filling one leaves the other alone.
    ASSERT_TRUE(tendinaLookup::scegli(g, 1, "codice_articolo", "SUB"));
    EXPECT_EQ(tendinaLookup::offerti(g, 1, "revisione_articolo"), (QStringList{"0"}));
    EXPECT_EQ(tendinaLookup::offerti(g, 0, "revisione_articolo"), (QStringList{"1", "0"}));
    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (61, 'ASS', 2)");
    // The new revision 2 is in the database but not yet offered, because the list already read is
    // reused until the refresh.
    EXPECT_EQ(tendinaLookup::offerti(g, 0, "revisione_articolo"), (QStringList{"1", "0"}));
    f->actAggiornaDati->trigger();
    EXPECT_EQ(tendinaLookup::offerti(g, 0, "revisione_articolo"), (QStringList{"2", "1", "0"}));
    // The refresh renews the choices only: the row, not yet saved, keeps the revision 0 picked
    // earlier.
    EXPECT_EQ(r.at(0, "revisione_articolo").asInteger(), 0);
}

TEST_F(OrdiniInterniTest, SalvataggioFallitoTieneIlNumero) {
    db().exec("DELETE FROM ordini_interni");
    DatiOrdineInterno d;
    nuovo(db(), d, QDate(2026, 2, 10));
    aggiungiArticolo(db(), d, "ASS", "Assieme", "PZ", 5000);
    // Lets the failure come from the database during the save and not from the validation. The
    // quantity 5000 breaks the constraint and the later 50 satisfies it.
    db().exec("ALTER TABLE ordini_interni_righe ADD CONSTRAINT ck_test_quantita CHECK (quantita < 1000)");
    EXPECT_THROW(salva(db(), d), EDatabaseError);
    // The failed save is rolled back, as the count of 0 shows, but the number it assigned stays in
    // d. The second save uses that same number for the header and the row.
    const int numero = d.id().toInt();
    EXPECT_NE(numero, 999999999);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni"), 0);
    d.righe.setValue(0, "quantita", 50);
    EXPECT_EQ(salva(db(), d).toInt(), numero);
    EXPECT_EQ(db().scalar<int>("SELECT id_ordine_interno FROM ordini_interni_righe"), numero);
}

TEST_F(OrdiniInterniTest, RighePianificateBloccateEOrdineNonEliminabile) {
    registraFinestreProduzione();
    riga(1, false);
    pianifica(2, 1, "C1", "C2");
    apri();
    ASSERT_EQ(f->Dati().righe.rowCount(), 2);
    risposte().azzera();
    // Index 1 is the planned row and index 0 the free one. verificaModificaRiga both returns the
    // verdict and shows the message, so its return value alone would not cover what the user sees.
    EXPECT_FALSE(f->verificaModificaRiga(1));
    EXPECT_EQ(ultimo(), "Errore: possono essere modificate solo le righe non pianificate");
    EXPECT_TRUE(f->verificaModificaRiga(0));
    f->gridRighe->impostaRigaCorrente(1);
    // Works on the grid's current row, which is why the planned row is made current first.
    f->eliminaRiga();
    EXPECT_EQ(ultimo(), "Errore: possono essere eliminate solo le righe non pianificate");
    EXPECT_EQ(f->Dati().righe.rowCount(), 2);
    // The planned row is the second: the order is refused with the first focused.
    f->gridRighe->impostaRigaCorrente(0);
    f->actElimina->trigger();
    EXPECT_EQ(ultimo(), "Attenzione: impossibile eliminare ordine pianificato");
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni_righe"), 2);
    // Job-order columns of the planned row.
    EXPECT_TRUE(f->FrameNavBarGrigliaRighe->nbiAusiliario[1]->isEnabled() == false);
    f->gridRighe->impostaRigaCorrente(1);
    EXPECT_TRUE(f->FrameNavBarGrigliaRighe->nbiAusiliario[1]->isEnabled());
    // The database function refuses by itself, without help from the window. It is given the
    // current version, so the refusal is due to the planning and not to an outdated copy.
    EXPECT_THROW(elimina(db(), 1, TipoOrdineInterno.leggiVersione(db(), 1)), EKvaValidation);
}

// Station B's copy of order 1 was read before another station planned its
// row: its save would write the row back unplanned, and its delete would go.
TEST_F(OrdiniInterniTest, CopiaLettaPrimaDellaPianificazioneRifiutata) {
    riga(1, false);
    riga(2, false);
    DatiOrdineInterno finestra;
    carica(db(), finestra, 1);
    altraConnessione()->exec("UPDATE ordini_interni_righe SET pianificato = true"
                             " WHERE id_ordine_interno = 1 AND numero_riga = 1");
    finestra.righe.setValue(1, "quantita", 12);
    // The edit is on row 2 while the other station planned row 1. The save is still refused, since
    // it would write back the whole copy, including row 1 as unplanned.
    EXPECT_THROW(salva(db(), finestra), ERecordModificato);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni_righe WHERE pianificato"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni_righe WHERE quantita = 12"), 0);
    try {
        elimina(db(), 1, finestra.versione);
        // Without this a deletion that went through would pass unnoticed, because the catch block
        // would simply not run.
        ADD_FAILURE() << "ordine pianificato eliminato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ErroreOrdinePianificato);
    }
    // A description changed elsewhere: the copy neither saves nor deletes.
    altraConnessione()->exec("UPDATE ordini_interni_righe SET pianificato = false");
    carica(db(), finestra, 1);
    altraConnessione()->exec("UPDATE ordini_interni SET descrizione_ordine = 'altra' WHERE id_ordine_interno = 1");
    finestra.testata.setValue(0, "descrizione_ordine", "mia");
    EXPECT_THROW(salva(db(), finestra), ERecordModificato);
    EXPECT_THROW(elimina(db(), 1, finestra.versione), ERecordModificato);
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_ordine FROM ordini_interni WHERE id_ordine_interno = 1"),
              "altra");
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni_righe"), 2);
}

// The save of B's copy runs while the planning on another station holds the
// row it marks planned: B waits for it, then refuses rather than unplan it.
TEST_F(OrdiniInterniTest, SalvataggioInAttesaDellaPianificazioneRifiutato) {
    riga(1, false);
    DatiOrdineInterno finestra;
    carica(db(), finestra, 1);
    finestra.righe.setValue(0, "quantita", 12);
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    // The planning stays uncommitted inside this unit of work, so its update keeps the row locked
    // when the save starts.
    UnitOfWork pianificazione(*stazione);
    stazione->exec("UPDATE ordini_interni_righe SET pianificato = true WHERE id_ordine_interno = 1");
    // The save runs on the main connection while the third connection watches whether it is
    // blocked. An exception thrown by the save comes back in esito.errore and does not end the
    // test here.
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, pianificazione, [&] { salva(db(), finestra); });
    // Proves that the save really met the lock. Otherwise the refusal could come from a planning
    // that was already committed, which is the case of the previous test.
    EXPECT_TRUE(esito.inAttesa);
    ASSERT_TRUE(esito.errore) << "riga pianificata riscritta come non pianificata";
    EXPECT_THROW(std::rethrow_exception(esito.errore), ERecordModificato);
    // The row keeps its old quantity of 10 together with the planned flag, so the result is the
    // planning station's alone.
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni_righe WHERE pianificato AND quantita = 10"), 1);
}

TEST_F(OrdiniInterniTest, AnnullaPianificazioneDiTreRighe) {
    registraFinestreProduzione();
    pianifica(1, 11, "C1", "C2");
    pianifica(2, 12, "C3", "C4");
    riga(3, false);
    creaCommessa("C9");
    // Data around the planning: a lot and a stock movement of C1, and C9 linked to a different
    // planning, 99. The movement must go with the job order, while the lot and everything of C9
    // must stay.
    db().execScript(
        "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, codice_commessa)"
        "  VALUES (900, 'ASS', 'C1');"
        "INSERT INTO movimenti_interni (id_movimento_interno) VALUES (77);"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
        "  id_movimento_interno, codice_commessa, fase) VALUES ('ASS', 'WP03', 10, 77, 'C1', 0);"
        "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES (99, 'C9', 0);");
    apri();
    // Select without Clear adds each row to the selection, so all three end up selected.
    // indiceVista translates the data row into the index the view uses.
    for (int i = 0; i < 3; ++i)
        f->gridRighe->vista()->selectionModel()->select(f->gridRighe->indiceVista(i),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    risposte().azzera();
    risposte().push(Dlg::Si);
    // Trigger does nothing on a disabled action, so the button is enabled here whichever row
    // happens to be current.
    f->FrameNavBarGrigliaRighe->nbiAusiliario[1]->setEnabled(true);
    f->FrameNavBarGrigliaRighe->nbiAusiliario[1]->trigger();
    const auto& q = risposte().richieste();
    // One question for the whole selection and then one entry per row. The unplanned row 3 has an
    // entry as well.
    ASSERT_EQ(q.size(), 4);
    EXPECT_EQ(q[0].testo, "Annullare la Pianificazione delle 3 righe Selezionate?");
    EXPECT_EQ(q[1].testo, "ASS - 15/02/2026 - Riga 1");
    EXPECT_EQ(q[3].testo, "ASS - 15/02/2026 - Riga 3");
    EXPECT_EQ(conta("SELECT count(*) FROM commesse"), 1);   // C9 of another planning stays
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa <> 'C9'"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    // Each of the two plannings had three links, so of seven only the one of C9 is left.
    EXPECT_EQ(conta("SELECT count(*) FROM legami_pianificazione"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni_righe WHERE pianificato"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE id_lotto_materiale = 900"), 1);
    // The cancellation is already stored, so the window has nothing left to save.
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(OrdiniInterniTest, AnnullaPianificazioneTuttoONiente) {
    pianifica(1, 11, "C1", "C2");
    // The trigger rejects every update of an order row. Cancelling therefore breaks when it clears
    // the planned flag, and what it had deleted up to then must come back. C110 is the ticket of
    // C1 at phase 10.
    db().execScript(
        "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (1, 'Rossi', 'Mario');"
        "INSERT INTO risorse_x_bolla_di_lavoro (codice_bolla_lavoro, id_operatore, data_di_lavoro)"
        "  VALUES ('C110', 1, '2026-02-10');"
        "CREATE FUNCTION test_rifiuta() RETURNS trigger LANGUAGE plpgsql AS"
        "  $$ BEGIN RAISE EXCEPTION 'salvataggio rifiutato'; END $$;"
        "CREATE TRIGGER tr_test_rifiuta BEFORE UPDATE ON ordini_interni_righe"
        "  FOR EACH ROW EXECUTE FUNCTION test_rifiuta();");
    DatiOrdineInterno d;
    carica(db(), d, 1);
    // The save fails after the batch: everything stays, the row planned in memory too.
    EXPECT_THROW(annullaPianificazione(db(), d, 0), EDatabaseError);
    EXPECT_TRUE(d.righe.at(0, "pianificato").asBoolean());
    EXPECT_EQ(conta("SELECT count(*) FROM commesse"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM legami_pianificazione"), 3);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_bolla_di_lavoro"), 1);
    db().exec("DROP TRIGGER tr_test_rifiuta ON ordini_interni_righe");
    // Recorded work: the database refuses, nothing changes.
    registraLavorazione("C2", 10);
    EXPECT_THROW(annullaPianificazione(db(), d, 0), EDatabaseError);
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro"), 5);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_interni_righe WHERE pianificato"), 1);
    db().exec("DELETE FROM lavorazioni");
    // The same d is used for the third time: the two failures left it consistent enough for the
    // cancellation to succeed once the obstacles are gone. The operator's assignment disappears
    // along with its ticket.
    annullaPianificazione(db(), d, 0);
    EXPECT_EQ(conta("SELECT count(*) FROM commesse"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_bolla_di_lavoro"), 0);
    EXPECT_FALSE(d.righe.at(0, "pianificato").asBoolean());
}

TEST_F(OrdiniInterniTest, ListaStaccatiEDiametro) {
    pianifica(1, 11, "C1", "C2");
    db().execScript(
        "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('DIAM', 'Diametro'),"
        "  ('COLORE', 'Colore');"
        "INSERT INTO attributi_x_articolo (codice_articolo, codice_attributo, valore) VALUES"
        "  ('ASS', 'DIAM', '40'), ('SUB', 'COLORE', 'ROSSO');");
    RowSet s = listaStaccati(db(), 1);
    ASSERT_EQ(s.rowCount(), 5);   // phase-0 tickets included in the list
    int conDiametro = 0, senza = 0;
    for (int i = 0; i < s.rowCount(); ++i) {
        // The tickets of C2 also report C1, since the parent is the main job order of the
        // planning.
        EXPECT_EQ(s.at(i, "codice_commessa_padre").asString(), "C1");
        (s.at(i, "diametro").asString() == "40" ? conDiametro : senza)++;
    }
    // The three tickets of C1, for ASS, carry the diameter. The two of C2 have none, and must not
    // drop out of the list for it.
    EXPECT_EQ(conDiametro, 3);
    EXPECT_EQ(senza, 2);   // SUB has attributes but no DIAM: kept, diameter empty
}

TEST_F(OrdiniInterniTest, StampeRaggruppatePerClassiDiTaglio) {
    pianifica(1, 11, "C1", "C2");
    const QStringList classi = classiTaglio(db());
    EXPECT_EQ(classi, (QStringList{"C026", "C001", "C027"}));
    // One ticket in a cutting class brings its whole job order into this print. C1 has phases 10
    // and 20 on TAGLIO, so its phase 0 ticket, which has no resource, is printed too.
    DatiStampaStaccati taglio = datiStampaRaggruppata(db(), 1, SelezioneStaccati::Taglio, classi);
    DatiStampaStaccati altri = datiStampaRaggruppata(db(), 1, SelezioneStaccati::NonTaglio, classi);
    ASSERT_EQ(taglio.staccati.rowCount(), 3);   // every ticket of C1, whatever its class
    for (int i = 0; i < 3; ++i) EXPECT_EQ(taglio.staccati.at(i, "codice_commessa").asString(), "C1");
    ASSERT_EQ(altri.staccati.rowCount(), 2);
    EXPECT_EQ(altri.staccati.at(0, "codice_commessa").asString(), "C2");
    EXPECT_EQ(taglio.titolo, "STAMPA PER TAGLIO COILS E TAGLIO 2D/3D");
    // Every job order with a cutting ticket: the other print has nothing.
    db().exec("UPDATE bolle_di_lavoro SET codice_risorsa_tecnologica_associata = 'TAGLIO' WHERE fase = 10");
    EXPECT_EQ(datiStampaRaggruppata(db(), 1, SelezioneStaccati::Taglio, classi).staccati.rowCount(), 5);
    EXPECT_EQ(datiStampaRaggruppata(db(), 1, SelezioneStaccati::NonTaglio, classi).staccati.rowCount(), 0);
}

TEST_F(OrdiniInterniTest, StampaPdfConTotaleLavoroPrevisto) {
    registraFinestreProduzione();
    pianifica(1, 11, "C1", "C2");
    // The template comes from the project's reports folder, found relative to the migrations
    // folder, and is stored in the database, where the print looks for it.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/staccati_raggruppati_jvq.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('staccati_raggruppati_jvq', :corpo)",
              {{"corpo", modello.readAll()}});
    // 9 + 6 minutes per piece, 10 pieces: 2.5 hours.
    db().execScript("UPDATE attivita_x_commessa SET quantita = 9 WHERE codice_commessa = 'C1' AND fase = 10;"
                    "UPDATE attivita_x_commessa SET quantita = 6 WHERE codice_commessa = 'C1' AND fase = 20;");
    const RowSet ore = datiStampaRaggruppata(db(), 1, SelezioneStaccati::Taglio, classiTaglio(db())).classi;
    Decimal totaleOre;
    // The hours come as one row per class, so only their sum is independent of how the work is
    // split: (9 + 6) x 10 = 150 minutes.
    for (int i = 0; i < ore.rowCount(); ++i) totaleOre = totaleOre + ore.at(i, "ore").asDecimal();
    EXPECT_EQ(totaleOre, Decimal("2.5"));
    apri();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("staccati.pdf");
    risposte().azzera();
    // The queued answer is a file path: the preview request takes it and the print is written
    // there as a PDF.
    risposte().push(pdf);
    f->btnStampaStaccatiRaggruppati->click();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().first().genere, "anteprima");
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Stampa Staccati per Ordine di Lavoro")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("STAMPA PER TAGLIO COILS E TAGLIO 2D/3D"));
    EXPECT_TRUE(testo.contains("Totale Lavoro Previsto: 2 ore 30 minuti")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("C110"));
    // C2 has no cutting ticket, so it is left out of this print, although the grid computed below
    // lists its tickets too.
    EXPECT_FALSE(testo.contains("C210"));
    // The ticket grid.
    f->btnCalcola->click();
    EXPECT_EQ(f->Staccati().rowCount(), 5);
}

TEST_F(OrdiniInterniTest, FinestreEServiziDelRegistro) {
    registraFinestreProduzione();
    pianifica(1, 11, "C1", "C2");
    riga(2, false);
    apri();
    // No planning or label service and no progress window has been registered yet, so the actions
    // that depend on them are hidden.
    EXPECT_FALSE(f->btnPianifica->isVisible());
    EXPECT_FALSE(f->btnPianificazionePeriodica->isVisible());
    EXPECT_FALSE(f->btnAvanzamentoProduzione->isVisible());
    EXPECT_FALSE(f->FrameNavBarGrigliaRighe->nbiAusiliario[0]->isVisible());
    // Closes this window so that the next apri() creates one with the services already in place.
    delete f.data();

    QList<std::pair<QWidget*, bool>> pianificazioni;
    registroFinestre().registraServizio<TFormOrdiniInterni::FirmaPianificazione>(
        TFormOrdiniInterni::ServizioPianificazioneProduzione, [&](QWidget* owner, bool ricalcola) -> QWidget* {
            pianificazioni.append({owner, ricalcola});
            return nullptr;
        });
    QList<int> lotti;
    registroFinestre().registraServizio<TFormOrdiniInterni::FirmaEtichettaLotto>(
        TFormOrdiniInterni::ServizioEtichettaLottoProduzione, [&](int id, bool anteprima, int) {
            EXPECT_TRUE(anteprima);
            lotti << id;
        });
    QStringList periodiche;
    for (const char* nome : {"TFormPianificazionePeriodica", "TFormPianificazionePeriodicaSviluppo"}) {
        const QString n = nome;
        // The factory creates no window. It notes which name was requested, the order number and
        // the end of the period it can read from its owner, with -1 when the owner is not the
        // order window.
        registroFinestre().registraFinestra(n, [&periodiche, n](QWidget* owner) -> QWidget* {
            auto* o = qobject_cast<TFormOrdiniInterni*>(owner);
            periodiche << n + " " + QString::number(o ? o->IdOrdineInterno() : -1) + " " +
                              (o ? o->DataFinePeriodo().date().toString(Qt::ISODate) : QString());
            return nullptr;
        });
    }
    registroFinestre().registraFinestra("TFormVisualizzazioneProduzioneArticoli",
                                        [](QWidget* owner) { return new OrdiniInterniFinestraRegistrata(owner); });
    apri();
    f->btnPianifica->trigger();
    ASSERT_EQ(pianificazioni.size(), 1);
    EXPECT_EQ(pianificazioni[0].first, f.data());
    EXPECT_TRUE(pianificazioni[0].second);
    f->btnPianificazionePeriodica->trigger();
    // The setting is read at each click: the first request went to the Sviluppo window, and after
    // this update the same open window asks for the other one.
    db().exec("UPDATE sys_config_kanvatra SET value = 'TFormPianificazionePeriodica'"
              " WHERE key = 'FINESTRA_PIANIFICAZIONE_PERIODICA'");
    f->btnPianificazionePeriodica->trigger();
    EXPECT_EQ(periodiche, (QStringList{"TFormPianificazionePeriodicaSviluppo 1 2026-02-15",
                                       "TFormPianificazionePeriodica 1 2026-02-15"}));
    f->gridRighe->impostaRigaCorrente(0);
    f->btnAvanzamentoProduzione->trigger();
    // The row's article comes first, then the main job order of its planning. For an unplanned row
    // the second value is empty, as the last check shows.
    EXPECT_EQ(OrdiniInterniFinestraRegistrata::parametri, (ParametriGestione{"ASS", "C1"}));
    // Lot labels: a job order without lot is refused, an unplanned row too.
    risposte().azzera();
    f->FrameNavBarGrigliaRighe->nbiAusiliario[0]->trigger();
    EXPECT_TRUE(ultimo().startsWith("Impossibile Stampare il Lotto: la commessa C1")) << ultimo().toStdString();
    // The lot is added while the window is open, and the same button then finds it, so the lot is
    // looked up at the click.
    db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, codice_commessa)"
              " VALUES (321, 'ASS', 'C1')");
    f->FrameNavBarGrigliaRighe->nbiAusiliario[0]->trigger();
    EXPECT_EQ(lotti, QList<int>{321});
    f->gridRighe->impostaRigaCorrente(1);
    f->FrameNavBarGrigliaRighe->nbiAusiliario[0]->trigger();
    EXPECT_EQ(ultimo(), "Impossibile Stampare il Lotto per un Articolo non Pinaificato");
    f->btnAvanzamentoProduzione->trigger();
    // Unlike the lot label, the progress window also opens for an unplanned row.
    EXPECT_EQ(OrdiniInterniFinestraRegistrata::parametri, (ParametriGestione{"ASS", QString()}));
}

TEST_F(OrdiniInterniTest, GiacenzeDelleRighe) {
    riga(1, false);
    riga(2, false, "VITE");
    // Counted: MAG1, no phase, the row's revision; not counted: the phase row, revision 1, AI00 (awaiting
    // inspection).
    db().execScript("INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('MAG1', 'Magazzino');"
                    "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                    "  quantita_movimento, fase) VALUES ('VITE', 0, 'MAG1', 12, NULL), ('VITE', 0, 'MAG1', -2, NULL),"
                    "  ('VITE', 0, 'MAG1', 100, 10), ('VITE', 1, 'MAG1', 50, NULL), ('VITE', 0, 'AI00', 7, NULL);");
    DatiOrdineInterno d;
    carica(db(), d, 1);
    // The result has one row for each order row, in the same order. ASS has no movements and gets
    // zero instead of being left out, while VITE gets 12 - 2 = 10.
    RowSet g = giacenze(db(), d.righe);
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.at(0, "giacenza").asDecimal(), Decimal());
    EXPECT_EQ(g.at(1, "giacenza").asDecimal(), Decimal(10));
}

}  // namespace
