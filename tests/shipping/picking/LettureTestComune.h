#pragma once
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/picking/LetturePicking.h"

#include <QVariant>

// On top of the note's fixture: warehouse MAG1 (picks; AS00 of the schema awaits shipment);
// articles ART01 (raw material) and SA (serial 123 with label ABCD, one piece per label),
// SB (serial 7 with label WXYZ, two pieces per label); lots 60 of ART01 (revision -1)
// and 61 of the kit K (revision 2); order 12 of C1 for ART01 to destination 11, on
// picking list 1.
class LettureTest : public DDTTest {
protected:
    void SetUp() override {
        DDTTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio,"
            "  magazzino_attesa_spedizione) VALUES ('MAG1', 'Prelievi', true, false);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione) VALUES ('ART01', 'Articolo 1', 'MP', 'PZ', 'MAG1'),"
            "  ('SA', 'Seriale A', 'MP', 'PZ', 'MAG1'), ('SB', 'Seriale B', 'MP', 'PZ', 'MAG1');"
            "INSERT INTO sn (codice_articolo, sn, codice_etichetta, quantita_per_etichetta) VALUES"
            "  ('SA', 123, 'ABCD', 1), ('SB', 7, 'WXYZ', 2);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, revisione_articolo, quantita_lotto)"
            "  VALUES (60, 'ART01', -1, 10), (61, 'K', 2, 10);"
            "INSERT INTO picking_list (id_picking_list) VALUES (1);");
        ordine(12, "RIF12", QDate(2031, 3, 1), {{"ART01", 10}});
        db().execScript(
            "UPDATE ordini_clienti SET seriale_indirizzo_destinazione = 11 WHERE id_ordine_cliente = 12;"
            "INSERT INTO picking_list_righe (id_picking_list, id_ordine_cliente, rif_riga, codice_articolo,"
            "  quantita_da_prelevare, codice_soggetto, precarico_causale) "
            "  VALUES (1, 12, 1, 'ART01', 10, 'C1', 'VEN');");
    }

    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(sql)); }
    int prelievi() { return conta("SELECT count(*) FROM prelievi_x_picking_list"); }
    int creaPacking() { return picking::CreaPacking(db(), 1, 12, "C1"); }
    void leggi(const QString& barcode, const char* quantita) {
        picking::RegistraLettura(db(), 1, barcode, "MAG1", Decimal(quantita));
    }
    // A null value as "-" so that expected rows read as one text.
    static QString testo(const QVariant& v) { return v.isNull() ? QStringLiteral("-") : v.toString(); }
};
