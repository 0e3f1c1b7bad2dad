// Server side of material planning: the working tables kept per session, the
// explosions, the standard time, the purchase-planning look-ups and the job
// order written for an article.
#include "ApprovvigionamentiTestComune.h"
#include "planning/approvvigionamenti/PianificazioneApprovvigionamenti.h"
#include <gtest/gtest.h>

namespace pa = pianificazioneApprovvigionamenti;

namespace {

class FunzioniApprovvigionamentiTest : public ApprovvigionamentiDbTest {};

}  // namespace

// Two planners compute at once: each lists its own netting, and a new
// computation drops only its own rows and those of sessions that are gone.
TEST_F(FunzioniApprovvigionamentiTest, TabelleDiLavoroPerSessione) {
    rigaOrdine(1, "VITE", -1, 5, 3);
    auto altra = altraConnessione();
    pa::calcolaPerData(db(), {}, {});
    altra->exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita,"
                " stato_riga, data_consegna_prevista) VALUES (500, 2, 'LAMA', 7, 0, current_date + 4)");
    pa::calcolaPerData(*altra, {}, {});
    // A row left by a program that closed without cleaning up.
    db().exec("INSERT INTO impegni_e_approvvigionamenti (id_sessione, codice_articolo, quantita, saldo, causale)"
              " VALUES (-7, 'VITE', 1, 1, 'AO')");
    const auto articoli = [](Connection& c) {
        const RowSet r = pa::articoli(c, pa::Visualizzazione::OrdiniCliente, pa::Copertura::Scoperti);
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.at(i, "codice_articolo").asString();
        return t;
    };
    EXPECT_EQ(articoli(db()), QStringList({"VITE"}));
    EXPECT_EQ(articoli(*altra), QStringList({"LAMA", "VITE"}));
    pa::calcolaPerData(db(), {}, {});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM impegni_e_approvvigionamenti WHERE id_sessione = -7"), 0);
    EXPECT_EQ(articoli(*altra), QStringList({"LAMA", "VITE"}));
    EXPECT_EQ(articoli(db()), QStringList({"LAMA", "VITE"}));

    // The picker's chosen orders: the same order in both sessions, each its own.
    for (Connection* c : {&db(), altra.get()})
        c->exec("INSERT INTO acq_custom.ordini_clienti_array VALUES (:id_ordine_cliente)", {{"id_ordine_cliente", 500}});
    altra->exec("SELECT acq_custom.svuota_tabella_di_lavoro('acq_custom.ordini_clienti_array')");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.ordini_clienti_array"), 1);
    EXPECT_THROW(db().exec("SELECT acq_custom.svuota_tabella_di_lavoro('articoli')"), EDatabaseError);
    // Refilled at every computation, the netting rows wait for no log.
    EXPECT_EQ(db().scalar<QString>("SELECT CAST(relpersistence AS text) FROM pg_class"
                                   " WHERE oid = CAST('impegni_e_approvvigionamenti' AS regclass)"),
              "u");
}

TEST_F(FunzioniApprovvigionamentiTest, EsplosoArticoliDelleDistinte) {
    EXPECT_EQ(righe("SELECT codice || '/' || revisione FROM esploso_articoli_x_distinte_base(ARRAY[50]) ORDER BY 1"),
              QStringList({"LAMA/-1", "PF/0", "SEMI/0", "VITE/-1"}));
    EXPECT_EQ(righe("SELECT codice FROM esploso_articoli_x_distinte_base(ARRAY[51]) ORDER BY 1"),
              QStringList({"LAMA", "SEMI"}));
    EXPECT_TRUE(righe("SELECT codice FROM esploso_articoli_x_distinte_base(ARRAY[-1])").isEmpty());
    // A stored loop (SEMI holds PF) ends the walk.
    db().exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
              " VALUES (51, 10, 'PF', 0, 1)");
    EXPECT_EQ(righe("SELECT codice FROM esploso_articoli_x_distinte_base(ARRAY[51]) ORDER BY 1"),
              QStringList({"LAMA", "PF", "SEMI", "VITE"}));
}

TEST_F(FunzioniApprovvigionamentiTest, TempoStandardInOreDaiMinuti) {
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(acq_custom.valorizza_tempo_standard('PF', 0))"), "1.5");
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(acq_custom.valorizza_tempo_standard('SEMI', 0))"), "0.1");
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(acq_custom.valorizza_tempo_standard('VITE', -1))"), "0");
}

// An open line of PF explodes into its components down to the last level;
// the balance runs from the stock. A planned line counts through its job
// order instead.
TEST_F(FunzioniApprovvigionamentiTest, EsplosoOrdiniClienteConDisponibilita) {
    rigaOrdine(1, "PF", 0, 2, 5);
    giacenza("VITE", -1, 10);
    const TestoSql sql = "SELECT codice_articolo || ' ' || causale || ' ' || trim_scale(quantita) || ' '"
                         " || trim_scale(disponibilita_residua) || ' ' || coalesce(riferimento, '-') || '/'"
                         " || coalesce(CAST(riga_riferimento AS text), '-') || ' '"
                         " || coalesce(codice_articolo_riferimento, '-')"
                         " FROM iea_esploso_ordine_cliente_con_disponibilita()"
                         " ORDER BY codice_articolo, disponibilita_residua DESC, causale DESC";
    EXPECT_EQ(righe(sql).join(" | "), "LAMA IO-E -8 -8 500/1 PF | PF SM 0 0 -/- - | PF IO -2 -2 500/1 PF"
                                      " | SEMI IO-E -2 -2 500/1 PF | VITE SM 10 10 -/- - | VITE IO-E -6 4 500/1 PF");
    db().execScript(
        "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
        "  data_avvio_previsto, data_chiusura_prevista) VALUES ('C1', 'PF', 0, 2, current_date, current_date + 5);"
        "INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, revisione_articolo, quantita)"
        "  VALUES ('C1', 10, 'VITE', -1, 3);"
        "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame, id_ordine_cliente, numero_riga)"
        "  VALUES (1, 'C1', 0, 500, 1);");
    EXPECT_EQ(righe(sql).join(" | "), "PF AC 2 2 C1/- PF | PF SM 0 0 -/- - | PF IO -2 0 500/1 PF"
                                      " | VITE SM 10 10 -/- - | VITE IC -6 4 C1/- PF");
}

// The explosion's stock rows are the netting's: a partition whose warehouses
// hold availability but a stock of nothing opens with its stock row, one
// with dated rows and no stock with a stock of nothing, a component reached
// only through the explosion has none, and the availability rows are left out.
TEST_F(FunzioniApprovvigionamentiTest, EsplosoConLeGiacenzeDelNetting) {
    giacenza("LAMA", -1, 5, "AS00");
    giacenza("LAMA", -1, -5, "CL");
    giacenza("VITE", -1, 99, "MNC");
    rigaOrdine(1, "PF", 0, 1, 5);
    EXPECT_EQ(righe("SELECT codice_articolo || ' ' || revisione_articolo || ' ' || causale || ' '"
                    " || trim_scale(quantita) || ' ' || trim_scale(disponibilita_residua)"
                    " FROM iea_esploso_ordine_cliente_con_disponibilita()"
                    " WHERE causale NOT LIKE 'IO%' ORDER BY 1"),
              QStringList({"LAMA -1 SM 0 0", "PF 0 SM 0 0"}));
}

// Purchase planning's functions are opened into the statement that reads
// them, with its estimates: none of them runs apart with its rows stored
// first, and the explosion does not run the whole netting.
TEST_F(FunzioniApprovvigionamentiTest, EsplosioneApertaNellIstruzione) {
    rigaOrdine(1, "PF", 0, 2, 5);
    for (const TestoSql& sql : {TestoSql("EXPLAIN SELECT * FROM iea_esploso_ordine_cliente_con_disponibilita()"),
                                TestoSql("EXPLAIN SELECT * FROM acq_custom.righe_pianificazione_acquisti("
                                         "current_date, false)")}) {
        const QString piano = righe(sql).join('\n');
        EXPECT_FALSE(piano.contains("Function Scan")) << piano.toStdString();
    }
}

TEST_F(FunzioniApprovvigionamentiTest, RiferimentiDelleCommesseERichiesteInCorso) {
    db().execScript(
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, data_ordine, riferimento_cliente)"
        "  VALUES (501, 'CL', current_date, 'RIF-B');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita, stato_riga)"
        "  VALUES (500, 1, 'PF', 1, 0), (501, 3, 'PF', 1, 0);"
        "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale) VALUES ('C1', 'PF', 2), ('C2', 'PF', 1);"
        "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame, id_ordine_cliente, numero_riga)"
        "  VALUES (1, 'C1', 0, 500, 1), (1, NULL, NULL, 500, 1), (2, 'C1', 1, NULL, NULL), (2, NULL, NULL, 501, 3);"
        "INSERT INTO richiesta_offerta_fornitori (id_richiesta_offerta_fornitore, data_richiesta_offerta,"
        "  codice_soggetto) VALUES (7, '2026-03-02', 'FO'), (8, '2026-03-05', 'FO');"
        "INSERT INTO richiesta_offerta_fornitori_righe (id_richiesta_offerta_fornitore, numero_riga,"
        "  codice_articolo, quantita) VALUES (7, 1, 'VITE', 10), (8, 1, 'VITE', 10), (8, 2, 'LAMA', 5);"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine)"
        "  VALUES (90, 'FO', '2026-03-04');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
        "  stato_riga) VALUES (90, 1, 'VITE', 10, 0);");
    EXPECT_EQ(db().scalar<QString>("SELECT get_ordini_legame_commessa('C1')"), "500 (1), 501 (3)");
    EXPECT_EQ(db().scalar<QString>("SELECT get_riferimenti_cliente_da_commessa('C1')"), "RIF-A, RIF-B");
    EXPECT_TRUE(db().scalarValue("SELECT get_ordini_legame_commessa('C2')").isNull());
    // Request 7 was followed by order 90; request 8 of the 5th is still open.
    EXPECT_EQ(db().scalar<QString>("SELECT get_richieste_offerta_in_corso_articolo('VITE')"), "8 del 05/03/2026 (FO)");
    EXPECT_TRUE(db().scalarValue("SELECT get_richieste_offerta_in_corso_articolo('SEMI')").isNull());
}

TEST_F(FunzioniApprovvigionamentiTest, EsplosoArticoliInPianificazione) {
    auto altra = altraConnessione();
    altra->exec("INSERT INTO acq_custom.articoli_in_pianificazione (codice_articolo, revisione_articolo, quantita)"
                " VALUES ('SEMI', 0, 1), ('PF', 0, 1)");
    altra->exec("SELECT acq_custom.popola_esploso_articoli_in_pianificazione()");
    db().exec("INSERT INTO acq_custom.articoli_in_pianificazione (codice_articolo, revisione_articolo, quantita)"
              " VALUES ('PF', 0, 5)");
    db().exec("SELECT acq_custom.popola_esploso_articoli_in_pianificazione()");
    const TestoSql sql = "SELECT codice_articolo || ' ' || trim_scale(quantita) || ' ' || trim_scale(quantita_necessaria)"
                         " || ' ' || livello FROM acq_custom.articoli_esplosi_in_pianificazione"
                         " WHERE id_sessione = pg_backend_pid() ORDER BY livello, codice_articolo";
    // Made components only: bought ones are never planned into job orders.
    EXPECT_EQ(righe(sql).join(" | "), "PF 5 5 0 | SEMI 5 5 1");
    EXPECT_EQ(altra->scalar<int>("SELECT count(*) FROM acq_custom.articoli_esplosi_in_pianificazione"
                                 " WHERE id_sessione = pg_backend_pid()"),
              3);
}

TEST_F(FunzioniApprovvigionamentiTest, CommessaGenerataPerArticolo) {
    const QString codice = db().scalar<QString>(
        "SELECT acq_custom.genera_commessa_per_articolo('PF', '0', 12, DATE '2026-06-01', DATE '2026-06-30')");
    EXPECT_EQ(codice.toStdString(), "202600041");
    const RowSet c = db().query("SELECT * FROM commesse WHERE codice_commessa = :c", {{"c", codice}});
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(c.at(0, "codice_articolo").asString(), "PF");
    EXPECT_EQ(c.at(0, "revisione_articolo").asInteger(), 0);
    EXPECT_EQ(c.at(0, "quantita_totale").asDecimal(), Decimal(12));
    EXPECT_EQ(c.at(0, "codice_magazzino").asString(), "WP03");
    EXPECT_EQ(c.at(0, "data_chiusura_prevista").asDate(), QDate(2026, 6, 30));
    EXPECT_FALSE(c.at(0, "chiusa").asBoolean());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM categorie_lavorazioni_x_commessa WHERE codice_commessa = :c",
                               {{"c", codice}}),
              db().scalar<int>("SELECT count(*) FROM tipologia_lavorazione"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = :c", {{"c", codice}}),
              2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = :c", {{"c", codice}}),
              2);
    EXPECT_THROW(db().scalarValue("SELECT genera_commessa_per_articolo('NO', '0', 1, NULL, NULL)"), EDatabaseError);
}

TEST_F(FunzioniApprovvigionamentiTest, GiacenzeEImpegni) {
    giacenza("VITE", -1, 10);
    giacenza("VITE", -1, 4, "AS00");
    db().exec("UPDATE magazzini SET magazzino_sfridi = true WHERE codice_magazzino = 'AS00'");
    giacenza("VITE", -1, 99, "MNC");
    rigaOrdine(1, "VITE", -1, 6, 3);
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(giacenza) FROM acq_custom.giacenza_articoli"
                                   " WHERE codice_articolo = 'VITE'"),
              "14");
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(giacenza) FROM acq_custom.giacenza_articoli_no_sfrido"
                                   " WHERE codice_articolo = 'VITE'"),
              "10");
    EXPECT_EQ(righe("SELECT causale || ' ' || trim_scale(quantita) FROM impegni_approvvigionamenti"
                    " WHERE codice_articolo = 'VITE'"),
              QStringList({"IO -6"}));
}
