#include "shipping/ddt/SalvataggioDDT.h"
#include "core/forms/TFormOpzioniDaScegliere.h"
#include "db/Connection.h"
#include "db/Valori.h"
#include "shared_units/KvaDBUtils.h"
#include "shipping/ddt/MovimentiSpedizione.h"
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace du = ddt_uscita;

namespace salvataggio_ddt {

namespace {

QString salvddtQuotato(const QString& nome) { return "\"" + QString(nome).replace("\"", "\"\"") + "\""; }

QStringList salvddtColonne(Connection& db, const QString& tabella) {
    const RowSet r = db.query("SELECT column_name::text AS nome FROM information_schema.columns"
                              " WHERE table_schema = current_schema() AND table_name = :t"
                              " AND is_generated = 'NEVER' AND is_identity = 'NO' ORDER BY ordinal_position",
                              {{"t", tabella}});
    QStringList nomi;
    for (int i = 0; i < r.rowCount(); ++i) nomi << r.at(i, "nome").asString();
    return nomi;
}

// A delete run outside the note's window has no working table.
bool salvddtHaLavoro(Connection& db) {
    return db.scalar<bool>("SELECT if_temp_table_exists('ddt_uscita_righe_in_corso')");
}

// The header rows of every order the note touches, locked in key order in
// one statement, after the note's own header and before any counter: the
// orders of the lines it fulfilled and of those its unlink cancelled and, in
// a save, those of the working table and the generated orders of its
// addressee, causal and month it may add to. Two saves on one order go one
// after the other and never split a line twice. The keys locked.
QVariantList salvddtBloccaOrdini(Connection& db, int idDDT, const Contesto* salvataggio) {
    RowSet bloccati;
    if (!salvataggio) {
        bloccati = db.query("SELECT id_ordine_cliente FROM ordini_clienti WHERE id_ordine_cliente IN"
                            " (SELECT id_ordine_cliente FROM ordini_clienti_righe"
                            "  WHERE id_ddt_uscita = :ddt OR id_ddt_uscita_annullamento = :ddt)"
                            " ORDER BY id_ordine_cliente FOR UPDATE",
                            {{"ddt", idDDT}});
    } else {
        const Contesto& c = *salvataggio;
        bloccati = db.query(
            "SELECT id_ordine_cliente FROM ordini_clienti o WHERE o.id_ordine_cliente IN"
            " (SELECT id_ordine_cliente FROM ddt_uscita_righe_in_corso"
            "  UNION SELECT id_ordine_cliente FROM ordini_clienti_righe"
            "   WHERE id_ddt_uscita = :ddt OR id_ddt_uscita_annullamento = :ddt)"
            " OR (:generati AND o.generato_da_ddt AND o.codice_soggetto = :s AND o.codice_causale = :c"
            "  AND date_trunc('month', o.data_ordine) = date_trunc('month', CAST(:d AS date)))"
            " ORDER BY id_ordine_cliente FOR UPDATE",
            {{"ddt", idDDT},
             {"generati", c.causale.attiva()},
             {"s", c.soggetto},
             {"c", c.causale.codice},
             {"d", c.dataBolla}});
    }
    QVariantList ordini;
    for (int r = 0; r < bloccati.rowCount(); ++r) ordini << bloccati.value(r, "id_ordine_cliente");
    return ordini;
}

// The lines of the orders merged (compatta_righe_ordini, never across a
// planning link); the working and stored rows of a merged line follow it.
void salvddtCompatta(Connection& db, const QVariantList& ordini) {
    db.query("SELECT count(*) FROM compatta_righe_ordini(CAST(:ordini AS integer[]))", {{"ordini", ordini}});
}

int salvddtUltimaRiga(Connection& db, int idOrdine) {
    return db.scalar<int>("SELECT COALESCE(max(numero_riga), 0) FROM ordini_clienti_righe WHERE id_ordine_cliente = :o",
                          {{"o", idOrdine}});
}

// A copy of an order row as row `nuova`, with the given columns replaced.
void salvddtCopiaRigaOrdine(Connection& db, int idOrdine, int riga, int nuova, const QVariantMap& valori) {
    QStringList colonne, sorgenti;
    Params p{{"o", idOrdine}, {"r", riga}, {"nuova", nuova}};
    for (const QString& c : salvddtColonne(db, "ordini_clienti_righe")) {
        colonne << salvddtQuotato(c);
        if (c == "numero_riga") {
            sorgenti << ":nuova";
        } else if (valori.contains(c)) {
            sorgenti << ":v_" + c;
            p.set("v_" + c, valori.value(c));
        } else {
            sorgenti << salvddtQuotato(c);
        }
    }
    db.exec(SqlDinamico("INSERT INTO ordini_clienti_righe (" + colonne.join(", ") + ") SELECT " +
                        sorgenti.join(", ") +
                        " FROM ordini_clienti_righe WHERE id_ordine_cliente = :o AND numero_riga = :r"),
            p);
}

void salvddtAnnulla(Connection& db, int idDDT, QVariantList* svuotati);

void salvddtCollegaRigaDDT(Connection& db, int idDDT, int riga, int idOrdine, int rigaOrdine) {
    db.exec("UPDATE ddt_uscita_righe SET id_ordine_cliente = :o, ordine_cliente_numero_riga = :n"
            " WHERE id_ddt_uscita = :ddt AND riga = :riga",
            {{"o", idOrdine}, {"n", rigaOrdine}, {"ddt", idDDT}, {"riga", riga}});
}

}  // namespace

Contesto contestoDa(Connection& db, RowSet& testata, bool scollegaOrdini) {
    Contesto c{db, testata};
    const QString causale = testata.at(0, "codice_causale").asString();
    c.causale = du::causaleDa(du::leggiCausali(db), causale);
    c.idDDT = testata.at(0, "id_ddt_uscita").asInteger();
    c.dataBolla = testata.at(0, "data_bolla").asDate();
    c.adesso = db.adesso();
    c.soggetto = testata.at(0, "codice_soggetto").asString();
    c.scollegaOrdini = scollegaOrdini;
    c.movimenti.idDDT = c.idDDT;
    c.movimenti.dataBolla = c.dataBolla;
    c.movimenti.codiceCausale = causale;
    c.movimenti.codiceSoggetto = c.soggetto;
    c.movimenti.magazzinoDestinazione = testata.at(0, "magazzino_destinazione").asString();
    c.movimenti.contropartita = c.causale.contropartita;
    return c;
}

// ---- checks -------------------------------------------------------------------------------

void ControllaTestata(const Contesto& c) {
    const RowSet& t = c.testata;
    if (t.at(0, "codice_causale").asString().isEmpty())
        throw EKvaError("Operazione Fallita:Indicare la causale del Documento");
    if (c.soggetto.isEmpty()) throw EKvaError("Operazione Fallita:Indicare il Fornitore o Cliente");
    if (t.value(0, "data_bolla").isNull())
        throw EKvaError("Operazione Fallita:Indicare la data del Documento di Trasporto");
    if (t.at(0, "anno").asString().isEmpty()) throw EKvaError("Operazione Fallita:Indicare l'anno di esercizio");
    if (c.causale.contropartita && c.movimenti.magazzinoDestinazione.isEmpty())
        throw EKvaError("Operazione Fallita:Inserire il magazzino di Destinazione Merce");
}

void ControllaRighe(const Contesto& c) {
    du::OpzioniLista o;
    o.idDDT = c.idDDT;
    o.causaleAttiva = c.causale.attiva();
    o.soggetto = c.soggetto;
    o.causale = c.causale.codice;
    const RowSet righe = du::CaricaRigheInCorso(c.db, o);
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (righe.at(r, "codice_articolo").asString().isEmpty()) continue;
        const QString n = righe.at(r, "riga").asString();
        const QString magazzino = righe.at(r, "magazzino_provenienza").asString();
        if (magazzino.isEmpty())
            throw EKvaError("Operazione fallita: Magazzino di Provenienza mancante nella riga n°" + n);
        const QVariant stato = righe.value(r, "stato_errore");
        if (!stato.isNull() && (stato.toInt() == 1 || stato.toInt() == 2))
            throw EKvaError("Operazione fallita: Controllare Lo Stato della Riga n°" + n);
        if (c.causale.contropartita && magazzino == c.movimenti.magazzinoDestinazione)
            throw EKvaError("Operazione fallita: Il Magazzino di Provenienza della riga n°" + n +
                            "è uguale al magazzino di destinazione");
        const QVariant q = righe.value(r, "quantita");
        if (q.isNull() || !(righe.at(r, "quantita").asDecimal() > Decimal()))
            throw EKvaError("Operazione fallita: Inserire una quantità valida nella riga n°" + n);
        if (c.causale.consegnaParteDi && righe.value(r, "id_ordine_cliente").isNull())
            throw EKvaError("Operazione fallita: Inserire il riferimento all'ordine cliente per i materiali in "
                            "spedizione");
    }
}

void ControllaTracciabili(Connection& db) {
    const QVariant articolo =
        db.scalarValue("SELECT w.codice_articolo FROM ddt_uscita_righe_in_corso w"
                       " JOIN articoli a ON a.codice_articolo = w.codice_articolo"
                       " WHERE COALESCE(a.tracciabile, false) AND w.id_packing IS NULL"
                       " ORDER BY w.posizione_riga_aggiuntiva, w.riga LIMIT 1");
    if (!articolo.isNull())
        throw EKvaError("Impossibile Scaricare Materiale Tracciabile senza Packing:\r\nArticolo: " +
                        articolo.toString());
}

bool CausaleDiversaDaOrdine(const Contesto& c) {
    const bool diversa = c.db.scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM ddt_uscita_righe_in_corso w"
        " JOIN ordini_clienti o ON o.id_ordine_cliente = w.id_ordine_cliente"
        " WHERE o.codice_causale IS DISTINCT FROM :causale)",
        {{"causale", c.causale.codice}});
    if (!diversa) return false;
    switch (SceltaOpzione(TitoloCausaleDiversa, OpzioniCausaleDiversa)) {
    case 0: throw EKvaError("Errore: Causale diversa da Ordine collegato, effettuare modifica");
    case 1: return true;
    case 2: return false;
    default: throw EKvaError("Operazione Annullata, correggere Causale del DDT");
    }
}

bool Controlla(Connection& db, RowSet& testata) {
    const Contesto c = contestoDa(db, testata, false);
    ControllaTestata(c);
    ControllaRighe(c);
    ControllaTracciabili(db);
    return CausaleDiversaDaOrdine(c);
}

// ---- steps ---------------------------------------------------------------------------------

void ControllaPackingSpedite(Contesto& c) {
    const RowSet spedite = c.db.query(
        "SELECT id_packing, id_ddt_uscita FROM packing WHERE id_packing IN"
        " (SELECT id_packing FROM ddt_uscita_righe_in_corso) ORDER BY id_packing FOR UPDATE");
    for (int r = 0; r < spedite.rowCount(); ++r) {
        const QVariant ddt = spedite.value(r, "id_ddt_uscita");
        if (!ddt.isNull() && ddt.toInt() != c.idDDT)
            throw EKvaError(movimenti_spedizione::PackingGiaInserita + ": " + spedite.at(r, "id_packing").asString());
    }
}

void StornaRigheOrdine(Contesto& c) {
    const RowSet righe = c.db.query(
        "SELECT w.id_ordine_cliente, w.ordine_cliente_numero_riga, w.magazzino_provenienza, w.quantita"
        " FROM ddt_uscita_righe_in_corso w JOIN ordini_clienti_righe r"
        "  ON r.id_ordine_cliente = w.id_ordine_cliente AND r.numero_riga = w.ordine_cliente_numero_riga"
        " ORDER BY w.posizione_riga_aggiuntiva, w.riga");
    const QString testo = QStringLiteral("ANNULLATA DA DDT %1 del %2 CAUSALE %3 %4")
                              .arg(c.testata.at(0, "codice_bolla").asString(), c.dataBolla.toString("dd/MM/yyyy"),
                                   c.causale.codice, c.causale.descrizione);
    for (int r = 0; r < righe.rowCount(); ++r) {
        const int ordine = righe.at(r, "id_ordine_cliente").asInteger();
        const int riga = righe.at(r, "ordine_cliente_numero_riga").asInteger();
        const int m = salvddtUltimaRiga(c.db, ordine);
        const QVariant quantita = righe.value(r, "quantita");
        c.db.exec("UPDATE ordini_clienti_righe SET quantita = quantita - :q"
                  " WHERE id_ordine_cliente = :o AND numero_riga = :r",
                  {{"q", quantita}, {"o", ordine}, {"r", riga}});
        salvddtCopiaRigaOrdine(c.db, ordine, riga, m + 1,
                               {{"data_inserimento", c.adesso},
                                {"quantita", quantita},
                                {"stato_riga", 2},
                                {"data_operazione", c.dataBolla},
                                {"descrizione_aggiuntiva_fattura", testo},
                                {"id_ddt_uscita_annullamento", c.idDDT},
                                {"id_ddt_uscita", QVariant()},
                                {"riga_ddt_uscita", QVariant()},
                                {"codice_magazzino", QVariant()}});
    }
    c.db.exec("UPDATE ddt_uscita_righe_in_corso SET id_ordine_cliente = NULL, ordine_cliente_numero_riga = NULL");
}

void RiservaNumeroOrdine(Contesto& c) {
    const int numero = KvaDBUtils::GetNextId(c.db, "id_ordine_cliente", KvaDBUtils::GetAnnoEsercizio(c.db)).toInt();
    if (c.db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = :n)", {{"n", numero}}))
        throw EKvaError("Attenzione! La DDT di uscita sta cercando di Creare l'ordine N. " + QString::number(numero) +
                        "\rGià Presente nella Tabella Ordini. Modificare il contatore in \"Parametri Aziendali\"");
    c.numeroOrdineRiservato = numero;
}

void ScriviTestata(Contesto& c) {
    QStringList colonne, valori, aggiornamenti;
    Params p;
    for (const QString& nome : salvddtColonne(c.db, "ddt_uscita")) {
        QVariant v;
        if (nome == "id_evasione") v = c.idEvasione;
        else if (nome == "da_evadere") v = false;
        else if (c.testata.indexOf(nome) >= 0) v = c.testata.value(0, nome);
        else continue;
        const QString q = salvddtQuotato(nome);
        colonne << q;
        valori << (nome == "nome_utente" ? QStringLiteral("current_user") : ":" + nome);
        if (nome != "nome_utente") p.set(nome, v);
        if (nome != "id_ddt_uscita") aggiornamenti << q + " = EXCLUDED." + q;
    }
    c.db.exec(SqlDinamico("INSERT INTO ddt_uscita (" + colonne.join(", ") + ") VALUES (" + valori.join(", ") +
                          ") ON CONFLICT (id_ddt_uscita) DO UPDATE SET " + aggiornamenti.join(", ")),
              p);
    c.testata.setValue(0, "da_evadere", false);
}

// The working rows of one stored row get its number as their `riga`, so the
// stored row, its working rows and their movements share one number.
void ScriviRigheDDT(Contesto& c) {
    c.db.exec("UPDATE ddt_uscita_righe_in_corso SET id_ddt_uscita = :ddt", {{"ddt", c.idDDT}});
    salvddtAnnulla(c.db, c.idDDT, &c.ordiniSvuotati);
    const char* chiave =
        "posizione_riga_aggiuntiva, riga, codice_articolo, codice_unita_misura, revisione_articolo, prezzo_listino,"
        " magazzino_provenienza, descrizione_riga, id_ordine_cliente, id_ordine_fornitore,"
        " ordine_cliente_numero_riga, ordine_fornitore_numero_riga, sconto_1, sconto_2, sconto_3, sconto_4";
    c.db.exec(SqlDinamico(QStringLiteral("WITH n AS (SELECT ctid AS t, dense_rank() OVER (ORDER BY %1) AS numero"
                                         " FROM ddt_uscita_righe_in_corso)"
                                         " UPDATE ddt_uscita_righe_in_corso w SET riga = n.numero FROM n"
                                         " WHERE w.ctid = n.t")
                              .arg(chiave)));
    c.db.exec("INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_unita_misura, codice_articolo,"
              " revisione_articolo, quantita, prezzo_listino, magazzino_provenienza, descrizione_riga,"
              " id_ordine_cliente, ordine_cliente_numero_riga, id_ordine_fornitore, ordine_fornitore_numero_riga,"
              " sconto_1, sconto_2, sconto_3, sconto_4, posizione_riga_aggiuntiva, origine_riga)"
              " SELECT :ddt, riga, codice_unita_misura, NULLIF(codice_articolo, ''),"
              "  CASE WHEN COALESCE(codice_articolo, '') = '' THEN NULL ELSE revisione_articolo END,"
              "  sum(quantita), prezzo_listino, magazzino_provenienza, descrizione_riga,"
              "  id_ordine_cliente, CASE WHEN id_ordine_cliente IS NULL THEN NULL ELSE ordine_cliente_numero_riga END,"
              "  id_ordine_fornitore,"
              "  CASE WHEN id_ordine_fornitore IS NULL THEN NULL ELSE ordine_fornitore_numero_riga END,"
              "  sconto_1, sconto_2, sconto_3, sconto_4, posizione_riga_aggiuntiva, max(origine_riga)"
              " FROM ddt_uscita_righe_in_corso"
              " GROUP BY riga, codice_articolo, codice_unita_misura, revisione_articolo, prezzo_listino,"
              "  magazzino_provenienza, descrizione_riga, id_ordine_cliente, id_ordine_fornitore,"
              "  ordine_cliente_numero_riga, ordine_fornitore_numero_riga, sconto_1, sconto_2, sconto_3, sconto_4,"
              "  posizione_riga_aggiuntiva",
              {{"ddt", c.idDDT}});
}

// The lines of the note's orders merged, each under its order's lock (taken
// already), never across a planning link: a working or stored row linked to a
// line merged into a lower one follows it there.
void CompattaRigheOrdini(Contesto& c) {
    c.db.exec("WITH m AS (SELECT * FROM compatta_righe_ordini(CAST(:ordini AS integer[]))),"
              " w AS (UPDATE ddt_uscita_righe_in_corso w SET ordine_cliente_numero_riga = m.unita_in FROM m"
              "  WHERE w.id_ordine_cliente = m.id_ordine_cliente AND w.ordine_cliente_numero_riga = m.numero_riga)"
              " UPDATE ddt_uscita_righe d SET ordine_cliente_numero_riga = m.unita_in FROM m"
              " WHERE d.id_ddt_uscita = :ddt AND d.id_ordine_cliente = m.id_ordine_cliente"
              " AND d.ordine_cliente_numero_riga = m.numero_riga",
              {{"ordini", c.ordini}, {"ddt", c.idDDT}});
}

void ControllaOrdiniEsistenti(Contesto& c) {
    const QVariant eliminato = c.db.scalarValue(
        "SELECT min(w.id_ordine_cliente) FROM ddt_uscita_righe_in_corso w WHERE w.id_ordine_cliente IS NOT NULL"
        " AND NOT EXISTS (SELECT 1 FROM ordini_clienti o WHERE o.id_ordine_cliente = w.id_ordine_cliente)");
    if (!eliminato.isNull()) throw EKvaValidation(ErroreOrdineEliminato.arg(eliminato.toString()));
}

void ControllaQuantitaAperte(Contesto& c) {
    // Per order line the note ships, under its order's lock: what is left of
    // it after the undo and the compaction, and what other notes took of it.
    const RowSet righe = c.db.query(
        "SELECT d.id_ordine_cliente, d.ordine_cliente_numero_riga AS numero_riga, sum(d.quantita) AS spedita,"
        "  o.numero_riga IS NULL AS mancante, o.quantita AS aperta, o.stato_riga, x.codice_bolla AS evasa_da,"
        "  (SELECT max(a.codice_bolla) FROM ordini_clienti_righe s JOIN ddt_uscita a"
        "    ON a.id_ddt_uscita = s.id_ddt_uscita WHERE s.id_ordine_cliente = o.id_ordine_cliente"
        "    AND s.rif_riga IS NOT DISTINCT FROM o.rif_riga AND s.stato_riga = 1 AND s.id_ddt_uscita <> :ddt)"
        "   AS altro_ddt,"
        // What is still open of the line's family (its pieces of one
        // reference) on lines the note does not ship.
        "  f.resto, f.righe AS righe_resto"
        " FROM ddt_uscita_righe d"
        " LEFT JOIN ordini_clienti_righe o ON o.id_ordine_cliente = d.id_ordine_cliente"
        "  AND o.numero_riga = d.ordine_cliente_numero_riga"
        " LEFT JOIN ddt_uscita x ON x.id_ddt_uscita = o.id_ddt_uscita AND x.id_ddt_uscita <> :ddt"
        " LEFT JOIN LATERAL (SELECT sum(s.quantita) AS resto,"
        "   string_agg(CAST(s.numero_riga AS text), ', ' ORDER BY s.numero_riga) AS righe"
        "  FROM ordini_clienti_righe s WHERE s.id_ordine_cliente = o.id_ordine_cliente"
        "   AND s.rif_riga = o.rif_riga AND s.numero_riga <> o.numero_riga AND s.stato_riga IN (0, 9)"
        "   AND NOT EXISTS (SELECT 1 FROM ddt_uscita_righe z WHERE z.id_ddt_uscita = :ddt"
        "    AND z.id_ordine_cliente = s.id_ordine_cliente AND z.ordine_cliente_numero_riga = s.numero_riga)) f"
        "  ON true"
        " WHERE d.id_ddt_uscita = :ddt AND d.id_ordine_cliente IS NOT NULL"
        "  AND d.ordine_cliente_numero_riga IS NOT NULL AND COALESCE(d.codice_articolo, '') <> ''"
        " GROUP BY d.id_ordine_cliente, d.ordine_cliente_numero_riga, o.id_ordine_cliente, o.numero_riga,"
        "  o.quantita, o.stato_riga, o.rif_riga, x.codice_bolla, f.resto, f.righe"
        " ORDER BY d.id_ordine_cliente, d.ordine_cliente_numero_riga",
        {{"ddt", c.idDDT}});
    for (int r = 0; r < righe.rowCount(); ++r) {
        const QString ordine = righe.at(r, "id_ordine_cliente").asString();
        const QString riga = righe.at(r, "numero_riga").asString();
        if (righe.at(r, "mancante").asBoolean()) throw EKvaValidation(ErroreRigaEliminata.arg(ordine, riga));
        if (!righe.at(r, "evasa_da").isNull())
            throw EKvaValidation(ErroreRigaEvasaDaAltroDDT.arg(ordine, riga, righe.at(r, "evasa_da").asString()));
        const int stato = righe.at(r, "stato_riga").asInteger();
        if (stato == 1) throw EKvaValidation(ErroreRigaGiaEvasa.arg(ordine, riga));
        if (stato == 2) throw EKvaValidation(ErroreRigaAnnullata.arg(ordine, riga));
        const Decimal spedita = righe.at(r, "spedita").asDecimal();
        const Decimal aperta = righe.at(r, "aperta").isNull() ? Decimal() : righe.at(r, "aperta").asDecimal();
        if (!(spedita > aperta)) continue;
        // More than is open of a line another note shipped in part: that note
        // took it meanwhile (the window offered what was open before).
        const QVariant altro = righe.value(r, "altro_ddt");
        if (!altro.isNull())
            throw EKvaValidation(ErroreRigaEvasaInParte.arg(ordine, riga, aperta.normalized().toString(),
                                                            spedita.normalized().toString(), altro.toString()));
        // More than is open of a line split meanwhile (the planning's
        // confirmation): raised, it would stand beside its open rest above
        // what was ordered. An over-delivery of all that is open of the
        // family raises the line.
        if (!righe.at(r, "resto").isNull()) {
            const QString altre = righe.at(r, "righe_resto").asString();
            throw EKvaValidation(ErroreRigaDivisa.arg(ordine, riga, aperta.normalized().toString(),
                                                      spedita.normalized().toString(),
                                                      righe.at(r, "resto").asDecimal().normalized().toString(),
                                                      (altre.contains(',') ? "nelle righe " : "nella riga ") + altre));
        }
    }
}

namespace {

// Payment of the first order linked in the working table, else the header's.
std::pair<QVariant, QVariant> salvddtPagamento(Contesto& c) {
    const RowSet o = c.db.query("SELECT o.modalita_pagamento, o.termini_pagamento FROM ddt_uscita_righe_in_corso w"
                                " JOIN ordini_clienti o ON o.id_ordine_cliente = w.id_ordine_cliente"
                                " ORDER BY w.riga, w.posizione_riga_aggiuntiva LIMIT 1");
    if (!o.isEmpty()) return {o.value(0, "modalita_pagamento"), o.value(0, "termini_pagamento")};
    return {c.testata.value(0, "codice_modalita_pagamento"), c.testata.value(0, "codice_termine_pagamento")};
}

int salvddtOrdineGenerato(Contesto& c) {
    const auto [modalita, termini] = salvddtPagamento(c);
    const Params p{{"s", c.soggetto}, {"c", c.causale.codice}, {"m", modalita},
                   {"t", termini},    {"d", c.dataBolla},       {"svuotati", c.ordiniSvuotati}};
    const QVariant trovato = c.db.scalarValue(
        "SELECT o.id_ordine_cliente FROM ordini_clienti o WHERE o.generato_da_ddt AND o.codice_soggetto = :s"
        " AND o.codice_causale = :c AND o.modalita_pagamento IS NOT DISTINCT FROM CAST(:m AS text)"
        " AND o.termini_pagamento IS NOT DISTINCT FROM CAST(:t AS text)"
        " AND date_trunc('month', o.data_ordine) = date_trunc('month', CAST(:d AS date))"
        " AND (o.id_ordine_cliente = ANY(:svuotati) OR EXISTS (SELECT 1 FROM ordini_clienti_righe r"
        "  WHERE r.id_ordine_cliente = o.id_ordine_cliente AND r.id_fattura_vendita IS NULL))"
        " ORDER BY o.id_ordine_cliente LIMIT 1 FOR UPDATE",
        p);
    if (!trovato.isNull()) return trovato.toInt();
    if (c.numeroOrdineRiservato == 0) throw EKvaError("Nessun numero d'ordine riservato per la DDT");
    c.db.exec("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, data_ordine, scadenza,"
              " data_consegna_prevista, descrizione, modalita_pagamento, termini_pagamento, codice_vettore,"
              " generato_da_ddt, codice_causale, codice_agente) VALUES (:n, :s, :d, :d, :d,"
              " 'Ordine creato da DDT di uscita', :m, :t, :v, true, :c, NULLIF(CAST(:a AS text), ''))",
              {{"n", c.numeroOrdineRiservato},
               {"s", c.soggetto},
               {"d", c.dataBolla},
               {"m", modalita},
               {"t", termini},
               {"v", c.testata.value(0, "codice_vettore1")},
               {"c", c.causale.codice},
               {"a", c.testata.value(0, "codice_agente")}});
    return c.numeroOrdineRiservato;
}

// `riferimento`: 0 the new row refers to itself, -1 itself with the excess
// note, > 0 that row with the excess note.
void salvddtAggiungiRigaOrdine(Contesto& c, const RowSet& righe, int r, int idOrdine, int riferimento) {
    const int i = righe.at(r, "riga").asInteger();
    const int m = salvddtUltimaRiga(c.db, idOrdine) + 1;
    QString descrizione = righe.at(r, "descrizione_riga").asString();
    if (riferimento != 0) descrizione += "(Quantità in eccesso all' ordine)";
    c.db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, data_inserimento,"
              " data_consegna_prevista, data_operazione, prezzo_unitario, codice_articolo, quantita, descrizione_riga,"
              " revisione_articolo, codice_unita_misura, stato_riga, rif_riga, id_ddt_uscita, riga_ddt_uscita,"
              " sconto_1, sconto_2, sconto_3, sconto_4, percentuale_provvigioni, provvigione)"
              " VALUES (:o, :m, now(), :d, :d, :prezzo, :articolo, :q, :descrizione, :revisione, :um, 1, :rif,"
              " :ddt, :i, :s1, :s2, :s3, :s4, 0, 0)",
              {{"o", idOrdine},
               {"m", m},
               {"d", c.dataBolla},
               {"prezzo", righe.value(r, "prezzo_listino")},
               {"articolo", righe.value(r, "codice_articolo")},
               {"q", righe.value(r, "quantita")},
               {"descrizione", descrizione},
               {"revisione", righe.value(r, "revisione_articolo")},
               {"um", righe.value(r, "codice_unita_misura")},
               {"rif", riferimento > 0 ? riferimento : m},
               {"ddt", c.idDDT},
               {"i", i},
               {"s1", righe.value(r, "sconto_1")},
               {"s2", righe.value(r, "sconto_2")},
               {"s3", righe.value(r, "sconto_3")},
               {"s4", righe.value(r, "sconto_4")}});
    salvddtCollegaRigaDDT(c.db, c.idDDT, i, idOrdine, m);
    c.db.exec("UPDATE ddt_uscita_righe_in_corso SET id_ordine_cliente = :o, ordine_cliente_numero_riga = :m"
              " WHERE riga = :i",
              {{"o", idOrdine}, {"m", m}, {"i", i}});
}

void salvddtEvadiRigaOrdine(Contesto& c, const RowSet& righe, int r) {
    c.db.exec("UPDATE ordini_clienti_righe SET stato_riga = 1, data_operazione = :d, codice_magazzino = :mag,"
              " quantita = :q, id_ddt_uscita = :ddt, riga_ddt_uscita = :i, sconto_1 = :s1, sconto_2 = :s2,"
              " sconto_3 = :s3, sconto_4 = :s4 WHERE id_ordine_cliente = :o AND numero_riga = :n",
              {{"d", c.dataBolla},
               {"mag", righe.value(r, "magazzino_provenienza")},
               {"q", righe.value(r, "quantita")},
               {"ddt", c.idDDT},
               {"i", righe.value(r, "riga")},
               {"s1", righe.value(r, "sconto_1")},
               {"s2", righe.value(r, "sconto_2")},
               {"s3", righe.value(r, "sconto_3")},
               {"s4", righe.value(r, "sconto_4")},
               {"o", righe.value(r, "id_ordine_cliente")},
               {"n", righe.value(r, "ordine_cliente_numero_riga")}});
}

void salvddtDividiRigaOrdine(Contesto& c, const RowSet& righe, int r) {
    const int ordine = righe.at(r, "id_ordine_cliente").asInteger();
    const int riga = righe.at(r, "ordine_cliente_numero_riga").asInteger();
    const int i = righe.at(r, "riga").asInteger();
    const int m = salvddtUltimaRiga(c.db, ordine);
    const QVariant quantita = righe.value(r, "quantita");
    c.db.exec("UPDATE ordini_clienti_righe SET quantita = quantita - :q"
              " WHERE id_ordine_cliente = :o AND numero_riga = :n",
              {{"q", quantita}, {"o", ordine}, {"n", riga}});
    salvddtCopiaRigaOrdine(c.db, ordine, riga, m + 1,
                           {{"data_inserimento", c.adesso},
                            {"quantita", quantita},
                            {"stato_riga", 1},
                            {"data_operazione", c.dataBolla},
                            {"id_ddt_uscita", c.idDDT},
                            {"riga_ddt_uscita", i},
                            {"codice_magazzino", righe.value(r, "magazzino_provenienza")},
                            {"id_ddt_uscita_annullamento", QVariant()}});
    salvddtCollegaRigaDDT(c.db, c.idDDT, i, ordine, m + 1);
}

}  // namespace

void EvadiOrdini(Contesto& c) {
    ControllaQuantitaAperte(c);
    const RowSet righe = c.db.query("SELECT * FROM ddt_uscita_righe WHERE id_ddt_uscita = :ddt"
                                    " AND COALESCE(codice_articolo, '') <> '' ORDER BY riga",
                                    {{"ddt", c.idDDT}});
    // Several rows of the note on one order row fulfil it by their sum: each
    // but the last takes its own split row, the last closes what is left (or
    // splits too when the sum stays below the order).
    QHash<std::pair<int, int>, int> ultimaSullaRiga;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (!righe.value(r, "id_ordine_cliente").isNull())
            ultimaSullaRiga[{righe.at(r, "id_ordine_cliente").asInteger(),
                             righe.at(r, "ordine_cliente_numero_riga").asInteger()}] = r;
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (righe.value(r, "id_ordine_cliente").isNull()) {
            if (c.causale.attiva()) salvddtAggiungiRigaOrdine(c, righe, r, salvddtOrdineGenerato(c), 0);
            continue;
        }
        const std::pair<int, int> rigaOrdine{righe.at(r, "id_ordine_cliente").asInteger(),
                                             righe.at(r, "ordine_cliente_numero_riga").asInteger()};
        const RowSet ordine = c.db.query("SELECT quantita, stato_riga, id_ddt_uscita FROM ordini_clienti_righe"
                                         " WHERE id_ordine_cliente = :o AND numero_riga = :n",
                                         {{"o", rigaOrdine.first}, {"n", rigaOrdine.second}});
        if (ordine.isEmpty()) continue;
        const bool ultima = ultimaSullaRiga.value(rigaOrdine) == r;
        if (ultima && righe.at(r, "quantita").asDecimal() >= ordine.at(0, "quantita").asDecimal())
            salvddtEvadiRigaOrdine(c, righe, r);
        else
            salvddtDividiRigaOrdine(c, righe, r);
    }
}

void VerificaEvasioneOrdine(Contesto& c) {
    if (!c.db.scalar<bool>("SELECT check_evasione_ordine_cliente(:id)", {{"id", c.idEvasione}}))
        throw EKvaError(ErroreEvasione);
}

void SalvaDDT(Connection& db, RowSet& testata, bool scollegaOrdini, const std::function<bool()>& continuaNumerazione) {
    du::ApriSalvataggio(db, testata, [&](const DocumentoBloccato& ddt) {
        Salva(ddt, testata, scollegaOrdini, continuaNumerazione);
        return testata.value(0, "id_ddt_uscita");
    });
}

void Salva(const DocumentoBloccato& ddt, RowSet& testata, bool scollegaOrdini,
           const std::function<bool()>& continuaNumerazione) {
    Connection& db = ddt.db();
    const bool nuovo = testata.at(0, "id_ddt_uscita").asInteger() == du::ChiaveNuovo.toInt();
    if (!nuovo && ddt.nuovo()) {
        const QVariant id = testata.value(0, "id_ddt_uscita");
        if (db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ddt_uscita WHERE id_ddt_uscita = :id)", {{"id", id}}))
            throw std::logic_error("Salvataggio del DDT " + id.toString().toStdString() + " senza la versione letta");
    }
    Contesto c = contestoDa(db, testata, scollegaOrdini);
    c.ordini = salvddtBloccaOrdini(db, c.idDDT, &c);
    ControllaOrdiniEsistenti(c);
    ControllaPackingSpedite(c);
    // The number is drawn after the documents' locks (the year's counter row
    // stays locked until the commit).
    if (nuovo) {
        const std::function<bool()> continua =
            continuaNumerazione ? continuaNumerazione : std::function<bool()>([] { return false; });
        c.idDDT = du::AssegnaNumeroDDT(db, testata, continua);
        c.movimenti.idDDT = c.idDDT;
    }
    c.idEvasione = db.scalar<int>("SELECT nextval('id_evasione_seq')::integer");
    if (c.scollegaOrdini) StornaRigheOrdine(c);
    if (c.causale.attiva()) RiservaNumeroOrdine(c);
    ScriviTestata(c);
    ScriviRigheDDT(c);
    c.movimenti.idMovimentoInterno = KvaDBUtils::GetNextIdMovimento(db);
    CompattaRigheOrdini(c);
    EvadiOrdini(c);
    db.exec("DELETE FROM ordini_clienti o WHERE o.id_ordine_cliente = ANY(:svuotati) AND NOT EXISTS"
            " (SELECT 1 FROM ordini_clienti_righe r WHERE r.id_ordine_cliente = o.id_ordine_cliente)",
            {{"svuotati", c.ordiniSvuotati}});
    movimenti_spedizione::ScriviMovimenti(db, c.movimenti);
    VerificaEvasioneOrdine(c);
    if (testata.indexOf("versione") >= 0)
        testata.setValue(0, "versione", du::TipoDDTUscita.leggiVersione(db, QVariant(c.idDDT)));
}

namespace {

// `svuotati` null: the generated orders this note empties are deleted (the
// delete). Else they stay for the redo of a save and are listed there.
void salvddtAnnulla(Connection& db, int idDDT, QVariantList* svuotati) {
    movimenti_spedizione::AnnullaMovimenti(db, idDDT);
    db.exec("DELETE FROM ddt_uscita_righe WHERE id_ddt_uscita = :ddt", {{"ddt", idDDT}});
    if (salvddtHaLavoro(db))
        db.exec("UPDATE ddt_uscita_righe_in_corso w SET id_ordine_cliente = NULL, ordine_cliente_numero_riga = NULL"
                " FROM ordini_clienti o WHERE o.id_ordine_cliente = w.id_ordine_cliente AND o.generato_da_ddt");
    const RowSet tolte = db.query("DELETE FROM ordini_clienti_righe r USING ordini_clienti o"
                                  " WHERE o.id_ordine_cliente = r.id_ordine_cliente AND o.generato_da_ddt"
                                  " AND r.id_ddt_uscita = :ddt RETURNING r.id_ordine_cliente",
                                  {{"ddt", idDDT}});
    QVariantList ordini;
    for (int r = 0; r < tolte.rowCount(); ++r) ordini << tolte.value(r, "id_ordine_cliente");
    // Only the generated orders this note empties go; others stay as they are.
    const RowSet vuoti = db.query("SELECT o.id_ordine_cliente FROM ordini_clienti o"
                                  " WHERE o.id_ordine_cliente = ANY(:ordini) AND NOT EXISTS (SELECT 1"
                                  "  FROM ordini_clienti_righe r WHERE r.id_ordine_cliente = o.id_ordine_cliente)",
                                  {{"ordini", ordini}});
    for (int r = 0; r < vuoti.rowCount(); ++r) {
        if (svuotati) svuotati->append(vuoti.value(r, "id_ordine_cliente"));
        else
            db.exec("DELETE FROM ordini_clienti WHERE id_ordine_cliente = :o",
                    {{"o", vuoti.value(r, "id_ordine_cliente")}});
    }
    db.exec("UPDATE ordini_clienti_righe SET stato_riga = 0, id_ddt_uscita = NULL, riga_ddt_uscita = NULL"
            " WHERE id_ddt_uscita = :ddt",
            {{"ddt", idDDT}});
}

}  // namespace

void AnnullaEffettiDDT(Connection& db, int idDDT) {
    const QVariantList ordini = salvddtBloccaOrdini(db, idDDT, nullptr);
    salvddtAnnulla(db, idDDT, nullptr);
    // Lines the note's unlink cancelled are open again; the compaction merges
    // them back into the line they came from, in the note's orders only.
    db.exec("UPDATE ordini_clienti_righe SET stato_riga = 0, id_ddt_uscita_annullamento = NULL"
            " WHERE id_ddt_uscita_annullamento = :ddt AND stato_riga = 2",
            {{"ddt", idDDT}});
    salvddtCompatta(db, ordini);
}

}  // namespace salvataggio_ddt
