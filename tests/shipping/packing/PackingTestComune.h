#pragma once
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/packing/Packing.h"

// On top of the note's fixture: article T traceable without serials, S of a
// class generating serials (job order JS for order 12 row 1, serials 1..3 with
// lot 500), causal NUL that neither loads nor unloads and has no side.
class PackingTest : public DDTTest {
protected:
    void SetUp() override {
        DDTTest::SetUp();
        db().execScript(
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_sn) VALUES ('SER', 'Seriali', 0, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile) VALUES ('T', 'Tracciato', 'MP', 'PZ', 'MA', true),"
            "  ('S', 'Seriale', 'SER', 'PZ', 'MA', true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('NUL', 'Nessuna', '', '');"
            "INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('JS', 'S'), ('JT', 'S');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto, codice_commessa)"
            "  VALUES (500, 'S', 3, 'JS'), (501, 'S', 1, 'JT');"
            "INSERT INTO sn (codice_articolo, sn, codice_commessa, custom_sn) VALUES ('S', 1, 'JS', 'C-1'),"
            "  ('S', 2, 'JS', 'C-2'), ('S', 3, 'JS', 'C-3'), ('S', 9, 'JT', 'C-9');");
        ordine(12, "RIF12", QDate(2031, 3, 1), {{"S", 3}});
        ordine(15, "RIF15", QDate(2031, 3, 1), {{"S", 3}, {"A", 10}});
        db().exec("INSERT INTO legami_pianificazione (codice_commessa, codice_articolo, id_ordine_cliente,"
                  " numero_riga, livello_legame) VALUES ('JS', 'S', 12, 1, 0), ('JT', 'S', 15, 1, 0)");
    }

    // A new packing of C1 under VEN with rows (article, quantity) from MA.
    struct Nuova {
        RowSet testata, righe;
    };
    Nuova nuova(const QList<std::pair<QString, int>>& righe, const QString& causale = "VEN") {
        Nuova n{packing::nuovaTestata(db()), packing::leggiRighe(db(), packing::NuovoId)};
        n.testata.setValue(0, "codice_soggetto", "C1");
        n.testata.setValue(0, "precarico_causale", causale);
        for (const auto& [articolo, q] : righe) {
            const int r = packing::aggiungiArticolo(db(), n.righe, articolo);
            n.righe.setValue(r, "quantita_prelevata", q);
        }
        return n;
    }
    int salvaNuova(const QList<std::pair<QString, int>>& righe) {
        Nuova n = nuova(righe);
        return packing::salva(db(), n.testata, n.righe, true);
    }
};
