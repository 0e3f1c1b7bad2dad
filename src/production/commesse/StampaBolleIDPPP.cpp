/*
 * Collects an order row, the tickets of its planning and their components into one Dati, then
 * binds the three sets to a report and prints it. Both order-row functions query the row first and
 * take the planning from its first link, so the tickets and components always follow from that
 * row. Starting from a planning id, the module first finds the order row it serves and then takes
 * the same path. An order that matches nothing still goes through to the report, with empty
 * datasets.
 */
#include "production/commesse/StampaBolleIDPPP.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include "core/report/StampaReport.h"
#include "db/Connection.h"

namespace datiBolleIDPPP {

namespace {

// An order id typed as text: anything that is not a number matches no row.
QVariant idOrdineBolleIDPPP(const QString& testo) {
    // " 42 " becomes 42, while "" and "12a" leave ok false and give an invalid QVariant. That is
    // bound as NULL, and since a comparison with NULL is never true the query returns no rows
    // instead of failing.
    bool ok = false;
    const qint64 id = testo.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant();
}

// One row per job order of the planning (a job order linked to several order
// rows of one planning has one link per row, and would print its tickets once
// per link otherwise); its lowest level.
RowSet bolleDellaPianificazione(Connection& db, const QVariant& idPPP) {
    // DISTINCT ON keeps the first link of each job order in the inner ordering: with links at
    // levels 2 and 0 the level-0 one stays, and a NULL level is used only if there is no other.
    // The phase join compares activities with IS NOT DISTINCT FROM because both sides may be NULL,
    // and a plain equality would drop those tickets. The phase quantity is renamed quantita_fase
    // so that it does not collide with the ticket's own quantita from b.*.
    return db.query(
        "SELECT l.id_ppp, l.livello_legame, l.quantita_legame, b.*, f.descrizione_fase, f.codice_magazzino,"
        "  f.codice_area, f.quantita AS quantita_fase, f.tempo_di_setup, f.codice_classe_risorsa,"
        "  f.istruzioni_attivita_x_distinta, rtf2text(f.istruzioni_attivita_x_distinta) AS istruzioni_plain,"
        "  c.codice_articolo, c.revisione_articolo, c.quantita_totale, c.descrizione_commessa,"
        "  c.data_avvio_previsto, c.data_chiusura_prevista, c.commessa_fuori_standard, c.note_commessa,"
        "  a.descrizione_articolo, a.codice_unita_misura, a.codice_categoria_articolo, a.codice_disegno,"
        "  a.revisione_disegno, a.codice_etichetta, t.nome_attivita, g.nome_categoria_articolo,"
        "  r.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica"
        " FROM (SELECT DISTINCT ON (codice_commessa) id_ppp, codice_commessa, livello_legame, quantita_legame"
        "        FROM legami_pianificazione"
        "       WHERE id_ppp = :id_ppp AND codice_commessa IS NOT NULL"
        "       ORDER BY codice_commessa, livello_legame NULLS LAST) l"
        "  JOIN commesse c ON c.codice_commessa = l.codice_commessa"
        "  JOIN bolle_di_lavoro b ON b.codice_commessa = l.codice_commessa"
        "  JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "  JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
        "   AND f.codice_attivita IS NOT DISTINCT FROM b.codice_attivita"
        "  LEFT JOIN attivita t ON t.codice_attivita = b.codice_attivita"
        "  LEFT JOIN categorie_merceologiche g ON g.codice_categoria_articolo = a.codice_categoria_articolo"
        "  LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = b.codice_risorsa_tecnologica_associata"
        " WHERE f.fase <> 0"
        " ORDER BY a.codice_categoria_articolo, c.codice_articolo, b.codice_attivita, b.codice_commessa, b.fase",
        {{"id_ppp", idPPP}});
}

RowSet componentiDellaPianificazione(Connection& db, const QVariant& idPPP) {
    // The planning is tested with IN and not joined, so a job order with several links does not
    // repeat its components. Components attach to a ticket by job order and phase. The stored
    // revision -1 appears as NULL in rev, while x.* still carries the raw value.
    return db.query(
        "SELECT b.codice_bolla_lavoro, x.*, a.descrizione_articolo, a.codice_unita_misura,"
        "  nullif(x.revisione_articolo, -1) AS rev"
        " FROM bolle_di_lavoro b"
        "  JOIN articoli_x_commessa x ON x.codice_commessa = b.codice_commessa AND x.fase = b.fase"
        "  JOIN articoli a ON a.codice_articolo = x.codice_articolo"
        " WHERE b.fase <> 0 AND b.codice_commessa IN"
        "   (SELECT codice_commessa FROM legami_pianificazione WHERE id_ppp = :id_ppp)"
        " ORDER BY b.codice_bolla_lavoro, x.codice_articolo, x.id_sequenza_articolo",
        {{"id_ppp", idPPP}});
}

// Class type 7, or a non-standard top job order of the planning.
bool serveReportCustom(Connection& db, const QString& articolo, const QVariant& idPPP) {
    // bool_or over no rows is NULL, so an article without a class, or an unknown one, gives false
    // and the decision passes to the job orders below.
    if (db.scalar<bool>("SELECT coalesce(bool_or(k.id_tipo_classe_articolo = 7), false)"
                        " FROM articoli a JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                        " WHERE a.codice_articolo = :codice_articolo",
                        {{"codice_articolo", articolo}}))
        return true;
    // A link without a level counts as level 0. Only such top links matter: a non-standard job
    // order at level 1 or deeper does not select the custom report. A NULL commessa_fuori_standard
    // does not match either.
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM legami_pianificazione l"
                           "  JOIN commesse c ON c.codice_commessa = l.codice_commessa"
                           " WHERE l.id_ppp = :id_ppp AND coalesce(l.livello_legame, 0) = 0"
                           "  AND c.commessa_fuori_standard)",
                           {{"id_ppp", idPPP}});
}

Dati completaBolleIDPPP(Connection& db, RowSet ordine) {
    Dati d;
    // With no order row the planning id is null, and both queries below then match nothing, so the
    // report gets empty datasets.
    const QVariant idPPP = ordine.isEmpty() ? QVariant() : ordine.value(0, "id_ppp");
    d.bolle = bolleDellaPianificazione(db, idPPP);
    d.componenti = componentiDellaPianificazione(db, idPPP);
    // Moved only after the planning id has been read from it; the parameter must not be used after
    // this point.
    d.ordine = std::move(ordine);
    // The standard report is the starting value. RigaOrdineCliente may replace it afterwards,
    // while RigaOrdineInterno leaves it.
    d.nomeReport = ReportStandard;
    return d;
}

}  // namespace

Dati RigaOrdineCliente(Connection& db, const QString& idOrdine, int numeroRiga) {
    // A row can be linked to several plannings, and each link gives a result row. Sorting by
    // id_ppp descending puts the highest id first, and row 0 is the one that chooses the tickets:
    // with links to plannings 12 and 15, those of 15 are printed. NULLS LAST matters because
    // PostgreSQL otherwise sorts NULL first in descending order.
    RowSet ordine = db.query(
        "SELECT l.id_ppp, l.codice_commessa, l.livello_legame, l.quantita_legame, r.*, o.codice_soggetto,"
        "  o.data_ordine, o.riferimento_cliente, o.codice_causale, o.scadenza, o.codice_agente,"
        "  o.data_consegna_prevista AS data_consegna_prevista_ordine, a.descrizione_articolo,"
        "  a.codice_classe_articolo, a.codice_disegno, a.revisione_disegno, a.codice_etichetta,"
        "  s.nome_soggetto, CAST(o.id_ordine_cliente AS varchar(50)) AS descrizione_ordine"
        " FROM legami_pianificazione l"
        "  JOIN ordini_clienti o ON o.id_ordine_cliente = l.id_ordine_cliente"
        "  JOIN ordini_clienti_righe r ON r.id_ordine_cliente = l.id_ordine_cliente AND r.numero_riga = l.numero_riga"
        "  JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  JOIN clienti_fornitori s ON s.codice_soggetto = o.codice_soggetto"
        " WHERE l.id_ordine_cliente = :id_ordine_cliente AND l.numero_riga = :numero_riga"
        " ORDER BY l.id_ppp DESC NULLS LAST",
        {{"id_ordine_cliente", idOrdineBolleIDPPP(idOrdine)}, {"numero_riga", numeroRiga}});
    Dati d = completaBolleIDPPP(db, std::move(ordine));
    // The emptiness test must come first, since the article and the planning are both read from
    // row 0.
    if (!d.ordine.isEmpty()
        && serveReportCustom(db, d.ordine.at(0, "codice_articolo").asString(), d.ordine.value(0, "id_ppp")))
        d.nomeReport = ReportCustom;
    return d;
}

Dati RigaOrdineInterno(Connection& db, const QString& idOrdine, int numeroRiga) {
    // The row search and ordering match the customer version. Customer name and reference do not
    // exist for an internal order, so they are supplied as typed NULLs to keep those field names
    // present.
    return completaBolleIDPPP(
        db, db.query("SELECT l.id_ppp, l.codice_commessa, l.livello_legame, l.quantita_legame, r.*,"
                     "  o.descrizione_ordine, o.data_inizio_periodo, o.data_fine_periodo, a.descrizione_articolo,"
                     "  a.codice_classe_articolo, a.codice_disegno, a.revisione_disegno, a.codice_etichetta,"
                     // the fields the shared template reads of a customer-order row
                     "  r.descrizione_articolo AS descrizione_riga, r.data_termine AS data_consegna_prevista,"
                     "  CAST(NULL AS text) AS nome_soggetto, CAST(NULL AS text) AS riferimento_cliente"
                     " FROM legami_pianificazione l"
                     "  JOIN ordini_interni o ON o.id_ordine_interno = l.id_ordine_interno"
                     "  JOIN ordini_interni_righe r ON r.id_ordine_interno = l.id_ordine_interno"
                     "   AND r.numero_riga = l.numero_riga"
                     "  JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                     " WHERE l.id_ordine_interno = :id_ordine_interno AND l.numero_riga = :numero_riga"
                     " ORDER BY l.id_ppp DESC NULLS LAST",
                     {{"id_ordine_interno", idOrdineBolleIDPPP(idOrdine)}, {"numero_riga", numeroRiga}}));
}

}  // namespace datiBolleIDPPP

void TMDStampaBolleIDPPP::StampaBolleIDPPP(qint64 idPPP) {
    // Links without a row number are left out because they cannot lead to an order row. NULLS LAST
    // puts internal orders ahead: if one link has only customer order 5 and another internal order
    // 9, row 0 is the internal one.
    const RowSet legame = ConnessionePrincipale().query(
        "SELECT id_ordine_interno, id_ordine_cliente, numero_riga FROM legami_pianificazione"
        " WHERE id_ppp = :id_ppp AND numero_riga IS NOT NULL"
        " ORDER BY id_ordine_interno NULLS LAST, id_ordine_cliente, numero_riga",
        {{"id_ppp", idPPP}});
    if (!legame.isEmpty() && !legame.at(0, "id_ordine_interno").isNull()) {
        StampaBolleRigaOrdineInterno(legame.at(0, "id_ordine_interno").asString(),
                                     legame.at(0, "numero_riga").asInteger());
        return;
    }
    // With no usable link, the empty order id becomes a NULL parameter further on and matches
    // nothing, so the empty report is still produced.
    const bool vuoto = legame.isEmpty();
    StampaBolleRigaOrdineCliente(vuoto ? QString() : legame.at(0, "id_ordine_cliente").asString(),
                                 vuoto ? 0 : legame.at(0, "numero_riga").asInteger());
}

void TMDStampaBolleIDPPP::StampaBolleRigaOrdineCliente(const QString& idOrdine, int numeroRiga) {
    // The Dati temporary lives until the end of this full expression, so it outlasts the whole
    // stampa call that refers to it.
    stampa(datiBolleIDPPP::RigaOrdineCliente(ConnessionePrincipale(), idOrdine, numeroRiga));
}

void TMDStampaBolleIDPPP::StampaBolleRigaOrdineInterno(const QString& idOrdine, int numeroRiga) {
    stampa(datiBolleIDPPP::RigaOrdineInterno(ConnessionePrincipale(), idOrdine, numeroRiga));
}

void TMDStampaBolleIDPPP::stampa(const datiBolleIDPPP::Dati& dati) {
    KvaReport report;
    // The report receives pointers into dati, not the sets themselves by value, so dati has to
    // stay alive until StampaOProgetta has returned.
    report.ImpostaDataset(QStringLiteral("dsReportOrdine"), &dati.ordine);
    report.ImpostaDataset(QStringLiteral("dsReportBolleIDPPP"), &dati.bolle);
    report.ImpostaDataset(QStringLiteral("dsArticoliXBolla"), &dati.componenti);
    // FormChiamante is a QPointer, so data() gives null if the window has been destroyed since
    // this module was created, rather than a dangling pointer.
    stampaReport::StampaOProgetta(report, dati.nomeReport, true, false, stampaReport::ErroreStampaDiretta::AlChiamante,
                                  FormChiamante.data());
}
