// An operator's day of work records: the slot check and the save of the
// edited day as one unit of work.
#include "../AvanzamentoTestComune.h"
#include "shopfloor/incorso/lavorazioniOperatori.h"

namespace lo = lavorazioniOperatori;

namespace {

// Puts a time such as "08:00" on the fixed day without touching the database, since the slot check
// works on rows alone.
QDateTime alle(const char* hhmm) { return QDateTime(QDate(2026, 3, 3), QTime::fromString(hhmm, "hh:mm")); }

// One list of slots with the expected verdict. The order of the slots matters to the check, and a
// null end stands for work still in progress.
struct CasoIntervalli {
    const char* nome;
    QList<std::pair<const char*, const char*>> fasce;
    bool valido;
};

class IntervalliLavorazione : public ::testing::TestWithParam<CasoIntervalli> {};

}  // namespace

// The rows have an empty ticket code and yet can be valid: the check looks at times only, and the
// ticket is a matter for the save. A null end becomes an invalid QDateTime.
TEST_P(IntervalliLavorazione, Controllo) {
    QList<lo::Riga> righe;
    for (const auto& [dalle, alleOre] : GetParam().fasce)
        righe << lo::Riga{lo::IdNuova, alle(dalle), alleOre ? alle(alleOre) : QDateTime(), {}};
    EXPECT_EQ(lo::intervalliValidi(righe), GetParam().valido);
}

// The cases fix how each slot is judged against the span of those before it. After 08:00-10:00 and
// 11:00-12:00 the span runs from 08:00 to 12:00, so 10:15-10:45 is refused though it falls in the
// pause. Touching the span at either end is allowed, and so is a slot that ends exactly where the
// span ends: 09:00-10:00 passes after 08:00-10:00. A slot without an end passes, and so does an
// empty day. The names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Casi, IntervalliLavorazione,
    ::testing::Values(CasoIntervalli{"Contigue", {{"08:00", "10:00"}, {"10:00", "12:00"}}, true},
                      CasoIntervalli{"Sovrapposte", {{"08:00", "10:00"}, {"09:00", "11:00"}}, false},
                      CasoIntervalli{"DentroLoSpan", {{"08:00", "10:00"}, {"11:00", "12:00"}, {"10:15", "10:45"}}, false},
                      CasoIntervalli{"FinisceAllaFineDelloSpan", {{"08:00", "10:00"}, {"09:00", "10:00"}}, true},
                      CasoIntervalli{"DopoUnaPausa", {{"08:00", "10:00"}, {"11:00", "12:00"}}, true},
                      CasoIntervalli{"RacchiudeLoSpan", {{"09:00", "10:00"}, {"08:00", "11:00"}}, false},
                      CasoIntervalli{"AttraversaLInizio", {{"09:00", "11:00"}, {"08:00", "10:00"}}, false},
                      CasoIntervalli{"PrimaDelloSpanContigua", {{"10:00", "12:00"}, {"08:00", "10:00"}}, true},
                      CasoIntervalli{"InCorsoSenzaFine", {{"08:00", "10:00"}, {"09:00", nullptr}}, true},
                      CasoIntervalli{"Vuota", {}, true}),
    [](const ::testing::TestParamInfo<CasoIntervalli>& info) { return std::string(info.param.nome); });

namespace {

// Runs the read and the save straight on the database, without the window. The tests work on
// operator 1 and one fixed day, and build the edited day from nuova() and caricate().
class LavorazioniOperatori : public AvanzamentoDbTest {
protected:
    // A complete unsaved row on the ticket of phase 20. The fields left out keep their defaults.
    lo::Riga nuova(const char* dalle, const char* alleOre) {
        return lo::Riga{lo::IdNuova, ora(dalle), ora(alleOre), bolla("C1", 20)};
    }
    // Turns the stored day into rows that can be passed back to salva, as the window does with a
    // loaded list. They come out marked unchanged and carry the version read with them, which lets
    // the save notice a change made elsewhere. A test that edits one must set modificata itself.
    QList<lo::Riga> caricate() {
        const RowSet rs = lo::leggiLavorazioni(db(), 1, giorno);
        QList<lo::Riga> righe;
        for (int i = 0; i < rs.rowCount(); ++i)
            righe << lo::Riga{rs.at(i, "id_lavorazione").asInteger(), rs.at(i, "data_ora_inizio").asDateTime(),
                              rs.at(i, "data_ora_fine").asDateTime(), rs.at(i, "codice_bolla_lavoro").asString(),
                              false, rs.at(i, "versione").asString()};
        return righe;
    }
    int contaPer(const char* tabella, int id) {
        // A table name cannot be a bound parameter, so it is put into the text; it comes from
        // literals in the tests. The id is bound.
        return db().scalar<int>(SqlDinamico(QString("SELECT count(*) FROM %1 WHERE id_lavorazione = :id").arg(tabella)),
                                {{"id", id}});
    }
    const QDate giorno{2026, 3, 3};
};

}  // namespace

// Two new rows take consecutive ids from the shared counter, and each gets two resource rows.
TEST_F(LavorazioniOperatori, NuoveRigheConNuoviIdEDueRisorse) {
    const QList<int> ids = lo::salva(db(), 1, giorno, {nuova("08:00", "10:00"), nuova("10:00", "12:00")}, {});
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids.at(1), ids.at(0) + 1);
    // The counter has moved past both ids: the next one on offer is one above the last used.
    EXPECT_EQ(db().scalar<int>("SELECT CAST(get_next_id('id_lavorazione', 0) AS integer)"), ids.at(1) + 1);
    for (const int id : ids) {
        // NULLS LAST puts the operator's row first and the machine's row second, so the checks can
        // go by index.
        RowSet r = db().query("SELECT id_operatore, codice_risorsa_tecnologica FROM risorse_x_lavorazioni"
                              " WHERE id_lavorazione = :id ORDER BY id_operatore NULLS LAST",
                              {{"id", id}});
        ASSERT_EQ(r.rowCount(), 2);
        EXPECT_EQ(r.at(0, "id_operatore").asInteger(), 1);
        EXPECT_TRUE(r.at(0, "codice_risorsa_tecnologica").isNull());
        EXPECT_TRUE(r.at(1, "id_operatore").isNull());
        EXPECT_EQ(r.at(1, "codice_risorsa_tecnologica").asString(), "BANCO01");
    }
    const RowSet lista = lo::leggiLavorazioni(db(), 1, giorno);
    ASSERT_EQ(lista.rowCount(), 2);
    EXPECT_EQ(lista.at(0, "data_ora_inizio").asDateTime(), ora("08:00"));
    EXPECT_EQ(lista.at(0, "codice_commessa").asString(), "C1");
    EXPECT_EQ(lista.at(0, "ore_lavoro").asDecimal(), Decimal("2.00"));
}

// The refused list holds the stored 08:00-10:00 row and a new one at 09:00. The table must be
// unchanged and no transaction left open on the connection, or later work would run inside it.
TEST_F(LavorazioniOperatori, SovrappostaRifiutataSenzaScrivere) {
    lo::salva(db(), 1, giorno, {nuova("08:00", "10:00")}, {});
    QList<lo::Riga> righe = caricate();
    righe << nuova("09:00", "11:00");
    const int prima = conta("SELECT count(*) FROM lavorazioni");
    try {
        lo::salva(db(), 1, giorno, righe, {});
        FAIL() << "sovrapposizione accettata";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "ERRORE INTERVALLI LAVORAZIONE");
    }
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), prima);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(LavorazioniOperatori, ModificaEdEliminazioneNellaStessaUnita) {
    // A record of the recording window, with its log, resources and movements.
    const int registrata = avanzamento::salvaLavorazione(db(), lavorazione("C1", 10, "4"));
    // Makes sure there are movements to delete; without them the zero count after the save would
    // show nothing.
    ASSERT_GT(contaPer("movimenti_magazzino", registrata), 0);
    lo::salva(db(), 1, giorno, {nuova("13:00", "14:00")}, {});
    QList<lo::Riga> righe = caricate();
    ASSERT_EQ(righe.size(), 2);
    // The list comes in order of start time, so index 1 is the 13:00 row and index 0 the record
    // written by the recording window.
    lo::Riga spostata = righe.at(1);
    spostata.inizio = ora("14:00");
    spostata.fine = ora("15:30");
    spostata.modificata = true;
    // A deleted record is left out of the rows and passed by id in the last argument. Here one
    // call moves 13:00-14:00 to 14:00-15:30 and removes the other record.
    lo::salva(db(), 1, giorno, {spostata}, {registrata});
    EXPECT_EQ(contaPer("lavorazioni", registrata), 0);
    // The rows that depend on the deleted record must go with it, in each of these tables.
    for (const char* tabella : {"log_lavorazioni", "risorse_x_lavorazioni", "movimenti_magazzino"})
        EXPECT_EQ(contaPer(tabella, registrata), 0) << tabella;
    const RowSet lista = lo::leggiLavorazioni(db(), 1, giorno);
    ASSERT_EQ(lista.rowCount(), 1);
    EXPECT_EQ(lista.at(0, "data_ora_fine").asDateTime(), ora("15:30"));
}

TEST_F(LavorazioniOperatori, UnErroreAnnullaTuttoIlSalvataggio) {
    // The second deleted record is gone: the first delete and the new row are undone.
    const int registrata = avanzamento::salvaLavorazione(db(), lavorazione("C1", 10, "4"));
    try {
        // No record has the id 999999, so the save stops with ERecordModificato after work that
        // has to be rolled back.
        lo::salva(db(), 1, giorno, {nuova("13:00", "14:00")}, {registrata, 999999});
        FAIL() << "salvataggio accettato";
    } catch (const ERecordModificato&) {
    }
    // The one record left is the registered one, with its movements; the 13:00-14:00 row is not
    // there.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 1);
    EXPECT_GT(contaPer("movimenti_magazzino", registrata), 0);
}

TEST_F(LavorazioniOperatori, LaGiornataScrittaDaUnAltraPostazioneVieneRicontrollata) {
    // Another station saved 09:00-11:00 after this list was loaded empty.
    lo::salva(db(), 1, giorno, {nuova("09:00", "11:00")}, {});
    // The list passed in is valid by itself. It is refused because the save also checks it against
    // the stored day, where 09:00-11:00 overlaps 08:00-10:00.
    EXPECT_THROW(lo::salva(db(), 1, giorno, {nuova("08:00", "10:00")}, {}), EKvaValidation);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 1);
}

TEST_F(LavorazioniOperatori, OperatoriDellAreaECondizioneBolle) {
    db().exec("UPDATE operatori SET codice_area = 'A1'");
    // An operator out of service is not offered, even in the right area, so one of the two
    // remains.
    db().exec("UPDATE operatori SET in_servizio = false WHERE id_operatore = 2");
    const RowSet op = lo::leggiOperatori(db(), "A1");
    ASSERT_EQ(op.rowCount(), 1);
    EXPECT_EQ(op.at(0, "operatore").asString(), "Rossi Mario");
    // With the setting off, the area has no effect and the only condition is that the job order is
    // open.
    EXPECT_EQ(lo::condizioneBolle(db(), "A1").testo(), "commesse.chiusa = false");
    db().exec("UPDATE sys_config_kanvatra SET value = 'true'"
              " WHERE categoria = 'PRODUZIONE' AND key = 'FILTRO_AREA_REPARTO'");
    // With the setting on, tickets of the area are kept along with those whose activity has no
    // area. The area code is a bound value, shown as a question mark in the text.
    EXPECT_EQ(lo::condizioneBolle(db(), "A1").testo(),
              "commesse.chiusa = false AND (attivita.codice_area = ? OR attivita.codice_area IS NULL)");
}

// A row without a ticket and a row that ends before it starts are both refused, and neither leaves
// a record behind.
TEST_F(LavorazioniOperatori, RigheScritteDevonoEssereComplete) {
    lo::Riga senzaBolla = nuova("08:00", "10:00");
    senzaBolla.codiceBolla.clear();
    EXPECT_THROW(lo::salva(db(), 1, giorno, {senzaBolla}, {}), EKvaValidation);
    EXPECT_THROW(lo::salva(db(), 1, giorno, {nuova("10:00", "08:00")}, {}), EKvaValidation);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
}

TEST_F(LavorazioniOperatori, RigaCambiataDaUnAltraPostazioneRifiutata) {
    lo::salva(db(), 1, giorno, {nuova("08:00", "10:00")}, {});
    lo::Riga letta = caricate().at(0);
    // Changes the stored row after letta was read, so the version held by letta is out of date.
    // The table has one record, so no condition is needed.
    db().exec("UPDATE lavorazioni SET data_ora_fine = '2026-03-03 09:00'");
    letta.fine = ora("11:00");
    letta.modificata = true;
    EXPECT_THROW(lo::salva(db(), 1, giorno, {letta}, {}), ERecordModificato);
    // The other station's 09:00 must survive the refused save.
    EXPECT_EQ(caricate().at(0).fine, ora("09:00"));
    // Read again, the change goes through.
    letta = caricate().at(0);
    letta.fine = ora("11:00");
    letta.modificata = true;
    lo::salva(db(), 1, giorno, {letta}, {});
    EXPECT_EQ(caricate().at(0).fine, ora("11:00"));
}
