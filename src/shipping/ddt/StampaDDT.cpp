/*
 * Gathers the extra data a printed outgoing delivery note needs and leaves the caller's rows
 * untouched. PreparaRigheStampa copies the rows into a new RowSet, fills in the derived columns
 * row by row, then has caricaLottiAzienda add the lots by row position, so the copy must be
 * complete before that step. The remaining functions are independent lookups and a file name
 * builder. The database is only read here.
 */
#include "shipping/ddt/StampaDDT.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "stock/scarichi/Scarichi.h"

namespace stampa_ddt {

namespace {

// Null becomes 0, so the "> 0" tests below treat a row with no order like one whose order id is 0.
int intero(const QVariant& v) { return v.isNull() ? 0 : Campo(v).asInteger(); }

// codice_lotto_azienda of each row with a customer order, in one query.
void caricaLottiAzienda(Connection& db, RowSet& stampa, const QDate& dataBolla) {
    // Parallel lists: the same index in all three describes one row. If only rows 0 and 2 have an
    // order, posizioni holds 0, 2 and leads each result back to its row.
    QVariantList ordini, righeOrdine, posizioni;
    for (int r = 0; r < stampa.rowCount(); ++r)
        if (intero(stampa.value(r, "id_ordine_cliente")) > 0) {
            ordini << intero(stampa.value(r, "id_ordine_cliente"));
            righeOrdine << intero(stampa.value(r, "ordine_cliente_numero_riga"));
            posizioni << r;
        }
    // Without orders the query is skipped and the rows keep the empty lot already set by the
    // caller.
    if (ordini.isEmpty()) return;
    // unnest pairs the three arrays element by element. The lot is a scalar subquery, so each
    // position comes back even when nothing matches. The inner join on lotti_materiale passes over
    // a job order without lots, and the next latest start is taken instead.
    const RowSet lotti = db.query(
        "SELECT k.posizione, (SELECT lm.codice_lotto_azienda FROM legami_pianificazione o"
        "   JOIN legami_pianificazione l ON l.id_ppp = o.id_ppp AND l.codice_commessa IS NOT NULL"
        "   JOIN commesse c ON c.codice_commessa = l.codice_commessa"
        "   JOIN lotti_materiale lm ON lm.codice_commessa = c.codice_commessa"
        "   WHERE o.id_ordine_cliente = k.ordine AND o.numero_riga = k.riga"
        "     AND CAST(c.data_avvio_previsto AS date) <= CAST(:data AS date)"
        "   ORDER BY c.data_avvio_previsto DESC, c.codice_commessa DESC, lm.id_lotto_materiale LIMIT 1) AS lotto"
        " FROM unnest(CAST(:ordini AS integer[]), CAST(:righe AS integer[]), CAST(:posizioni AS integer[]))"
        "   AS k(ordine, riga, posizione)",
        {{"data", dataBolla}, {"ordini", ordini}, {"righe", righeOrdine}, {"posizioni", posizioni}});
    for (int i = 0; i < lotti.rowCount(); ++i)
        stampa.setValue(lotti.at(i, "posizione").asInteger(), "codice_lotto_azienda",
                        lotti.at(i, "lotto").asString());
}

}  // namespace

RowSet PreparaRigheStampa(Connection& db, const RowSet& righe, bool consegnaParteDi, const QDate& dataBolla) {
    std::vector<RowSet::Colonna> colonne = righe.colonne();
    // Added only when missing, so a column the rows already carry is not doubled.
    for (const char* nome : {"rev", "sconto_totale", "codice_lotto_azienda"})
        if (righe.indexOf(nome) < 0) colonne.push_back(RowSet::Colonna{nome});
    RowSet stampa(std::move(colonne));
    int ultimaConOrdine = -1;
    for (int r = 0; r < righe.rowCount(); ++r) {
        const int s = stampa.appendRow();
        for (int c = 0; c < righe.columnCount(); ++c) stampa.setValue(s, righe.columnName(c), righe.value(r, c));
        const QVariant rev = righe.value(r, "revisione_articolo");
        stampa.setValue(s, "rev", rev.isNull() ? QString() : Campo(rev).asString());
        stampa.setValue(s, "sconto_totale",
                        scarichi::componiSconti(righe.value(r, "sconto_1"), righe.value(r, "sconto_2"),
                                                righe.value(r, "sconto_3"), righe.value(r, "sconto_4")));
        // Clears a lot copied from the source row too; only the lookup below may fill it.
        stampa.setValue(s, "codice_lotto_azienda", QString());
        if (intero(righe.value(r, "id_ordine_cliente")) > 0) ultimaConOrdine = r;
    }
    caricaLottiAzienda(db, stampa, dataBolla);
    if (consegnaParteDi && ultimaConOrdine >= 0) {
        const RowSet o = db.query("SELECT descrizione_riga FROM ordini_clienti_righe"
                                  " WHERE id_ordine_cliente = :ordine AND numero_riga = :riga",
                                  {{"ordine", righe.value(ultimaConOrdine, "id_ordine_cliente")},
                                   {"riga", righe.value(ultimaConOrdine, "ordine_cliente_numero_riga")}});
        if (!o.isEmpty()) {
            const int ultima = stampa.rowCount() - 1;
            // The text goes on the last printed row, which need not be the one with the order:
            // with rows 0 to 3 and the last order on row 1, row 3 gets row 1's order description.
            stampa.setValue(ultima, "descrizione_riga",
                            stampa.at(ultima, "descrizione_riga").asString() + "\r\nconsegna parte di " +
                                o.at(0, "descrizione_riga").asString());
        }
    }
    stampa.commitUpdates();
    return stampa;
}

QString TestoAggiuntivo(Connection& db) {
    return KvaDBUtils::GetValoreConfigurazione(db, "TESTO AGGIUNTIVO", "DDT USCITA", "REPORT");
}

QString TelefonoIndirizzo(Connection& db, const QString& codiceSoggetto, const QString& indirizzo) {
    // When the same address is stored more than once, the lowest seriale_indirizzi wins.
    const RowSet t = db.query("SELECT telefono FROM clienti_fornitori_indirizzi"
                              " WHERE codice_soggetto = :soggetto AND indirizzo = :indirizzo"
                              " ORDER BY seriale_indirizzi LIMIT 1",
                              {{"soggetto", codiceSoggetto}, {"indirizzo", indirizzo}});
    return t.isEmpty() ? QString() : t.at(0, "telefono").asString();
}

QString NomeAllegato(const QString& codiceBolla) {
    // The numeric conversion drops padding: " 0012 " gives "ddt_n12.pdf".
    return "ddt_n" + QString::number(codiceBolla.trimmed().toLongLong()) + ".pdf";
}

}  // namespace stampa_ddt
