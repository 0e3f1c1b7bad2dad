/*
 * Fills a test database with the shop floor's master data and gives its tests one launched job
 * order plus short helpers to query it. SetUp writes the data in one script and then calls
 * creaCommessa for C1, so tests start with tickets and stock in place. The serialised order is not
 * created there: a test that needs it calls creaCommessaSerializzata itself. The helpers hold no
 * state and read the database at each call, so what they return depends on what the test has
 * recorded so far.
 */
#pragma once
#include "db/Connection.h"
#include "production/commesse/Staccati.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include "shopfloor/avanzamento.h"
#include "support/DbTest.h"

// A job order of PRD (10 pieces, phases 10, 20 and 30 in WP03, launched with
// its lot and its "800" load at phase 0); phase 20 consumes VITE (2 per
// piece) and the traced LAM (1 per piece). PRS is serialised (job order CS
// of 4, phase 10 and 20, its four serials created at phase 0). Machine M1
// stands in area A1, whose NC and scrap warehouses are MNC and MSC.
class AvanzamentoDbTest : public DbTest {
protected:
    // The base set-up goes first, before db() is used.
    void SetUp() override {
        DbTest::SetUp();
        // Rows are written parents first: classes before articles, articles before bills, bills
        // before their phases and components. Ids such as bills 60 and 61 and lot 7 are fixed by
        // hand because later rows and the tests name them. SCR is direct scrap and NC1 is not,
        // which gives tests one reject of each sort.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Azienda', false);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio, sn_creati_in_produzione)"
            "  VALUES ('AZ', 2026, false);"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_distinta, genera_sn, tracciabile) VALUES ('SN', 'Serializzati', 2, true, true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile) VALUES"
            "  ('PRD', 'Prodotto', 'SL', 'PZ', 'AS00', true),"
            "  ('PRS', 'Prodotto serializzato', 'SN', 'PZ', 'AS00', true),"
            "  ('EXT', 'Parte serializzata', 'SN', 'PZ', 'AI00', true),"
            "  ('VITE', 'Vite', 'MP', 'PZ', 'AI00', false),"
            "  ('LAM', 'Lamiera', 'MP', 'PZ', 'AI00', true);"
            "INSERT INTO aree (codice_area, codice_magazzino_nc, codice_magazzino_scarti) VALUES ('A1', 'MNC', 'MSC');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica, codice_area)"
            "  VALUES ('M1', 'Pressa', 'A1');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, codice_operatore, in_servizio)"
            "  VALUES (1, 'Rossi', 'Mario', 'R01', true), (2, 'Bianchi', 'Anna', 'B01', true);"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura) VALUES"
            "  ('MONT', 'Montaggio', 'MIN');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (60, 'PRD', 0), (61, 'PRS', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita)"
            "  VALUES (60, 10, 'MONT', 'WP03', 5), (60, 20, 'MONT', 'WP03', 7.5), (60, 30, 'MONT', 'WP03', 2),"
            "  (61, 10, 'MONT', 'WP03', 5), (61, 20, 'MONT', 'WP03', 5);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita) VALUES"
            "  (60, 20, 'VITE', 2), (60, 20, 'LAM', 1), (61, 10, 'VITE', 2), (61, 10, 'EXT', 1);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto) VALUES (7, 'LAM', 50);"
            "INSERT INTO classi_codici_non_conformita (codice_classe_nc) VALUES ('CL');"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc, scarto_diretto) VALUES"
            "  ('NC1', 'Graffio', 'CL', false), ('SCR', 'Rottura', 'CL', true);"
            "INSERT INTO sospensioni (codice_sospensione, descrizione_sospensione) VALUES ('PAUSA', 'Pausa');");
        // Has to follow the script, since the order copies the bill of PRD written there.
        creaCommessa("C1", "PRD", 10);
    }

    // Three steps in a fixed order: the order row, the copy of the article's bill into it, then
    // the launch, which works on the phases just copied. The revision is always 0, so the article
    // needs a bill at revision 0, as 60 and 61 are.
    void creaCommessa(const QString& codice, const QString& articolo, int totale) {
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                  " data_avvio_previsto, data_chiusura_prevista, codice_magazzino)"
                  " VALUES (:c, :a, 0, :t, '2026-03-02', '2026-03-20', 'WP03')",
                  {{"c", codice}, {"a", articolo}, {"t", totale}});
        KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), codice, articolo, 0);
        staccati::lancia(db(), codice);
    }
    // The serialised job order with its serials at phase 0.
    void creaCommessaSerializzata() {
        creaCommessa("CS", "PRS", 4);
        // Runs on the order just launched; its total of 4 gives the number of serials.
        db().exec("SELECT crea_sn_per_commessa(:c)", {{"c", QString("CS")}});
    }

    // Tickets are found by job order and phase, so tests need not know how their codes are formed.
    // The order must be launched and must have that phase.
    QString bolla(const QString& commessa, int fase) {
        return db().scalar<QString>(
            "SELECT codice_bolla_lavoro FROM bolle_di_lavoro WHERE codice_commessa = :c AND fase = :f",
            {{"c", commessa}, {"f", fase}});
    }
    // The day matches the dates written as text in the SQL tests and falls within the planned
    // dates of the job orders.
    static QDateTime ora(const char* hhmm) {
        return QDateTime(QDate(2026, 3, 3), QTime::fromString(hhmm, "hh:mm"));
    }
    // A kind-1 record of 08:00-12:00 on M1 by operator 1, as the window hands it
    // over, with the ticket as it stands now.
    avanzamento::Lavorazione lavorazione(const QString& commessa, int fase, const QString& buoni = "10") {
        // The ticket is read at this moment, so a record built before an advance does not show its
        // effect; build it again after one.
        const avanzamento::Ticket t = avanzamento::leggiTicket(db(), bolla(commessa, fase));
        avanzamento::Lavorazione l;
        avanzamento::impostaTicket(l, t);
        // With mode 1 the kind depends on the article alone: PRS, whose class generates serials,
        // gives a serialised record.
        l.tipo = avanzamento::tipoRegistrazione(1, t.generaSn, 0);
        l.risorsa = "M1";
        l.operatori << avanzamento::Operatore{1, "Rossi", "Mario", "R01", {}};
        l.inizio = ora("08:00");
        l.fine = ora("12:00");
        // Kept as text, just as typed, because quantitaBase does the parsing.
        l.quantitaBuoni = buoni;
        return l;
    }
    // Sums the movements of an article, giving 0 when there are none. The phase is compared with
    // IS NOT DISTINCT FROM, so a null phase finds the rows without one, where a plain equals would
    // find nothing. A blank warehouse means all of them. ONLY leaves out rows of inheriting
    // tables. Job orders are not told apart: two orders of the same article are added together.
    Decimal giacenza(const QString& articolo, const QVariant& fase, const QString& magazzino = {}) {
        return db().scalar<Decimal>(
            "SELECT coalesce(sum(quantita_movimento), 0) FROM ONLY movimenti_magazzino"
            " WHERE codice_articolo = :a AND fase IS NOT DISTINCT FROM :f"
            "   AND (coalesce(:m, '') = '' OR codice_magazzino = :m)",
            {{"a", articolo}, {"f", fase}, {"m", magazzino}});
    }
    int conta(const TestoSql& sql) { return db().scalar<int>(sql); }
};
