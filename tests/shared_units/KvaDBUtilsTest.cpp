/*
 * Runs the KvaDBUtils helpers against the test connection that the fixture supplies through db().
 * Tests insert the rows they need, call a helper, then check its result, the exception it raises
 * or the rows it leaves behind. Dialogs that a helper opens are recorded by risposte(), so a test
 * can read their text and count them. Where one rule has many inputs, a local table of Caso
 * entries is looped over, and the failing input is streamed into the message.
 */
#include "shared_units/KvaDBUtils.h"

#include "core/Dialoghi.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

namespace {

class KvaDBUtilsTest : public DbTest {
protected:
    // Inserts one row per code, leaving the other columns to their defaults. The tests call it
    // before writing rows that carry the same codice_soggetto.
    void soggetti(const QStringList& codici) {
        for (const QString& c : codici)
            db().exec("INSERT INTO clienti_fornitori (codice_soggetto) VALUES (:c)", {{"c", c}});
    }
};

// Gathers characters that break naive SQL building: an apostrophe, a single backslash (doubled
// only for C++), the LIKE wildcards % and _, double quotes and a non-ASCII sign. It must come back
// unchanged wherever it is stored.
const QString TestoScomodo = QStringLiteral("L'articolo \\N al 50% di sconto_€ \"nuovo\"");

TEST_F(KvaDBUtilsTest, GetNextIdControllaCodiceEAnnoPrimaDelDatabase) {
    const QString erroreCodice = "Attenzione: non è stato inserito il CODICE! ";
    const QString erroreAnno = "Attenzione: l'ANNO inserito non è corretto! ";
    struct Caso { QString campo; int anno; QString errore; };
    // 1899 and 2200 lie just outside the accepted years, and -1 shows that 0 is the exception, not
    // every value below 1900.
    const Caso casi[] = {
        {"", 2024, erroreCodice},
        {"", 1899, erroreCodice},   // the name is checked first
        {"id_ordine_cliente", 1899, erroreAnno},
        {"id_ordine_cliente", 2200, erroreAnno},
        {"id_ordine_cliente", -1, erroreAnno},
    };
    // A closed connection proves that no statement runs before the checks.
    db().disconnetti();
    for (const Caso& c : casi) {
        try {
            KvaDBUtils::GetNextId(db(), c.campo, c.anno);
            // Reached only when the call returns normally, which means that neither check refused
            // the input.
            ADD_FAILURE() << "nessun errore per " << c.campo.toStdString() << " " << c.anno;
        } catch (const EDatabaseError& e) {
            // A database error means that a statement reached the closed connection, so it counts
            // as a failure even though an exception was expected.
            ADD_FAILURE() << "statement eseguito: " << e.what();
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), c.errore) << c.campo.toStdString() << " " << c.anno;
        }
    }
}

TEST_F(KvaDBUtilsTest, GetNextIdAccettaGliAnniAmmessiEDaNumeriSempreNuovi) {
    // 0 is accepted beside the range, and 1900 and 2199 are its two ends. The null check comes
    // first because a null QVariant would convert to 0 and hide a missing number.
    for (int anno : {0, 1900, 2199}) {
        const QVariant primo = KvaDBUtils::GetNextId(db(), "id_ordine_cliente", anno);
        const QVariant secondo = KvaDBUtils::GetNextId(db(), "id_ordine_cliente", anno);
        ASSERT_FALSE(primo.isNull()) << anno;
        EXPECT_NE(primo.toLongLong(), secondo.toLongLong()) << anno;
    }
    // The compiler may evaluate the two calls in either order; the check holds regardless, since
    // it asks only that the numbers differ.
    EXPECT_NE(KvaDBUtils::GetNextIdMovimento(db()), KvaDBUtils::GetNextIdMovimento(db()));
    EXPECT_NE(KvaDBUtils::GetNextIdMovimentoContabile(db()), KvaDBUtils::GetNextIdMovimentoContabile(db()));

    // This id is text that begins with the year passed in, and a second request for the same year
    // must still give a new one.
    const QString ddt = KvaDBUtils::GetNextIdDDTUscita(db(), "2024");
    EXPECT_TRUE(ddt.startsWith("2024")) << ddt.toStdString();
    EXPECT_NE(ddt, KvaDBUtils::GetNextIdDDTUscita(db(), "2024"));
}

TEST_F(KvaDBUtilsTest, GetNextIdMovimentoNulloEErroreDiConversione) {
    // Replaces the database function with one that yields NULL, so the helper gets a row without a
    // number and has to throw. The declared return type must match the existing one, because
    // PostgreSQL does not let CREATE OR REPLACE change it.
    db().exec("CREATE OR REPLACE FUNCTION get_next_id_movimento() RETURNS integer"
              " LANGUAGE sql AS $$ SELECT NULL::integer $$");
    EXPECT_THROW(KvaDBUtils::GetNextIdMovimento(db()), EKvaError);
}

TEST_F(KvaDBUtilsTest, GetValoreConfigurazioneIgnoraMaiuscoleENonAggiungeJolly) {
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
              " ('Impostazioni', '*', 'DecimalSeparator', ','),"
              " ('Produzione', 'Prelievi', 'Magazzino', 'MAG-01')");
    struct Caso { const char* chiave; const char* categoria; const char* sotto; const char* atteso; };
    // Case is ignored in all three names, but each must match in full, and a miss gives an empty
    // string. Asking for sub-category "X" does not fall back to the row stored under "*".
    const Caso casi[] = {
        {"decimalseparator", "IMPOSTAZIONI", "*", ","},
        {"decimalseparator", "IMPOSTAZIONI", "X", ""},
        {"decimal", "IMPOSTAZIONI", "*", ""},          // a part of the key is not the key
        {"Magazzino", "Produzione", "*", ""},          // "*" matches only a stored "*"
        {"MAGAZZINO", "PRODUZIONE", "PRELIEVI", "MAG-01"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(KvaDBUtils::GetValoreConfigurazione(db(), c.chiave, c.categoria, c.sotto), c.atteso)
            << c.chiave << "/" << c.categoria << "/" << c.sotto;
    // Takes no key from the caller, yet must find the Produzione/Prelievi/Magazzino row, the only
    // one holding MAG-01.
    EXPECT_EQ(KvaDBUtils::GetMagazzinoPrelievi(db()), "MAG-01");
}

TEST_F(KvaDBUtilsTest, TestiConApostrofiBarreEPercentualiTornanoUguali) {
    // Values are bound, not written into the SQL, so the stored text is exactly the C++ string and
    // a difference on reading comes from the helper.
    db().exec("INSERT INTO sys_kanvatra_messages (codice_messaggio, testo_messaggio_ita)"
              " VALUES (:c, :t)", {{"c", "MSG'\\01"}, {"t", TestoScomodo}});
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('Email', '*', :k, :v)", {{"k", "Firma'€"}, {"v", TestoScomodo}});

    EXPECT_EQ(KvaDBUtils::GetTestoMessaggio(db(), "MSG'\\01"), TestoScomodo);
    // A message code is compared whole: the prefix "MSG" of a stored code finds nothing and gives
    // an empty text.
    EXPECT_EQ(KvaDBUtils::GetTestoMessaggio(db(), "MSG"), "");
    // The key is a pattern: a backslash in it would escape the next character.
    EXPECT_EQ(KvaDBUtils::GetValoreConfigurazione(db(), "firma'€", "email", "*"), TestoScomodo);
}

TEST_F(KvaDBUtilsTest, AnnoEsercizioEVersioneSenzaRigheDannoZeroETestoVuoto) {
    // A missing row and a row with a NULL year must both read as 0, so callers cannot tell the two
    // apart.
    db().exec("DELETE FROM parametri_aziendali");
    EXPECT_EQ(KvaDBUtils::GetAnnoEsercizio(db()), 0);
    db().exec("INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', NULL)");
    EXPECT_EQ(KvaDBUtils::GetAnnoEsercizio(db()), 0);
    db().exec("UPDATE parametri_aziendali SET anno_esercizio = 2024");
    EXPECT_EQ(KvaDBUtils::GetAnnoEsercizio(db()), 2024);

    EXPECT_EQ(KvaDBUtils::GetVersioneDB(db()), ModuloPrincipale::VersioneDBRichiesta);
    // True reports a mismatch: the version equal to the stored one gives false, while "0.0.000"
    // gives true.
    EXPECT_FALSE(KvaDBUtils::CheckAllineamentoSoftwareDatabase(db(), ModuloPrincipale::VersioneDBRichiesta));
    EXPECT_TRUE(KvaDBUtils::CheckAllineamentoSoftwareDatabase(db(), "0.0.000"));
    db().exec("DELETE FROM db_info");
    EXPECT_EQ(KvaDBUtils::GetVersioneDB(db()), "");
}

TEST_F(KvaDBUtilsTest, ComponenteAbilitato) {
    // Only Vendite grants btnAnagraficaClienti with 'S'. btnControlloLavorazioni has a single row,
    // marked 'N', so no group grants it.
    db().execScript(
        "INSERT INTO utenti_software (nome_utente) VALUES ('mario'), ('luigi');"
        "INSERT INTO gruppi_utenti (id_gruppo_utenti, descrizione_gruppo_utenti)"
        "  VALUES (1, 'Vendite'), (2, 'Produzione');"
        "INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente)"
        "  VALUES (1, 'mario'), (2, 'luigi');"
        "INSERT INTO componenti_x_gruppi_utenti"
        "  (id_gruppo_utenti, nome_form, nome_componente, componente_abilitato) VALUES"
        "  (1, 'TFormMain', 'btnAnagraficaClienti', 'S'),"
        "  (2, 'TFormMain', 'btnAnagraficaClienti', 'N'),"
        "  (2, 'TFormMain', 'btnControlloLavorazioni', 'N');");

    struct Caso { const char* utente; const char* componente; bool consentito; };
    // A component is restricted once some group enables it with 'S'. luigi is refused
    // btnAnagraficaClienti because group 1 enables it and he is only in group 2; "Admin" is
    // refused because it is in no group and does not equal "admin".
    const Caso casi[] = {
        {"admin", "btnAnagraficaClienti", true},       // system account
        {"Admin", "btnAnagraficaClienti", false},      // the system list is case-sensitive
        {"mario", "btnAnagraficaClienti", true},       // in a granting group
        {"luigi", "btnAnagraficaClienti", false},      // his group lists it with 'N' only
        {"luigi", "btnNonGestito", true},              // no group lists it
        {"mario", "btnControlloLavorazioni", true},    // listed, but enabled by no group
    };
    // The result is a number, and above zero means allowed. The system accounts are passed in by
    // the caller as the last argument.
    for (const Caso& c : casi)
        EXPECT_EQ(KvaDBUtils::ComponenteAbilitato(db(), c.utente, c.componente, {"admin"}) > 0, c.consentito)
            << c.utente << " " << c.componente;
}

TEST_F(KvaDBUtilsTest, SoggettoEliminabileSoloSenzaRigheAperte) {
    soggetti({"ENTRAMBI", "FORNITORE", "CHIUSO", "ALTRO"});
    // State 0 is the one that blocks deletion; states 1 and 9 on CHIUSO do not. FORNITORE has a
    // client order without rows, so only its supplier row in state 0 can block it.
    db().execScript(
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES"
        "  (1, 'ENTRAMBI'), (2, 'FORNITORE'), (3, 'CHIUSO'), (4, 'ALTRO');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, stato_riga) VALUES"
        "  (1, 1, 0), (1, 2, 1), (3, 1, 1);"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES"
        "  (1, 'ENTRAMBI'), (2, 'FORNITORE'), (3, 'CHIUSO');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, stato_riga) VALUES"
        "  (1, 1, 0), (2, 1, 2), (2, 2, 0), (3, 1, 9);");

    struct Caso { const char* soggetto; bool eliminabile; const char* motivo; };
    // ENTRAMBI has open rows on both sides and must report the client orders, which fixes the
    // order of precedence between the two reasons.
    const Caso casi[] = {
        {"ENTRAMBI", false, "Il Soggetto ha Ordini Cliente Attivi"},
        {"FORNITORE", false, "Il Soggetto ha Ordini Fornitore Attivi"},
        {"CHIUSO", true, "prima"},
        {"ALTRO", true, "prima"},      // an order without rows
        {"NESSUNO", true, "prima"},
    };
    for (const Caso& c : casi) {
        // Set again for each case, so that text left by an earlier one cannot pass for a result.
        // When deletion is allowed, the helper must leave it untouched.
        QString motivo = "prima";
        EXPECT_EQ(KvaDBUtils::SoggettoEliminabile(db(), c.soggetto, motivo), c.eliminabile) << c.soggetto;
        EXPECT_EQ(motivo, c.motivo) << c.soggetto;
    }
}

TEST_F(KvaDBUtilsTest, AggiornaArticoloFornitoreInserisceEPoiAggiornaSoloICodici) {
    // The brand may already exist in the test database, so a conflict on it is ignored.
    db().execScript(
        "INSERT INTO articoli (codice_articolo) VALUES ('ART1');"
        "INSERT INTO marche_articoli (codice_marca) VALUES ('ACME') ON CONFLICT DO NOTHING;");
    soggetti({"F01", "F02"});
    // Both lambdas query again at each call, so every check sees the rows as they stand after the
    // latest update.
    auto marche = [&] {
        return db().query("SELECT codice_costruttore FROM marche_x_articolo"
                          " WHERE codice_marca = 'ACME' AND codice_articolo = 'ART1'");
    };
    // Filtered on F01, so the row later added for F02 cannot disturb these checks.
    auto fornitori = [&] {
        return db().query("SELECT codice_articolo_fornitore, descrizione_articolo_fornitore"
                          " FROM articoli_x_fornitore WHERE codice_marca = 'ACME'"
                          " AND codice_articolo = 'ART1' AND codice_soggetto = 'F01'");
    };

    KvaDBUtils::AggiornaArticoloFornitore(db(), "F01", "ART1", "ACME", "C-1", "FA-1", TestoScomodo);
    // Row counts are asserted, not just expected, because at(0) needs a row to read.
    ASSERT_EQ(marche().rowCount(), 1);
    EXPECT_EQ(marche().at(0, "codice_costruttore").asString(), "C-1");
    ASSERT_EQ(fornitori().rowCount(), 1);
    EXPECT_EQ(fornitori().at(0, "codice_articolo_fornitore").asString(), "FA-1");
    EXPECT_EQ(fornitori().at(0, "descrizione_articolo_fornitore").asString(), TestoScomodo);

    // The codes compare case-sensitively; the description is written only once.
    KvaDBUtils::AggiornaArticoloFornitore(db(), "F01", "ART1", "ACME", "c-1", "fa-1", "altra descrizione");
    // Still one row: the second call must update the existing pair, not add another.
    ASSERT_EQ(marche().rowCount(), 1);
    EXPECT_EQ(marche().at(0, "codice_costruttore").asString(), "c-1");
    ASSERT_EQ(fornitori().rowCount(), 1);
    EXPECT_EQ(fornitori().at(0, "codice_articolo_fornitore").asString(), "fa-1");
    EXPECT_EQ(fornitori().at(0, "descrizione_articolo_fornitore").asString(), TestoScomodo);

    // Another supplier of the same article gets a row of its own.
    KvaDBUtils::AggiornaArticoloFornitore(db(), "F02", "ART1", "ACME", "c-1", "X9", "terzo");
    // Supplier codes are kept per supplier, so F02 brings the count to 2. The manufacturer code
    // belongs to brand and article alone and stays a single row.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_fornitore"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM marche_x_articolo"), 1);
}

TEST(KvaDBUtils, GiorniSettimanaDaBit) {
    struct Caso { const char* bit; const char* atteso; };
    // The text is padded with zeros on the left to eight characters, then positions 1 to 7 are
    // read as LUN to DOM. "01010100" has ones at 2, 4 and 6, giving MAR,GIO,SAB.
    const Caso casi[] = {
        {"1", ""},                                        // padded: the 1 is the unused 8th position
        {"", ""},
        {"00000000", ""},
        {"01010100", "MAR,GIO,SAB"},
        {"11111110", "LUN,MAR,MER,GIO,VEN,SAB,DOM"},
        {"11111111", "LUN,MAR,MER,GIO,VEN,SAB,DOM"},
        {"10", "DOM"},                                    // "00000010"
        {"1000000", "MAR"},                               // "01000000"
        {"10000000", "LUN"},
    };
    for (const Caso& c : casi) EXPECT_EQ(KvaDBUtils::GiorniSettimanaDaBit(c.bit), c.atteso) << c.bit;
}

TEST_F(KvaDBUtilsTest, GetValoriQueryLeggeLaPrimaRigaConParametriPosizionali) {
    QVariant valori;
    // With no row found, the list still has one null entry per column, so callers can index it by
    // column. The :: casts must not be taken for parameters, as none are supplied.
    KvaDBUtils::GetValoriQuery(db(), "SELECT 1 AS a, 'x'::text AS b, NULL::date AS c WHERE false", {}, valori);
    ASSERT_EQ(valori.metaType().id(), QMetaType::QVariantList);
    const QVariantList vuoti = valori.toList();
    ASSERT_EQ(vuoti.size(), 3);
    for (const QVariant& v : vuoti) EXPECT_TRUE(v.isNull());

    // Values go to the distinct names in order of first appearance: 41 to both uses of :n, the
    // text to :t. That gives 41 + 1 = 42 and 41 * 2 = 82, from the first of three identical rows.
    KvaDBUtils::GetValoriQuery(db(), "SELECT :n + 1 AS n, :t AS t, :n * 2 AS doppio FROM generate_series(1, 3)",
                               {41, TestoScomodo}, valori);
    const QVariantList riga = valori.toList();
    ASSERT_EQ(riga.size(), 3);
    EXPECT_EQ(riga[0].toInt(), 42);
    EXPECT_EQ(riga[1].toString(), TestoScomodo);
    EXPECT_EQ(riga[2].toInt(), 82);

    // An insert opens with no result columns.
    KvaDBUtils::GetValoriQuery(db(), "INSERT INTO sys_kanvatra_messages VALUES (:c, :t)", {"M1", "testo"}, valori);
    EXPECT_EQ(valori.metaType().id(), QMetaType::QVariantList);
    EXPECT_TRUE(valori.toList().isEmpty());
    // Reads the message back to prove that the insert really ran, although it returned no columns.
    EXPECT_EQ(KvaDBUtils::GetTestoMessaggio(db(), "M1"), "testo");
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

TEST_F(KvaDBUtilsTest, GetValoriQueryConErroreMostraMessaggioENonSolleva) {
    // A recognisable starting value shows whether a failed call overwrites the output or leaves it
    // alone.
    QVariant valori = QStringLiteral("prima");
    // Outside a transaction the error goes to a dialog and the call returns normally, so the
    // caller gets no exception to react to.
    ASSERT_NO_THROW(KvaDBUtils::GetValoriQuery(db(), "SELECT x FROM tabella_inesistente", {}, valori));
    ASSERT_EQ(risposte().richieste().size(), 1);
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_TRUE(r.testo.startsWith("Errore....")) << r.testo.toStdString();
    EXPECT_TRUE(r.testo.contains("tabella_inesistente")) << r.testo.toStdString();
    EXPECT_EQ(r.tipo, 2);
    EXPECT_EQ(r.pulsanti, 4);
    // No ":" and no parameter (high bound -1): valori is reset to 0 before running.
    EXPECT_EQ(valori, QVariant(0));

    // With parameters present, a failure leaves the output as it was, unlike the call above. The
    // recorded dialogs add up, hence 2.
    valori = QStringLiteral("prima");
    KvaDBUtils::GetValoriQuery(db(), "SELECT x FROM tabella_inesistente WHERE y = :y", {1, 2}, valori);
    EXPECT_EQ(valori, QVariant(QStringLiteral("prima")));
    EXPECT_EQ(risposte().richieste().size(), 2);
}

// Inside a unit of work the failed statement has killed the transaction: the
// caller must not go on writing into it as if nothing happened.
TEST_F(KvaDBUtilsTest, GetValoriQueryConErroreInUnaTransazioneSolleva) {
    UnitOfWork uow(db());
    // This row is written before the failure so that its absence later proves the rollback.
    db().exec("INSERT INTO sys_kanvatra_messages VALUES ('M1', 'prima')");
    QVariant valori = QStringLiteral("prima");
    // The dialog is still shown, but the exception now follows it, so both have to be checked.
    EXPECT_THROW(KvaDBUtils::GetValoriQuery(db(), "SELECT x FROM tabella_inesistente WHERE y = :y", {1}, valori),
                 EDatabaseError);
    ASSERT_EQ(risposte().richieste().size(), 1);
    const QString testo = risposte().richieste().first().testo;
    EXPECT_TRUE(testo.startsWith("Errore....") && testo.contains("tabella_inesistente")) << testo.toStdString();
    EXPECT_TRUE(db().transazioneFallita());
    // The rollback must come before the next lookup, since PostgreSQL rejects further statements
    // in a failed transaction.
    uow.rollback();
    EXPECT_EQ(KvaDBUtils::GetTestoMessaggio(db(), "M1"), "");

    // A unit of work whose statement succeeds goes on as before.
    UnitOfWork buona(db());
    KvaDBUtils::GetValoriQuery(db(), "INSERT INTO sys_kanvatra_messages VALUES (:c, :t)", {"M2", "testo"}, valori);
    buona.commit();
    EXPECT_EQ(KvaDBUtils::GetTestoMessaggio(db(), "M2"), "testo");
}

TEST_F(KvaDBUtilsTest, SostituisciCampiQueryUsaIlRecordCorrente) {
    // The doubled quote is SQL escaping for one apostrophe. Sorting by numero fixes ORD-2 as the
    // second row.
    RowSet rs = db().query(
        "SELECT v.numero, v.cliente, NULL::text AS nota, v.totale"
        " FROM (VALUES ('ORD-1', 'Rossi', 10), ('ORD-2', 'L''Aquila € 50%', 20)) v(numero, cliente, totale)"
        " ORDER BY v.numero");
    // The cursor counts from zero, so 1 selects ORD-2.
    rs.setCursore(1);
    // Every occurrence of a known field is replaced, and a NULL becomes empty text. <NUMERO> and
    // <altro> match no column, because names are case-sensitive, and stay as written.
    QString testo = "Ordine <numero> di <cliente> (<numero>), totale <totale>; <nota>|<NUMERO>|<altro>";
    KvaDBUtils::SostituisciCampiQuery(testo, rs);
    EXPECT_EQ(testo, "Ordine ORD-2 di L'Aquila € 50% (ORD-2), totale 20; |<NUMERO>|<altro>");

    // One past the last row. Known fields then become empty instead of staying in the text, so
    // only the dash is left.
    rs.setCursore(rs.rowCount());   // no current record
    testo = "<numero>-<cliente>";
    KvaDBUtils::SostituisciCampiQuery(testo, rs);
    EXPECT_EQ(testo, "-");
}

}  // namespace
