/*
 * Repairs serials through the serial-number window and checks the rows a repair writes: ticket,
 * work record, defects, stock movement and the serial's new phase. A test loads a serial with
 * apriSu(), may add defect rows, fills in activity, operator and times with compila(), then
 * confirms. The cases cover refusals made before writing, a first and a second repair that share a
 * ticket, and a database fault halfway that must undo the whole repair. The last test leaves the
 * window aside and checks database functions and constraints directly.
 */
#include "SNTestComune.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/grid/TendinaLookup.h"
#include "db/Errors.h"
#include "stock/RegistrazioniStock.h"
#include "stock/sn/RiparazioneSN.h"
#include "stock/sn/TFormGestioneSN.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// Serials 10 (phase 30, in M30 from work record 3) and 11 (phase 20, in M20
// from work record 5); serial 12 at the launch. A defect of serial 99 with
// neither id_rnc nor id_nc must survive every repair untouched.
class RiparazioneSNTest : public SNTest {
protected:
    // Serial 10 starts as scrap, and its movement carries parent serial 4, lot 77 and parent
    // article KIT. These values are unusual on purpose for the checks: a repair must clear the
    // flag and carry the three over to its own movement.
    void SetUp() override {
        SNTest::SetUp();
        creaSeriali(10, 12);
        db().execScript(
            "UPDATE sn SET fase = 30, scarto = true WHERE sn = 10;"
            "UPDATE sn SET fase = 20 WHERE sn = 11;"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES"
            " ('B20', '202400001', 20), ('B30', '202400001', 30);"
            "INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio) VALUES"
            " (3, 'B30', '2024-03-03 08:00'), (5, 'B20', '2024-03-02 08:00');"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
            " quantita_movimento, sn, sn_padre, fase, codice_commessa, id_lavorazione, id_lotto_materiale,"
            " codice_articolo_padre) VALUES ('ART1', 0, 'M30', 1, 10, 4, 30, '202400001', 3, 77, 'KIT'),"
            " ('ART1', 0, 'M20', 1, 11, NULL, 20, '202400001', 5, NULL, NULL);"
            "INSERT INTO non_conformita_rilevate (sn, codice_articolo, codice_difettosita, descrizione_nc)"
            " VALUES (99, 'ART1', 'D2', 'Crepa');");
    }
    // The window is deleted before the registry is reset and the base tears down; with no window
    // open the pointer is null and the delete does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        SNTest::TearDown();
    }

    // Loads a serial, opening the window just the first time. A second call in the same test
    // therefore works on the same window, which shows whether anything of the previous serial is
    // left in it.
    void apriSu(int sn) {
        registraFinestreStock();
        if (!f) f = qobject_cast<TFormGestioneSN*>(registroFinestre().crea("TFormGestioneSN", nullptr));
        ASSERT_TRUE(f);
        f->CercaSNArticolo("ART1", sn);
        ASSERT_EQ(f->SNCorrente, sn);
    }
    // Fills in a repair by activity RIP and operator 7, with times in ISO form. A code missing
    // from a list would give index -1 and so clear the choice, which the confirmation refuses.
    void compila(const QString& inizio, const QString& fine) {
        f->editAttivitaRiparazione->setCurrentIndex(f->editAttivitaRiparazione->findData("RIP"));
        f->editOperatore->setCurrentIndex(f->editOperatore->findData(7));
        f->EditInizio->setDateTime(QDateTime::fromString(inizio, Qt::ISODate));
        f->EditFine->setDateTime(QDateTime::fromString(fine, Qt::ISODate));
    }
    // Expects a query that returns one integer.
    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(QString::fromUtf8(sql))); }

    // Becomes null when the window is destroyed; apriSu() relies on this to know whether to open
    // one.
    QPointer<TFormGestioneSN> f;
};

// The refusals leave the database as it was. The serial at the launch is tried with a complete
// form, so its phase is the one thing wrong.
TEST_F(RiparazioneSNTest, RifiutiPrimaDiScrivere) {
    apriSu(12);
    compila("2024-05-02T08:00:00", "2024-05-02T09:00:00");
    f->btnConfermaRiparazione->click();
    EXPECT_EQ(ultimoMessaggio(), "Errore: impossibile riparare un SN alla fase di lancio");

    apriSu(10);
    struct Caso { std::function<void()> prepara; const char* messaggio; };
    // Each case spoils one field of a form that is otherwise valid: no activity, no operator, or
    // an end at 09:00 before a start at 10:00.
    for (const Caso& c :
         {Caso{[this] { f->editAttivitaRiparazione->setCurrentIndex(-1); },
               "Errore: inserire attività di riparazione"},
          {[this] { f->editOperatore->setCurrentIndex(-1); }, "Errore: inserire operatore di riparazione"},
          {[this] { compila("2024-05-02T10:00:00", "2024-05-02T09:00:00"); },
           "Errore: la data fine precede la data inizio della riparazione"}}) {
        // Filled in again each time, otherwise the field cleared by one case would still be empty
        // in the next and give the wrong message.
        compila("2024-05-02T08:00:00", "2024-05-02T09:00:00");
        c.prepara();
        f->btnConfermaRiparazione->click();
        EXPECT_EQ(ultimoMessaggio(), QString::fromUtf8(c.messaggio));
    }
    // The two work records are those of the set-up.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 2);
    EXPECT_EQ(conta("SELECT fase FROM sn WHERE sn = 10"), 30);
}

// The defect code is chosen from the defect codes (code, name, level); the
// name follows; F5 re-reads the codes. The repair note typed for a defect
// shows under its row.
TEST_F(RiparazioneSNTest, CodiceDifettoDallaLista) {
    apriSu(10);
    f->show();
    // Adds the empty defect row, row 0, that the steps below work on.
    f->navBarDifetti->nbiAggiungi->trigger();
    KvaGriglia* g = f->gridRighe;
    EditorLookup* editor = tendinaLookup::apri(g, 0, "codice_difettosita");
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->voci()->columnCount(), 3);
    // Row 1 is D2 and column 2 its level, after code and name.
    EXPECT_EQ(editor->voci()->index(1, 2).data().toString(), "3");
    EXPECT_EQ(tendinaLookup::offerti(g, 0, "codice_difettosita"), (QStringList{"D1", "D2"}));
    ASSERT_TRUE(tendinaLookup::scegli(g, 0, "codice_difettosita", "D2"));
    // Choosing D2 sets the code and also fills in its name, Crepa, in the same row.
    EXPECT_EQ(f->queryDifettiSN().at(0, "codice_difettosita").asString(), "D2");
    EXPECT_EQ(f->queryDifettiSN().at(0, "descrizione_nc").asString(), "Crepa");
    f->memoNote->setPlainText(QStringLiteral("Saldatura rifatta\nProvato"));
    EXPECT_EQ(g->indiceVista(0, 0).data(KvaRowSetModel::RuoloAnteprima).toString(), "Saldatura rifatta\nProvato");

    // Inserted behind the window's back, after the list was read, so D3 can be chosen only once
    // the refresh has run. The defect row has not been saved yet and must outlive that refresh.
    db().exec("INSERT INTO difettosita (codice_difettosita, nome_difettosita, livello_difettosita)"
              " VALUES ('D3', 'Bava', 2)");
    f->actAggiornaDati->trigger();
    ASSERT_TRUE(tendinaLookup::scegli(g, 0, "codice_difettosita", "D3"));
    EXPECT_EQ(f->queryDifettiSN().at(0, "descrizione_nc").asString(), "Bava");
}

// Follows two repairs from the form to the tables. The first, of serial 10, has to create the
// ticket for activity RIP; the second, of serial 11, finds it and adds just a work record.
TEST_F(RiparazioneSNTest, PrimaRiparazioneCreaBollaLaSecondaLaRiusa) {
    apriSu(10);
    f->navBarDifetti->nbiAggiungi->trigger();
    f->navBarDifetti->nbiAggiungi->trigger();
    ASSERT_EQ(f->queryDifettiSN().rowCount(), 2);
    f->impostaCodiceDifetto(0, "D1");
    // The position is set before the code, so the count on 'lato A' further down also shows that
    // choosing a code leaves the other fields of the row alone.
    f->queryDifettiSN().setValue(1, "posizione", "lato A");
    f->impostaCodiceDifetto(1, "D2");
    EXPECT_EQ(f->queryDifettiSN().at(0, "descrizione_nc").asString(), "Graffio");
    f->memoNote->setPlainText("sostituita scheda");
    compila("2024-05-02T08:00:00", "2024-05-02T09:30:00");
    f->btnConfermaRiparazione->click();
    // A repair that succeeds shows no message, so any text here is an error and the checks below
    // would be pointless.
    ASSERT_EQ(ultimoMessaggio(), QString());

    // The ticket is for one piece at the serial's phase, 30, and is already complete. Its end is
    // the day of the repair's end: 2 May 09:30 gives 2 May. Its code reads the same as the order
    // code but is a separate column, and the queries below select by it.
    const RowSet bolla = db().query("SELECT * FROM bolle_di_lavoro WHERE codice_attivita = 'RIP'");
    ASSERT_EQ(bolla.rowCount(), 1);
    EXPECT_EQ(bolla.at(0, "codice_bolla_lavoro").asString(), "202400001");
    EXPECT_EQ(bolla.at(0, "fase").asInteger(), 30);
    EXPECT_EQ(bolla.at(0, "quantita").asInteger(), 1);
    EXPECT_EQ(bolla.at(0, "percentuale_completamento").asInteger(), 100);
    EXPECT_EQ(bolla.at(0, "data_fine").asDate(), QDate(2024, 5, 2));

    // The joins would repeat the work record for each serial and resource, so a single row proves
    // there is one of each.
    const RowSet lav = db().query("SELECT l.id_lavorazione, l.quantita_buoni, x.fase, x.note, r.id_operatore"
                                  "  FROM lavorazioni l JOIN lavorazioni_x_sn x USING (id_lavorazione)"
                                  "  JOIN risorse_x_lavorazioni r USING (id_lavorazione)"
                                  " WHERE l.codice_bolla_lavoro = '202400001'");
    ASSERT_EQ(lav.rowCount(), 1);
    const int id = lav.at(0, "id_lavorazione").asInteger();
    EXPECT_EQ(lav.at(0, "fase").asInteger(), 30);
    EXPECT_EQ(lav.at(0, "note").asString(), "sostituita scheda");
    EXPECT_EQ(lav.at(0, "id_operatore").asInteger(), 7);

    // Both defects typed are now tied to the new work record.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM non_conformita_rilevate WHERE sn = 10 AND id_lavorazione = :id",
                               {{"id", id}}),
              2);
    EXPECT_EQ(conta("SELECT count(*) FROM non_conformita_rilevate WHERE sn = 10 AND posizione = 'lato A'"
                    " AND codice_difettosita = 'D2' AND descrizione_nc = 'Crepa'"),
              1);
    // The defect of serial 99 also lacks a work record, so a save that picked rows by that alone
    // would take it along.
    EXPECT_EQ(conta("SELECT count(*) FROM non_conformita_rilevate WHERE sn = 99 AND id_lavorazione IS NULL"), 1);

    // Causal 811 takes the piece out of the store where it lay. Work record and operator are those
    // of the repair, not work record 3, while parent serial, lot and parent article come from the
    // movement that had put serial 10 into M30.
    const RowSet mov = db().query("SELECT * FROM movimenti_magazzino WHERE codice_causale = '811'");
    ASSERT_EQ(mov.rowCount(), 1);
    EXPECT_EQ(mov.at(0, "quantita_movimento").asInteger(), -1);
    EXPECT_EQ(mov.at(0, "codice_magazzino").asString(), "M30");
    EXPECT_EQ(mov.at(0, "id_lavorazione").asInteger(), id);
    EXPECT_EQ(mov.at(0, "id_operatore").asInteger(), 7);
    EXPECT_EQ(mov.at(0, "sn_padre").asInteger(), 4);
    EXPECT_EQ(mov.at(0, "id_lotto_materiale").asInteger(), 77);
    EXPECT_EQ(mov.at(0, "codice_articolo_padre").asString(), "KIT");
    EXPECT_FALSE(mov.at(0, "id_movimento_interno").isNull());
    // The seeded +1 and the new -1 cancel out, so serial 10 is no longer in M30.
    EXPECT_EQ(
        conta("SELECT sum(quantita_movimento) FROM movimenti_magazzino WHERE sn = 10 AND codice_magazzino = 'M30'"), 0);
    // One query checks two things: the phase went from 30 back to 20, and the row is found only if
    // the scrap flag was cleared.
    EXPECT_EQ(conta("SELECT fase FROM sn WHERE sn = 10 AND NOT scarto"), 20);
    EXPECT_EQ(f->editFase->text(), "20");

    // The second repair with the same activity reuses the ticket and moves its end.
    apriSu(11);
    // The defects of serial 10 must not show up under serial 11.
    EXPECT_TRUE(f->queryDifettiSN().isEmpty());
    compila("2024-06-10T08:00:00", "2024-06-11T09:00:00");
    f->btnConfermaRiparazione->click();
    ASSERT_EQ(ultimoMessaggio(), QString());
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_attivita = 'RIP'"), 1);
    // The ticket now ends with the later repair, on 11 June instead of 2 May.
    EXPECT_EQ(db().scalar<QDate>("SELECT data_fine_prevista FROM bolle_di_lavoro WHERE codice_attivita = 'RIP'"),
              QDate(2024, 6, 11));
    // One work record for each repair, both under the shared ticket.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni WHERE codice_bolla_lavoro = '202400001'"), 2);
    // Serial 11 was at 20, so one phase back is 10.
    EXPECT_EQ(conta("SELECT fase FROM sn WHERE sn = 11"), 10);
}

// Makes the database fail at the stock movement, after the form has passed its checks. Ticket,
// work record, defect and phase must then all be as before, since a repair is saved whole or not
// at all.
TEST_F(RiparazioneSNTest, GuastoAlMovimentoNonLasciaNulla) {
    // The trigger raises its error just for causal 811, the one a repair writes; other movements
    // pass, as do all of them while the movement triggers are suspended.
    db().execScript(
        "CREATE FUNCTION test_rifiuta_811() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN IF trigger_movimenti_sospesi() THEN RETURN NEW; END IF;"
        " IF NEW.codice_causale = '811' THEN RAISE EXCEPTION 'guasto simulato'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER tr_test_rifiuta_811 BEFORE INSERT ON movimenti_magazzino"
        " FOR EACH ROW EXECUTE FUNCTION test_rifiuta_811();");
    apriSu(10);
    f->navBarDifetti->nbiAggiungi->trigger();
    f->impostaCodiceDifetto(0, "D1");
    compila("2024-05-02T08:00:00", "2024-05-02T09:30:00");
    // Counted before the click, to compare with the count after the failure.
    const int lavorazioni = conta("SELECT count(*) FROM lavorazioni");
    f->btnConfermaRiparazione->click();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    const RichiestaDialogo& errore = risposte().richieste().last();
    // The database's text may be in the message or in its detail, so both are searched.
    EXPECT_TRUE((errore.testo + errore.dettaglio).contains("guasto simulato")) << errore.testo.toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_attivita = 'RIP'"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), lavorazioni);
    // The one left is the seeded defect of serial 99.
    EXPECT_EQ(conta("SELECT count(*) FROM non_conformita_rilevate"), 1);
    // Phase 30 comes back only if serial 10 is still marked as scrap, so both columns are shown to
    // be unchanged.
    EXPECT_EQ(conta("SELECT fase FROM sn WHERE sn = 10 AND scarto"), 30);
    // The defect typed is still there, pending, with no work record: the user may retry.
    ASSERT_EQ(f->queryDifettiSN().rowCount(), 1);
    EXPECT_TRUE(f->queryDifettiSN().at(0, "id_lavorazione").isNull());
    EXPECT_TRUE(f->queryDifettiSN().hasPendingUpdates());
}

// Checks the text that lists the resources of a maintenance article, then that a defect cannot be
// stored with an unknown code.
TEST_F(RiparazioneSNTest, ManutenzioneEDifettosita) {
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
        " VALUES ('MAN1', 'Manutenzione', 'MAN', 'PZ'), ('MAN2', 'Nessuna', 'MAN', 'PZ');"
        "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
        " VALUES ('P2', 'Pressa due'), ('F1', NULL);"
        "INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica)"
        " VALUES ('MAN1', 'P2'), ('MAN1', 'F1');");
    // Resources come out in code order, although P2 was inserted first. With true as second
    // argument the description is added after a dash; F1 has none, so its code stands alone and
    // the missing text does not blank the whole list.
    EXPECT_EQ(db().scalar<QString>("SELECT get_risorse_x_manutenzione(:a, true)", {{"a", "MAN1"}}),
              "F1, P2 - Pressa due");
    // With false just the codes are listed.
    EXPECT_EQ(db().scalar<QString>("SELECT get_risorse_x_manutenzione(:a, false)", {{"a", "MAN1"}}), "F1, P2");
    // MAN2 has no resources linked to it, which gives an empty text and no error.
    EXPECT_EQ(db().scalar<QString>("SELECT get_risorse_x_manutenzione(:a, true)", {{"a", "MAN2"}}), "");
    // A defect code must exist.
    EXPECT_THROW(db().exec("INSERT INTO non_conformita_rilevate (sn, codice_difettosita) VALUES (1, 'NO')"),
                 EDatabaseError);
}

}  // namespace
