#include "core/grid/MimeRegistro.h"
#include "db/Errors.h"
#include "sales/ordini/OrdiniCliente.h"
#include "shipping/ddt/DDTUscita.h"
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/ddt/RigheDDTInCorso.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>

namespace du = ddt_uscita;

TEST(DDTUscitaTotali, ScontiACascataPerQuantita) {
    struct Caso {
        const char* prezzo;
        std::array<const char*, 4> sconti;
        const char* quantita;
        const char* atteso;   // nullptr: no total
    };
    const Caso casi[] = {
        {"100.00", {"10", "5", "0", "0"}, "3", "256.50"},
        // 1.0001 at 50 % is 0.50005, which goes to 0.5000 (ties to even).
        {"1.0001", {"50", "0", "0", "0"}, "10000", "5000.00"},
        {"10", {"0", "0", "0", "0"}, "0.33335", "3.33"},   // the quantity taken with four decimals
        {"2.675", {"0", "0", "0", "0"}, "1", "2.68"},      // two decimals half away from zero
        {nullptr, {"0", "0", "0", "0"}, "3", nullptr},
        {"5", {"0", "0", "0", "0"}, nullptr, nullptr},
    };
    for (const Caso& c : casi) {
        auto v = [](const char* t) { return t ? QVariant::fromValue(Decimal(t)) : QVariant(); };
        const auto totale = du::totaleRiga(v(c.prezzo), v(c.quantita),
                                           {v(c.sconti[0]), v(c.sconti[1]), v(c.sconti[2]), v(c.sconti[3])});
        if (!c.atteso) {
            EXPECT_FALSE(totale.has_value()) << (c.prezzo ? c.prezzo : "-");
        } else {
            ASSERT_TRUE(totale.has_value()) << c.prezzo;
            EXPECT_EQ(totale->toString(2), c.atteso) << c.prezzo;
        }
    }
}

TEST(DDTUscitaStati, StatoRigaDaOrdineCollegato) {
    auto mai = [] { return false; };
    auto sempre = [] { return true; };
    EXPECT_EQ(du::statoRiga("", 1, {}, {}, mai), du::SenzaStato);
    EXPECT_EQ(du::statoRiga("A", 5, "A", 5, mai), du::StatoOk);
    EXPECT_EQ(du::statoRiga("A", 6, "A", 5, mai), du::QuantitaSuperiore);
    EXPECT_EQ(du::statoRiga("B", 1, "A", 5, mai), du::ArticoloNonCorrispondente);
    EXPECT_EQ(du::statoRiga("A", 1, {}, {}, sempre), du::EsisteOrdinePerArticolo);
    EXPECT_EQ(du::statoRiga("A", 1, {}, {}, mai), du::ArticoloNonInOrdine);
    EXPECT_EQ(du::descrizioneStato(du::QuantitaSuperiore), "Quantita in DDT Superiore");
}

class DDTRegoleTest : public DDTTest {
protected:
    RowSet testataNuova(const QString& anno) {
        RowSet t = db().query("SELECT id_ddt_uscita, codice_bolla, anno FROM ddt_uscita WHERE false");
        t.appendRow();
        t.setValue(0, "id_ddt_uscita", 999999999);
        t.setValue(0, "codice_bolla", "999999999");
        t.setValue(0, "anno", anno);
        return t;
    }
    void ddtSalvata(int id, const QString& numero, const QString& anno) {
        db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, codice_soggetto, da_evadere)"
                  " VALUES (:id, :n, :a, 'C1', false)",
                  {{"id", id}, {"n", numero}, {"a", anno}});
    }
};

TEST_F(DDTRegoleTest, NumeroDelPrimoDDTDellAnnoSenzaDomanda) {
    RowSet t = testataNuova("2031");
    int domande = 0;
    UnitOfWork uow(db());
    const int id = du::AssegnaNumeroDDT(db(), t, [&] { return ++domande, false; });
    uow.commit();
    EXPECT_EQ(domande, 0);
    EXPECT_EQ(t.at(0, "id_ddt_uscita").asInteger(), id);
    EXPECT_EQ(t.at(0, "codice_bolla").asString(), "203100001");
}

TEST_F(DDTRegoleTest, NumerazioneDiscordanteRifiutataRiportaTestataANuovo) {
    // The counter says 1 was given, but the highest stored number is 5.
    ddtSalvata(1, "203100005", "2031");
    db().exec("INSERT INTO parametri_contatori (anno, id_ddt_uscita) VALUES (2031, 1)");
    RowSet t = testataNuova("2031");
    {
        UnitOfWork uow(db());
        try {
            du::AssegnaNumeroDDT(db(), t, [] { return false; });
            ADD_FAILURE() << "numerazione accettata";
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), "Errore Assegnazione numero DDT:\r il valore da incrementare risulta:203100005");
        }
    }
    EXPECT_EQ(t.at(0, "id_ddt_uscita").asString(), "999999999");
    EXPECT_EQ(t.at(0, "codice_bolla").asString(), "999999999");
    // "Si" goes on with the counter's next number.
    UnitOfWork uow(db());
    du::AssegnaNumeroDDT(db(), t, [] { return true; });
    EXPECT_EQ(t.at(0, "codice_bolla").asString(), "203100002");
}

// Two stations number a note of one year at once. The other station's save
// holds the year's counter until its commit; ours must read the year's highest
// number and the counter both after that commit, never one before and one
// after: so it asks nothing and takes the next number. (The other station
// also holds the list of years, where a save reading its counter apart from
// the highest number stops between the two reads.)
TEST_F(DDTRegoleTest, DueStazioniNumeranoNellaStessaSerieSenzaDomanda) {
    ddtSalvata(900, "203100001", "2031");
    db().exec("INSERT INTO parametri_contatori (anno, id_ddt_uscita) VALUES (2031, 1)");
    const auto scriviTestata = [](Connection& c, const RowSet& t) {
        c.exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, codice_soggetto, da_evadere)"
               " VALUES (:id, :n, '2031', 'C1', false)",
               {{"id", t.value(0, "id_ddt_uscita")}, {"n", t.value(0, "codice_bolla")}});
    };
    auto altra = altraConnessione();
    auto osservatore = altraConnessione();
    RowSet sua = testataNuova("2031"), nostra = testataNuova("2031");
    UnitOfWork suo(*altra);
    du::AssegnaNumeroDDT(*altra, sua, [] { return false; });
    scriviTestata(*altra, sua);
    altra->exec("LOCK TABLE anni_contatori IN ACCESS EXCLUSIVE MODE");
    int domande = 0;
    const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, suo, [&] {
        UnitOfWork uow(db());
        du::AssegnaNumeroDDT(db(), nostra, [&] { return ++domande, false; });
        scriviTestata(db(), nostra);
        uow.commit();
    });
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(esito.messaggio(), "");
    EXPECT_EQ(domande, 0);
    EXPECT_EQ(sua.at(0, "codice_bolla").asString(), "203100002");
    EXPECT_EQ(nostra.at(0, "codice_bolla").asString(), "203100003");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_bolla, ' ' ORDER BY codice_bolla) FROM ddt_uscita"),
              "203100001 203100002 203100003");
}

namespace {

// The rows of a new note of C1 under VEN as the window shows them.
RowSet righeMostrate(Connection& db) {
    du::OpzioniLista o;
    o.causaleAttiva = true;
    o.soggetto = "C1";
    o.causale = "VEN";
    return du::CaricaRigheInCorso(db, o);
}

int rigaConStato(const RowSet& righe, int stato) {
    for (int r = 0; r < righe.rowCount(); ++r)
        if (!righe.value(r, "stato_errore").isNull() && righe.at(r, "stato_errore").asInteger() == stato) return r;
    return -1;
}

}  // namespace

// The remedies write the note's row onto its order line at once, the line
// being still open: the line rises by what the row ships beyond the order
// quantity it showed (here with the open rest of 2 the save folds into it),
// and every row of the order goes on with the version just written.
TEST_F(DDTRegoleTest, RimediDellaRigaAggiornanoLaRigaOrdineAperta) {
    ordine(100, QString(), QDate(2031, 1, 10), {{"A", 5}, {"A", 2}});
    db().exec("UPDATE ordini_clienti_righe SET rif_riga = 1");
    RigheDDTInCorso lavoro(db());
    lavoro.crea();
    lavoro.inserisci({{"codice_articolo", "A"}, {"quantita", 9}, {"magazzino_provenienza", "MA"},
                      {"id_ordine_cliente", 100}, {"ordine_cliente_numero_riga", 1}, {"posizione_riga_aggiuntiva", 1}});
    lavoro.inserisci({{"codice_articolo", "B"}, {"quantita", 1}, {"magazzino_provenienza", "MA"},
                      {"id_ordine_cliente", 100}, {"ordine_cliente_numero_riga", 1}, {"posizione_riga_aggiuntiva", 2}});
    RowSet righe = righeMostrate(db());
    const int quantita = rigaConStato(righe, du::QuantitaSuperiore);
    const int articolo = rigaConStato(righe, du::ArticoloNonCorrispondente);
    ASSERT_GE(quantita, 0);
    ASSERT_GE(articolo, 0);
    EXPECT_FALSE(du::RisolviDifferenzaOrdine(db(), righe, quantita, du::QuantitaSuperiore, 0));
    EXPECT_EQ(righe.at(quantita, "quantita_ordine").asDecimal(), Decimal(9));
    EXPECT_FALSE(du::RisolviDifferenzaOrdine(db(), righe, articolo, du::ArticoloNonCorrispondente, 0));
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(numero_riga || ':' || codice_articolo || ':' || quantita::int,"
                                   " ' ' ORDER BY numero_riga) FROM ordini_clienti_righe"),
              "1:B:7 2:A:2");
    EXPECT_EQ(righe.value(quantita, "versione_ordine"), ordini::TipoOrdineCliente.leggiVersione(db(), 100));
}

// The window shows a row of 6 A and a row of B on order 100's line of 5 A.
// Another station ships and invoices that line meanwhile, holding the order's
// header: each remedy waits for it and is refused, the order the rows showed
// being gone; a line the rows showed cancelled is refused naming it. The
// line keeps what it was shipped, invoiced or cancelled as.
TEST_F(DDTRegoleTest, RimediDellaRigaNonScrivonoSuUnaRigaOrdineNonAperta) {
    ddtSalvata(77, "203100001", "2031");
    RigheDDTInCorso lavoro(db());
    lavoro.crea();
    for (const int stato : {int(du::ArticoloNonCorrispondente), int(du::QuantitaSuperiore)}) {
        for (const bool altraStazione : {true, false}) {
            SCOPED_TRACE(QString("%1 %2").arg(stato).arg(altraStazione).toStdString());
            db().execScript("DELETE FROM ordini_clienti; DELETE FROM fatture_vendita;");
            ordine(100, QString(), QDate(2031, 1, 10), {{"A", 5}});
            if (!altraStazione) db().exec("UPDATE ordini_clienti_righe SET stato_riga = 2");
            lavoro.svuota();
            lavoro.inserisci({{"codice_articolo", "A"}, {"quantita", 6}, {"id_ordine_cliente", 100},
                              {"ordine_cliente_numero_riga", 1}, {"posizione_riga_aggiuntiva", 1}});
            lavoro.inserisci({{"codice_articolo", "B"}, {"quantita", 1}, {"id_ordine_cliente", 100},
                              {"ordine_cliente_numero_riga", 1}, {"posizione_riga_aggiuntiva", 2}});
            RowSet righe = righeMostrate(db());
            const int r = rigaConStato(righe, stato);
            ASSERT_GE(r, 0);
            const auto rimedio = [&] { du::RisolviDifferenzaOrdine(db(), righe, r, stato, 0); };
            QString errore;
            if (altraStazione) {
                auto altra = altraConnessione();
                auto osservatore = altraConnessione();
                UnitOfWork suo(*altra);
                altra->query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 100 FOR UPDATE");
                altra->execScript("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno,"
                                  "  codice_soggetto) VALUES (900, 7, 2031, 'C1');"
                                  "UPDATE ordini_clienti_righe SET stato_riga = 1, id_ddt_uscita = 77,"
                                  "  riga_ddt_uscita = 1, id_fattura_vendita = 900;");
                const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, suo, rimedio);
                EXPECT_TRUE(esito.inAttesa);
                errore = esito.messaggio();
                EXPECT_EQ(errore, "Il record è stato modificato o eliminato da un altro utente");
            } else {
                try {
                    rimedio();
                } catch (const EKvaError& e) {
                    errore = e.messaggio();
                }
                EXPECT_EQ(errore, "Impossibile aggiornare l'ordine cliente N° 100: la riga 1 non è più da evadere "
                                  "(già evasa, fatturata o annullata)");
            }
            EXPECT_FALSE(db().inTransaction());
            EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo || ':' || quantita::int || ':' || stato_riga"
                                           " FROM ordini_clienti_righe WHERE id_ordine_cliente = 100"),
                      altraStazione ? "A:5:1" : "A:5:2");
        }
    }
}

TEST_F(DDTRegoleTest, SbloccoRifiutatoSeFatturatoOOrdineConRigheAnnullate) {
    ddtSalvata(10, "203100001", "2031");
    db().execScript("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, codice_soggetto)"
                    "  VALUES (900, 77, 2031, 'C1');"
                    "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, id_ddt_uscita)"
                    "  VALUES (900, 1, 10);");
    const auto sblocca = [&] { du::SbloccaDDT(db(), 10, du::TipoDDTUscita.leggiVersione(db(), 10)); };
    try {
        sblocca();
        ADD_FAILURE() << "sbloccato";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Impossibile annullare/modificare il DDT perchè già fatturato con la fattura N°77");
    }
    db().exec("DELETE FROM fatture_vendita_righe");
    // The note ships line 1 of order 300, a line cancelled afterwards shares its reference.
    ordine(300, QString(), QDate(2031, 1, 2), {{"A", 5}, {"A", 2}});
    db().execScript("UPDATE ordini_clienti_righe SET rif_riga = 1;"
                    "UPDATE ordini_clienti_righe SET stato_riga = 2 WHERE numero_riga = 2;"
                    "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, quantita, id_ordine_cliente,"
                    "  ordine_cliente_numero_riga) VALUES (10, 1, 'A', 5, 300, 1);");
    try {
        sblocca();
        ADD_FAILURE() << "sbloccato";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Impossibile annullare/modificare il DDT:\rLa DDT è associata all' Ordine Cliente 300"
                                 " per il quale sono state succesivamente Annullate Righe\r"
                                 "Procedere prima al ripristino delle righe e poi riaprire la DDT");
    }
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 0");
    EXPECT_NO_THROW(sblocca());
    EXPECT_FALSE(db().inTransaction());
}

// A window holds a stored note while another station saves it again: the
// unlock waits for that save's commit on the note's header and is refused, so
// no change starts from the copy the other station has just replaced.
TEST_F(DDTRegoleTest, SbloccoDiUnaCopiaSalvataAltroveRifiutato) {
    ddtSalvata(10, "203100001", "2031");
    const QVariant letta = du::TipoDDTUscita.leggiVersione(db(), 10);
    auto altra = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork suo(*altra);
    altra->exec("UPDATE ddt_uscita SET note = 'Salvato altrove' WHERE id_ddt_uscita = 10");
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, suo, [&] { du::SbloccaDDT(db(), 10, letta); });
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(esito.messaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<QString>("SELECT note FROM ddt_uscita WHERE id_ddt_uscita = 10"), "Salvato altrove");
}

TEST_F(DDTRegoleTest, EliminaInUnaSolaUnitaDiLavoro) {
    ddtSalvata(10, "203100001", "2031");
    ddtSalvata(11, "203100002", "2031");
    QList<int> annullati;
    du::TipoDDTUscita.elimina(db(), 10, du::TipoDDTUscita.leggiVersione(db(), 10), [&](const DocumentoBloccato& d) { du::EliminaDDT(d, [&](Connection&, int id) { annullati << id; }); });
    EXPECT_EQ(annullati, QList<int>{10});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita"), 1);
    // A failing undo leaves the note and everything the undo wrote as they were.
    auto fallisce = [](Connection& c, int id) {
        c.exec("UPDATE ddt_uscita SET note = 'toccata' WHERE id_ddt_uscita = :id", {{"id", id}});
        throw EKvaError("annullamento fallito");
    };
    EXPECT_THROW(du::TipoDDTUscita.elimina(db(), 11, du::TipoDDTUscita.leggiVersione(db(), 11), [&](const DocumentoBloccato& d) { du::EliminaDDT(d, fallisce); }), EKvaError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita WHERE note IS NULL"), 1);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(DDTRegoleTest, RiferimentoOrdine) {
    ordine(500, "ABC", QDate(2025, 3, 5), {{"A", 1}});
    ordine(501, "ABC del 01/02", QDate(2025, 3, 5), {{"A", 1}});
    ordine(502, QString(), QDate(2025, 3, 6), {{"A", 1}});
    ordine(503, "X", QDate(2025, 3, 6), {{"A", 1}});
    db().exec("UPDATE ordini_clienti SET generato_da_ddt = true WHERE id_ordine_cliente = 503");
    EXPECT_EQ(du::RiferimentoOrdine(db(), 500, true), "Rif. Vs Ordine ABC del 05/03/2025");
    EXPECT_EQ(du::RiferimentoOrdine(db(), 501, true), "Rif. Vs Ordine ABC del 01/02");
    EXPECT_EQ(du::RiferimentoOrdine(db(), 502, true), "Rif. Ns Ordine 502 del 06/03/2025");
    EXPECT_EQ(du::RiferimentoOrdine(db(), 503, true), "");
}

TEST_F(DDTRegoleTest, IntestatarioSenzaPartitaIvaPrendeIlCodiceFiscale) {
    const du::Intestatario c2 = du::leggiIntestatario(db(), "c2", false);
    ASSERT_TRUE(c2.trovato);
    EXPECT_EQ(c2.partitaIva, "BTABTA80A01H501Z");
    EXPECT_TRUE(c2.codiceAgente.isNull());
    const du::Intestatario c1 = du::leggiIntestatario(db(), "C1", false);
    EXPECT_EQ(c1.partitaIva, "01234567890");
    EXPECT_EQ(c1.testoAgente, "Rossi Mario");
    // A supplier is no addressee of an active note, and the other way round.
    EXPECT_FALSE(du::leggiIntestatario(db(), "F1", false).trovato);
    EXPECT_TRUE(du::leggiIntestatario(db(), "F1", true).trovato);
}

TEST_F(DDTRegoleTest, EsplosoPrimoLivelloMoltiplicaEsattamente) {
    db().execScript("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (80, 'K', 0);"
                    "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita)"
                    "  VALUES (80, 10, 'A', 2), (80, 10, 'B', 0.5);");
    const RowSet e = du::EsplosoPrimoLivello(db(), 80, Decimal(3));
    ASSERT_EQ(e.rowCount(), 2);
    EXPECT_EQ(e.at(0, "codice_articolo").asString(), "A");
    EXPECT_EQ(e.at(0, "quantita").asDecimal(), Decimal(6));
    EXPECT_EQ(e.at(1, "quantita").asDecimal(), Decimal("1.5"));
    EXPECT_EQ(du::CaricaRevisioni(db(), "K"), QStringList{"0"});
    EXPECT_TRUE(du::EsplosoPrimoLivello(db(), QVariant(), Decimal(3)).isEmpty());
}

namespace {

RowSet copiaRighe(std::initializer_list<const char*> colonne, std::initializer_list<QVariantList> righe) {
    std::vector<RowSet::Colonna> c;
    for (const char* nome : colonne) c.push_back(RowSet::Colonna{nome});
    RowSet rs(std::move(c));
    for (const QVariantList& valori : righe) {
        const int r = rs.appendRow();
        int i = 0;
        for (const char* nome : colonne) rs.setValue(r, nome, valori.value(i++));
    }
    return rs;
}

}  // namespace

// A drag from the ready-packing lists finds its lines by every key column, in the drag's order;
// what the list no longer holds is passed over. The mark goes on every line of the value.
TEST(DDTUscitaCopia, RigheTrascinateEMarcate) {
    RowSet soggetti = copiaRighe({"codice_soggetto", "precarico_causale", "inserito"},
                                 {{"C1", "VEN", false}, {"C1", "RES", false}, {"C2", "VEN", false}});
    PayloadRegistro p;
    p.registro = "gridSoggettiPacking";
    for (const auto& [soggetto, causale] : {std::pair{"C2", "VEN"}, std::pair{"C1", "RES"}, std::pair{"C3", "VEN"}})
        p.righe << RigaRegistro{{soggetto, causale}, {{"codice_soggetto", soggetto}, {"precarico_causale", causale}}};
    EXPECT_EQ(du::righeTrascinate(soggetti, p, {"codice_soggetto", "precarico_causale"}), QList<int>({2, 1}));
    EXPECT_EQ(du::righeTrascinate(soggetti, p, {"codice_soggetto"}), QList<int>({2, 0}));

    RowSet lista = copiaRighe({"id_packing", "inserito"}, {{7, false}, {12, false}});
    PayloadRegistro l;
    l.righe << RigaRegistro{{12}, {{"id_packing", 12}}};
    EXPECT_EQ(du::righeTrascinate(lista, l, {"id_packing"}), QList<int>({1}));

    du::segnaInserito(soggetti, "codice_soggetto", "C1");
    EXPECT_TRUE(soggetti.at(0, "inserito").asBoolean());
    EXPECT_TRUE(soggetti.at(1, "inserito").asBoolean());
    EXPECT_FALSE(soggetti.at(2, "inserito").asBoolean());
}

// The addressee's first address goes to the destination only while the header names none;
// the destination's address in the list is the header's serial, else the fiscal one.
TEST(DDTUscitaCopia, IndirizziDellIntestatarioEDellaDestinazione) {
    const char* colonne[] = {"codice_soggetto", "nome_intestatario", "partita_iva", "codice_modalita_pagamento",
                             "codice_termine_pagamento", "codice_agente", "indirizzo_intestatario",
                             "cap_intestatario", "citta_intestatario", "provincia_intestatario",
                             "stato_intestatario", "nome_destinatario", "indirizzo_destinatario", "cap_destinatario",
                             "citta_destinatario", "provincia_destinatario", "stato_destinatario",
                             "seriale_indirizzo_destinazione"};
    std::vector<RowSet::Colonna> c;
    for (const char* nome : colonne) c.push_back(RowSet::Colonna{nome});
    du::Intestatario s;
    s.codice = "C1";
    s.nome = "Alfa Srl";
    s.primoIndirizzo = du::Indirizzo{5, "Alfa Srl", "Via Roma 1", "20100", "Milano", "MI", "IT"};

    RowSet vuota(c);
    vuota.appendRow();
    du::applicaIntestatario(vuota, s);
    EXPECT_EQ(vuota.at(0, "indirizzo_destinatario").asString(), "Via Roma 1");
    EXPECT_EQ(vuota.value(0, "seriale_indirizzo_destinazione").toInt(), 5);
    EXPECT_TRUE(vuota.value(0, "partita_iva").isNull());
    EXPECT_FALSE(du::destinazioneDiversa(vuota));

    RowSet conDestinazione(c);
    conDestinazione.appendRow();
    conDestinazione.setValue(0, "nome_destinatario", "Beta Spa");
    conDestinazione.setValue(0, "indirizzo_destinatario", "Via Po 2");
    du::applicaIntestatario(conDestinazione, s);
    EXPECT_EQ(conDestinazione.at(0, "indirizzo_intestatario").asString(), "Via Roma 1");
    EXPECT_EQ(conDestinazione.at(0, "indirizzo_destinatario").asString(), "Via Po 2");
    EXPECT_TRUE(du::destinazioneDiversa(conDestinazione));
    du::destinazioneComeIntestatario(conDestinazione, 5);
    EXPECT_FALSE(du::destinazioneDiversa(conDestinazione));

    const RowSet indirizzi = copiaRighe({"seriale_indirizzi", "flag_indirizzo_fiscale"},
                                        {{3, false}, {5, true}, {9, false}});
    EXPECT_EQ(du::indirizzoDestinazione(indirizzi, 9), 2);
    EXPECT_EQ(du::indirizzoDestinazione(indirizzi, QVariant()), 1);
    EXPECT_EQ(du::indirizzoDestinazione(indirizzi, 4), -1);
}
