#include "shipping/ddt/RigheDDTInCorso.h"
#include "db/Connection.h"
#include "db/Errors.h"

const QStringList& RigheDDTInCorso::Colonne() {
    static const QStringList colonne{
        "id_ddt_uscita",      "riga",           "codice_articolo",           "codice_unita_misura",
        "revisione_articolo", "quantita",       "prezzo_listino",            "magazzino_provenienza",
        "descrizione_riga",   "id_ordine_cliente", "id_ordine_fornitore",    "ordine_cliente_numero_riga",
        "ordine_fornitore_numero_riga", "sconto_1", "id_packing",            "posizione_riga_aggiuntiva",
        "sconto_2",           "sconto_3",       "sconto_4",                  "origine_riga"};
    return colonne;
}

bool RigheDDTInCorso::esiste() {
    return db_.scalar<bool>("SELECT if_temp_table_exists(:nome)", {{"nome", QString(NomeTabella)}});
}

void RigheDDTInCorso::crea() {
    if (esiste()) return;
    db_.exec("CREATE TEMPORARY TABLE ddt_uscita_righe_in_corso ("
             " id_ddt_uscita integer, riga smallint, codice_articolo varchar(20), codice_unita_misura varchar(3),"
             " revisione_articolo integer, quantita numeric(14,4), prezzo_listino numeric(14,4),"
             " magazzino_provenienza varchar(10), descrizione_riga text, id_ordine_cliente integer,"
             " id_ordine_fornitore integer, ordine_cliente_numero_riga integer,"
             " ordine_fornitore_numero_riga integer, sconto_1 numeric(4,1), id_packing integer,"
             " posizione_riga_aggiuntiva smallint, sconto_2 numeric(4,1), sconto_3 numeric(4,1),"
             " sconto_4 numeric(4,1), origine_riga smallint)");
}

void RigheDDTInCorso::svuota() { db_.exec("DELETE FROM ddt_uscita_righe_in_corso"); }

void RigheDDTInCorso::inserisci(const QVariantMap& valori) {
    Params p;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it)
        if (!Colonne().contains(it.key(), Qt::CaseInsensitive))
            throw EKvaError("Colonna sconosciuta per le righe DDT in corso: " + it.key());
    for (const QString& c : Colonne()) {
        QVariant v;
        for (auto it = valori.cbegin(); it != valori.cend(); ++it)
            if (it.key().compare(c, Qt::CaseInsensitive) == 0) v = it.value();
        p.set(c, v);
    }
    db_.exec("INSERT INTO ddt_uscita_righe_in_corso (id_ddt_uscita, riga, codice_articolo, codice_unita_misura,"
             " revisione_articolo, quantita, prezzo_listino, magazzino_provenienza, descrizione_riga,"
             " id_ordine_cliente, id_ordine_fornitore, ordine_cliente_numero_riga, ordine_fornitore_numero_riga,"
             " sconto_1, id_packing, posizione_riga_aggiuntiva, sconto_2, sconto_3, sconto_4, origine_riga)"
             " VALUES (:id_ddt_uscita, :riga, :codice_articolo, :codice_unita_misura, :revisione_articolo,"
             " :quantita, :prezzo_listino, :magazzino_provenienza, :descrizione_riga, :id_ordine_cliente,"
             " :id_ordine_fornitore, :ordine_cliente_numero_riga, :ordine_fornitore_numero_riga, :sconto_1,"
             " :id_packing, :posizione_riga_aggiuntiva, :sconto_2, :sconto_3, :sconto_4, :origine_riga)",
             p);
}

RowSet RigheDDTInCorso::elenca() {
    return db_.query("SELECT * FROM ddt_uscita_righe_in_corso"
                     " ORDER BY posizione_riga_aggiuntiva NULLS FIRST, riga, codice_articolo");
}

int RigheDDTInCorso::prossimaPosizione() {
    return db_.scalar<int>("SELECT COALESCE(max(posizione_riga_aggiuntiva), 0) + 1 FROM ddt_uscita_righe_in_corso");
}

int RigheDDTInCorso::aggiungiPosizione() {
    return db_.scalar<int>("INSERT INTO ddt_uscita_righe_in_corso (posizione_riga_aggiuntiva)"
                           " SELECT COALESCE(max(posizione_riga_aggiuntiva), 0) + 1 FROM ddt_uscita_righe_in_corso"
                           " RETURNING posizione_riga_aggiuntiva");
}

int RigheDDTInCorso::eliminaPosizione(int posizione) {
    return db_.exec("DELETE FROM ddt_uscita_righe_in_corso WHERE posizione_riga_aggiuntiva = :p",
                    {{"p", posizione}});
}

int RigheDDTInCorso::eliminaArticoloSenzaPacking(const QString& codiceArticolo) {
    return db_.exec("DELETE FROM ddt_uscita_righe_in_corso WHERE codice_articolo = :a AND id_packing IS NULL",
                    {{"a", codiceArticolo}});
}

int RigheDDTInCorso::eliminaPacking(int idPacking) {
    return db_.exec("DELETE FROM ddt_uscita_righe_in_corso WHERE id_packing = :p", {{"p", idPacking}});
}

int RigheDDTInCorso::aggiornaPosizione(int posizione, const ValoriRiga& v, const LinkOrdine& f) {
    return db_.exec(
        "UPDATE ddt_uscita_righe_in_corso SET descrizione_riga = :descrizione, quantita = :quantita,"
        " codice_articolo = :articolo, revisione_articolo = :revisione, codice_unita_misura = :unita,"
        " prezzo_listino = round(:prezzo::numeric, 4), magazzino_provenienza = :magazzino,"
        " sconto_1 = :s1, sconto_2 = :s2, sconto_3 = :s3, sconto_4 = :s4"
        " WHERE posizione_riga_aggiuntiva = :posizione"
        "   AND (:oc::integer IS NULL OR (id_ordine_cliente = :oc AND ordine_cliente_numero_riga = :roc))"
        "   AND (:of::integer IS NULL OR (id_ordine_fornitore = :of AND ordine_fornitore_numero_riga = :rof))",
        {{"descrizione", v.descrizione},
         {"quantita", v.quantita},
         {"articolo", v.codiceArticolo},
         {"revisione", v.revisione},
         {"unita", v.unita},
         {"prezzo", v.prezzo},
         {"magazzino", v.magazzino},
         {"s1", v.sconto[0]},
         {"s2", v.sconto[1]},
         {"s3", v.sconto[2]},
         {"s4", v.sconto[3]},
         {"posizione", posizione},
         {"oc", f.idOrdineCliente},
         {"roc", f.rigaOrdineCliente},
         {"of", f.idOrdineFornitore},
         {"rof", f.rigaOrdineFornitore}});
}

int RigheDDTInCorso::impostaOrdineCliente(int posizione, const QVariant& idOrdine, const QVariant& numeroRiga) {
    return db_.exec("UPDATE ddt_uscita_righe_in_corso SET id_ordine_cliente = :o, ordine_cliente_numero_riga = :r"
                    " WHERE posizione_riga_aggiuntiva = :p",
                    {{"o", idOrdine}, {"r", numeroRiga}, {"p", posizione}});
}

int RigheDDTInCorso::associaOrdineArticolo(const QString& codiceArticolo, int idOrdine, int numeroRiga) {
    return db_.exec("UPDATE ddt_uscita_righe_in_corso SET id_ordine_cliente = :o, ordine_cliente_numero_riga = :r"
                    " WHERE codice_articolo = :a AND id_ordine_cliente IS NULL",
                    {{"o", idOrdine}, {"r", numeroRiga}, {"a", codiceArticolo}});
}

void RigheDDTInCorso::caricaDaDDT(int idDDT) {
    svuota();
    db_.exec("INSERT INTO ddt_uscita_righe_in_corso (id_ddt_uscita, riga, codice_articolo, codice_unita_misura,"
             " revisione_articolo, quantita, prezzo_listino, magazzino_provenienza, descrizione_riga,"
             " id_ordine_cliente, id_ordine_fornitore, ordine_cliente_numero_riga, ordine_fornitore_numero_riga,"
             " sconto_1, posizione_riga_aggiuntiva, sconto_2, sconto_3, sconto_4, origine_riga)"
             " SELECT r.id_ddt_uscita, r.riga, r.codice_articolo, r.codice_unita_misura, r.revisione_articolo,"
             "  r.quantita, r.prezzo_listino, r.magazzino_provenienza, r.descrizione_riga, r.id_ordine_cliente,"
             "  r.id_ordine_fornitore, oc.numero_riga, ofr.rif_riga, r.sconto_1, r.posizione_riga_aggiuntiva,"
             "  r.sconto_2, r.sconto_3, r.sconto_4, r.origine_riga"
             " FROM ddt_uscita_righe r"
             " LEFT JOIN ordini_clienti_righe oc ON oc.id_ordine_cliente = r.id_ordine_cliente"
             "  AND oc.numero_riga = r.ordine_cliente_numero_riga"
             " LEFT JOIN ordini_fornitori_righe ofr ON ofr.id_ordine_fornitore = r.id_ordine_fornitore"
             "  AND ofr.numero_riga = r.ordine_fornitore_numero_riga"
             " WHERE r.id_ddt_uscita = :id AND r.posizione_riga_aggiuntiva > 0",
             {{"id", idDDT}});
    db_.exec("INSERT INTO ddt_uscita_righe_in_corso (id_ddt_uscita, riga, codice_articolo, codice_unita_misura,"
             " revisione_articolo, quantita, prezzo_listino, magazzino_provenienza, descrizione_riga,"
             " id_ordine_cliente, id_ordine_fornitore, ordine_cliente_numero_riga, ordine_fornitore_numero_riga,"
             " sconto_1, id_packing, posizione_riga_aggiuntiva, sconto_2, sconto_3, sconto_4)"
             " SELECT p.id_ddt_uscita, NULL, pr.codice_articolo, a.codice_unita_misura, pr.revisione_articolo,"
             "  pr.quantita_prelevata, COALESCE(oc.prezzo_unitario, ofr.prezzo_unitario), a.magazzino_destinazione,"
             "  COALESCE(oc.descrizione_riga, a.descrizione_articolo), pr.id_ordine_cliente, pr.id_ordine_fornitore,"
             "  COALESCE(evasa.numero_riga, pr.riga_ordine_cliente), pr.riga_ordine_fornitore, oc.sconto_1,"
             "  pr.id_packing, 0, oc.sconto_2, oc.sconto_3, oc.sconto_4"
             " FROM packing p JOIN packing_righe pr ON pr.id_packing = p.id_packing"
             " JOIN articoli a ON a.codice_articolo = pr.codice_articolo"
             " LEFT JOIN ordini_clienti_righe nominata ON nominata.id_ordine_cliente = pr.id_ordine_cliente"
             "  AND nominata.numero_riga = pr.riga_ordine_cliente"
             // The order row the note's stored packing row fulfilled: the named
             // one, or the row split from it (same rif_riga) when the note took
             // only part of it.
             " LEFT JOIN LATERAL (SELECT s.numero_riga FROM ddt_uscita_righe d"
             "  JOIN ordini_clienti_righe s ON s.id_ordine_cliente = d.id_ordine_cliente"
             "   AND s.numero_riga = d.ordine_cliente_numero_riga"
             "  WHERE d.id_ddt_uscita = p.id_ddt_uscita AND d.posizione_riga_aggiuntiva = 0"
             "   AND d.id_ordine_cliente = pr.id_ordine_cliente AND d.codice_articolo = pr.codice_articolo"
             "   AND d.revisione_articolo IS NOT DISTINCT FROM pr.revisione_articolo"
             "   AND s.id_ddt_uscita = p.id_ddt_uscita AND s.rif_riga IS NOT DISTINCT FROM nominata.rif_riga"
             "  ORDER BY s.numero_riga = pr.riga_ordine_cliente DESC, s.numero_riga LIMIT 1) evasa ON true"
             " LEFT JOIN ordini_clienti_righe oc ON oc.id_ordine_cliente = pr.id_ordine_cliente"
             "  AND oc.numero_riga = COALESCE(evasa.numero_riga, pr.riga_ordine_cliente)"
             " LEFT JOIN ordini_fornitori_righe ofr ON ofr.id_ordine_fornitore = pr.id_ordine_fornitore"
             "  AND ofr.numero_riga = pr.riga_ordine_fornitore"
             " WHERE p.id_ddt_uscita = :id",
             {{"id", idDDT}});
}
