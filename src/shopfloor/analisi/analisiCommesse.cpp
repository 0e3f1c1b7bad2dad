/*
 * Reads the open job orders and their tickets with theoretical, planned and worked hours side by
 * side, and turns a feasibility level into a row style and a picture. The list from leggiCommesse
 * feeds the other steps: a codice_commessa from it selects the tickets in leggiBolle, and the
 * whole set drives aggiornaFattibilita. The `la` column of both queries is the value that
 * stileLivello and iconaLivello take. Nothing is kept between calls, so figures are as old as the
 * last query.
 */
#include "shopfloor/analisi/analisiCommesse.h"
#include "core/Immagini.h"
#include "db/Connection.h"

namespace analisiCommesse {

// Each total is summed in its own subquery before the joins; joined directly, the allocation and
// work rows of one job order would multiply each other's sums. All durations are seconds until the
// final division, so 5400 shows as 1.50. A work record without an end counts up to localtimestamp,
// so tempo_lavorato grows between two reads. ONLY leaves out tables inheriting from lavorazioni.
// The condition fase = 0 stands in the join, not in a WHERE, so job orders without a feasibility
// row stay listed with a null `la`.
RowSet leggiCommesse(Connection& db) {
    return db.query(
        "WITH aperte AS (SELECT * FROM commesse WHERE NOT chiusa),"
        " teoriche AS ("
        "    SELECT codice_commessa, sum(secondi_teorici) AS secondi FROM ore_teoriche_x_fase"
        "     WHERE codice_commessa IN (SELECT codice_commessa FROM aperte) GROUP BY codice_commessa),"
        " pianificate AS ("
        "    SELECT b.codice_commessa, sum(a.tempo_allocazione) AS secondi"
        "      FROM allocazione_risorse_x_commessa a"
        "      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = a.codice_bolla_lavoro"
        "     WHERE b.codice_commessa IN (SELECT codice_commessa FROM aperte) GROUP BY b.codice_commessa),"
        " lavorate AS ("
        "    SELECT b.codice_commessa,"
        "           sum(CAST(extract(epoch FROM coalesce(l.data_ora_fine, localtimestamp) - l.data_ora_inizio)"
        "                    AS numeric)) AS secondi"
        "      FROM ONLY lavorazioni l"
        "      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "     WHERE b.codice_commessa IN (SELECT codice_commessa FROM aperte) GROUP BY b.codice_commessa)"
        "SELECT f.livello_attuazione AS la, c.codice_commessa, c.codice_articolo, c.revisione_articolo,"
        "       a.descrizione_articolo, c.quantita_totale, c.quantita_prodotta, c.data_avvio,"
        "       c.data_chiusura_prevista, c.data_avvio_previsto,"
        "       round(coalesce(t.secondi, 0) / 3600, 2) AS ore_teoriche,"
        "       round(CAST(coalesce(p.secondi, 0) AS numeric) / 3600, 2) AS tempo_pianificato,"
        "       round(coalesce(w.secondi, 0) / 3600, 2) AS tempo_lavorato"
        "  FROM aperte c"
        "  LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "  LEFT JOIN analisi_fattibilita_commesse f ON f.codice_commessa = c.codice_commessa AND f.fase = 0"
        "  LEFT JOIN teoriche t ON t.codice_commessa = c.codice_commessa"
        "  LEFT JOIN pianificate p ON p.codice_commessa = c.codice_commessa"
        "  LEFT JOIN lavorate w ON w.codice_commessa = c.codice_commessa"
        " ORDER BY c.data_chiusura_prevista, c.codice_commessa DESC");
}

// Same sums as leggiCommesse, but grouped by ticket and limited to one job order. Theoretical
// seconds are not summed here: they are matched on job order and phase, which relies on one
// ore_teoriche_x_fase row per phase, or the ticket would repeat. quantita_totale belongs to the
// job order, quantita_prodotta to the ticket.
RowSet leggiBolle(Connection& db, const QString& codiceCommessa) {
    return db.query(
        "WITH pianificate AS ("
        "    SELECT a.codice_bolla_lavoro, sum(a.tempo_allocazione) AS secondi"
        "      FROM allocazione_risorse_x_commessa a"
        "      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = a.codice_bolla_lavoro"
        "     WHERE b.codice_commessa = :codice GROUP BY a.codice_bolla_lavoro),"
        " lavorate AS ("
        "    SELECT l.codice_bolla_lavoro,"
        "           sum(CAST(extract(epoch FROM coalesce(l.data_ora_fine, localtimestamp) - l.data_ora_inizio)"
        "                    AS numeric)) AS secondi"
        "      FROM ONLY lavorazioni l"
        "      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "     WHERE b.codice_commessa = :codice GROUP BY l.codice_bolla_lavoro)"
        "SELECT f.livello_attuazione AS la, b.codice_bolla_lavoro, b.fase, b.codice_attivita, a.nome_attivita,"
        "       b.codice_risorsa_tecnologica_associata, r.descrizione_risorsa_tecnologica, c.quantita_totale,"
        "       b.quantita_prodotta_bolla AS quantita_prodotta,"
        "       round(coalesce(t.secondi_teorici, 0) / 3600, 2) AS ore_teoriche,"
        "       round(CAST(coalesce(p.secondi, 0) AS numeric) / 3600, 2) AS tempo_pianificato,"
        "       round(coalesce(w.secondi, 0) / 3600, 2) AS tempo_lavorato, b.data_inizio AS data_avvio"
        "  FROM bolle_di_lavoro b"
        "  JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "  LEFT JOIN attivita a ON a.codice_attivita = b.codice_attivita"
        "  LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = b.codice_risorsa_tecnologica_associata"
        "  LEFT JOIN ore_teoriche_x_fase t ON t.codice_commessa = b.codice_commessa AND t.fase = b.fase"
        "  LEFT JOIN analisi_fattibilita_commesse f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
        "  LEFT JOIN pianificate p ON p.codice_bolla_lavoro = b.codice_bolla_lavoro"
        "  LEFT JOIN lavorate w ON w.codice_bolla_lavoro = b.codice_bolla_lavoro"
        " WHERE b.codice_commessa = :codice AND b.codice_risorsa_tecnologica_associata IS NOT NULL"
        " ORDER BY b.fase",
        {{"codice", codiceCommessa}});
}

// Needs only the codice_commessa column of the set. The rows passed in are const and keep the `la`
// they were read with, so leggiCommesse must run again to show new levels.
void aggiornaFattibilita(Connection& db, const RowSet& commesse) {
    for (int i = 0; i < commesse.rowCount(); ++i) {
        UnitOfWork uow(db);
        db.query("SELECT check_fattibilita_commessa_pianificata(:commessa)",
                 {{"commessa", commesse.value(i, "codice_commessa")}});
        // Committed inside the loop, so an error at one job order leaves those before it already
        // done.
        uow.commit();
    }
}

// The level is null when the left join found no feasibility row; that and any number outside 1 to
// 3 give the plain style.
QString stileLivello(const QVariant& livello) {
    if (livello.isNull()) return {};
    switch (livello.toInt()) {
    case 1: return "cxStyleContentTempiNonOk";             // bold red on white
    case 2: return "cxStyleContentTempiNonOkArgento";      // bold red on silver
    case 3: return "cxStyleDisponibilitaMagazzino";        // bold green
    default: return {};
    }
}

// Levels 1 and 2 share a picture and differ only in the style from stileLivello; -1 stands for no
// picture, so 0 stays free as an index.
int iconaLivello(const QVariant& livello) {
    if (livello.isNull()) return -1;
    switch (livello.toInt()) {
    case 1:
    case 2: return immagini::Attenzione;
    case 3: return immagini::Completato;
    default: return -1;
    }
}

// Width and height are scaled independently and only on an exact match: a design of 800x600
// becomes 900x675 at 1152x864, 1000x750 at 1280x1024, and 1000x600 at 1280x800. Other sizes,
// larger ones included, leave the design size as it is. Fractions are cut, so 801 wide gives 901
// at 1152.
QSize dimensionePerSchermo(const QSize& progetto, const QSize& schermo) {
    auto fattore = [](int lato, int piccolo, int grande) {
        return lato == piccolo ? 1.125 : lato == grande ? 1.25 : 1.0;
    };
    return QSize(int(progetto.width() * fattore(schermo.width(), 1152, 1280)),
                 int(progetto.height() * fattore(schermo.height(), 864, 1024)));
}

}  // namespace analisiCommesse
