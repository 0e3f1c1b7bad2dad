// The job order's work list: its rules, its commands and the frame as the
// job-order window hosts it.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "shopfloor/lavorazioni/TFrameLavorazioni.h"
#include "shopfloor/lavorazioni/lavorazioniCommessa.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QIcon>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>

namespace Dlg = KvaMessageDialog;
namespace lc = lavorazioniCommessa;

namespace {

// Drives the work list frame without its window, together with the rules in lavorazioniCommessa
// that it relies on. The tests insert works, load the frame per ticket or at the job order's
// level, focus a row and trigger the commands of the bar. Questions to the user are answered from
// a queue: a test pushes the answer before the command and afterwards reads the last message
// shown. Results are checked in the frame's row sets and in the database, since a command has to
// leave both in agreement.
class FrameLavorazioniTest : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        // The queued answers and the user list are shared by the whole process, so both are
        // emptied to keep one test from steering the next.
        risposte().azzera();
        ModuloPrincipale::UtentiDiSistema.clear();
    }
    // The start is fixed at 08:00, so the default end makes a work of four hours, a figure later
    // tests expect. A null end leaves the work open.
    void lavorazione(const QString& commessa, int fase, int id, const char* buoni, const char* scarti,
                     const char* fine = "2026-03-03 12:00", int tipologia = 0) {
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
                  " quantita_buoni, quantita_scarti, tipologia_lavorazione)"
                  " VALUES (:id, :b, '2026-03-03 08:00', CAST(:f AS timestamp), CAST(:q AS numeric),"
                  " CAST(:s AS numeric), :t)",
                  {{"id", id}, {"b", bolla(commessa, fase)}, {"f", fine ? QVariant(fine) : QVariant()},
                   {"q", buoni}, {"s", scarti}, {"t", tipologia}});
    }
    // The frame loaded per ticket on the ticket of `fase`.
    std::unique_ptr<TFrameLavorazioni> frame(const QString& commessa, int fase) {
        // Inizializza comes before the load. The true asks for the list per ticket; the job
        // order's level is loaded with false.
        auto f = std::make_unique<TFrameLavorazioni>();
        f->Inizializza();
        f->CaricaLavorazioni(true, commessa);
        focalizza(*f, fase);
        return f;
    }
    // Makes the ticket of the phase current, and with it the works listed below. If no ticket has
    // that phase the current row stays as it was.
    void focalizza(TFrameLavorazioni& f, int fase) {
        for (int i = 0; i < f.Bolle().rowCount(); ++i)
            if (f.Bolle().at(i, "fase").asInteger() == fase) f.gridBolle->impostaRigaCorrente(i);
    }
    // Gives the latest message, or an empty text when none was shown. Messages accumulate within a
    // test, so after a command that asks nothing this still returns the previous one.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    void negaControlloLavorazioni() {
        // The right to the work control button is recorded for capo's group alone. With that row
        // in place the user the tests run as is refused.
        db().execScript(
            "INSERT INTO utenti_software (nome_utente) VALUES ('capo');"
            "INSERT INTO gruppi_utenti (id_gruppo_utenti, descrizione_gruppo_utenti) VALUES (90, 'Capi');"
            "INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente) VALUES (90, 'capo');"
            "INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente,"
            "  componente_abilitato) VALUES (90, 'FormCommesse', 'btnControlloLavorazioni', 'S');");
    }
};

}  // namespace

TEST_F(FrameLavorazioniTest, ControlliDellaLavorazioneFocalizzata) {
    struct Caso {
        const char* buoni; const char* scarti; const char* rilavorare;
        const char* inizio; const char* fine; const char* atteso;
    };
    // Each failing case has one thing wrong, so the expected message can come from that rule
    // alone. An end equal to the start is refused as well, although the text speaks of a greater
    // start. A valid work gives an empty text.
    for (auto c : {Caso{nullptr, "0", "0", "2026-03-03 08:00", "2026-03-03 09:00", "Inserire Quantità Buoni"},
                   {"1", nullptr, "0", "2026-03-03 08:00", "2026-03-03 09:00", "Inserire Quantità Scarti"},
                   {"1", "0", nullptr, "2026-03-03 08:00", "2026-03-03 09:00", "Inserire Quantità da Rilavorare"},
                   {"1", "0", "0", nullptr, "2026-03-03 09:00", "Inserire la Data di Inizio della Lavorazione"},
                   {"1", "0", "0", "2026-03-03 08:00", nullptr, "Inserire la Data di Fine della Lavorazione"},
                   {"1", "0", "0", "2026-03-03 08:00", "2026-03-03 08:00",
                    "La Data di Inizio della Lavorazione non può essere maggiore della Data di Fine della Lavorazione"},
                   {"1", "0", "0", "2026-03-03 08:00", "2026-03-03 09:00", ""}}) {
        auto q = [](const char* v) { return v ? QVariant(v) : QVariant(); };
        // Builds a one-row set from parameters without touching a table, so NULLs can be tried in
        // each column whatever constraints the real table has.
        RowSet r = db().query("SELECT CAST(:b AS numeric) AS quantita_buoni, CAST(:s AS numeric) AS quantita_scarti,"
                              " CAST(:r AS numeric) AS quantita_da_rilavorare,"
                              " CAST(:i AS timestamp) AS data_ora_inizio, CAST(:f AS timestamp) AS data_ora_fine",
                              {{"b", q(c.buoni)}, {"s", q(c.scarti)}, {"r", q(c.rilavorare)}, {"i", q(c.inizio)},
                               {"f", q(c.fine)}});
        EXPECT_EQ(lc::erroreLavorazione(r, 0), QString::fromUtf8(c.atteso));
    }
}

TEST_F(FrameLavorazioniTest, FiltroAreaEParametriDellaRegistrazione) {
    // The first argument holds whether the filter is on and the chosen area. Switched off, it lets
    // all tickets through; switched on without an area, it lets none through. A ticket that has no
    // area of its own passes for a chosen area such as A1.
    EXPECT_TRUE(lc::bollaPassaFiltro({false, {}}, QVariant("A2")));
    EXPECT_FALSE(lc::bollaPassaFiltro({true, {}}, QVariant()));
    EXPECT_TRUE(lc::bollaPassaFiltro({true, "A1"}, QVariant()));
    EXPECT_TRUE(lc::bollaPassaFiltro({true, "A1"}, QVariant("A1")));
    EXPECT_FALSE(lc::bollaPassaFiltro({true, "A1"}, QVariant("A2")));
    const ParametriGestione p = lc::parametriRegistrazione({}, "999999999", false, 3, true);
    ASSERT_EQ(p.size(), 10);
    // A null ticket code arrives as empty text.
    EXPECT_EQ(p[0].toString(), "");
    EXPECT_EQ(p[1].toString(), "999999999");
    EXPECT_EQ(p[2].toInt(), 0);
    EXPECT_EQ(p[3].toInt(), 3);
    EXPECT_TRUE(p[4].toBool());
    // With the third argument true, position 3 becomes 0 even though 3 was passed; in the call
    // above, with false, the 3 is kept.
    EXPECT_EQ(lc::parametriRegistrazione("B", "5", true, 3, true)[3].toInt(), 0);
}

TEST_F(FrameLavorazioniTest, OrePreventivateETempoStandardInMinuti) {
    // The ticket's quantita is a time per piece in minutes, here a minute and a half.
    db().exec("UPDATE bolle_di_lavoro SET quantita = 1.5 WHERE codice_bolla_lavoro = :b", {{"b", bolla("C1", 10)}});
    lavorazione("C1", 10, 1, "38", "2");
    auto f = frame("C1", 10);
    const int riga = f->gridBolle->rigaCorrente();
    ASSERT_GE(riga, 0);
    // Good and scrap pieces both count: (38 + 2) × 1.5 minutes = 60 minutes, so 1.00 hour.
    EXPECT_EQ(f->Bolle().at(riga, "totale_prev").asDecimal(), Decimal("1.00"));
    // From 08:00 to 12:00 makes 4 hours, although this work has neither operators nor logged
    // periods.
    EXPECT_EQ(f->Bolle().at(riga, "totale_ore_lavorate").asDecimal(), Decimal(4));
    ASSERT_EQ(f->Lavorazioni().rowCount(), 1);
    // The work list shows the standard time in seconds, 1.5 × 60 = 90, and 40 pieces × 90 s = 3600
    // s give the theoretical hour. The caption checked below has to name the same unit.
    EXPECT_EQ(f->Lavorazioni().at(0, "quantita").asDecimal(), Decimal(90));
    EXPECT_EQ(f->Lavorazioni().at(0, "totale_ore_teoriche").asDecimal(), Decimal("1.00"));
    const KvaRowSetModel* m = f->gridLavorazioni->modello();
    EXPECT_EQ(m->colonna(m->colonnaDi("quantita")).didascalia, "Tempo Standard (sec)");
    // After a recording the host's proposal to close the job order runs.
    int proposte = 0;
    f->ImpostaPropostaChiusura([&proposte] { ++proposte; });
    f->AggiornaDopoAvanzamento();
    EXPECT_EQ(proposte, 1);
    // Other tickets' work is not listed under this one.
    focalizza(*f, 20);
    EXPECT_EQ(f->Lavorazioni().rowCount(), 0);
}

// Loading a closed job order disables adding and deleting but leaves "Modifica" available. After
// that the value the host passes to AbilitaModifiche decides.
TEST_F(FrameLavorazioniTest, CommessaChiusaSenzaAggiuntaNeEliminazione) {
    db().exec("UPDATE commesse SET chiusa = true WHERE codice_commessa = 'C1'");
    auto f = frame("C1", 10);
    EXPECT_FALSE(f->FrameNavBarGriglia1->nbiAggiungi->isEnabled());
    EXPECT_FALSE(f->FrameNavBarGriglia1->nbiElimina->isEnabled());
    EXPECT_TRUE(f->FrameNavBarGriglia1->nbiAusiliario[2]->isEnabled());   // "Modifica"
    // Of the three values tried, 1 enables adding, even on this closed job order, while 2 leaves
    // it disabled and 0 leaves deleting disabled.
    f->AbilitaModifiche(2);
    EXPECT_FALSE(f->FrameNavBarGriglia1->nbiAggiungi->isEnabled());
    f->AbilitaModifiche(1);
    EXPECT_TRUE(f->FrameNavBarGriglia1->nbiAggiungi->isEnabled());
    f->AbilitaModifiche(0);
    EXPECT_FALSE(f->FrameNavBarGriglia1->nbiElimina->isEnabled());
}

// Loaded while the job order was open, the list still offers the delete
// once another station has closed it: the delete is refused, the work stays.
TEST_F(FrameLavorazioniTest, CommessaChiusaNelFrattempoTieneLeLavorazioni) {
    lavorazione("C1", 10, 1, "1", "0");
    auto f = frame("C1", 10);
    ASSERT_TRUE(f->FrameNavBarGriglia1->nbiElimina->isEnabled());
    // Closing through a second connection leaves the frame with what it loaded earlier, so its
    // delete command is still enabled.
    altraConnessione()->exec("SELECT chiudi_commessa('C1', '2026-03-04 18:00')");
    f->gridLavorazioni->impostaRigaCorrente(0);
    // The confirmation is accepted, so the refusal has to come from the check made at deletion
    // time, not from the state of the buttons.
    risposte().push(Dlg::Si);
    f->FrameNavBarGriglia1->nbiElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore : " + avanzamento::ErroreCommessaChiusa);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni WHERE id_lavorazione = 1"), 1);
    EXPECT_EQ(f->Lavorazioni().rowCount(), 1);
}

TEST_F(FrameLavorazioniTest, CommessaSerializzataTieneLeLavorazioniConQuantita) {
    creaCommessaSerializzata();
    // Work 7 has a good piece, which ties it to the serial number management, while work 8 has no
    // quantities and can be deleted.
    lavorazione("CS", 10, 7, "1", "0");
    lavorazione("CS", 10, 8, "0", "0");
    auto f = frame("CS", 10);
    ASSERT_EQ(f->Lavorazioni().rowCount(), 2);
    f->gridLavorazioni->impostaRigaCorrente(1);   // id 7 (newest first)
    ASSERT_EQ(f->Lavorazioni().at(1, "id_lavorazione").asInteger(), 7);
    // No answer is queued because the refusal comes before any question.
    f->FrameNavBarGriglia1->nbiElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(),
              "Impossibile effettuare modifiche:\rLa commessa è serializzata.\rUsare \"Gestione SN\"");
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni WHERE id_lavorazione = 7"), 1);
    f->gridLavorazioni->impostaRigaCorrente(0);
    risposte().push(Dlg::Si);
    f->FrameNavBarGriglia1->nbiElimina->trigger();
    // The last message is the question itself, so no error followed the accepted deletion.
    EXPECT_EQ(ultimoMessaggio(), "Eliminare la Lavorazione Selezionata?");
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni WHERE id_lavorazione = 8"), 0);
    EXPECT_EQ(f->Lavorazioni().rowCount(), 1);
    // The deletion must not leave unsaved changes behind in the ticket list.
    EXPECT_FALSE(f->Bolle().hasPendingUpdates());
}

TEST_F(FrameLavorazioniTest, EliminareSenzaDirittoEModificareSenzaDiritto) {
    lavorazione("C1", 10, 1, "1", "0");
    negaControlloLavorazioni();
    auto f = frame("C1", 10);
    f->gridLavorazioni->impostaRigaCorrente(0);
    // The missing right is reported without first asking for confirmation, so no answer is pushed
    // for either command.
    f->FrameNavBarGriglia1->nbiElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Impossibile Eliminare la lavorazione:\r\nutente non abilitato");
    f->FrameNavBarGriglia1->nbiAusiliario[2]->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Impossibile Modificare la lavorazione:\r\nutente non abilitato");
    // The work is still there after both refused commands.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 1);
}

TEST_F(FrameLavorazioniTest, EliminazioneTuttoONiente) {
    lavorazione("C1", 10, 1, "1", "0");
    // The trigger fails just the deletion from lavorazioni. The log, resource and movement rows
    // carry no such obstacle, so their survival below shows that the whole deletion was undone and
    // not merely stopped.
    db().execScript(
        "INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine, codice_causale_produzione,"
        "  codice_sospensione) VALUES (1, '2026-03-03 08:00', '2026-03-03 12:00', 'PROD', 'AVVIO_PROD');"
        "INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (1, 1);"
        "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,"
        "  codice_magazzino, quantita_movimento, fase, codice_commessa, id_lavorazione)"
        "  VALUES ('PRD', 0, '2026-03-03 12:00', '800', 'WP03', 1, 10, 'C1', 1);"
        "CREATE FUNCTION guasto() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'guasto'; END $$;"
        "CREATE TRIGGER tr_guasto BEFORE DELETE ON lavorazioni FOR EACH ROW EXECUTE FUNCTION guasto();");
    EXPECT_THROW(lc::eliminaLavorazione(db(), 1), EDatabaseError);
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni WHERE id_lavorazione = 1"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni WHERE id_lavorazione = 1"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni WHERE id_lavorazione = 1"), 1);
    // ONLY counts the rows of the main movement table, leaving out those of tables that inherit
    // from it.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_lavorazione = 1"), 1);
    db().exec("DROP TRIGGER tr_guasto ON lavorazioni");
    // The same call succeeds once the trigger is gone, which shows that the trigger was the sole
    // cause of the failure.
    lc::eliminaLavorazione(db(), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_lavorazione = 1"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni"), 0);
}

// The pieces a last-phase record brought to its phase and moved on to stock
// were counted as produced, by the ticket and the job order: deleting the
// record takes them back with its movements.
TEST_F(FrameLavorazioniTest, EliminazioneRiportaLeQuantitaProdotte) {
    lavorazione("C1", 10, 1, "1", "0");
    // The job order may have no produced quantity yet, so NULL is taken as 0 before the piece is
    // added.
    db().exec("UPDATE commesse SET quantita_prodotta = coalesce(quantita_prodotta, 0) + 1 WHERE codice_commessa = 'C1'");
    db().exec("UPDATE bolle_di_lavoro SET quantita_prodotta_bolla = 1 WHERE codice_bolla_lavoro = :b",
              {{"b", bolla("C1", 10)}});
    // Read after the increase, so the expected value below is this figure minus one.
    const Decimal prima = db().scalar<Decimal>("SELECT quantita_prodotta FROM commesse WHERE codice_commessa = 'C1'");
    // The piece enters phase 10, leaves it again and enters stock, where the phase is NULL. All
    // three movements concern one piece, so the produced quantities go down by 1, not by 2 or 3.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,"
              "  codice_magazzino, quantita_movimento, fase, codice_commessa, id_lavorazione)"
              "  VALUES ('PRD', 0, '2026-03-03 12:00', '800', 'WP03', 1, 10, 'C1', 1),"
              "         ('PRD', 0, '2026-03-03 12:00', '800', 'WP03', -1, 10, 'C1', 1),"
              "         ('PRD', 0, '2026-03-03 12:00', '800', 'WP03', 1, NULL, 'C1', 1)");
    lc::eliminaLavorazione(db(), 1);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_prodotta FROM commesse WHERE codice_commessa = 'C1'"),
              prima - Decimal(1));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_prodotta_bolla FROM bolle_di_lavoro WHERE codice_bolla_lavoro = :b",
                                   {{"b", bolla("C1", 10)}}),
              Decimal(0));
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    // Deleting a record that no longer exists raises ERecordModificato, so a caller learns that
    // the work had already gone.
    EXPECT_THROW(lc::eliminaLavorazione(db(), 1), ERecordModificato);
}

TEST_F(FrameLavorazioniTest, ChiudiLavorazioneApertaOGiaChiusa) {
    lavorazione("C1", 10, 1, "1", "0");
    lavorazione("C1", 10, 2, "0", "0", nullptr);
    // An open record alone cannot be closed: the server function also requires the matching row in
    // lavorazioni_in_corso.
    db().exec("INSERT INTO lavorazioni_in_corso (id_lavorazione, codice_bolla_lavoro, data_ora_inizio)"
              " VALUES (2, :b, '2026-03-03 08:00')",
              {{"b", bolla("C1", 10)}});
    auto f = frame("C1", 10);
    ASSERT_EQ(f->Lavorazioni().rowCount(), 2);
    // The list runs from newest to oldest, so the higher id is in row 0.
    f->gridLavorazioni->impostaRigaCorrente(1);   // id 1, ended
    // Auxiliary entry 3 is "Chiudi Lavorazione". For an ended work it just informs, so no answer
    // is queued.
    f->FrameNavBarGriglia1->nbiAusiliario[3]->trigger();
    EXPECT_EQ(ultimoMessaggio(), "La lavorazione n°1 è gia chiusa");
    f->gridLavorazioni->impostaRigaCorrente(0);   // id 2, in progress
    risposte().push(Dlg::Si);
    f->FrameNavBarGriglia1->nbiAusiliario[3]->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Chiudere la lavorazione n° 2");
    EXPECT_TRUE(db().scalar<bool>("SELECT data_ora_fine IS NOT NULL FROM lavorazioni WHERE id_lavorazione = 2"));
}

TEST_F(FrameLavorazioniTest, SalvaBolleRifiutaFineUgualeAdInizioENonScriveNulla) {
    // Start and end are both 08:00, the boundary case that the rules refuse.
    lavorazione("C1", 10, 1, "1", "0", "2026-03-03 08:00");
    auto f = frame("C1", 10);
    const int riga = f->gridBolle->rigaCorrente();
    // Edits the planned end of the ticket, so that there is a pending change which a failed save
    // could wrongly write.
    ASSERT_TRUE(f->gridBolle->modello()->impostaValore(
        riga, f->gridBolle->modello()->colonnaDi("data_fine_prevista"), QDate(2026, 4, 1)));
    EXPECT_TRUE(f->LavorazioniModificate());
    // Focuses the work with the equal times, whose error SalvaBolle has to report.
    f->gridLavorazioni->impostaRigaCorrente(0);
    {
        // The caller owns the transaction. Leaving this block without a commit discards anything
        // SalvaBolle might have written before it threw.
        UnitOfWork uow(db());
        try {
            f->SalvaBolle();
            FAIL() << "SalvaBolle accepted an end equal to the start";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), "La Data di Inizio della Lavorazione non può essere maggiore della Data di Fine"
                                     " della Lavorazione");
        }
    }
    // IS DISTINCT FROM also yields true when the planned end is NULL, where a plain <> would yield
    // NULL.
    EXPECT_TRUE(db().scalar<bool>("SELECT data_fine_prevista IS DISTINCT FROM '2026-04-01' FROM bolle_di_lavoro"
                                  " WHERE codice_bolla_lavoro = :b",
                                  {{"b", bolla("C1", 10)}}));
    db().exec("UPDATE lavorazioni SET data_ora_fine = '2026-03-03 09:00' WHERE id_lavorazione = 1");
    // The frame still holds the old end, so it is loaded again after the correction in the
    // database. The ticket is then focused and its planned end entered anew.
    f->CaricaLavorazioni(true, "C1");
    focalizza(*f, 10);
    f->gridBolle->modello()->impostaValore(f->gridBolle->rigaCorrente(),
                                           f->gridBolle->modello()->colonnaDi("data_fine_prevista"), QDate(2026, 4, 1));
    f->gridLavorazioni->impostaRigaCorrente(0);
    {
        UnitOfWork uow(db());
        f->SalvaBolle();
        // SalvaBolle writes inside the caller's transaction, so the new date lasts only through
        // this commit.
        uow.commit();
    }
    EXPECT_EQ(db().scalar<QDate>("SELECT data_fine_prevista FROM bolle_di_lavoro WHERE codice_bolla_lavoro = :b",
                                 {{"b", bolla("C1", 10)}}),
              QDate(2026, 4, 1));
}

TEST_F(FrameLavorazioniTest, AggiungereApreLaRegistrazioneSullaBolla) {
    auto f = frame("C1", 20);
    f->FrameNavBarGriglia1->nbiAggiungi->trigger();
    // The recording window is created as a child of the frame, which is how the test gets hold of
    // it.
    auto* r = f->findChild<TFormAvanzamentoProduzioneManuale*>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->editBolla->text(), bolla("C1", 20));
    // Deleting a child QObject removes it from its parent, so the frame does not delete it a
    // second time.
    delete r;
}

TEST_F(FrameLavorazioniTest, BollaChiusaERiapertaDalBottone) {
    auto f = frame("C1", 20);
    EXPECT_EQ(f->btnChiudiFase->text(), "Chiudi Bolla di Lavoro");
    risposte().push(Dlg::Si);
    f->btnChiudiFase->click();
    EXPECT_EQ(ultimoMessaggio(), "Chiudere Bolla di Lavoro?");
    // The frame's own row set already shows the end date, without the test loading it again, and
    // the button's caption follows from that.
    EXPECT_FALSE(f->Bolle().at(f->gridBolle->rigaCorrente(), "data_fine").isNull());
    EXPECT_EQ(f->btnChiudiFase->text(), "Apri Bolla di Lavoro");
    // A refused reopening must leave the ticket closed, with its end date still in place.
    risposte().push(Dlg::No);
    f->btnChiudiFase->click();
    EXPECT_EQ(ultimoMessaggio(), "Aprire la Bolla di Lavoro?");
    EXPECT_FALSE(f->Bolle().at(f->gridBolle->rigaCorrente(), "data_fine").isNull());
}

TEST_F(FrameLavorazioniTest, FiltroAreaSenzaAreaNonMostraNulla) {
    lavorazione("C1", 10, 1, "1", "0");
    db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (1, 1)");
    // The work gets its link to area A1 through its operator; the work row itself is given no area
    // here.
    db().exec("UPDATE operatori SET codice_area = 'A1' WHERE id_operatore = 1");
    auto f = frame("C1", 10);
    ASSERT_EQ(f->Lavorazioni().rowCount(), 1);
    // Filtering by area before an area is chosen shows nothing, neither works nor tickets, in line
    // with bollaPassaFiltro.
    f->rbSoloAttivitaArea->setChecked(true);
    EXPECT_EQ(f->Lavorazioni().rowCount(), 0);
    for (int i = 0; i < f->Bolle().rowCount(); ++i)
        EXPECT_TRUE(f->gridBolle->vista()->isRowHidden(f->gridBolle->indiceVista(i).row(), {})) << i;
    // Selects the area by its code, not by its position in the list. The hidden tickets come back,
    // and the next line focuses phase 10 again.
    f->lkAree->setCurrentIndex(f->lkAree->findData("A1"));
    focalizza(*f, 10);
    EXPECT_EQ(f->Lavorazioni().rowCount(), 1);
    EXPECT_FALSE(f->TutteLeAttivita());
    EXPECT_EQ(f->AreaStampa(), "A1");
}

TEST_F(FrameLavorazioniTest, LivelloCommessaSegueLaTipologiaFocalizzata) {
    // The upsert copes with work types that already exist, and the delete clears C1's own
    // categories so that exactly two rows are listed.
    db().execScript(
        "INSERT INTO tipologia_lavorazione (tipologia_lavorazione, nome_tipologia, valorizzazione_costo_diretto)"
        "  VALUES (1, 'Progettazione', true), (2, 'Collaudo', true) ON CONFLICT (tipologia_lavorazione) DO UPDATE"
        "  SET nome_tipologia = EXCLUDED.nome_tipologia, valorizzazione_costo_diretto = true;"
        "DELETE FROM categorie_lavorazioni_x_commessa WHERE codice_commessa = 'C1';"
        "INSERT INTO categorie_lavorazioni_x_commessa (codice_commessa, tipologia_lavorazione, tempo_standard)"
        "  VALUES ('C1', 1, 600), ('C1', 2, 0);");
    lavorazione("C1", 0, 1, "0", "0", "2026-03-03 12:00", 1);
    lavorazione("C1", 0, 2, "0", "0", "2026-03-03 12:00", 2);
    lavorazione("C1", 10, 3, "0", "0", "2026-03-03 12:00", 2);   // not the job order's level
    // Work 1 gets an operator and a logged period from 08:00 to 12:00, the source for the four
    // hours expected of its type.
    db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (1, 1)");
    db().exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine, codice_causale_produzione,"
              " codice_sospensione) VALUES (1, '2026-03-03 08:00', '2026-03-03 12:00', 'PROD', 'AVVIO_PROD')");
    TFrameLavorazioni f;
    f.Inizializza();
    f.CaricaLavorazioni(false, "C1");
    ASSERT_EQ(f.Tipologie().rowCount(), 2);
    // The stored 600 is shown divided by 60, as 10.
    EXPECT_EQ(f.Tipologie().at(0, "tempo_standard").asDecimal(), Decimal(10));
    EXPECT_EQ(f.Tipologie().at(0, "totale_ore_lavorate").asDecimal(), Decimal(4));
    // With the first type focused, only the work of type 1 is listed.
    ASSERT_EQ(f.Lavorazioni().rowCount(), 1);
    EXPECT_EQ(f.Lavorazioni().at(0, "id_lavorazione").asInteger(), 1);
    f.gridTipologie->impostaRigaCorrente(1);
    // Works 2 and 3 share type 2, but the ticket of work 3 belongs to phase 10, so it stays out of
    // the job order's level.
    ASSERT_EQ(f.Lavorazioni().rowCount(), 1);
    EXPECT_EQ(f.Lavorazioni().at(0, "id_lavorazione").asInteger(), 2);
    risposte().push(Dlg::Si);
    // The argument is the row in the type list, here "Collaudo". Its new state must reach both the
    // database and the loaded row set.
    f.CommutaTipologia(1);
    EXPECT_EQ(ultimoMessaggio(), "Chiudere l'attività Collaudo per la commessa C1");
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM categorie_lavorazioni_x_commessa"
                                  " WHERE codice_commessa = 'C1' AND tipologia_lavorazione = 2"));
    EXPECT_TRUE(f.Tipologie().at(1, "chiusa").asBoolean());
}

TEST_F(FrameLavorazioniTest, IconeDelleBolleEOrdineDellaBarra) {
    db().exec("UPDATE bolle_di_lavoro SET flag_campionatura = true WHERE codice_bolla_lavoro = :b",
              {{"b", bolla("C1", 10)}});
    auto f = frame("C1", 10);
    const int colonna = f->gridBolle->modello()->colonnaDi("icona");
    ASSERT_GT(f->Bolle().rowCount(), 1);
    for (int i = 0; i < f->Bolle().rowCount(); ++i) {
        // The view may order rows differently from the data, so the data row is translated into a
        // view index before the cell is read.
        const QModelIndex cella = f->gridBolle->indiceVista(i, colonna);
        // The ticket flagged flag_campionatura gets picture 11, the others picture 4.
        const int attesa = f->Bolle().at(i, "codice_bolla_lavoro").asString() == bolla("C1", 10) ? 11 : 4;
        EXPECT_EQ(cella.data(KvaRowSetModel::RuoloImmagine).toInt(), attesa);
        EXPECT_FALSE(cella.data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_TRUE(cella.data(Qt::DisplayRole).toString().isEmpty());   // the picture only
    }
    // The order on the bar is independent of the auxiliary numbers: "Modifica" is auxiliary entry
    // 2 but stands second, between "Aggiungi" and "Elimina".
    QStringList voci;
    for (QAction* a : f->FrameNavBarGriglia1->nbgRighe->voci()) voci << a->text();
    EXPECT_EQ(voci, (QStringList{"Aggiungi", "Modifica", "Elimina", "Elimina Risorse", "Chiudi Lavorazione"}));
}
