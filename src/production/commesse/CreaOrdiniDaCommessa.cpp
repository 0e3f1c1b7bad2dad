/*
 * Turns a job order into a row of a customer order and records the tie between the two. crea
 * checks the typed fields and opens the unit of work, and scrivi does everything inside it. scrivi
 * reads the job order and the customer once, then hands the same two row sets to the steps that
 * write the header and the row. Each step needs what the one before returned: the order number
 * leads to the row number, and both go into the planning link. The list queries and the register
 * definition write nothing.
 */
#include "production/commesse/CreaOrdiniDaCommessa.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/GuardiaDocumento.h"
#include "db/Valori.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/LegamiCommessa.h"
#include "shared_units/KvaDBUtils.h"

namespace creaOrdiniDaCommessa {

// The extern declaration in the header gives this constant external linkage; a namespace-level
// const without it would be private to this source file.
const ComandoDocumento CreaOrdineDaCommessa(commesse::TipoCommessa, QStringLiteral("Crea ordine cliente da commessa"));

// The join is an inner one, so a job order whose article is missing from articoli gives no row,
// and scrivi then reports the job order as not found. The dates, quantity and revision used by the
// writing steps come in through c.*.
RowSet leggiCommessa(Connection& db, const QString& codiceCommessa) {
    return db.query("SELECT c.*, a.descrizione_articolo, a.codice_classe_articolo, a.codice_unita_misura"
                    " FROM commesse c JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                    " WHERE c.codice_commessa = :codice_commessa",
                    {{"codice_commessa", codiceCommessa}});
}

RowSet leggiCausali(Connection& db) {
    return db.query("SELECT * FROM causali WHERE carico_scarico = 'S' AND attivo_passivo = 'A'"
                    " ORDER BY descrizione_causale");
}

// Only customers with an address flagged as fiscal are listed, and one with two such addresses
// appears twice. clienteOrdiniDaCommessa, which reads the chosen customer again for writing, uses
// an outer join and a limit of one row instead.
RowSet leggiClienti(Connection& db) {
    return db.query("SELECT c.codice_soggetto, c.nome_soggetto, c.codice_modalita_pagamento,"
                    "  c.codice_termine_pagamento, i.seriale_indirizzi, c.sconto_1, c.sconto_2, c.sconto_3,"
                    "  c.sconto_4, c.codice_listino, c.codice_agente"
                    " FROM clienti_fornitori c"
                    "  JOIN clienti_fornitori_indirizzi i ON i.codice_soggetto = c.codice_soggetto"
                    "   AND i.flag_indirizzo_fiscale"
                    " WHERE c.cliente ORDER BY c.nome_soggetto, c.codice_soggetto");
}

DefinizioneRegistro registroOrdiniAttivi(const QString& codiceArticolo) {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("id_ordine_cliente,data_ordine,riferimento_cliente,codice_soggetto");
    d.tabella = FrammentoSql("ordini_clienti JOIN causali USING (codice_causale)");
    // A causal whose fatturabile is NULL counts as not invoiceable. EXISTS keeps an order to one
    // line however many of its rows carry the article, where a join would repeat it.
    d.condizioneFissa = FrammentoSql("NOT coalesce(fatturabile, false) AND EXISTS (SELECT 1 FROM ordini_clienti_righe r"
                                     " WHERE r.id_ordine_cliente = ordini_clienti.id_ordine_cliente"
                                     " AND r.codice_articolo = ")
                        + FrammentoSql::valore(codiceArticolo) + FrammentoSql(")");
    d.ordinamento = FrammentoSql("id_ordine_cliente DESC");
    d.colonne = {{"id_ordine_cliente", "Codice Ordine", true, true, 100},
                 {"data_ordine", "Data Ordine", false, true, 80},
                 {"riferimento_cliente", "Riferimento", false, true, 100},
                 {"codice_soggetto", "Cliente", false, true, 100}};
    d.filtri = {DefinizioneRegistro::filtro("Codice", "id_ordine_cliente"),
                DefinizioneRegistro::filtro("Data Ordine", "data_ordine"),
                DefinizioneRegistro::filtro("Riferimento Cliente", "riferimento_cliente")};
    return d;
}

// A field of blanks alone counts as missing. The test trims a copy, so the request keeps the text
// as typed, and that is what gets written.
void valida(const Richiesta& r) {
    if (r.causale.trimmed().isEmpty()) throw EKvaValidation("Inserire la causale per l'ordine cliente");
    if (r.cliente.trimmed().isEmpty()) throw EKvaValidation("Inserire il cliente per l'ordine");
}

// One link row is enough to refuse, even if it names no customer order. NULLS LAST puts links that
// do name one first: with links to NULL, 120 and 95 the message shows 95. The text is returned,
// not thrown, so the caller decides how to present it; scrivi throws it.
std::optional<QString> ordineGiaCreato(Connection& db, const QString& codiceCommessa) {
    const RowSet legami = db.query("SELECT id_ordine_cliente FROM legami_pianificazione"
                                   " WHERE codice_commessa = :codice_commessa"
                                   " ORDER BY id_ordine_cliente NULLS LAST",
                                   {{"codice_commessa", codiceCommessa}});
    if (legami.isEmpty()) return std::nullopt;
    return "Per la commessa è gia creato l'ordine:" + legami.at(0, "id_ordine_cliente").asString() + "\r\n" +
           "Impossibile eseguire la creazione";
}

std::optional<int> ordineConRiferimento(Connection& db, const QString& cliente, const QString& riferimento) {
    // Without this exit a blank reference would be compared like a real one, and the new row could
    // land in an unrelated order of the customer that also has a blank reference.
    if (riferimento.trimmed().isEmpty()) return std::nullopt;
    // The comparison uses the reference as typed, so one with a leading space does not find the
    // order stored without it. If orders 118 and 130 both match, 130 is returned.
    const RowSet ordini = db.query("SELECT id_ordine_cliente FROM ordini_clienti WHERE codice_soggetto=:codice_soggetto"
                                   " AND riferimento_cliente=:riferimento_cliente ORDER BY id_ordine_cliente DESC",
                                   {{"codice_soggetto", cliente}, {"riferimento_cliente", riferimento}});
    if (ordini.isEmpty()) return std::nullopt;
    return ordini.at(0, "id_ordine_cliente").asInteger();
}

namespace {

// A date-time column as a date; NULL stays NULL.
QVariant dataOrdiniDaCommessa(const RowSet& rs, const char* campo, int giorni = 0) {
    const Campo c = rs.at(0, campo);
    // The time of day is dropped before the days are added: 31 March at 18:00 with giorni 1 gives
    // 1 April.
    return c.isNull() ? QVariant() : QVariant(c.asDateTime().date().addDays(giorni));
}

}  // namespace

// Needs both row sets to hold a row, which scrivi checks beforehand. The number comes from
// get_next_id for the year given by GetAnnoEsercizio, and is returned so that the row and the link
// can refer to it.
int CreaOrdineCliente(Connection& db, const RowSet& commessa, const RowSet& cliente, const Richiesta& r) {
    const int id = db.scalar<int>("SELECT get_next_id('id_ordine_cliente', :anno)",
                                  {{"anno", KvaDBUtils::GetAnnoEsercizio(db)}});
    // Two parameters serve two columns each: the customer is also the destination, and the planned
    // start is both order date and due date. The expected delivery is the day after the planned
    // end, while the row written by CreaRigaOrdine keeps the planned end itself. An empty agent
    // code becomes NULL.
    db.exec("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, codice_soggetto_destinazione,"
            " data_ordine, scadenza, modalita_pagamento, termini_pagamento, data_consegna_prevista, generato_da_ddt,"
            " codice_causale, riferimento_cliente, seriale_indirizzo_destinazione, codice_agente)"
            " VALUES (:id_ordine_cliente, :codice_soggetto, :codice_soggetto, :data_ordine, :data_ordine,"
            " :modalita_pagamento, :termini_pagamento, :data_consegna_prevista, false, :codice_causale,"
            " :riferimento_cliente, :seriale_indirizzo_destinazione, nullif(:codice_agente, ''))",
            {{"id_ordine_cliente", id},
             {"codice_soggetto", r.cliente},
             {"data_ordine", dataOrdiniDaCommessa(commessa, "data_avvio_previsto")},
             {"modalita_pagamento", cliente.value(0, "codice_modalita_pagamento")},
             {"termini_pagamento", cliente.value(0, "codice_termine_pagamento")},
             {"data_consegna_prevista", dataOrdiniDaCommessa(commessa, "data_chiusura_prevista", 1)},
             {"codice_causale", r.causale},
             {"riferimento_cliente", r.riferimento},
             {"seriale_indirizzo_destinazione", cliente.value(0, "seriale_indirizzi")},
             {"codice_agente", cliente.value(0, "codice_agente")}});
    return id;
}

int CreaRigaOrdine(Connection& db, int idOrdine, const RowSet& commessa, const RowSet& cliente,
                   const Richiesta& r) {
    // After the job order's lock: job order, then customer order.
    GuardiaDocumento::blocca(db, "SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = :id FOR UPDATE",
                             {{"id", idOrdine}});
    // Numbering continues from the highest row, not from the count: rows 1, 2 and 5 give 6, and an
    // order without rows gives 1. Read before the lock above, the maximum could already be out of
    // date.
    const int riga = db.scalar<int>("SELECT coalesce(max(numero_riga), 0) + 1 FROM ordini_clienti_righe"
                                    " WHERE id_ordine_cliente = :id_ordine_cliente",
                                    {{"id_ordine_cliente", idOrdine}});
    const Campo revisione = commessa.at(0, "revisione_articolo");
    // The price is looked up in the customer's list for the whole quantity of the job order at its
    // planned start date. A NULL revision is passed as a null string here but is still written as
    // NULL in the row.
    const Decimal prezzo = KvaDBUtils::GetPrezzoListino(
        db, cliente.at(0, "codice_listino").asString(), commessa.at(0, "codice_articolo").asString(),
        revisione.isNull() ? QString() : revisione.asString(), commessa.at(0, "quantita_totale").asDecimal(),
        commessa.at(0, "data_avvio_previsto").asDateTime().date());
    // A missing planned start falls back to today's date here, whereas the header keeps it NULL.
    // Discounts the customer does not have are stored as 0, and rif_riga repeats the row's own
    // number.
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, data_inserimento, prezzo_unitario,"
            " codice_articolo, quantita, descrizione_riga, revisione_articolo, data_consegna_prevista,"
            " codice_unita_misura, stato_riga, rif_riga, sconto_1, sconto_2, sconto_3, sconto_4,"
            " percentuale_provvigioni, provvigione)"
            " VALUES (:id_ordine_cliente, :numero_riga, coalesce(CAST(:data_inserimento AS date), current_date),"
            " :prezzo_unitario, :codice_articolo, :quantita, :descrizione_riga, :revisione_articolo,"
            " :data_consegna_prevista, :codice_unita_misura, 0, :numero_riga, coalesce(:sconto_1, 0),"
            " coalesce(:sconto_2, 0), coalesce(:sconto_3, 0), coalesce(:sconto_4, 0), 0, 0)",
            {{"id_ordine_cliente", idOrdine},
             {"numero_riga", riga},
             {"data_inserimento", dataOrdiniDaCommessa(commessa, "data_avvio_previsto")},
             {"prezzo_unitario", QVariant::fromValue(prezzo)},
             {"codice_articolo", commessa.value(0, "codice_articolo")},
             {"quantita", commessa.value(0, "quantita_totale")},
             {"descrizione_riga", r.descrizione},
             {"revisione_articolo", revisione.value()},
             {"data_consegna_prevista", dataOrdiniDaCommessa(commessa, "data_chiusura_prevista")},
             {"codice_unita_misura", commessa.value(0, "codice_unita_misura")},
             {"sconto_1", cliente.value(0, "sconto_1")},
             {"sconto_2", cliente.value(0, "sconto_2")},
             {"sconto_3", cliente.value(0, "sconto_3")},
             {"sconto_4", cliente.value(0, "sconto_4")}});
    return riga;
}

void CreaLegamePianificazione(Connection& db, qint64 idPPP, const QString& codiceCommessa, int idOrdine,
                              int numeroRiga) {
    // This is the row ordineGiaCreato looks for, so writing it is what makes a second creation for
    // the same job order refused. The supplier and internal order columns stay NULL because the
    // link names a customer order only.
    db.exec("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, id_ordine_cliente, numero_riga,"
            " id_ordine_fornitore, id_ordine_interno, livello_legame)"
            " VALUES (:id_ppp, :codice_commessa, :id_ordine_cliente, :numero_riga, NULL, NULL, 0)",
            {{"id_ppp", idPPP},
             {"codice_commessa", codiceCommessa},
             {"id_ordine_cliente", idOrdine},
             {"numero_riga", numeroRiga}});
}

namespace {

// The outer join still returns a customer without a fiscal address, leaving the destination
// address NULL. With several flagged addresses the lowest serial wins, so the result has at most
// one row.
RowSet clienteOrdiniDaCommessa(Connection& db, const QString& codice) {
    return db.query("SELECT c.codice_soggetto, c.codice_modalita_pagamento,"
                    "  c.codice_termine_pagamento, i.seriale_indirizzi, c.sconto_1, c.sconto_2,"
                    "  c.sconto_3, c.sconto_4, c.codice_listino, c.codice_agente"
                    " FROM clienti_fornitori c LEFT JOIN clienti_fornitori_indirizzi i"
                    "  ON i.codice_soggetto = c.codice_soggetto AND i.flag_indirizzo_fiscale"
                    " WHERE c.codice_soggetto = :codice_soggetto"
                    " ORDER BY i.seriale_indirizzi LIMIT 1",
                    {{"codice_soggetto", codice}});
}

}  // namespace

Esito scrivi(Connection& db, const Richiesta& r) {
    const QString nonTrovata = "Commessa " + r.codiceCommessa + " non trovata";
    // No version: the dialog found no job order to read.
    if (valori::nullo(r.versioneCommessa)) throw EKvaValidation(nonTrovata);
    CreaOrdineDaCommessa.blocca(db, QVariant(r.codiceCommessa), r.versioneCommessa);
    // Read after the lock: a station that made the order meanwhile has
    // committed its link.
    if (const auto gia = ordineGiaCreato(db, r.codiceCommessa)) throw EKvaValidation(*gia);
    // Also read under the lock, so the quantity, dates and revision copied into the order belong
    // to the version just compared.
    const RowSet commessa = leggiCommessa(db, r.codiceCommessa);
    if (commessa.isEmpty()) throw EKvaValidation(nonTrovata);
    const RowSet cliente = clienteOrdiniDaCommessa(db, r.cliente);
    if (cliente.isEmpty()) throw EKvaValidation("Inserire il cliente per l'ordine");
    Esito e;
    // When an order is found its header is left untouched: the causal in the request is not used,
    // and payment terms, agent and dates stay as they were. Only the new row takes its price and
    // discounts from the customer as read now.
    const std::optional<int> esistente = ordineConRiferimento(db, r.cliente, r.riferimento);
    e.nuovoOrdine = !esistente;
    e.idOrdine = esistente ? *esistente : CreaOrdineCliente(db, commessa, cliente, r);
    e.numeroRiga = CreaRigaOrdine(db, e.idOrdine, commessa, cliente, r);
    // The planning id is obtained only once the row exists, so none of the refusals above reaches
    // this call.
    e.idPPP = legamiCommessa::idPPPPerSalvataggio(db, r.codiceCommessa);
    CreaLegamePianificazione(db, e.idPPP, r.codiceCommessa, e.idOrdine, e.numeroRiga);
    return e;
}

Esito crea(Connection& db, const Richiesta& r) {
    // Checked before the unit of work opens, so a missing field is refused without touching the
    // database.
    valida(r);
    UnitOfWork uow(db);
    const Esito e = scrivi(db, r);
    // Reached only when scrivi returns; an exception from it skips the commit and leaves the unit
    // of work uncommitted.
    uow.commit();
    return e;
}

}  // namespace creaOrdiniDaCommessa
