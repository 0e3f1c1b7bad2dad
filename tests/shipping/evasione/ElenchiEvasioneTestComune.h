#pragma once
#include "db/Connection.h"
#include "shipping/ddt/DDTUscitaTestComune.h"
#include <QDate>
#include <QStringList>

// Besides DDTTest's data (warehouse MA, causal VEN, articles A and B, customers
// C1 and C2): the service S, the traceable article T, a serial class and its
// article Z, warehouse MN that makes no stock, and C1's destination 12.
class EvasioneElenchiTest : public DDTTest {
protected:
    void SetUp() override {
        DDTTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio, determina_giacenza)"
            "  VALUES ('MN', 'Non conta', true, false);"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_sn) VALUES ('SER', 'Seriali', 0, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, bene_materiale, tracciabile) VALUES"
            "  ('S', 'Montaggio', 'MP', 'PZ', 'MA', false, false), ('T', 'Lotto', 'MP', 'PZ', 'MA', true, true),"
            "  ('Z', 'Seriale', 'SER', 'PZ', 'MA', true, false);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, cap, citta) VALUES ('C1', 12, false, 'Via Magazzino 9', '20900', 'Monza');");
    }

    struct RigaOrdine {
        QString articolo;
        int quantita;
        QDate consegna = QDate(2031, 2, 1);
        int stato = 0;
    };
    // An order of the customer (destination itself, with the serial when given)
    // with its rows numbered from 1, rif_riga = numero_riga.
    void ordineCliente(int id, const QString& cliente, const QList<RigaOrdine>& righe, const QVariant& seriale = {},
                       const QString& riferimento = QString()) {
        db().exec("INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, codice_causale,"
                  " codice_soggetto_destinazione, seriale_indirizzo_destinazione, riferimento_cliente)"
                  " VALUES (:id, '2031-01-10', :c, 'VEN', :c, :s, :r)",
                  {{"id", id}, {"c", cliente}, {"s", seriale},
                   {"r", riferimento.isEmpty() ? QVariant() : QVariant(riferimento)}});
        int n = 0;
        for (const RigaOrdine& r : righe) {
            ++n;
            db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                      " descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1,"
                      " data_consegna_prevista, stato_riga) VALUES (:id, :n, :n, :a, 'Riga ' || :a, 'PZ', :q, 7.5, 10,"
                      " :d, :st)",
                      {{"id", id}, {"n", n}, {"a", r.articolo}, {"q", r.quantita}, {"d", r.consegna},
                       {"st", r.stato}});
        }
    }
    // A picking list with one row for the order row.
    void picking(int id, int idOrdine, int rifRiga, const QString& articolo, int quantita, bool eseguita = false) {
        db().exec("INSERT INTO picking_list (id_picking_list, eseguita) VALUES (:id, :e) ON CONFLICT DO NOTHING",
                  {{"id", id}, {"e", eseguita}});
        db().exec("INSERT INTO picking_list_righe (id_picking_list, id_ordine_cliente, rif_riga, codice_articolo,"
                  " quantita_da_prelevare, codice_soggetto) VALUES (:id, :o, :r, :a, :q, 'C1')",
                  {{"id", id}, {"o", idOrdine}, {"r", rifRiga}, {"a", articolo}, {"q", quantita}});
    }
    void movimento(const QString& articolo, int quantita, const QString& magazzino = "MA") {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
                  " quantita_movimento) VALUES (:a, NULL, '2031-01-05 10:00', :m, :q)",
                  {{"a", articolo}, {"m", magazzino}, {"q", quantita}});
    }
    // An open job order making `quantita` of the article, due on `data`.
    void commessa(const QString& codice, const QString& articolo, int quantita, const QDate& data) {
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, data_chiusura_prevista,"
                  " commessa_confermata) VALUES (:c, :a, :q, CAST(CAST(:d AS date) AS timestamp), true)",
                  {{"c", codice}, {"a", articolo}, {"q", quantita}, {"d", data}});
    }
    // "ordine/riga" of each row of a list, in order.
    static QStringList righeDi(const RowSet& rs) {
        QStringList t;
        for (int i = 0; i < rs.rowCount(); ++i)
            t << rs.at(i, "id_ordine_cliente").asString() + "/" + rs.at(i, "numero_riga").asString();
        return t;
    }
};
