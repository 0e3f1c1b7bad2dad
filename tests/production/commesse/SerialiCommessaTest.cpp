/*
 * Checks how serial numbers are numbered, grouped, revised and deleted, first through the SQL
 * functions and the service calls, then through the panel that drives them. The first fixture
 * prepares two job orders of one serialised article, and the panel fixture adds a form with the
 * panel loaded on C1. Panel tests queue the answers to the dialogs before a click, then compare
 * the last message and the rows left in the database. Serials inserted behind the panel's back
 * show up in its list after a reload, which is why the helper that creates them also reloads.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TFormKanvatra.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/CommesseTestComune.h"
#include "production/commesse/SerialiCommessa.h"
#include "production/commesse/TFrameSerialiCommessa.h"
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace Dlg = KvaMessageDialog;

namespace {

// SER (class SN, label code PN77): job order C1 of 10 at revision 0; S9 of
// another job order holds serial 41, so C1's numbers start at 42.
class SerialiCommessaTest : public CommesseDbTest {
protected:
    void SetUp() override {
        CommesseDbTest::SetUp();
        creaCommessa("C1", "SER", 10);
        creaCommessa("C2", "SER", 5);
        // Serial 41 belongs to C2 on purpose: numbering runs per article and not per job order, so
        // the first serial of C1 is 41 + 1 = 42.
        db().exec("INSERT INTO sn (codice_articolo, sn, codice_commessa, fase) VALUES ('SER', 41, 'C2', 0)");
        // Drops dialogs recorded during the preparation, so a test sees just its own.
        risposte().azzera();
    }
    // Sorted by number, so tests can compare the whole list and catch gaps and duplicates as well
    // as a wrong count.
    QList<int> seriali(const QString& commessa) {
        const RowSet r = db().query("SELECT sn FROM sn WHERE codice_commessa = :c ORDER BY sn", {{"c", commessa}});
        QList<int> l;
        for (int i = 0; i < r.rowCount(); ++i) l << r.at(i, "sn").asInteger();
        return l;
    }
};

TEST_F(SerialiCommessaTest, InsertSnNumeraDopoIlPiuAltoDellArticolo) {
    // A revision other than 0 shows that the serials take it from the job order and do not fall
    // back on a default.
    db().exec("UPDATE commesse SET revisione_articolo = 3 WHERE codice_commessa = 'C1'");
    EXPECT_EQ(db().scalar<int>("SELECT insert_sn(3, 'SER', 'C1')"), 3);
    EXPECT_EQ(seriali("C1"), (QList<int>{42, 43, 44}));
    const RowSet r = db().query("SELECT DISTINCT revisione_articolo, fase, codice_etichetta, quantita_per_etichetta"
                                " FROM sn WHERE codice_commessa = 'C1'");
    // One distinct row means that the three new serials agree on all four columns.
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "revisione_articolo").asInteger(), 3);
    EXPECT_EQ(r.at(0, "fase").asInteger(), 0);
    EXPECT_EQ(r.at(0, "codice_etichetta").asString(), "PN77");
    EXPECT_EQ(r.at(0, "quantita_per_etichetta").asDecimal(), Decimal(1));
    // A count of zero is accepted: it returns 0 and adds no row. An unknown job order, below, is
    // an error instead.
    EXPECT_EQ(db().scalar<int>("SELECT insert_sn(0, 'SER', 'C1')"), 0);
    EXPECT_EQ(seriali("C1").size(), 3);
    EXPECT_THROW(db().exec("SELECT insert_sn(1, 'SER', 'NESSUNA')"), EDatabaseError);
}

TEST_F(SerialiCommessaTest, CreaSnPerCommessaStessaRegolaFinoAlTotale) {
    // Four serials exist out of a total of 10, so the second function has 10 - 4 = 6 to add and
    // goes on from 46 to 51.
    db().exec("SELECT insert_sn(4, 'SER', 'C1')");
    EXPECT_EQ(db().scalar<int>("SELECT crea_sn_per_commessa('C1')"), 6);
    EXPECT_EQ(seriali("C1"), (QList<int>{42, 43, 44, 45, 46, 47, 48, 49, 50, 51}));
    // Counts all ten, so serials made by either function must carry the same label code, phase and
    // revision.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sn WHERE codice_commessa = 'C1' AND codice_etichetta = 'PN77'"
                               " AND fase = 0 AND revisione_articolo = 0"),
              10);
    // With the total reached nothing is missing, so calling again is harmless and returns 0.
    EXPECT_EQ(db().scalar<int>("SELECT crea_sn_per_commessa('C1')"), 0);
}

// The first caller holds its transaction open: the second waits for it and
// then numbers on after the first's serials.
TEST_F(SerialiCommessaTest, ChiamateConcorrentiNonCondividonoNumeri) {
    // Two connections are needed because the wait is between transactions; calls on a single
    // connection would simply run one after the other.
    auto primo = altraConnessione();
    auto secondo = altraConnessione();
    primo->startTransaction();
    primo->exec("SELECT insert_sn(3, 'SER', 'C1')");
    // Read by the main thread while the other may still write it, hence atomic. The plain string
    // below is read after the join, which orders the two accesses.
    std::atomic<bool> finito = false;
    QString errore;
    std::thread t([&] {
        try {
            secondo->exec("SELECT insert_sn(2, 'SER', 'C2')");
        } catch (const EKvaError& e) {
            // An exception leaving the thread function would terminate the whole program, so the
            // message is kept and checked later.
            errore = e.messaggio();
        }
        finito = true;
    });
    // Gives an unblocked call time to finish, so a flag that is still false points to a wait on
    // the first transaction.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // EXPECT and not ASSERT: a failure here must still reach the commit and the join, since
    // destroying a thread that was not joined terminates the program.
    EXPECT_FALSE(finito.load());
    primo->commit();
    t.join();
    EXPECT_TRUE(errore.isEmpty()) << errore.toStdString();
    EXPECT_EQ(seriali("C1"), (QList<int>{42, 43, 44}));
    // The second caller numbers after 44, the last serial of the committed first call, although it
    // works for another job order.
    EXPECT_EQ(seriali("C2"), (QList<int>{41, 45, 46}));
}

// Every multi-row operation is one unit of work: a row refused halfway leaves the others as they were.
TEST_F(SerialiCommessaTest, OperazioniSuPiuSerialiTuttoONiente) {
    db().exec("SELECT insert_sn(3, 'SER', 'C1')");
    // Serial 43 sits after 42 in each list below, so an operation working in order has already
    // changed a row when the refusal comes. The trigger returns OLD on DELETE because NEW is null
    // there, and a BEFORE trigger that returns null silently skips the row instead of letting it
    // be deleted.
    db().execScript("CREATE FUNCTION rifiuta_sn_43() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN IF OLD.sn = 43 THEN RAISE EXCEPTION 'rifiutato'; END IF;"
                    " RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END; END $$;"
                    "CREATE TRIGGER tr_rifiuta BEFORE UPDATE OR DELETE ON sn FOR EACH ROW EXECUTE FUNCTION "
                    "rifiuta_sn_43();");
    Connection& c = db();
    const std::vector<std::pair<const char*, std::function<void()>>> casi = {
        {"gruppo", [&] { serialiCommessa::creaSerialGroup(c, "SER", {42, 43, 44}); }},
        {"aggiunta", [&] { serialiCommessa::aggiungiASerialGroup(c, "SER", {42, 43}, 7); }},
        {"eliminazione", [&] { serialiCommessa::eliminaSN(c, "C1", {42, 43, 44}); }},
        {"revisione",
         [&] { serialiCommessa::applicaRevisione(c, "C1", "SER", 0, 1, serialiCommessa::AmbitoRevisione::Tutti); }}};
    // The cases share the same three serials without preparing them again, which works because
    // each one must leave the rows as it found them.
    for (const auto& [nome, operazione] : casi) {
        EXPECT_THROW(operazione(), EDatabaseError) << nome;
        // The failed operation must also close its transaction; left open, it would make the
        // following queries on this connection fail.
        EXPECT_FALSE(c.inTransaction()) << nome;
        EXPECT_EQ(seriali("C1"), (QList<int>{42, 43, 44})) << nome;
        // One query covers the traces of both kinds of update: a group number written, or revision
        // 1 applied.
        EXPECT_EQ(c.scalar<int>("SELECT count(*) FROM sn WHERE serial_group IS NOT NULL OR revisione_articolo = 1"), 0)
            << nome;
    }
}

TEST_F(SerialiCommessaTest, SerialGroupValidoSoloSeInteroPositivo) {
    // Blanks around the number are ignored. A fraction such as 1.5 is refused and not cut down to
    // 1.
    EXPECT_EQ(serialiCommessa::leggiSerialGroup(" 12 "), 12);
    for (const char* testo : {"", "0", "-3", "abc", "1.5"})
        EXPECT_THROW(serialiCommessa::leggiSerialGroup(testo), EKvaValidation) << testo;
}

// ---- the panel ----------------------------------------------------------------------------

class PannelloSerialiTest : public SerialiCommessaTest {
protected:
    // The panel gets its job order before the list is loaded, because the list is that job order's
    // serials. It receives the address of commessa_, a member, so the record lasts as long as the
    // panel does. Dialogs recorded while loading are cleared at the end.
    void SetUp() override {
        SerialiCommessaTest::SetUp();
        commessa_ = commesse::leggiCommessa(db(), "C1");
        finestra_ = std::make_unique<TFormKanvatra>();
        // The form is the parent and deletes the panel with itself, so the raw pointer must not be
        // deleted by hand.
        pannello_ = new TFrameSerialiCommessa(finestra_.get());
        pannello_->ImpostaCommessa(&commessa_);
        pannello_->CaricaListaSN();
        risposte().azzera();
    }
    void TearDown() override {
        // The form goes before the base teardown, and with it the panel, which holds a pointer to
        // commessa_. After that pannello_ dangles.
        finestra_.reset();
        SerialiCommessaTest::TearDown();
    }
    // Notices, errors and questions land in the same record, so the last entry is the outcome of
    // the last click; with no entry the text is empty.
    QString ultimo() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Adds ticks without clearing others, and silently passes over numbers that are not in the
    // list.
    void spunta(std::initializer_list<int> sn) {
        RowSet& l = pannello_->Lista();
        for (int r = 0; r < l.rowCount(); ++r)
            if (std::find(sn.begin(), sn.end(), l.at(r, "sn").asInteger()) != sn.end()) l.setValue(r, "checked", true);
    }
    // Inserts through SQL and not through the panel, so the list has to be reloaded before rows
    // can be ticked.
    void crea(int quanti) {
        db().exec("SELECT insert_sn(:n, 'SER', 'C1')", {{"n", quanti}});
        pannello_->CaricaListaSN();
    }
    // Declared before the form, so even without TearDown it would be destroyed after the panel
    // that points to it.
    RowSet commessa_;
    std::unique_ptr<TFormKanvatra> finestra_;
    TFrameSerialiCommessa* pannello_ = nullptr;
};

TEST_F(PannelloSerialiTest, CreaTuttiAnnunciaIMancantiEPoiRifiuta) {
    // Four of 10 exist, which makes the announced number 10 - 4 = 6.
    crea(4);
    pannello_->rbCreaTutti->setChecked(true);
    pannello_->btnCreazioneClick();
    EXPECT_EQ(ultimo(), "Sono Stati Creati 6 Sn");
    EXPECT_EQ(seriali("C1").size(), 10);
    EXPECT_EQ(pannello_->Lista().rowCount(), 10);
    pannello_->btnCreazioneClick();
    EXPECT_EQ(ultimo(), "Sono Stati Creati tutti i Serial Number per questa commessa");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    // The other creation mode is refused in the same way once the total is reached, whatever
    // number is in the box.
    pannello_->rbCrea->setChecked(true);
    pannello_->btnCreazioneClick();
    EXPECT_EQ(ultimo(), "Sono Stati Creati tutti i Serial Number per questa commessa");
    EXPECT_EQ(seriali("C1").size(), 10);
}

TEST_F(PannelloSerialiTest, CreaNOltreIMancantiChiede) {
    crea(4);
    pannello_->rbCrea->setChecked(true);
    // 8 is more than the 6 that can still be created, which brings up the question.
    pannello_->edNumeroSN->setValue(8);
    risposte().push(Dlg::Annulla);
    pannello_->btnCreazioneClick();
    EXPECT_EQ(ultimo(), "Si possono creare 6 SN .... Si vuole continuare?");
    EXPECT_EQ(seriali("C1").size(), 4);
    // Going on creates the 6 missing serials and not the 8 typed: the total of 10 stays the upper
    // limit.
    risposte().push(Dlg::Si);
    pannello_->btnCreazioneClick();
    EXPECT_EQ(ultimo(), "Sono Stati Creati 6 Sn");
    EXPECT_EQ(seriali("C1").size(), 10);
}

TEST_F(PannelloSerialiTest, CreaNEntroIMancanti) {
    pannello_->rbCrea->setChecked(true);
    // With no serial yet, 10 are missing; 3 fits within them and no answer has to be queued.
    pannello_->edNumeroSN->setValue(3);
    pannello_->btnCreazioneClick();
    EXPECT_EQ(ultimo(), "Sono Stati Creati 3 Sn");
    EXPECT_EQ(seriali("C1"), (QList<int>{42, 43, 44}));
}

TEST_F(PannelloSerialiTest, EliminaSelezionatiOTuttiDopoConferma) {
    crea(4);
    spunta({43, 45});
    pannello_->rbEliminaSelezionati->setChecked(true);
    // Cancelling must leave the four serials alone.
    risposte().push(Dlg::Annulla);
    pannello_->btnCreazioneClick();
    EXPECT_EQ(ultimo(), "Sicuro di voler Eliminare i Sn selezionati");
    EXPECT_EQ(seriali("C1").size(), 4);
    spunta({43, 45});   // the list was reloaded
    risposte().push(Dlg::Si);
    pannello_->btnCreazioneClick();
    EXPECT_EQ(seriali("C1"), (QList<int>{42, 44}));
    pannello_->rbEliminaTutti->setChecked(true);
    // Deleting all needs no ticks, but is still confirmed first.
    risposte().push(Dlg::Si);
    pannello_->btnCreazioneClick();
    EXPECT_TRUE(seriali("C1").isEmpty());
    // "All" means all of this job order: serial 41 of C2 has the same article and must survive.
    EXPECT_EQ(seriali("C2"), QList<int>{41});
}

TEST_F(PannelloSerialiTest, SerialGroupCreaAggiungiTogli) {
    crea(4);
    spunta({42, 43});
    risposte().push(Dlg::Si);
    pannello_->btnCreaSerialGroupClick();
    // The group number is given by the code under test, so it is read back and used for the later
    // checks.
    const int gruppo = db().scalar<int>("SELECT serial_group FROM sn WHERE sn = 42");
    EXPECT_GT(gruppo, 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sn WHERE serial_group = :g", {{"g", gruppo}}), 2);

    // ticked rows that all have a group
    spunta({42, 43});
    risposte().push(Dlg::Si);
    pannello_->btnCreaSerialGroupClick();
    // Serials already in a group do not count as selected here, so they cannot be moved into a new
    // group by this button.
    EXPECT_EQ(ultimo(), "Nessun SN selezionato");

    db().exec("UPDATE sn SET serial_group = 900 WHERE sn = 41");   // a group of job order C2
    struct Caso { QString gruppo; QString atteso; };
    // The two refused cases come first and must leave serial 44 without a group, so that the last
    // case can still add it. The group then grows from 2 to 3, while group 900 keeps its single
    // serial.
    for (const Caso& c : {Caso{"900", "Serial Group non appartenente alla commessa"},
                          {"zero", "Serial Group non valido"},
                          {QString::number(gruppo), "Seriali correttamente agginuti al Serial Group " +
                                                        QString::number(gruppo)}}) {
        spunta({44});
        risposte().push(Dlg::Si);
        // The second answer is the group number typed by the user, queued after the confirmation.
        risposte().push(c.gruppo);
        pannello_->btnAggiungiSNaSGClick();
        EXPECT_EQ(ultimo(), c.atteso) << c.gruppo.toStdString();
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sn WHERE serial_group = :g", {{"g", gruppo}}), 3);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sn WHERE serial_group = 900"), 1);

    // Nothing is ticked at this point, so the click ends in a notice.
    risposte().push(Dlg::Si);
    pannello_->btnTogliSNdaSGClick();
    EXPECT_EQ(ultimo(), "Nessun Seriale selezionato");
    spunta({42, 44});
    risposte().push(Dlg::Si);
    pannello_->btnTogliSNdaSGClick();
    EXPECT_EQ(ultimo(), "Seriali correttamente tolti dal Serial Group");
    // Taking 42 and 44 out clears their group but keeps the serials: C1 still has four, and 43 is
    // left alone in the group.
    EXPECT_EQ(seriali("C1").size(), 4);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sn WHERE serial_group = :g", {{"g", gruppo}}), 1);
}

TEST_F(PannelloSerialiTest, SelezioneConStatoRecordSelezionati) {
    crea(3);
    db().exec("UPDATE sn SET serial_group = 5 WHERE sn = 43");
    pannello_->CaricaListaSN();
    pannello_->SelezionaTutti(true);
    // Three serials are listed but 43 has a group, so selecting all ticks the other two.
    EXPECT_EQ(pannello_->ContaSNSelezionati(), 2);
    EXPECT_EQ(pannello_->lblSelezionati->text(), "Record Selezionati : 2");
    pannello_->DeselezionaTutti();
    EXPECT_EQ(pannello_->lblSelezionati->text(), "Record Selezionati : 0");
    // A tick set through the grid's model, without the panel's own selection methods, must bring
    // the label up to date too.
    pannello_->gridSN->modello()->impostaValore(1, pannello_->gridSN->modello()->colonnaDi("checked"), true);
    EXPECT_EQ(pannello_->lblSelezionati->text(), "Record Selezionati : 1");
}

TEST_F(PannelloSerialiTest, CustomSnEQtaScrittiSubito) {
    crea(2);
    KvaRowSetModel* m = pannello_->gridSN->modello();
    // There is no save step: the edit itself writes to the table, and the queries below read it
    // back from there. The quantity is given as text and stored as a decimal.
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("custom_sn"), QString("CLI-001")));
    ASSERT_TRUE(m->impostaValore(1, m->colonnaDi("quantita_per_etichetta"), QString("2.5")));
    EXPECT_EQ(db().scalar<QString>("SELECT custom_sn FROM sn WHERE sn = 42"), "CLI-001");
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_per_etichetta FROM sn WHERE sn = 43"), Decimal("2.5"));
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("custom_sn"), QString()));
    // Clearing the cell stores NULL and not an empty text.
    EXPECT_TRUE(db().scalarValue("SELECT custom_sn FROM sn WHERE sn = 42").isNull());
    // The phase cannot be edited from this grid, so the model refuses the value.
    EXPECT_FALSE(m->impostaValore(0, m->colonnaDi("fase"), 5));
}

TEST_F(PannelloSerialiTest, RevisioneSoloLanciatiEIntatti) {
    // A bill of materials at revision 1 gives the combo box an entry to choose; without it
    // findData(1) below would return -1.
    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (60, 'SER', 1)");
    pannello_->CaricaRevisioni();
    crea(3);
    // Serial 43 has left phase 0, which sets it apart from 42 and 44 in the scopes tried below.
    db().exec("UPDATE sn SET fase = 10 WHERE sn = 43");
    pannello_->btnApplicaRevisioneClick();
    EXPECT_EQ(ultimo(), "Bisogna selezionare la revisione da applicare ai serial number");

    pannello_->cbRevisione->setCurrentIndex(pannello_->cbRevisione->findData(1));
    // The scope by first phase needs a phase as well, and choosing the revision alone is not
    // enough.
    pannello_->rbRevPrimaFase->setChecked(true);
    pannello_->btnApplicaRevisioneClick();
    EXPECT_EQ(ultimo(), "Bisogna selezionare la fase");

    // The scope of launched serials reaches those still in phase 0, so 42 and 44 move to revision
    // 1 and 43 stays at 0. The job order keeps its own revision.
    pannello_->rbRevLanciati->setChecked(true);
    pannello_->btnApplicaRevisioneClick();
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(sn || ':' || revisione_articolo, ',' ORDER BY sn) FROM sn"
                                   " WHERE codice_commessa = 'C1'"),
              "42:1,43:0,44:1");
    EXPECT_EQ(db().scalar<int>("SELECT revisione_articolo FROM commesse WHERE codice_commessa = 'C1'"), 0);

    // The scope of untouched serials also moves the job order to revision 1, while 43, already in
    // phase 10, again stays behind.
    pannello_->rbRevIntatti->setChecked(true);
    pannello_->btnApplicaRevisioneClick();
    EXPECT_EQ(db().scalar<int>("SELECT revisione_articolo FROM commesse WHERE codice_commessa = 'C1'"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT revisione_articolo FROM sn WHERE sn = 43"), 0);
}

}  // namespace
