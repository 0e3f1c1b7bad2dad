/*
 * Reads the open job orders and their tickets into one chart in memory, turns dates into day
 * columns, applies the drop of a dragged bar and saves the result. carica fills DatiGantt; a drop
 * enters through rilascia, which changes the ticket in memory and then has aggiornaDateCommessa
 * derive the job order's dates and write everything in one transaction. Every row carries its
 * current dates and the dates last read or saved. The write checks the second pair against the
 * database, so the two must be made equal again after each commit.
 */
#include "planning/gantt/GanttCommesse.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "production/commesse/Commesse.h"
#include <algorithm>

namespace gantt {

// The query sets only an upper limit, so a job order planned long before dal still qualifies; one
// without a planned start fails the comparison and stays out. A missing article only leaves the
// description null. The sort keeps the tickets of a job order next to each other.
DatiGantt carica(Connection& db, const QDate& dal) {
    // attivita_x_commessa is keyed on job order and phase, so each ticket
    // comes once.
    const RowSet r = db.query(
        "SELECT b.codice_commessa, b.codice_bolla_lavoro,"
        " c.data_avvio_previsto::date AS data_inizio_commessa, c.data_chiusura_prevista::date AS data_fine_commessa,"
        " b.data_inizio_prevista AS data_inizio_bolla, b.data_fine_prevista AS data_fine_bolla,"
        " c.codice_articolo, a.descrizione_articolo, b.fase,"
        " b.codice_risorsa_tecnologica_associata AS risorsa_tecnologica_default,"
        " b.quantita_prodotta_bolla AS quantita_prodotta, c.quantita_totale AS quantita_da_produrre,"
        " c.data_avvio IS NOT NULL AS commessa_avviata"
        " FROM bolle_di_lavoro b"
        " JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " JOIN attivita_x_commessa x ON x.codice_commessa = b.codice_commessa AND x.fase = b.fase"
        " LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " WHERE NOT c.chiusa AND c.data_avvio_previsto < :data_dal + 30"
        " ORDER BY c.data_avvio_previsto, b.codice_commessa, b.fase, b.codice_bolla_lavoro",
        {{"data_dal", dal}});
    DatiGantt d;
    d.dal = dal;
    d.righe.reserve(size_t(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i) {
        RigaGantt g;
        g.codiceCommessa = r.at(i, "codice_commessa").asString();
        g.codiceBolla = r.at(i, "codice_bolla_lavoro").asString();
        g.inizioCommessa = r.at(i, "data_inizio_commessa").asDate();
        g.fineCommessa = r.at(i, "data_fine_commessa").asDate();
        // Both pairs start equal. A drag moves only the first; the second stays as the value the
        // UPDATE expects to find.
        g.inizioBolla = g.inizioLetto = r.at(i, "data_inizio_bolla").asDate();
        g.fineBolla = g.fineLetto = r.at(i, "data_fine_bolla").asDate();
        g.risorsa = r.at(i, "risorsa_tecnologica_default").asString();
        g.codiceArticolo = r.at(i, "codice_articolo").asString();
        g.descrizioneArticolo = r.at(i, "descrizione_articolo").asString();
        g.fase = r.at(i, "fase").isNull() ? 0 : r.at(i, "fase").asInteger();
        g.prodotta = r.at(i, "quantita_prodotta").asDecimal();
        g.daProdurre = r.at(i, "quantita_da_produrre").asDecimal();
        g.commessaAvviata = r.at(i, "commessa_avviata").asBoolean();
        if (!d.commesse.contains(g.codiceCommessa)) {
            d.commesse.insert(g.codiceCommessa, {g.codiceCommessa, g.codiceArticolo, g.descrizioneArticolo,
                                                 g.inizioCommessa, g.fineCommessa});
            d.ordineCommesse << g.codiceCommessa;
        }
        d.righe.push_back(std::move(g));
    }
    return d;
}

QString letteraGiorno(const QDate& d) {
    static const char* lettere[] = {"L", "M", "M", "G", "V", "S", "D"};
    return QString::fromLatin1(lettere[d.dayOfWeek() - 1]);
}

bool festivo(const QDate& d) { return d.dayOfWeek() >= 6; }

// With dal on the 10th, a ticket from the 8th to the 12th has offsets -2 and 2 and covers columns
// 0 to 2. Without an end the bar covers its start day alone.
std::optional<std::pair<int, int>> colonneBarra(const QDate& inizio, const QDate& fine, const QDate& dal, int giorni) {
    if (!inizio.isValid()) return std::nullopt;
    const int ultima = giorni - 1;
    int s = std::max(0, int(dal.daysTo(inizio)));
    int e = fine.isValid() ? std::min(ultima, int(dal.daysTo(fine))) : s;
    e = std::max(e, s);
    if (s > ultima) return std::nullopt;
    return std::pair{s, e};
}

std::optional<std::pair<int, int>> colonneCommessa(const TCommessa& c, const QDate& dal) {
    if (!c.inizio.isValid()) return std::nullopt;
    // The start is moved first so that the end is compared with the visible start: with dal on the
    // 10th, a job order planned from the 1st to the 8th keeps a one-day bar in column 0.
    const QDate inizio = std::max(c.inizio, dal);
    QDate fine = c.fine.isValid() ? c.fine : inizio;
    if (fine < inizio) fine = inizio;
    return colonneBarra(inizio, fine, dal);
}

Modo modoTrascinamento(const QDate& p, const QDate& s, const QDate& e, bool primaColonna) {
    // On a one-day ticket p equals both dates and the end wins, so the bar can be lengthened from
    // its only cell.
    if (p == e) return Modo::Fine;
    // A bar begun before the chart is cut at the first column, so its start is taken hold of
    // there.
    if (p == s || primaColonna) return Modo::Inizio;
    if (s < p && p < e) return Modo::Mezzo;
    return Modo::Fuori;
}

namespace {

void gantt_applicaRilascio(DatiGantt& dati, RigaGantt& riga, Modo modo, const QDate& d) {
    // An end dragged past the other becomes the other: for a ticket from the 10th to the 15th, the
    // end dropped on the 8th is taken as a new start, and the bar runs from the 8th to the 15th.
    // Mezzo and Fuori match neither branch below and change no date.
    if (modo == Modo::Fine && riga.inizioBolla.isValid() && d < riga.inizioBolla) modo = Modo::Inizio;
    else if (modo == Modo::Inizio && riga.fineBolla.isValid() && d > riga.fineBolla) modo = Modo::Fine;
    TCommessa& commessa = dati.commesse[riga.codiceCommessa];
    if (modo == Modo::Fine && (!riga.inizioBolla.isValid() || d >= riga.inizioBolla)) {
        riga.fineBolla = d;
        if (!commessa.fine.isValid() || d > commessa.fine) commessa.fine = d;
    } else if (modo == Modo::Inizio && (!riga.fineBolla.isValid() || d <= riga.fineBolla)) {
        riga.inizioBolla = d;
        if (!commessa.inizio.isValid() || d < commessa.inizio) commessa.inizio = d;
    }
}

}  // namespace

void rilascia(Connection& db, DatiGantt& dati, int riga, Modo modo, const QDate& d) {
    if (riga < 0 || riga >= int(dati.righe.size()) || !d.isValid()) return;
    // The whole chart is copied because a drop changes both the ticket and its job order before
    // the write can fail.
    const DatiGantt prima = dati;
    try {
        RigaGantt& r = dati.righe[size_t(riga)];
        gantt_applicaRilascio(dati, r, modo, d);
        aggiornaDateCommessa(db, dati, r.codiceCommessa);
    } catch (...) {
        dati = prima;
        throw;
    }
}

// No copy of the job order: each ticket's dates are compared with those the chart read.
const ComandoDocumento ComandoDateSulGantt(commesse::TipoCommessa, QStringLiteral("Date delle bolle spostate sul Gantt"));

void aggiornaDateCommessa(Connection& db, DatiGantt& dati, const QString& codiceCommessa) {
    QDate primo, ultimo;
    std::vector<RigaGantt*> biglietti;
    for (RigaGantt& r : dati.righe) {
        if (r.codiceCommessa != codiceCommessa) continue;
        biglietti.push_back(&r);
        if (r.inizioBolla.isValid() && (!primo.isValid() || r.inizioBolla < primo)) primo = r.inizioBolla;
        if (r.fineBolla.isValid() && (!ultimo.isValid() || r.fineBolla > ultimo)) ultimo = r.fineBolla;
    }
    if (biglietti.empty()) return;
    {
        UnitOfWork uow(db);
        // The job order first: two stations dropping on it go one after the other.
        ComandoDateSulGantt.bloccaSenzaCopia(db, QVariant(codiceCommessa));
        // All the job order's tickets in the chart are written, not just the dragged one, so a
        // change made elsewhere to one of them stops the drop. IS NOT DISTINCT FROM lets a null
        // date match a null; with = such a ticket would not be found and n would be 0.
        for (const RigaGantt* r : biglietti) {
            const int n = db.exec(
                "UPDATE bolle_di_lavoro SET data_inizio_prevista = :inizio, data_fine_prevista = :fine"
                " WHERE codice_commessa = :codice_commessa AND codice_bolla_lavoro = :codice_bolla_lavoro"
                " AND data_inizio_prevista IS NOT DISTINCT FROM :inizio_letto"
                " AND data_fine_prevista IS NOT DISTINCT FROM :fine_letto",
                {{"inizio", r->inizioBolla}, {"fine", r->fineBolla}, {"codice_commessa", codiceCommessa},
                 {"codice_bolla_lavoro", r->codiceBolla}, {"inizio_letto", r->inizioLetto},
                 {"fine_letto", r->fineLetto}});
            if (n != 1) throw ERecordModificato(n);
        }
        const int n = db.exec("UPDATE commesse SET data_avvio_previsto = :primo, data_chiusura_prevista = :ultimo"
                              " WHERE codice_commessa = :codice_commessa",
                              {{"primo", primo}, {"ultimo", ultimo}, {"codice_commessa", codiceCommessa}});
        if (n != 1) throw ERecordModificato(n);
        uow.commit();
    }
    // Done only after the commit. Without the new expected dates, a second drop on a moved ticket
    // would be compared with outdated values and refused.
    for (RigaGantt* r : biglietti) {
        r->inizioCommessa = primo;
        r->fineCommessa = ultimo;
        r->inizioLetto = r->inizioBolla;
        r->fineLetto = r->fineBolla;
    }
    TCommessa& c = dati.commesse[codiceCommessa];
    c.inizio = primo;
    c.fine = ultimo;
}

// Tickets on columns 0 to 2 and 2 to 4 give 1, 1, 2, 1, 1, so only column 2 is overloaded. An
// empty code returns zeros, which keeps tickets without a machine from being counted as if they
// shared one.
std::vector<int> occupazioneRisorsa(const DatiGantt& dati, const QString& risorsa) {
    std::vector<int> giorni(GiorniMostrati, 0);
    if (risorsa.isEmpty()) return giorni;
    for (const RigaGantt& r : dati.righe) {
        if (r.risorsa != risorsa) continue;
        if (const auto barra = colonneBarra(r.inizioBolla, r.fineBolla, dati.dal))
            for (int k = barra->first; k <= barra->second; ++k) ++giorni[size_t(k)];
    }
    return giorni;
}

}  // namespace gantt
