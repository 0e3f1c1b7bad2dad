/*
 * Checks the lists from which order rows are chosen for fulfilment and the drops that move them
 * into the work list. The queries return row sets, flat, in detail or grouped, read from orders
 * and picking lists. Stock and availability are read separately and then written into a detail set
 * already loaded. A drop copies rows from such a set into the work list and marks them in the
 * source, so a set stays tied to the drops made from it until it is read again.
 */
#include "db/Connection.h"
#include "sales/evasione/AzioniEvasione.h"
#include "sales/evasione/ElenchiEvasione.h"
#include "shipping/evasione/ElenchiEvasioneTestComune.h"
#include <gtest/gtest.h>

namespace ev = evasione;

namespace {

using ElenchiEvasioneTest = EvasioneElenchiTest;

// Gives the index of the first matching row, or -1 if there is none. The picking id is needed
// where one order row appears several times, once for each list it is on; left out, the first
// occurrence is taken.
int elenchiRiga(const RowSet& rs, int ordine, int riga, const QVariant& picking = {}) {
    for (int i = 0; i < rs.rowCount(); ++i)
        if (rs.at(i, "id_ordine_cliente").asInteger() == ordine && rs.at(i, "numero_riga").asInteger() == riga &&
            (!picking.isValid() || rs.value(i, "id_picking_list") == picking))
            return i;
    return -1;
}

}  // namespace

// Only open rows of articles without serials are listed; every filter is bound.
TEST_F(ElenchiEvasioneTest, ElencoEFiltri) {
    // The customer reference contains a quote and an SQL command on purpose. It must be stored and
    // searched as plain text.
    ordineCliente(1, "C1", {{"A", 5}, {"Z", 1}, {"B", 2, QDate(2031, 2, 1), 1}, {"S", 3, QDate(2031, 5, 1)}}, {},
                  "Rif'; DROP TABLE x; --");
    ordineCliente(2, "C2", {{"B", 4}});
    // A row with text but no article is open like the others, yet it must not be listed.
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, descrizione_riga,"
              " quantita, stato_riga) VALUES (2, 2, 2, 'solo testo', 1, 0)");
    ev::FiltriEvasione f;
    EXPECT_EQ(righeDi(ev::ElencoOrdini(db(), f)), QStringList({"1/1", "1/4", "2/1"}));
    f.cliente = true;
    f.codiceCliente = "C1";
    EXPECT_EQ(righeDi(ev::ElencoOrdini(db(), f)), QStringList({"1/1", "1/4"}));
    f.riferimento = true;
    // Matches in lower case and with just the beginning of the text, so the search ignores case
    // and accepts a part of the reference.
    f.riferimentoCliente = "rif'; drop";
    EXPECT_EQ(righeDi(ev::ElencoOrdini(db(), f)), QStringList({"1/1", "1/4"}));
    // The percent sign counts as an ordinary character. As a wildcard it would match both rows,
    // but the stored reference contains none, so the result is empty.
    f.riferimentoCliente = "%";
    EXPECT_TRUE(ev::ElencoOrdini(db(), f).isEmpty());
    f = {};
    f.periodo = true;
    f.dal = QDate(2031, 4, 1);
    // The last day is included: row 1/4 is due exactly on 2031-05-01.
    f.al = QDate(2031, 5, 1);
    EXPECT_EQ(righeDi(ev::ElencoOrdini(db(), f)), QStringList({"1/4"}));
    f = {};
    f.articolo = true;
    f.codiceArticolo = "B";
    // Row 1/3 also has article B, but it was created closed, so B's one open row is 2/1.
    EXPECT_EQ(righeDi(ev::DettaglioArticoli(db(), f)), QStringList({"2/1"}));
    EXPECT_EQ(ev::GruppiArticoli(db(), f).rowCount(), 1);
    EXPECT_EQ(ev::GruppiPeriodo(db(), {}).rowCount(), 2);
}

// A row on two picking lists shows twice in the customer view; an executed
// list takes its picks off and hides its id; the flat list sums every list.
TEST_F(ElenchiEvasioneTest, VistaClienteUnaRigaPerPicking) {
    ordineCliente(1, "C1", {{"A", 10}, {"B", 6}}, 12);
    ordineCliente(2, "C1", {{"A", 1}});
    picking(70, 1, 1, "A", 3);
    picking(71, 1, 1, "A", 2, true);
    picking(71, 1, 1, "A", 1, true);
    db().exec("INSERT INTO prelievi_x_picking_list (id_picking_list, codice_articolo, quantita_da_prelevare)"
              " VALUES (71, 'A', 1), (71, 'A', 0.5)");
    const RowSet gruppi = ev::GruppiClienti(db(), {});
    // Both orders are C1's, but the first goes to address 12, so destination is part of the
    // grouping.
    ASSERT_EQ(gruppi.rowCount(), 2);
    EXPECT_EQ(gruppi.at(0, "destinazione").asString(), "Via Magazzino 9");
    const RowSet d = ev::DettaglioClienti(db(), {});
    EXPECT_EQ(righeDi(d), QStringList({"1/1", "1/1", "1/2", "2/1"}));
    const int aperta = elenchiRiga(d, 1, 1, 70);
    ASSERT_GE(aperta, 0);
    EXPECT_EQ(d.at(aperta, "quantita_da_prelevare").asDecimal(), Decimal(3));
    // The executed list's id is hidden, so its row can't be looked up by 71. It is found as the
    // other occurrence of 1/1.
    int eseguita = -1;
    for (int i = 0; i < d.rowCount(); ++i)
        if (i != aperta && d.at(i, "id_ordine_cliente").asInteger() == 1 && d.at(i, "numero_riga").asInteger() == 1)
            eseguita = i;
    EXPECT_TRUE(d.value(eseguita, "id_picking_list").isNull());
    // The picks recorded for list 71 add up to 1 + 0.5 = 1.5. The list asked for 2 + 1 = 3, which
    // leaves 1.5 still to pick on the next line.
    EXPECT_EQ(d.at(eseguita, "quantita_in_as").asDecimal(), Decimal("1.5"));
    EXPECT_EQ(d.at(eseguita, "quantita_da_prelevare").asDecimal(), Decimal("1.5"));
    EXPECT_EQ(ev::QtaDaEvadere(d, eseguita, ev::TipoElenco::DettaglioClienti), Decimal(7));
    const RowSet piatta = ev::ElencoOrdini(db(), {});
    // The flat list has a single row for 1/1 and adds the requested quantities, 3 + 2 + 1 = 6,
    // without taking off the 1.5 already picked.
    EXPECT_EQ(piatta.at(elenchiRiga(piatta, 1, 1), "quantita_da_prelevare").asDecimal(), Decimal(6));
}

// Stock from the view; the available day is the first netting row with a
// balance of 0 or more, and a delivery before it gets icon 2.
TEST_F(ElenchiEvasioneTest, DisponibilitaEIcona) {
    // Stock starts below zero and the 20 pieces due on 2031-03-01 bring it back above, so that is
    // B's available day. The delivery of 1 February comes too early and gets 2, the one of 1 April
    // gets 1.
    movimento("B", -5);
    commessa("J1", "B", 20, QDate(2031, 3, 1));
    ordineCliente(1, "C1", {{"B", 4, QDate(2031, 2, 1)}, {"B", 1, QDate(2031, 4, 1)}, {"S", 1}});
    const ev::Disponibilita disp = ev::LeggiDisponibilita(db());
    RowSet d = ev::DettaglioClienti(db(), {});
    // Fills the stock, date and icon columns of d in place, so the detail must have been read
    // before this call.
    ev::ApplicaDisponibilita(d, disp);
    const int presto = elenchiRiga(d, 1, 1), tardi = elenchiRiga(d, 1, 2), servizio = elenchiRiga(d, 1, 3);
    EXPECT_EQ(d.at(presto, "giacenza").asDecimal(), Decimal(-5));
    EXPECT_EQ(d.at(presto, "data_disponibilita").asDate(), QDate(2031, 3, 1));
    EXPECT_EQ(d.at(presto, "evadibilita").asInteger(), 2);
    EXPECT_EQ(d.at(tardi, "evadibilita").asInteger(), 1);
    // Its stock row (0, dated the server's today) is already enough.
    EXPECT_EQ(d.at(servizio, "data_disponibilita").asDate(), db().scalar<QDate>("SELECT current_date"));
    EXPECT_EQ(d.at(servizio, "evadibilita").asInteger(), 1);
    EXPECT_EQ(d.at(servizio, "giacenza").asDecimal(), Decimal(0));
}

// What a drop adds and what it refuses, with the dependent rows.
TEST_F(ElenchiEvasioneTest, RilasciAggiungonoERifiutano) {
    ordineCliente(1, "C1", {{"A", 10}, {"S", 2}, {"B", 3}});
    ordineCliente(2, "C2", {{"B", 4}});
    db().exec("UPDATE ordini_clienti_righe SET numero_riga_dipendenza_evasione = 1"
              " WHERE id_ordine_cliente = 1 AND numero_riga = 2");
    picking(70, 1, 1, "A", 4);
    RowSet lista = ev::NuovaListaEvasione();
    RowSet piatta = ev::ElencoOrdini(db(), {});
    Connection& c = db();
    // Called back with the order and row just dropped. It captures the work list and the source by
    // reference, so dependent rows are added to the same list and marked in the same set.
    auto dipendenti = [&](int id, int n) { ev::AggiungiRigheDipendenti(c, lista, id, n, piatta); };
    auto esito = ev::RilasciaRighe(lista, piatta, ev::TipoElenco::Piatto, {elenchiRiga(piatta, 1, 1)}, dipendenti);
    EXPECT_TRUE(esito.rifiuto.isEmpty());
    EXPECT_EQ(righeDi(lista), QStringList({"1/1", "1/2"}));
    // 10 ordered less the 4 already on open picking list 70.
    EXPECT_EQ(lista.at(0, "qta_evasa").asDecimal(), Decimal(6));
    EXPECT_EQ(lista.at(0, "magazzino_prelievo").asString(), "MA");
    EXPECT_EQ(lista.at(0, "descrizione_riga").asString(), "Riga A");
    EXPECT_EQ(lista.at(0, "data_consegna_prevista").asDateTime().date(), QDate(2031, 2, 1));
    EXPECT_TRUE(piatta.at(elenchiRiga(piatta, 1, 2), "inserito").asBoolean());
    // The dependent row is marked too: dropping it is refused.
    esito = ev::RilasciaRighe(lista, piatta, ev::TipoElenco::Piatto, {elenchiRiga(piatta, 1, 2)}, dipendenti);
    EXPECT_EQ(esito.rifiuto, "Attenzione Riga Ordine già in evasione");
    EXPECT_EQ(lista.rowCount(), 2);

    // A customer group adds the rows not yet in the list, once.
    RowSet gruppi = ev::GruppiClienti(db(), {});
    // Read again from the database, so it doesn't carry the marks made in piatta. The group drop
    // still adds just 1/3, which means that rows 1/1 and 1/2 are recognised from the work list
    // itself.
    RowSet dettaglio = ev::DettaglioClienti(db(), {});
    const auto gruppo = ev::TipoElenco::GruppoClienti;
    esito = ev::RilasciaGruppo(lista, gruppi, 0, dettaglio, gruppo, {});
    EXPECT_EQ(esito.aggiunti, 1);
    EXPECT_EQ(righeDi(lista), QStringList({"1/1", "1/2", "1/3"}));
    // With nothing left to add the group is refused, with the plural text; a single row gets the
    // singular one.
    esito = ev::RilasciaGruppo(lista, gruppi, 0, dettaglio, gruppo, {});
    EXPECT_EQ(esito.rifiuto, "Attenzione Righe Ordine già in evasione");
    // Row 1/3 came in through the group, and dropping it alone is refused just the same.
    esito = ev::RilasciaRighe(lista, dettaglio, ev::TipoElenco::DettaglioClienti, {elenchiRiga(dettaglio, 1, 3)}, {});
    EXPECT_EQ(esito.rifiuto, "Attenzione Riga Ordine già in evasione");
    EXPECT_EQ(lista.rowCount(), 3);
}
