// The monitor's rules: row states and colours, custom states and columns,
// the refresh count, and its lists, custom query and command row.
#include "../AvanzamentoTestComune.h"
#include "db/Errors.h"
#include "shopfloor/incorso/riepilogoLavorazioni.h"
#include <QFile>
#include <QRegularExpression>

namespace rl = riepilogoLavorazioni;

namespace {

// A work counts as not closed only beyond eight hours: at 481 minutes it is NonChiusa even if
// suspended, while at exactly 480 the suspension still shows. With no work the machine is idle
// whatever the other values. The current time is passed in, so the limit can be tested to the
// minute.
TEST(RiepilogoLavorazioniRegole, StatoPerMacchinaOttoOreVinconoSullaSospensione) {
    const QDateTime adesso(QDate(2026, 3, 3), QTime(17, 0));
    struct Caso {
        bool lavoro;
        bool sospesa;
        int minutiFa;
        rl::Stato atteso;
    };
    const Caso casi[] = {
        {false, false, 0, rl::Stato::NonAttiva},          {true, true, 8 * 60 + 1, rl::Stato::NonChiusa},
        {true, false, 8 * 60 + 1, rl::Stato::NonChiusa},  {true, true, 8 * 60, rl::Stato::Sospesa},
        {true, false, 60, rl::Stato::InCorso},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(rl::statoMacchina(c.lavoro, c.sospesa, adesso.addSecs(-60 * c.minutiFa), adesso), c.atteso)
            << c.minutiFa << " " << c.sospesa;

    // Per operator: stato4 first, stato3 overrides stato2.
    EXPECT_EQ(rl::statoOperatore(true, true, true), rl::Stato::NonAttiva);
    // The arguments are given in rising order of precedence: the third decides alone when true,
    // then the second, then the first. With none set the work is in progress.
    EXPECT_EQ(rl::statoOperatore(true, true, false), rl::Stato::NonChiusa);
    EXPECT_EQ(rl::statoOperatore(true, false, false), rl::Stato::Sospesa);
    EXPECT_EQ(rl::statoOperatore(false, false, false), rl::Stato::InCorso);
    // Machine cards follow the production cause.
    EXPECT_EQ(rl::statoScheda(true, "SOSP", false), rl::Stato::Sospesa);
    EXPECT_EQ(rl::statoScheda(true, "PROD", false), rl::Stato::InCorso);
    // A work left open too long wins over the suspension cause; without a work the cause is not
    // considered.
    EXPECT_EQ(rl::statoScheda(true, "SOSP", true), rl::Stato::NonChiusa);
    EXPECT_EQ(rl::statoScheda(false, "", false), rl::Stato::NonAttiva);
}

// Custom states are matched to the standard ones by position, and whatever an element lacks or
// gets wrong falls back to the standard style passed in.
TEST(RiepilogoLavorazioniRegole, ColoriPredefinitiEStatiPersonalizzati) {
    const rl::StiliStati s = rl::stiliPredefiniti();
    EXPECT_EQ(rl::stile(s, rl::Stato::NonChiusa).sfondo, QColor("#FF8000"));
    EXPECT_EQ(rl::stile(s, rl::Stato::Sospesa).sfondo, QColor("#FFFF80"));
    EXPECT_EQ(rl::stile(s, rl::Stato::NonAttiva).sfondo, QColor(Qt::white));
    EXPECT_EQ(rl::stile(s, rl::Stato::NonAttiva).testo, QColor(Qt::gray));
    EXPECT_EQ(rl::stile(s, rl::Stato::InCorso).didascalia, " Lavorazione in corso ");

    // Colour numbers are 0xBBGGRR; a fifth element and a malformed colour are ignored.
    const rl::StiliStati p = rl::stiliPersonalizzati(
        R"([{"caption":"Al lavoro","color":255},{"caption":"Ferma","color":"abc"},{"color":65280},)"
        R"({"caption":"Libero","color":16711680},{"caption":"Quinto","color":0}])",
        s);
    EXPECT_EQ(p[0].didascalia, "Al lavoro");
    // 255 is 0x0000FF: the low byte is red, so the result is pure red, not blue.
    EXPECT_EQ(p[0].sfondo, QColor(255, 0, 0));
    EXPECT_EQ(p[1].didascalia, "Ferma");
    // The text "abc" is not a colour number, so the standard background stays while the caption of
    // the same element is still taken.
    EXPECT_EQ(p[1].sfondo, s[1].sfondo);
    // The third element has no caption and keeps the standard one. Its colour 65280 is 0x00FF00,
    // green.
    EXPECT_EQ(p[2].didascalia, s[2].didascalia);
    EXPECT_EQ(p[2].sfondo, QColor(0, 255, 0));
    // 16711680 is 0xFF0000, whose high byte is blue.
    EXPECT_EQ(p[3].sfondo, QColor(0, 0, 255));
    // Text that is not JSON gives back the standard styles instead of an error, so a bad setting
    // does not stop the monitor.
    EXPECT_EQ(rl::stiliPersonalizzati("non json", s)[0].didascalia, s[0].didascalia);
}

TEST(RiepilogoLavorazioniRegole, ColonnePersonalizzate) {
    const QList<rl::ColonnaPersonalizzata> c = rl::colonnePersonalizzate(
        R"([{"field_name":"operatore","caption":"Chi","width":150},{"field_name":"id_operatore","width":0},)"
        R"({"caption":"senza campo"},{"field_name":"presente","caption":"P","width":"40"}])");
    // Four elements go in and three come out: the one without field_name is dropped, as there is
    // no field to show.
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].campo, "operatore");
    EXPECT_EQ(c[0].didascalia, "Chi");
    EXPECT_EQ(c[0].larghezza, 150);
    // A width of 0 is kept as it is and not replaced by a default.
    EXPECT_EQ(c[1].larghezza, 0);
    // A width written as text is accepted too: "40" is read as 40.
    EXPECT_EQ(c[2].larghezza, 40);
    // The setting must be an array; a single object, even with a field name, gives no columns.
    EXPECT_TRUE(rl::colonnePersonalizzate(R"({"field_name":"x"})").isEmpty());
}

// The count runs from 1 to 5 and then starts again at 1, not 0: the bar goes 20, 40, 60, 80, 100
// and back to 20. The reload falls on the tick that fills the bar.
TEST(RiepilogoLavorazioniRegole, RicaricaOgniQuintoTick) {
    int conteggio = 0;
    QList<int> valori;
    QList<bool> ricariche;
    for (int i = 0; i < 7; ++i) {
        conteggio = rl::prossimoTick(conteggio);
        valori << conteggio * rl::PassoBarra;
        ricariche << rl::ricaricaAlTick(conteggio);
    }
    EXPECT_EQ(valori, (QList<int>{20, 40, 60, 80, 100, 20, 40}));
    EXPECT_EQ(ricariche, (QList<bool>{false, false, false, false, true, false, false}));
}

// Adds to the common data a second area with its own machine, M2, and a production cause, so the
// lists can be told apart by area and works can be started through the database's own function.
class RiepilogoLavorazioni : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A2', 'Verniciatura');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            "  codice_area) VALUES ('M2', 'Forno', 'A2');");
        // The id is generated by the database, so it is read back here and bound by avvia().
        causale = db().scalar<int>("INSERT INTO causali_lavorazione (nome_causale_lavorazione)"
                                   " VALUES ('Produzione') RETURNING id_causale_lavorazione");
    }
    // Starts a work in progress the given number of minutes ago and returns its id. The start is
    // counted back from the database's clock, so the client's clock does not affect durations. The
    // operators are a PostgreSQL array literal such as {1,2}, and the fixed 7 is the terminal
    // number that DettagliESchedeDelleRisorse reads back.
    int avvia(const QString& macchina, int fase, int minutiFa, const QString& operatori = "{1}") {
        return db().scalar<int>(
            "SELECT acq.avvia_nuova_lavorazione_in_corso_con_causale(7, :m, :b,"
            " CAST(localtimestamp - make_interval(mins => :min) AS timestamp), CAST(:o AS integer[]), :c)",
            {{"m", macchina}, {"b", bolla("C1", fase)}, {"min", minutiFa}, {"o", operatori}, {"c", causale}});
    }
    // Collects one field from all rows in their order, so a comparison checks the contents and the
    // sorting together.
    static QStringList colonna(const RowSet& r, const QString& campo) {
        QStringList v;
        for (int i = 0; i < r.rowCount(); ++i) v << r.at(i, campo).asString();
        return v;
    }
    int causale = 0;
};

}  // namespace

TEST_F(RiepilogoLavorazioni, ListaPerMacchinaConAreaEPezzi) {
    const int id = avvia("M1", 20, 30);
    // Pieces add up the good ones of the running work and those already produced on the job order:
    // 3 and 2 make 5.
    db().exec("UPDATE lavorazioni_in_corso SET quantita_buoni = 3 WHERE id_lavorazione = :id", {{"id", id}});
    db().exec("UPDATE commesse SET quantita_prodotta = 2 WHERE codice_commessa = 'C1'");

    // Every machine of the company, the shipped bench among them.
    const RowSet tutte = rl::leggiLavorazioni(db(), rl::AreaTutte, rl::condizioneTerminata(false));
    EXPECT_EQ(colonna(tutte, "codice_risorsa_tecnologica"), (QStringList{"BANCO01", "M1", "M2"}));
    EXPECT_EQ(tutte.at(1, "id_lavorazione").asInteger(), id);
    EXPECT_EQ(tutte.at(1, "pezzi").asDecimal(), Decimal(5));
    EXPECT_EQ(tutte.at(1, "progressivo").asDecimal(), Decimal(50));   // 5 of 10
    EXPECT_EQ(tutte.at(1, "nome_attivita").asString(), "Montaggio");
    // An idle machine is still listed, with no work id.
    EXPECT_TRUE(tutte.value(2, "id_lavorazione").isNull());

    EXPECT_EQ(colonna(rl::leggiLavorazioni(db(), "A2", rl::condizioneTerminata(false)), "codice_risorsa_tecnologica"),
              QStringList{"M2"});
    // A quote in the area code is a value, not SQL.
    EXPECT_TRUE(rl::leggiLavorazioni(db(), "A'1", rl::condizioneTerminata(false)).isEmpty());

    // A closed work: open-only lists the machine idle, the chart list drops it.
    db().exec("SELECT acq.chiudi_lavorazione_in_corso(:id, CAST(localtimestamp AS timestamp))", {{"id", id}});
    // M1 stays in the list of its area because rows follow machines; the condition on closed works
    // only empties the work's fields.
    const RowSet aperte = rl::leggiLavorazioni(db(), "A1", rl::condizioneTerminata(true));
    ASSERT_EQ(aperte.rowCount(), 1);
    EXPECT_TRUE(aperte.value(0, "id_lavorazione").isNull());
    EXPECT_TRUE(rl::leggiLavorazioniAttive(db(), rl::AreaTutte, FrammentoSql("terminata = false")).isEmpty());
}

TEST_F(RiepilogoLavorazioni, DettagliESchedeDelleRisorse) {
    // M0 comes before M1 by code, so finding M1 first shows that machines at work are put ahead of
    // idle ones.
    db().exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, codice_area) VALUES ('M0', 'A1')");
    // Nine hours is beyond the eight-hour limit, so the card of M1 must report the work as not
    // closed.
    const int id = avvia("M1", 20, 9 * 60, "{1,2}");
    const RowSet log = rl::leggiDettagli(db(), id);
    ASSERT_EQ(log.rowCount(), 2);   // one log row, once per operator
    EXPECT_EQ(log.at(0, "numero_terminale").asInteger(), 7);

    const RowSet schede = rl::leggiRisorse(db(), "A1");
    EXPECT_EQ(colonna(schede, "codice_risorsa_tecnologica"), (QStringList{"M1", "M0"}));   // working first
    // The names are joined in alphabetical order, not in the order of the ids {1,2}: Rossi Mario
    // is operator 1.
    EXPECT_EQ(schede.at(0, "operatori").asString(), "Bianchi Anna, Rossi Mario");
    EXPECT_TRUE(schede.at(0, "non_chiuso").asBoolean());
    // Machine cards are read for one area at a time; asking for all areas gives none.
    EXPECT_TRUE(rl::leggiRisorse(db(), rl::AreaTutte).isEmpty());
}

TEST_F(RiepilogoLavorazioni, VistaOperatoriPredefinitaEPersonalizzata) {
    const int id = avvia("M1", 20, 30);
    rl::VistaOperatori v = rl::leggiVistaOperatori(db());
    EXPECT_FALSE(v.personalizzata);
    // The standard view lists both operators: Bianchi Anna has no work and is flagged by stato4,
    // Rossi Mario has a running one and is flagged by stato1.
    RowSet r = rl::apriVistaOperatori(db(), v.sql, rl::AreaTutte, rl::condizioneTerminata(false));
    EXPECT_EQ(colonna(r, "operatore"), (QStringList{"Bianchi Anna", "Rossi Mario"}));
    EXPECT_TRUE(r.at(0, "stato4").asBoolean());
    EXPECT_EQ(r.at(1, "id_lavorazione").asInteger(), id);
    EXPECT_TRUE(r.at(1, "stato1").asBoolean());
    EXPECT_FALSE(r.at(1, "stato3").asBoolean());

    // The stored query: both macros take fixed fragments with bound values.
    db().exec("INSERT INTO interrogazioni_personalizzate (codice_interrogazione, sql_query, configurazione_campi)"
              " VALUES ('lavorazioni_in_corso_x_operatore', :q, '[]')",
              {{"q", QString("SELECT id_operatore, codice_area, '%area' AS testo FROM operatori"
                             " WHERE %AREA AND %terminata ORDER BY id_operatore")}});
    // Only operator 2 is moved to A1, so the area macro has a visible effect: one row is left.
    db().exec("UPDATE operatori SET codice_area = 'A1' WHERE id_operatore = 2");
    v = rl::leggiVistaOperatori(db());
    EXPECT_TRUE(v.personalizzata);
    // The condition 0=0 is always true, so the second macro filters nothing. The macro written as
    // %AREA is recognised as well, whatever its case.
    r = rl::apriVistaOperatori(db(), v.sql, "A1", FrammentoSql("0=0"));
    EXPECT_EQ(colonna(r, "id_operatore"), QStringList{"2"});
    EXPECT_EQ(r.at(0, "testo").asString(), "%area");   // inside a literal it is text
    // The query runs in a transaction of its own, which must be closed again when the call
    // returns.
    EXPECT_FALSE(db().inTransaction());

    try {
        // Both macros are required: with one missing the query is refused, and the message names
        // it without the percent sign.
        rl::apriVistaOperatori(db(), "SELECT 1 WHERE %area", "A1", FrammentoSql("0=0"));
        FAIL();
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Macro 'terminata' non trovata");
    }
    // Read-only: a stored query cannot write.
    EXPECT_THROW(rl::apriVistaOperatori(db(),
                                        "WITH x AS (DELETE FROM operatori RETURNING 1) SELECT * FROM x"
                                        " WHERE %area AND %terminata",
                                        rl::AreaTutte, FrammentoSql("0=0")),
                 EKvaError);
    // The refused DELETE has removed nobody.
    EXPECT_EQ(conta("SELECT count(*) FROM operatori"), 2);
}

// The replacement query is run by every session that opens the monitor, a
// superuser's too: whatever it holds, it only reads, as the reading role.
TEST_F(RiepilogoLavorazioni, UnaVistaPersonalizzataNonVaOltreLaLetturaNeppureDaSuperutente) {
    // The session has to be a superuser's, so that the refusals below come from how the query is
    // run and not from rights the session lacks.
    ASSERT_TRUE(db().scalar<bool>("SELECT rolsuper FROM pg_roles WHERE rolname = session_user"));
    // The database name is part of the path, so runs on different databases do not look at each
    // other's file.
    const QString traccia = QStringLiteral("/tmp/%1_piantato").arg(db().scalar<QString>("SELECT current_database()"));
    // A file left by an earlier run would make the existence check fail.
    QFile::remove(traccia);
    // In turn: running a program, writing a file, reading a file, switching the role back before a
    // nested query, and a deletion inside a subquery. Each holds both macros, so none is turned
    // down merely for a missing one.
    const QString piantati[] = {
        "COPY (SELECT 1 FROM operatori WHERE %area AND %terminata) TO PROGRAM 'touch " + traccia + "'",
        "COPY (SELECT 1 FROM operatori WHERE %area AND %terminata) TO '" + traccia + "'",
        "SELECT pg_read_file('/etc/hostname') AS operatore FROM operatori WHERE %area AND %terminata",
        "SELECT set_config('role', 'none', true) AS r, query_to_xml('SELECT pg_read_file(''/etc/hostname'')',"
        " true, false, '') AS operatore FROM operatori WHERE %area AND %terminata",
        "SELECT id_operatore FROM (WITH d AS (DELETE FROM operatori RETURNING id_operatore) SELECT * FROM d) q"
        " WHERE %area AND %terminata",
    };
    for (const QString& sql : piantati) {
        SCOPED_TRACE(sql.toStdString());
        // Clears the previous entry, so that the view read next can only be the one inserted here.
        db().exec("DELETE FROM interrogazioni_personalizzate");
        db().exec("INSERT INTO interrogazioni_personalizzate (codice_interrogazione, sql_query)"
                  " VALUES ('lavorazioni_in_corso_x_operatore', :q)",
                  {{"q", sql}});
        const rl::VistaOperatori v = rl::leggiVistaOperatori(db());
        // Without this check a stored query that was not picked up would leave the standard view
        // in its place.
        ASSERT_TRUE(v.personalizzata);
        EXPECT_THROW(rl::apriVistaOperatori(db(), v.sql, rl::AreaTutte, rl::condizioneTerminata(false)), EKvaError);
        // The error alone is not enough: the file must not exist and both operators must still be
        // there, so nothing took effect before the refusal.
        EXPECT_FALSE(QFile::exists(traccia));
        EXPECT_EQ(conta("SELECT count(*) FROM operatori"), 2);
    }
    QFile::remove(traccia);
    // The last pass of the loop left one stored query, which is now replaced by a harmless one.
    db().exec("UPDATE interrogazioni_personalizzate SET sql_query ="
              " 'SELECT current_user AS operatore FROM operatori WHERE %area AND %terminata'");
    const RowSet r = rl::apriVistaOperatori(db(), rl::leggiVistaOperatori(db()).sql, rl::AreaTutte,
                                            rl::condizioneTerminata(false));
    // An ordinary query still works, and current_user shows the role it runs as: one row for each
    // of the two operators.
    EXPECT_EQ(colonna(r, "operatore"), (QStringList{"kanvatra_lettura", "kanvatra_lettura"}));
}

TEST_F(RiepilogoLavorazioni, ComandoConGuidEStatoNullo) {
    // The id is returned as text in braces with lower-case digits. PostgreSQL accepts that form
    // when casting to uuid, so the same text finds the row again.
    const QString uuid = rl::scriviComando(db(), "AVVIO", "M1", "12");
    EXPECT_TRUE(QRegularExpression("^\\{[0-9a-f-]{36}\\}$").match(uuid).hasMatch()) << uuid.toStdString();
    const RowSet r = db().query("SELECT codice_comando, valore_comando, stato_risposta, timestamp_invio"
                                "  FROM acq.comandi_per_risorsa_in_corso WHERE uuid_comando = CAST(:u AS uuid)",
                                {{"u", uuid}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "valore_comando").asString(), "12");
    // A new command has its sending time set and no answer state yet; the null is what tells it
    // from one already answered.
    EXPECT_TRUE(r.value(0, "stato_risposta").isNull());
    EXPECT_FALSE(r.value(0, "timestamp_invio").isNull());

    try {
        // Id 0 means that no work is running on the chosen row, so closing it is refused with the
        // message for an inactive work.
        rl::chiudiLavorazione(db(), 0);
        FAIL();
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), rl::MessaggioNonAttiva);
    }
}
