// Customer orders and the offers they take, from two stations on the
// demonstration data: a stale order copy keeps what shipping wrote, an
// offer line goes into one order, an order's delete waits for a DDT that
// ships one of its lines, and an offer's renumbering keeps the orders'
// links.
#include "core/Gestione.h"
#include "db/Errors.h"
#include "db/Migrazioni.h"
#include "sales/offerte/Offerte.h"
#include "sales/ordini/OrdiniCliente.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>

namespace {

QVariant d(int v) { return QVariant::fromValue(Decimal(v)); }

class OrdiniDueStazioni : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        migrazioni::caricaCartella(db(), migrazioni::cartellaDemo());
        const RowSet c = db().query("SELECT codice_termine_pagamento, codice_modalita_pagamento"
                                    "  FROM clienti_fornitori WHERE codice_soggetto = 'CL0001'");
        termini_ = {c.at(0, "codice_termine_pagamento").asString()};
        modalita_ = {c.at(0, "codice_modalita_pagamento").asString()};
    }

    static QDateTime adesso() { return QDateTime::currentDateTime(); }

    // A new order of CL0001 with causal "101" and no lines, on `c`.
    DatiOrdine nuovoOrdine(Connection& c) {
        DatiOrdine o;
        ordini::nuovo(c, o, QDate::currentDate());
        ordini::impostaCliente(c, o, "CL0001", termini_, modalita_);
        o.testata.setValue(0, "codice_causale", "101");
        return o;
    }
    // A stored order of CL0001 with the valve and its lever.
    QVariant ordineConRighe(Connection& c) {
        DatiOrdine o = nuovoOrdine(c);
        for (const char* articolo : {"VS-DN20", "LEVA-DN20"}) {
            const int r = ordini::aggiungiArticolo(c, o, articolo, QString::fromLatin1(articolo), "PZ", false, adesso());
            ordini::impostaQuantita(c, o, r, d(9));
        }
        return ordini::salva(c, o, {});
    }
    // An offer of CL0001 with rows 1 VS-DN20, 2 GUARN-PTFE-DN20, 3 LEVA-DN20.
    int nuovaOfferta() {
        DatiOfferta o;
        offerte::nuovo(db(), o, QDate::currentDate());
        offerte::impostaCliente(db(), o, "CL0001");
        for (const char* articolo : {"VS-DN20", "GUARN-PTFE-DN20", "LEVA-DN20"}) {
            const int r = offerte::aggiungiArticolo(db(), o, articolo, QString::fromLatin1(articolo), "PZ", QVariant(),
                                                    adesso());
            offerte::impostaQuantita(db(), o, r, d(4));
        }
        return offerte::salva(db(), o).toInt();
    }
    // A new order on `c` holding the untaken lines of the offer.
    DatiOrdine ordineDaOfferta(Connection& c, int offerta) {
        DatiOrdine o = nuovoOrdine(c);
        const ordini::EsitoOfferta esito = ordini::aggiungiRigheOfferta(c, o, offerta, adesso(), termini_, modalita_);
        EXPECT_TRUE(esito.errore.isEmpty()) << esito.errore.toStdString();
        EXPECT_GT(esito.aggiunte, 0);
        return o;
    }

    // The offer lines marked as taken, by number.
    QString prese(int offerta) {
        return db().scalar<QString>("SELECT coalesce(string_agg(numero_riga::text, ' ' ORDER BY numero_riga), '')"
                                    "  FROM offerte_clienti_righe WHERE id_offerta = :id AND trasformata_in_ordine",
                                    {{"id", offerta}});
    }
    // "order line -> offer line (article)" of every order line taken from the offer.
    QString legami(int offerta) {
        return db().scalar<QString>(
            "SELECT coalesce(string_agg(r.id_ordine_cliente || '.' || r.numero_riga || '>' || r.riga_offerta"
            "       || '(' || r.codice_articolo || ')', ' ' ORDER BY r.id_ordine_cliente, r.numero_riga), '')"
            "  FROM ordini_clienti_righe r WHERE r.id_offerta = :id",
            {{"id", offerta}});
    }
    // The offer rows as "number article", by number.
    QString righeOfferta(int offerta) {
        return db().scalar<QString>("SELECT string_agg(numero_riga || ' ' || codice_articolo, ', ' ORDER BY numero_riga)"
                                    "  FROM offerte_clienti_righe WHERE id_offerta = :id",
                                    {{"id", offerta}});
    }
    int contaOrdini() { return db().scalar<int>("SELECT count(*) FROM ordini_clienti"); }

    // The other station runs a real save of `o` inside `uow`, left open for
    // the caller to commit: the parts of the save, as the save writes them.
    static void salvaSenzaConfermare(Connection& c, UnitOfWork& uow, DatiOrdine& o) {
        ordini::preparaSalvataggio(c, o, {});
        gestione::SalvataggioGestione s;
        ordini::impostaSalvataggio(s, o);
        gestione::ChiaviRecord k = s.chiavi();
        for (const gestione::ParteSalvataggio& p : s.parti())
            if ((!p.modificata || p.modificata()) && p.scrivi) p.scrivi(uow, k);
    }
    static QString messaggio(const std::exception_ptr& e) {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const EKvaError& k) {
            return k.messaggio();
        }
        return QString();
    }

    QStringList termini_, modalita_;
};

// A DDT ships line 1 while a copy loaded before is saved with that line's
// delivery date changed: the save waits for the DDT's lock on the order,
// then finds the order changed and is refused; the line keeps its state,
// date and DDT.
TEST_F(OrdiniDueStazioni, CopiaSuperataNonRiscriveCioCheHaScrittoLaSpedizione) {
    const QVariant id = ordineConRighe(db());
    DatiOrdine copia;
    ordini::carica(db(), copia, id, true);
    copia.righe.setValue(0, "data_consegna_prevista", QDate::currentDate().addDays(30));

    auto spedizione = altraConnessione();
    UnitOfWork ddt(*spedizione);
    spedizione->exec("INSERT INTO ddt_uscita (id_ddt_uscita) VALUES (41)");
    spedizione->query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = :id FOR UPDATE", {{"id", id}});
    spedizione->exec("UPDATE ordini_clienti_righe SET stato_riga = 1, id_ddt_uscita = 41, riga_ddt_uscita = 1,"
                     " data_operazione = '2026-03-02 10:00' WHERE id_ordine_cliente = :id AND numero_riga = 1",
                     {{"id", id}});
    auto osservatore = altraConnessione();
    const auto esito = dopoLAltraStazione(db(), *osservatore, ddt, [&] { ordini::salva(db(), copia, {}); });
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(messaggio(esito.errore), ERecordModificato().messaggio());
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<QString>("SELECT stato_riga || '/' || id_ddt_uscita || '/' || data_operazione"
                                   "  FROM ordini_clienti_righe WHERE id_ordine_cliente = :id AND numero_riga = 1",
                                   {{"id", id}}),
              "1/41/2026-03-02 10:00:00");
    // A copy loaded now saves.
    ordini::carica(db(), copia, id, true);
    copia.righe.setValue(1, "descrizione_riga", "Leva zincata");
    EXPECT_NO_THROW(ordini::salva(db(), copia, {}));
    EXPECT_EQ(db().scalar<int>("SELECT stato_riga FROM ordini_clienti_righe WHERE id_ordine_cliente = :id"
                               " AND numero_riga = 1",
                               {{"id", id}}),
              1);
}

// Two order windows take the same offer. The other station's save holds the
// offer while ours waits for it; then ours finds the lines taken and is
// refused, naming the first one, and writes nothing.
TEST_F(OrdiniDueStazioni, RigaDiOffertaInUnSoloOrdine) {
    const int offerta = nuovaOfferta();
    const int primaDi = contaOrdini();
    auto stazione = altraConnessione();
    DatiOrdine loro = ordineDaOfferta(*stazione, offerta);
    DatiOrdine nostro = ordineDaOfferta(db(), offerta);

    UnitOfWork altra(*stazione);
    salvaSenzaConfermare(*stazione, altra, loro);
    auto osservatore = altraConnessione();
    const auto esito = dopoLAltraStazione(db(), *osservatore, altra, [&] { ordini::salva(db(), nostro, {}); });
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(messaggio(esito.errore), ordini::messaggioRigaOffertaTrasformata(1, offerta, 0));
    EXPECT_EQ(messaggio(esito.errore),
              QString("Errore: la riga 1 dell'offerta %1 rev. 0 è già stata trasformata in un altro ordine").arg(offerta));
    EXPECT_EQ(contaOrdini(), primaDi + 1);
    EXPECT_EQ(prese(offerta), "1 2 3");
    const QString loroId = Campo(loro.id()).asString();
    EXPECT_EQ(legami(offerta), QString("%1.1>1(VS-DN20) %1.2>2(GUARN-PTFE-DN20) %1.3>3(LEVA-DN20)").arg(loroId));

    // The same when the other order was saved before ours started.
    DatiOrdine terzo = nuovoOrdine(db());
    db().exec("UPDATE offerte_clienti_righe SET trasformata_in_ordine = false WHERE id_offerta = :id AND numero_riga = 3",
              {{"id", offerta}});
    ASSERT_EQ(ordini::aggiungiRigheOfferta(db(), terzo, offerta, adesso(), termini_, modalita_).aggiunte, 1);
    try {
        ordini::salva(db(), terzo, {});
        ADD_FAILURE() << "salvato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ordini::messaggioRigaOffertaTrasformata(3, offerta, 0));
    }
    EXPECT_EQ(contaOrdini(), primaDi + 1);
}

// Two orders holding one offer line (as the race left them before): deleting
// one leaves the line taken; deleting the last gives it back.
TEST_F(OrdiniDueStazioni, EliminazioneLiberaSoloLeRigheCheNessunAltroOrdineTiene) {
    const int offerta = nuovaOfferta();
    DatiOrdine primo = ordineDaOfferta(db(), offerta);
    const QVariant idPrimo = ordini::salva(db(), primo, {});
    auto stazione = altraConnessione();
    const QVariant idSecondo = ordineConRighe(*stazione);
    stazione->exec("UPDATE ordini_clienti_righe SET id_offerta = :offerta, revisione_offerta = 0, riga_offerta = 1"
                   " WHERE id_ordine_cliente = :id AND numero_riga = 1",
                   {{"offerta", offerta}, {"id", idSecondo}});
    ASSERT_EQ(prese(offerta), "1 2 3");

    ordini::TipoOrdineCliente.elimina(*stazione, idSecondo, ordini::leggiVersione(*stazione, idSecondo), ordini::elimina);
    EXPECT_EQ(prese(offerta), "1 2 3");
    ordini::TipoOrdineCliente.elimina(db(), idPrimo, primo.versione, ordini::elimina);
    EXPECT_EQ(prese(offerta), "");
}

// A DDT ships a line of an order while its window deletes it: the delete
// waits for the DDT's lock, reads the line fulfilled and deletes nothing.
TEST_F(OrdiniDueStazioni, EliminazioneRifiutataSeUnDdtEvadeUnaRigaNelFrattempo) {
    const QVariant id = ordineConRighe(db());
    DatiOrdine copia;
    ordini::carica(db(), copia, id, true);
    auto spedizione = altraConnessione();
    UnitOfWork ddt(*spedizione);
    spedizione->query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = :id FOR UPDATE", {{"id", id}});
    spedizione->exec("UPDATE ordini_clienti_righe SET stato_riga = 1 WHERE id_ordine_cliente = :id AND numero_riga = 2",
                     {{"id", id}});
    auto osservatore = altraConnessione();
    // The fulfilled line refuses it with its own message, before the copy is found stale.
    const auto esito =
        dopoLAltraStazione(db(), *osservatore, ddt, [&] { ordini::TipoOrdineCliente.elimina(db(), id, copia.versione, ordini::elimina); });
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(messaggio(esito.errore), ordini::MessaggioRigheEvase);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_ordine_cliente = :id", {{"id", id}}),
              2);
    // The stale copy's delete is refused too, with the same message.
    try {
        ordini::TipoOrdineCliente.elimina(db(), id, copia.versione, ordini::elimina);
        ADD_FAILURE() << "eliminato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ordini::MessaggioRigheEvase);
    }
}

// The offer's rows renumbered by its window's save (a row deleted, a row
// moved): the order lines keep pointing at the rows they took, the marks go
// with the rows, a row an order holds cannot be deleted, and an order copy
// that took rows before the renumbering is refused.
TEST_F(OrdiniDueStazioni, RinumerazioneDellOffertaSeguitaDalleRigheDOrdine) {
    const int offerta = nuovaOfferta();
    // The order takes the lever (row 3) only.
    DatiOrdine ordine = ordineDaOfferta(db(), offerta);
    ordine.righe.deleteRow(0);
    ordine.righe.deleteRow(0);
    const QVariant id = ordini::salva(db(), ordine, {});
    ASSERT_EQ(prese(offerta), "3");
    // Another window takes the rest of the offer meanwhile, not saved yet.
    DatiOrdine tardivo = ordineDaOfferta(db(), offerta);
    ASSERT_EQ(tardivo.righe.rowCount(), 2);

    auto finestraOfferta = altraConnessione();
    DatiOfferta o;
    offerte::carica(*finestraOfferta, o, offerta, 0);
    offerte::eliminaRiga(o.righe, 0);   // VS-DN20 goes: the lever becomes row 2
    offerte::salva(*finestraOfferta, o);
    EXPECT_EQ(righeOfferta(offerta), "1 GUARN-PTFE-DN20, 2 LEVA-DN20");
    EXPECT_EQ(prese(offerta), "2");
    EXPECT_EQ(legami(offerta).toStdString(), Campo(id).asString().toStdString() + ".3>2(LEVA-DN20)");

    // The lever moved to the top.
    offerte::SpostaRiga(o.righe, 1, 0);
    offerte::salva(*finestraOfferta, o);
    EXPECT_EQ(righeOfferta(offerta), "1 LEVA-DN20, 2 GUARN-PTFE-DN20");
    EXPECT_EQ(prese(offerta), "1");
    EXPECT_EQ(legami(offerta).toStdString(), Campo(id).asString().toStdString() + ".3>1(LEVA-DN20)");

    // The row the order holds is not deleted.
    offerte::eliminaRiga(o.righe, 0);
    try {
        offerte::salva(*finestraOfferta, o);
        ADD_FAILURE() << "salvata";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), offerte::messaggioRigaInOrdine(1, id));
    }
    EXPECT_EQ(righeOfferta(offerta), "1 LEVA-DN20, 2 GUARN-PTFE-DN20");

    // The copy that took rows 1 and 2 before the renumbering would take the
    // lever again: refused, nothing written.
    const int primaDi = contaOrdini();
    try {
        ordini::salva(db(), tardivo, {});
        ADD_FAILURE() << "salvato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ordini::messaggioOffertaModificata(offerta, 0));
    }
    EXPECT_EQ(contaOrdini(), primaDi);
    EXPECT_EQ(prese(offerta), "1");
    // The stored order's copy, loaded before the renumbering moved its line's link, is stale.
    ordine.righe.setValue(0, "descrizione_riga", "Leva");
    EXPECT_THROW(ordini::salva(db(), ordine, {}), ERecordModificato);
    EXPECT_EQ(legami(offerta).toStdString(), Campo(id).asString().toStdString() + ".3>1(LEVA-DN20)");
}

// The order's save writes the order line alone: a DDT row another station
// stored for it keeps its quantity (its stock movement's) and prices.
TEST_F(OrdiniDueStazioni, RigheDdtNonRiscritteDallOrdine) {
    const QVariant id = ordineConRighe(db());
    DatiOrdine copia;
    ordini::carica(db(), copia, id, true);
    auto spedizione = altraConnessione();
    spedizione->exec("INSERT INTO ddt_uscita (id_ddt_uscita) VALUES (42)");
    spedizione->exec("INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, id_ordine_cliente, ordine_cliente_numero_riga,"
                     " quantita, prezzo_listino, sconto_1) VALUES (42, 1, :id, 1, 7, 17.2, 0)",
                     {{"id", id}});
    copia.righe.setValue(0, "quantita", d(8));
    copia.righe.setValue(0, "prezzo_unitario", d(15));
    ordini::salva(db(), copia, {});
    EXPECT_EQ(db().scalar<QString>("SELECT quantita || '/' || prezzo_listino || '/' || sconto_1 FROM ddt_uscita_righe"
                                   " WHERE id_ddt_uscita = 42"),
              "7/17.2/0");
}

}  // namespace
