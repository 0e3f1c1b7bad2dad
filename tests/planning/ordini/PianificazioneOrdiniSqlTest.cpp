/*
 * Checks SQL functions and an availability view directly in the database, with no window involved.
 * Each test writes its own rows on top of the shared fixture's customers and articles, then
 * compares results turned into text. One test replaces or feeds what the functions read and looks
 * for those figures in their answers; the other builds a small plant of machines and operators and
 * reads one row per activity.
 */
#include "planning/ordini/PianificazioneOrdiniTestComune.h"
#include <gtest/gtest.h>

namespace {

using PianificazioneOrdiniSqlTest = PianificazioneOrdiniDbTest;

// The public names delegate: the standard time to the material planning's
// body, stock and availability to the stock and netting functions.
TEST_F(PianificazioneOrdiniSqlTest, FunzioniDelegano) {
    // The CASE has no ELSE, so this body gives 1.5 + revision for A and NULL for other articles.
    // Revision 2 of A must therefore come back through the public name as 3.5, which shows that
    // both arguments are passed on.
    db().exec("CREATE OR REPLACE FUNCTION acq_custom.valorizza_tempo_standard(p_codice_articolo text, p_revisione_articolo integer)"
              " RETURNS numeric"
              " LANGUAGE sql AS $$ SELECT CASE WHEN p_codice_articolo = 'A' THEN 1.5 + p_revisione_articolo END $$");
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(valorizza_tempo_standard('A', 2))"), "3.5");
    // NULL has to pass through unchanged: a wrapper that turned it into 0 would fail here.
    EXPECT_TRUE(db().scalarValue("SELECT valorizza_tempo_standard('B', 0)").isNull());

    // Two revisions of A are loaded in one warehouse: 7 for revision 0 and 2 for revision 1.
    db().execScript("INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Mag');"
                    "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                    "  quantita_movimento, data_e_ora) VALUES ('A', 0, 'M1', 7, now()), ('A', 1, 'M1', 2, now());");
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(acq_custom.get_giacenza_articolo('A', 0))"), "7");
    // A NULL revision means all revisions, hence 7 + 2 = 9.
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(acq_custom.get_giacenza_articolo('A', NULL))"), "9");
    // Comparing with a NULL gives NULL, which coalesce turns into true, so the check fails only on
    // two differing non-null values.
    EXPECT_EQ(db().scalar<QString>("SELECT coalesce(acq_custom.get_disponibilita_articolo_mod('A', 0, current_date)"
                                   "   = get_disponibilita_articolo('A', 0, current_date), true)::text"),
              "true");
}

// Machines M1 (only MONT) and M2 (MONT and COLL); operators 1 (only MONT) and
// 2 (MONT and COLL). A working day of the company week lasts 8 hours.
TEST_F(PianificazioneOrdiniSqlTest, DisponibilitaDedicataECondivisa) {
    // Availability is in minutes: 8 hours make 480, while a week category other than 1 would show
    // up as 180. M1 serves MONT alone through K1 and is dedicated to it; M2 serves both activities
    // through K2 and counts as shared for each. Profiles P1 and P2 repeat the same pattern for the
    // operators.
    db().execScript(
        "UPDATE tipical_week SET ore_lavorative = CASE WHEN id_categoria = 1 THEN 8 ELSE 3 END;"
        "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('MONT', 'Montaggio'), ('COLL', 'Collaudo'),"
        "  ('VUOTA', 'Senza risorse');"
        "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica) VALUES ('M1'), ('M2');"
        "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa)"
        "  VALUES ('K1', 'Uno'), ('K2', 'Due');"
        "INSERT INTO risorse_tecnologiche_x_classi (codice_risorsa_tecnologica, codice_classe_risorsa)"
        "  VALUES ('M1', 'K1'), ('M2', 'K2');"
        "INSERT INTO attivita_x_classi_risorse_tecnologiche (codice_attivita, codice_classe_risorsa)"
        "  VALUES ('MONT', 'K1'), ('MONT', 'K2'), ('COLL', 'K2');"
        "INSERT INTO operatori (id_operatore, cognome_operatore) VALUES (1, 'Rossi'), (2, 'Bianchi');"
        "INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo)"
        "  VALUES ('P1', 'Uno'), ('P2', 'Due');"
        "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio)"
        "  VALUES (1, 'P1', '2020-01-01'), (2, 'P2', '2020-01-01');"
        "INSERT INTO attivita_x_profili_professionali (codice_attivita, codice_profilo_professionale)"
        "  VALUES ('MONT', 'P1'), ('MONT', 'P2'), ('COLL', 'P2');");
    // The four figures are joined into one text because righe() reads the first column only. A
    // NULL figure would make the whole text NULL, so VUOTA also proves that an activity without
    // resources still gets a row, with zeros.
    EXPECT_EQ(righe("SELECT codice_attivita || ' ' || trim_scale(disponibilita_risorse_giorno) || ' '"
                    " || trim_scale(disponibilita_condivisa_risorse_giorno) || ' '"
                    " || trim_scale(disponibilita_operatori_giorno) || ' '"
                    " || trim_scale(disponibilita_condivisa_operatori_giorno)"
                    " FROM disponibilita_risorse_operatori_x_attivita WHERE codice_attivita IN ('MONT', 'COLL', 'VUOTA')"
                    " ORDER BY 1"),
              QStringList({"COLL 0 480 0 480", "MONT 480 480 480 480", "VUOTA 0 0 0 0"}));
}

}  // namespace
