#include "sales/ordini/DettagliOrdine.h"
#include "sales/ordini/OrdiniCliente.h"
#include "sales/ordini/StampaOrdini.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace {

// Customer C1 (contacts "Bianchi" and "Anna"), articles A1 (VAT 22, secondary
// code) and A2; order 7 of C1 by user "mrossi" ("Mario Rossi"), carrier V1,
// delivery 2030-06-10, with lines 1 (A1 x 2 at 10, state 0, due 2030-06-10),
// 2 (A2 x 1 at 5, state 1) and 3 (free text, state 0).
class StampaDettagliTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva)"
            "  VALUES ('22', 'Iva 22', 22), ('E8', 'Esente', 0);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, email)"
            "  VALUES ('C1', 'Alfa Srl', true, 'ordini@alfa.it');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, email)"
            "  VALUES ('C1', 'Bianchi', 'mailto:bianchi@alfa.it'), ('C1', 'Anna', 'anna@alfa.it');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva,"
            "  codice_articolo_secondario, descrizione_secondaria)"
            "  VALUES ('A1', 'Vite', 'MP', '22', 'S-A1', 'Screw'), ('A2', 'Dado', 'MP', '22', NULL, NULL);"
            "INSERT INTO vettori (codice_vettore, nome_vettore) VALUES ('V1', 'Veloce Spa');"
            "INSERT INTO utenti_software (nome_utente, nome_completo, e_mail)"
            "  VALUES ('mrossi', 'Mario Rossi', 'mario@noi.it'), ('mrossi2', 'Mario Rossi', 'altro@noi.it');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, data_consegna_prevista, codice_soggetto,"
            "  referente, relatore_ordine, codice_vettore)"
            "  VALUES (7, '2030-06-01', '2030-06-10', 'C1', 'Bianchi', 'mrossi', 'V1');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            "  descrizione_riga, quantita, prezzo_unitario, stato_riga, data_consegna_prevista) VALUES"
            "  (7, 1, 1, 'A1', 'Vite', 2, 10, 0, '2030-06-10'),"
            "  (7, 2, 2, 'A2', 'Dado', 1, 5, 1, '2030-06-10'),"
            "  (7, 3, 3, NULL, 'Trasporto', 1, 0, 0, '2030-06-10');");
    }
    DatiOrdine ordine(bool vistaDettagli) {
        DatiOrdine d;
        ordini::carica(db(), d, 7, vistaDettagli);
        return d;
    }
    static QStringList colonna(const RowSet& r, const char* campo) {
        QStringList valori;
        for (int i = 0; i < r.rowCount(); ++i) valori << r.at(i, campo).asString();
        return valori;
    }
};

// The VAT code of a line for a customer exempt in a period: the exemption
// code strictly inside it, the article's code on its first and last day and
// outside; without period every article line takes the exemption code; a
// line without article none.
TEST_F(StampaDettagliTest, CodiceIvaDelleRigheConEsenzioneAPeriodo) {
    db().exec("UPDATE codici_iva SET data_esenzione = true WHERE codice_iva = 'E8'");
    db().exec("UPDATE clienti_fornitori SET non_soggetto_iva = true, codice_esenzione = 'E8',"
              " data_inizio_esenzione = '2030-06-01', data_fine_esenzione = '2030-06-30'");
    db().exec("UPDATE ordini_clienti_righe SET codice_articolo = 'A1', data_consegna_prevista = d.data"
              " FROM (VALUES (1, DATE '2030-06-15'), (2, DATE '2030-06-01'), (3, DATE '2030-06-30')) AS d(n, data)"
              " WHERE numero_riga = d.n");
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
              " quantita, stato_riga, data_consegna_prevista) VALUES (7, 4, 4, 'A1', 1, 0, '2030-07-01'),"
              " (7, 5, 5, NULL, 1, 0, '2030-06-15')");
    DatiOrdine d = ordine(true);
    RowSet r = stampaOrdini::righeStampa(db(), d.righe, d.testata, true);
    EXPECT_EQ(colonna(r, "codice_iva"), QStringList({"E8", "22", "22", "22", ""}));
    EXPECT_EQ(r.at(0, "codice_articolo_secondario").asString(), "S-A1");
    EXPECT_EQ(r.at(0, "descrizione_secondaria").asString(), "Screw");

    db().exec("UPDATE codici_iva SET data_esenzione = false WHERE codice_iva = 'E8'");
    d = ordine(true);
    r = stampaOrdini::righeStampa(db(), d.righe, d.testata, true);
    EXPECT_EQ(colonna(r, "codice_iva"), QStringList({"E8", "E8", "E8", "E8", ""}));
}

// The print lines carry the grid's lines with their worked-out values; the
// outputs limited to lines to fulfil take the order's lines in state 0 in
// either view (the standard view shows no states).
TEST_F(StampaDettagliTest, RigheDaStamparePerVistaEStato) {
    db().exec("UPDATE ordini_clienti_righe SET sconto_1 = 10, sconto_2 = 5 WHERE numero_riga = 1");
    for (const bool dettagli : {true, false}) {
        const DatiOrdine d = ordine(dettagli);
        const RowSet tutte = stampaOrdini::righeDaStampare(db(), d, false);
        const RowSet daEvadere = stampaOrdini::righeDaStampare(db(), d, true);
        EXPECT_EQ(colonna(daEvadere, "descrizione_riga"), QStringList({"Vite", "Trasporto"})) << dettagli;
        EXPECT_EQ(daEvadere.at(0, "sub_totale").asDecimal(), Decimal("17.1")) << dettagli;
        EXPECT_EQ(daEvadere.at(0, "sconto_totale").asString(), "10+5");
        EXPECT_EQ(tutte.rowCount(), 3) << dettagli;
    }
}

TEST_F(StampaDettagliTest, VariabiliDellaStampa) {
    DatiOrdine d = ordine(true);
    QVariantMap v = stampaOrdini::datiStampa(db(), d, false).variabili;
    EXPECT_EQ(v.value("ruolo").toString(), "Segreteria Commerciale");
    EXPECT_EQ(v.value("ragSociale").toString(), "Alfa Srl");
    EXPECT_EQ(v.value("relatore").toString(), "Mario Rossi");
    EXPECT_EQ(Campo(v.value("totale")).asDecimal(), Decimal(25));
    EXPECT_EQ(v.value("corriere").toString(), "Veloce Spa");

    db().execScript(
        "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (1, 'Rossi', 'Mario');"
        "UPDATE utenti_software SET id_operatore = 1 WHERE nome_utente = 'mrossi';"
        "INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo)"
        "  VALUES ('RC', 'Responsabile Commerciale');"
        "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio)"
        "  VALUES (1, 'RC', '2020-01-01');"
        "UPDATE ordini_clienti SET codice_vettore = NULL, note = '<p>Consegna al <b>mattino</b></p>';");
    d = ordine(true);
    v = stampaOrdini::datiStampa(db(), d, false).variabili;
    EXPECT_EQ(v.value("ruolo").toString(), "Responsabile Commerciale");
    EXPECT_EQ(v.value("corriere").toString(), " ");   // an order without carrier: a single blank
    EXPECT_EQ(v.value("note").toString(), "Consegna al mattino");
}

// The contact named as the order's referente (its "mailto:" dropped), else
// the customer's own address; the sender by user name, whom another user
// of the same shown name does not replace; texts with the header's columns.
TEST_F(StampaDettagliTest, EmailDiConfermaDestinatarioMittenteETesti) {
    db().execScript(
        "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
        "  ('ORDINI CLIENTI', 'EMAIL', 'OGGETTO', 'Conferma ordine <id_ordine_cliente>'),"
        "  ('ORDINI CLIENTI', 'EMAIL', 'TESTO', 'Gentile <referente>, in allegato.'),"
        "  ('ORDINI CLIENTI', 'EMAIL', 'CC', 'archivio@noi.it');");
    stampaOrdini::Email e = stampaOrdini::emailConferma(db(), ordine(true).testata);
    EXPECT_EQ(e.a.nome, "Bianchi");
    EXPECT_EQ(e.a.email, "bianchi@alfa.it");
    EXPECT_EQ(e.da.nome, "Mario Rossi");
    EXPECT_EQ(e.da.email, "mario@noi.it");
    EXPECT_EQ(e.oggetto, "Conferma ordine 7");
    EXPECT_EQ(e.corpo, "Gentile Bianchi, in allegato.");
    EXPECT_EQ(e.copia, "archivio@noi.it");
    EXPECT_EQ(e.allegato, "Ordine_n7.pdf");

    db().exec("UPDATE ordini_clienti SET referente = 'Nessuno', relatore_ordine = 'mrossi2'");
    e = stampaOrdini::emailConferma(db(), ordine(true).testata);
    EXPECT_EQ(e.a.nome, "Alfa Srl");
    EXPECT_EQ(e.a.email, "ordini@alfa.it");
    EXPECT_EQ(e.da.email, "altro@noi.it");
}

// ---- detail panels --------------------------------------------------------------------------

// The stock rule of "Calcola Giacenze": free-zone, inspection and
// non-conforming warehouses and phase rows do not count; each line with an
// article gets a row, in order, by its revision when it has one.
TEST_F(StampaDettagliTest, GiacenzeSenzaZonaFranca) {
    db().execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_zona_franca, determina_giacenza)"
        "  VALUES ('ZF', 'Zona franca', true, true), ('M1', 'Principale', false, true);"
        "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino, quantita_movimento,"
        "  fase) VALUES ('A1', 0, 'ZF', 50, NULL), ('A2', 0, 'M1', 4, NULL), ('A2', 1, 'M1', 3, NULL),"
        "  ('A2', 1, 'M1', 100, 10), ('A2', 0, 'AI00', 9, NULL);");
    db().exec("UPDATE ordini_clienti_righe SET revisione_articolo = 1 WHERE numero_riga = 2");
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
              " quantita, stato_riga) VALUES (7, 4, 4, 'A2', 1, 0)");
    const RowSet g = dettagliOrdine::giacenze(db(), ordine(true).righe);
    EXPECT_EQ(colonna(g, "codice_articolo"), QStringList({"A1", "A2", "A2"}));
    EXPECT_EQ(colonna(g, "revisione_articolo"), QStringList({"", "1", ""}));
    ASSERT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.at(0, "giacenza").asDecimal(), Decimal(0));
    EXPECT_EQ(g.at(1, "giacenza").asDecimal(), Decimal(3));
    EXPECT_EQ(g.at(2, "giacenza").asDecimal(), Decimal(7));
}

// Movements of an article in two units: the stock is that of the first unit
// found, never a sum of kilograms and pieces.
TEST_F(StampaDettagliTest, GiacenzeDallaPrimaUnitaDiMisura) {
    db().execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Principale');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, codice_unita_misura)"
        "  VALUES ('A1', 'M1', 5, 'PZ'), ('A1', 'M1', 2.5, 'KG'), ('A1', 'M1', 1.5, 'KG'), ('A2', 'M1', 6, NULL);");
    const RowSet g = dettagliOrdine::giacenze(db(), ordine(true).righe);
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.at(0, "giacenza").asDecimal(), Decimal(4));
    EXPECT_EQ(g.at(1, "giacenza").asDecimal(), Decimal(6));
}

// The processing list: the job orders linked to the order and article, then
// the netting rows of the article up to the line's date without "AO", each
// kind with its text ("SM" read as "DM"), by date.
TEST_F(StampaDettagliTest, DatiLavorazioneTipiETesti) {
    db().execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Principale');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento)"
        "  VALUES ('A1', 'M1', 40);"
        "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, quantita_prodotta, chiusa,"
        "  data_chiusura, data_chiusura_prevista)"
        "  VALUES ('900', 'A1', 5, 0, false, '2030-06-05', '2030-06-05'),"
        "         ('901', 'A1', 8, 2, false, NULL, '2031-01-01');"
        "INSERT INTO legami_pianificazione (codice_commessa, codice_articolo, id_ordine_cliente, numero_riga)"
        "  VALUES ('900', 'A1', 7, 1);"
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore) VALUES ('F1', 'Forn', true);"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (30, 'F1');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
        "  stato_riga, data_consegna_prevista) VALUES (30, 1, 'A1', 6, 0, '2030-06-03');");
    const DatiOrdine d = ordine(true);
    const dettagliOrdine::RigaFocalizzata r = dettagliOrdine::rigaFocalizzata(d.righe, 0, 7, true);
    const QDate al = dettagliOrdine::dataFineLavorazione(d.testata.value(0, "data_consegna_prevista"),
                                                         d.righe.value(0, "data_consegna_prevista"), QDate(2030, 6, 2));
    EXPECT_EQ(al, QDate(2030, 6, 10));
    const RowSet l = dettagliOrdine::datiLavorazione(db(), r, QDate(2030, 6, 2), al);
    QStringList righe;
    for (int i = 0; i < l.rowCount(); ++i)
        righe << l.at(i, "tipo").asString() + "|" + l.at(i, "descrizione").asString() + "|" +
                     l.at(i, "numero").asString() + "|" + l.at(i, "quantita").asDecimal().toString();
    EXPECT_EQ(righe, QStringList({"SM|Disponibilità Magazzino||40", "DM|Disponibilità Magazzino|DISPONIBILITA|40",
                                  "Commessa|Commessa|900|5", "AC|Approvigionamento per Commesse|900|5",
                                  "IO|Impegno per Ordine|7|-2"}));
    // Without a delivery date on the header the list ends today.
    EXPECT_EQ(dettagliOrdine::dataFineLavorazione(QVariant(), QDate(2030, 6, 10), QDate(2030, 6, 2)),
              QDate(2030, 6, 2));
    EXPECT_EQ(dettagliOrdine::descrizioneTipo("DM"), "Disponibilità Magazzino");
}

// The documents of a line: in the detail view its own (a line without
// delivery note and invoice has none), in the standard view those of its article.
TEST_F(StampaDettagliTest, DocumentiDiEvasioneEPrelievo) {
    db().execScript(
        "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla) VALUES (40, '202600040', '2030-06-05');"
        "UPDATE ordini_clienti_righe SET codice_articolo = 'A1', id_ddt_uscita = 40, riga_ddt_uscita = 1"
        "  WHERE numero_riga = 2;"
        "INSERT INTO picking_list (id_picking_list) VALUES (12);"
        "INSERT INTO picking_list_righe (id_picking_list, id_ordine_cliente, rif_riga, codice_articolo,"
        "  quantita_da_prelevare) VALUES (12, 7, 1, 'A1', 2);");
    const DatiOrdine dettagli = ordine(true);
    auto documenti = [&](const DatiOrdine& d, int riga) {
        return dettagliOrdine::documentiEvasione(
            db(), dettagliOrdine::rigaFocalizzata(d.righe, riga, 7, d.vistaDettagli));
    };
    EXPECT_EQ(documenti(dettagli, 0).rowCount(), 0);
    const RowSet propri = documenti(dettagli, 1);
    ASSERT_EQ(propri.rowCount(), 1);
    EXPECT_EQ(propri.at(0, "codice_bolla").asString(), "202600040");
    const DatiOrdine standard = ordine(false);
    EXPECT_EQ(colonna(documenti(standard, 0), "numero_riga"), QStringList({"2"}));   // A1 of line 1
    const RowSet prelievi = dettagliOrdine::documentiPrelievo(
        db(), dettagliOrdine::rigaFocalizzata(dettagli.righe, 0, 7, true));
    EXPECT_EQ(colonna(prelievi, "id_picking_list"), QStringList({"12"}));
    EXPECT_EQ(dettagliOrdine::documentiPrelievo(db(), dettagliOrdine::rigaFocalizzata(dettagli.righe, 1, 7, true))
                  .rowCount(),
              0);
}

TEST_F(StampaDettagliTest, MaterialiVincolatiFiltratiERiepilogati) {
    db().execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Principale');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
        "  codice_vincolo_di_magazzino) VALUES ('A1', 'M1', 5, '7'), ('A1', 'M1', -2, '7'), ('A2', 'M1', 1, '7'),"
        "  ('A2', 'AI00', 9, '7'), ('A1', 'M1', 50, '8');");
    EXPECT_EQ(dettagliOrdine::materialiVincolati(db(), 7, "", false).rowCount(), 3);
    const RowSet g = dettagliOrdine::materialiVincolati(db(), 7, "", true);
    EXPECT_EQ(colonna(g, "codice_articolo"), QStringList({"A1", "A2"}));
    EXPECT_EQ(g.at(0, "giacenza").asDecimal(), Decimal(3));
    // Code or description, case aside; "%" is only a character.
    EXPECT_EQ(colonna(dettagliOrdine::materialiVincolati(db(), 7, "dAD", true), "codice_articolo"),
              QStringList({"A2"}));
    EXPECT_EQ(dettagliOrdine::materialiVincolati(db(), 7, "%", true).rowCount(), 0);
}

}  // namespace
