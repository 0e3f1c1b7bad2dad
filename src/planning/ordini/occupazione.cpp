/*
 * Works out how much load the work tickets put on each activity in one ISO week, beside the
 * activity's availability, and supplies the week lists and labels that go with it. The load is
 * computed entirely in one SQL statement, from the tickets to their daily shares to the sum per
 * activity. SettimaneSimulazione only fetches two dates and leaves the counting to SettimaneDaA,
 * which needs no database. Nothing is written and no state is kept between calls.
 */
#include "planning/ordini/occupazione.h"
#include "db/Connection.h"
#include "shared_units/KvaDate.h"
#include <QLocale>

namespace occupazione {

// Takes the tickets whose planned period overlaps the week, divides each load by its working days
// and sums the days that fall in the week. With 2 minutes per piece, 100 pieces and 4 working
// days, each day carries 50; two of those days in the week give 100, and a percentuale_uomo of 50
// gives the operators 50. A null percentage counts as 100. The inner joins drop activities without
// an availability row.
RowSet LeggiOccupazione(Connection& db, int settimana, int anno) {
    const QDate dal = KvaDate::LunediSettimana(anno, settimana), al = KvaDate::DomenicaSettimana(anno, settimana);
    // UNION removes equal rows, so a ticket present in both tables with the same five values
    // counts once. greatest(..., 1) prevents a division by zero for a period without working days.
    return db.query(
        "WITH bolle AS ("
        "   SELECT codice_commessa, fase, codice_attivita, data_inizio_prevista AS inizio, data_fine_prevista AS fine"
        "   FROM bolle_di_lavoro WHERE data_inizio_prevista <= :al AND data_fine_prevista >= :dal"
        "   UNION"
        "   SELECT codice_commessa, fase, codice_attivita, data_inizio_prevista, data_fine_prevista"
        "   FROM bolle_di_lavoro_temp WHERE data_inizio_prevista <= :al AND data_fine_prevista >= :dal),"
        " carichi AS ("
        "   SELECT f.codice_attivita, g.giorno,"
        "     f.quantita * c.quantita_totale / greatest(n.giorni, 1) AS carico_risorse,"
        "     f.quantita * c.quantita_totale / greatest(n.giorni, 1) * coalesce(f.percentuale_uomo, 100) / 100"
        "       AS carico_operatori"
        "   FROM bolle b"
        "   JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
        "   JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "   CROSS JOIN LATERAL (SELECT get_numero_giorni_lavorativi(CAST(b.inizio AS date),"
        "     CAST(b.fine AS date)) AS giorni) n"
        "   CROSS JOIN LATERAL (SELECT d AS giorno FROM get_giorni_lavorativi(CAST(b.inizio AS date),"
        "       CAST(b.fine AS date)) d WHERE n.giorni > 0"
        "     UNION ALL SELECT CAST(b.inizio AS date) WHERE n.giorni = 0) g"
        "   WHERE g.giorno BETWEEN :dal AND :al)"
        " SELECT x.codice_attivita, a.nome_attivita,"
        "   coalesce(sum(x.carico_risorse), 0) AS occupazione_risorse_tecnologiche,"
        "   coalesce(sum(x.carico_operatori), 0) AS occupazione_operatori,"
        "   d.disponibilita_risorse_giorno * 5 AS disponibilita_settimanale_risorse,"
        "   d.disponibilita_condivisa_risorse_giorno * 5 AS disponibilita_condivisa_settimanale_risorse,"
        "   d.disponibilita_operatori_giorno * 5 AS disponibilita_settimanale_operatori,"
        "   d.disponibilita_condivisa_operatori_giorno * 5 AS disponibilita_condivisa_settimanale_operatori,"
        "   CAST(:settimana AS integer) AS settimana, CAST(:anno AS integer) AS anno"
        " FROM carichi x JOIN attivita a ON a.codice_attivita = x.codice_attivita"
        " JOIN disponibilita_risorse_operatori_x_attivita d ON d.codice_attivita = x.codice_attivita"
        " GROUP BY x.codice_attivita, a.nome_attivita, d.disponibilita_risorse_giorno,"
        "   d.disponibilita_condivisa_risorse_giorno, d.disponibilita_operatori_giorno,"
        "   d.disponibilita_condivisa_operatori_giorno"
        " ORDER BY x.codice_attivita",
        {{"dal", dal}, {"al", al}, {"settimana", settimana}, {"anno", anno}});
}

// Sharing goes one step only: if A and B share one machine and B and C another, asking for A does
// not return C.
QStringList AttivitaCondivise(Connection& db, const QString& attivita, Condivisione tipo) {
    const RowSet rs =
        tipo == Condivisione::Risorse
            ? db.query("SELECT DISTINCT codice_attivita FROM attivita_x_risorse_tecnologiche"
                       " WHERE codice_risorsa_tecnologica IN (SELECT codice_risorsa_tecnologica"
                       "   FROM attivita_x_risorse_tecnologiche WHERE codice_attivita = :codice_attivita)",
                       {{"codice_attivita", attivita}})
            : db.query("SELECT DISTINCT codice_attivita FROM attivita_x_operatori"
                       " WHERE id_operatore IN (SELECT id_operatore FROM attivita_x_operatori"
                       "   WHERE codice_attivita = :codice_attivita)",
                       {{"codice_attivita", attivita}});
    QStringList codici;
    for (int i = 0; i < rs.rowCount(); ++i) codici << rs.at(i, "codice_attivita").asString();
    return codici;
}

QString EtichettaIntervallo(int settimana, int anno) {
    const QLocale l;
    return "Lun " + l.toString(KvaDate::LunediSettimana(anno, settimana), QLocale::ShortFormat) + " - Dom " +
           l.toString(KvaDate::DomenicaSettimana(anno, settimana), QLocale::ShortFormat);
}

QString EtichettaSettimana(int settimana, int anno) { return QString::number(settimana) + "/" + QString::number(anno); }

QList<int> SettimaneDaA(const QDate& inizio, const QDate& fine) {
    if (!inizio.isValid() || !fine.isValid()) return {};
    const KvaDate::SettimanaIso primo = KvaDate::SettimanaDi(inizio);
    const qint64 giorni = qMax<qint64>(0, inizio.daysTo(fine));
    // Rounds up and adds one to reach the end's week from any starting weekday: from a Sunday to
    // the Monday 8 days later, (8 + 6) / 7 + 1 = 3 weeks. An end before the start counts as 0 days
    // and gives one week.
    const int n = int((giorni + 6) / 7) + 1;
    const int settimaneAnno = KvaDate::SettimaneAnno(primo.anno);
    QList<int> settimane;
    for (int k = 0; k < n; ++k) {
        const int w = primo.settimana + k;
        // With 52 weeks in the start's year, a start in week 51 gives 51, 52, 1, 2.
        settimane << (w > settimaneAnno ? w - settimaneAnno : w);
    }
    return settimane;
}

QList<int> SettimaneSimulazione(Connection& db) {
    const RowSet rs = db.query("SELECT CAST(MIN(data_avvio_previsto) AS date) AS data_inizio,"
                               "   CAST(MAX(data_chiusura_prevista) AS date) AS data_fine"
                               " FROM commesse WHERE codice_commessa ILIKE 'F%'");
    // MIN and MAX without GROUP BY return one row even when nothing matches, so row 0 exists; its
    // null dates then end in the empty list.
    return SettimaneDaA(rs.at(0, "data_inizio").asDate(), rs.at(0, "data_fine").asDate());
}

}  // namespace occupazione
