#pragma once
#include "core/Dialoghi.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include <QStringList>

// Bought components A, B, C (revision -1); P1 rev 0 (BOM 10: phases 10 and 20
// of activity X) holds A twice in phase 10 (2 and 5) and C in phase 20; P2
// rev 0 (BOM 20: phase 10 of X) holds A (3); SUB rev 0 (BOM 30: phase 10 of
// Y) holds P1, so P1's BOM must not take SUB. Warehouse M1 counts as stock.
class UtilitaDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Uno');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  articolo_obsoleto, tracciabile) VALUES"
            "  ('A', 'Vite', 'MP', 'PZ', false, false), ('B', 'Vite lunga', 'MP', 'PZ', false, false),"
            "  ('C', 'Dado D''Acciaio', 'MP', 'PZ', true, false), ('P1', 'Assieme uno', 'SL', 'PZ', false, false),"
            "  ('P2', 'Assieme due', 'SL', 'PZ', false, true), ('SUB', 'Gruppo', 'SL', 'PZ', false, false);"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura) VALUES"
            "  ('X', 'Taglio', 'MIN'), ('Y', 'Saldatura', 'MIN');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, quantita_etichetta) VALUES"
            "  (10, 'P1', 0, 4), (20, 'P2', 0, 1), (30, 'SUB', 0, 1);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, quantita, percentuale_uomo,"
            "  percentuale_sovrapposizione_fase_precedente) VALUES (10, 10, 'X', 10, 100, 0),"
            "  (10, 20, 'X', 20, 50, 10), (20, 10, 'X', 30, 100, 0), (30, 10, 'Y', 5, 100, 0);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo,"
            "  id_sequenza_articolo, quantita, magazzino_destinazione) VALUES"
            "  (10, 10, 'A', -1, 1, 2, 'M1'), (10, 10, 'A', -1, 2, 5, 'M1'), (10, 20, 'C', -1, 1, 1, NULL),"
            "  (20, 10, 'A', -1, 1, 3, 'M1'), (30, 10, 'P1', 0, 1, 1, NULL);");
    }
    // "bom/phase/seq:article=quantity" of every line of the BOMs, in order.
    QStringList linee(const QString& articolo = "A") {
        const RowSet r = db().query(
            "SELECT id_distinta || '/' || fase || '/' || id_sequenza_articolo || ':' || codice_articolo || '=' ||"
            " trim_scale(quantita) AS l FROM articoli_x_distinta_base WHERE codice_articolo = :a"
            " ORDER BY id_distinta, fase, id_sequenza_articolo",
            {{"a", articolo}});
        QStringList l;
        for (int i = 0; i < r.rowCount(); ++i) l << r.at(i, "l").asString();
        return l;
    }
    // A fault on every insert or update of a line of BOM 20 (the last line of A's list).
    void guastoLinee() {
        db().execScript("CREATE FUNCTION guasto_linee() RETURNS trigger LANGUAGE plpgsql AS $$"
                        " BEGIN IF NEW.id_distinta = 20 THEN RAISE EXCEPTION 'guasto linea'; END IF;"
                        " RETURN NEW; END $$;"
                        "CREATE TRIGGER guasto_linee BEFORE INSERT OR UPDATE ON articoli_x_distinta_base"
                        " FOR EACH ROW EXECUTE FUNCTION guasto_linee();");
    }
    QStringList testiMessaggi() const {
        QStringList t;
        for (const auto& r : risposte().richieste()) t << r.testo;
        return t;
    }
};
