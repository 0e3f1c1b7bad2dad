/*
 * Seeds a picking list with its orders, articles and stock, and gives the tests helpers to pick
 * goods, read stock and ship a packing. Stock has no field of its own here: it is the sum of the
 * movements, so giacenza follows whatever the picking functions add or remove. The picking helpers
 * work on list 1, and the refusal helper turns a validation exception into text that a test can
 * compare.
 */
#pragma once
#include "db/Connection.h"
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/picking/PickingList.h"
#include <functional>

// On top of the note's fixture: picking list 1 asks order 12 of C1 (A 10, S 2,
// destination address 11) and order 20 of C2 (B 5); article S has serials 1
// and 2 (2 delivered) and lot 500; K has a BOM (revision 3); stock of A 100
// and B 50 in MA.
class PickingListTest : public DDTTest {
protected:
    void SetUp() override {
        // The base comes first, because the rows below refer to customers, articles and a
        // warehouse that are not created here.
        DDTTest::SetUp();
        db().execScript(
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_sn) VALUES ('SER', 'Seriali', 0, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione) VALUES ('S', 'Seriale', 'SER', 'PZ', 'MA');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto) VALUES (500, 'S', 2);"
            "INSERT INTO sn (codice_articolo, sn, consegnato) VALUES ('S', 1, false), ('S', 2, true);"
            "INSERT INTO distinta_base (codice_articolo, revisione_articolo) VALUES ('K', 2), ('K', 3);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, codice_causale)"
            "  VALUES ('A', 'MA', 100, '999'), ('B', 'MA', 50, '999');");
        // The position of each line matters: the picking rows below point to A as rif_riga 1 and
        // to S as rif_riga 2.
        ordine(12, "RIF12", QDate(2031, 3, 1), {{"A", 10}, {"S", 2}});
        db().execScript(
            "UPDATE ordini_clienti SET seriale_indirizzo_destinazione = 11 WHERE id_ordine_cliente = 12;"
            "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, riferimento_cliente,"
            "  codice_causale, seriale_indirizzo_destinazione) VALUES (20, '2031-03-02', 'C2', 'RIF20', 'VEN', 21);"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            "  descrizione_riga, quantita, prezzo_unitario, stato_riga) VALUES (20, 1, 1, 'B', 'Dado', 5, 5, 0);"
            "INSERT INTO picking_list (id_picking_list, data_e_ora_creazione) VALUES (1, '2031-03-03 10:00');"
            "INSERT INTO picking_list_righe (id_picking_list, id_ordine_cliente, rif_riga, codice_articolo,"
            "  quantita_da_prelevare, codice_soggetto, precarico_causale) VALUES (1, 12, 1, 'A', 10, 'C1', 'VEN'),"
            "  (1, 12, 2, 'S', 2, 'C1', 'VEN'), (1, 20, 1, 'B', 5, 'C2', 'VEN');");
    }

    // Builds a pick without writing it. Lot, serial and revision are texts, so a test can also
    // pass a malformed one such as "x".
    picking::Prelievo prelievo(const QString& articolo, const char* quantita, const QString& magazzino = "MA",
                               const QString& lotto = {}, const QString& sn = {}, const QString& revisione = {}) {
        picking::Prelievo p;
        p.articolo = articolo;
        p.quantita = Decimal(quantita);
        p.magazzino = magazzino;
        p.lotto = lotto;
        p.sn = sn;
        p.revisione = revisione;
        return p;
    }
    // Goes straight to the insert, without ControllaInserimento and ControllaRiferimenti, so the
    // caller must give a valid article.
    void preleva(const QString& articolo, const char* quantita) {
        picking::InserisciPrelievo(db(), 1, prelievo(articolo, quantita));
    }
    Decimal giacenza(const QString& articolo, const QString& magazzino) {
        // Movements are signed, so 100 and -3 give 97; with no movement at all the coalesce gives
        // 0 instead of null.
        return Campo(db().scalarValue("SELECT coalesce(sum(quantita_movimento), 0) FROM movimenti_magazzino"
                                      " WHERE codice_articolo = :a AND codice_magazzino = :m",
                                      {{"a", articolo}, {"m", magazzino}}))
            .asDecimal();
    }
    // The text of the refusal `f` raises; empty when it goes through.
    static QString rifiuto(const std::function<void()>& f) {
        // Only a validation error counts as a refusal; an exception of an unrelated type escapes
        // and fails the test.
        try {
            f();
        } catch (const EKvaValidation& e) {
            return e.messaggio();
        }
        return {};
    }
    int conta(const TestoSql& sql, const Params& p = {}) { return db().scalar<int>(sql, p); }
    // A delivery note that ships the packing.
    void spedisci(int idPacking) {
        // The note has a fixed id, so a second call in the same test finds it there and only links
        // another packing to it.
        db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto)"
                  " VALUES (40, '203100007', '2031', '2031-03-05', 'C1') ON CONFLICT DO NOTHING");
        // This link is what makes the picks count as delivered when a deletion is tried.
        db().exec("UPDATE packing SET id_ddt_uscita = 40 WHERE id_packing = :p", {{"p", idPacking}});
    }
};
