/*
 * Counts and values offers and orders per month, quarter, half year or year, and lists the
 * articles ordered between the same dates. Esegui checks the parameters, builds a zeroed row per
 * period, writes the results of the four document queries into those rows and then reads the
 * articles. Rows and results meet on a numeric period key, worked out in C++ by ChiavePeriodo and
 * in SQL by aggiungiColonnePeriodo, so the two formulas have to change together.
 */
#include "masterdata/clienti/StatisticheCliente.h"
#include "db/Errors.h"

namespace statistiche {

namespace {

// A new periodicity needs an entry in Voci, a pair of lines in aggiungiColonnePeriodo and cases in
// ChiavePeriodo and EtichettaPeriodo. Its mesi must divide 12, or inizioPeriodo would cut a period
// at the year's end.
struct VocePeriodicita {
    Periodicita periodicita;
    const char* testo;
    const char* macro;   // the macro that opens this periodicity's lines of the queries
    int mesi;            // months in one period
};

// The order here is the order of the list shown. Nessuna has no entry, so its lookup gives null
// and the period list comes out empty.
constexpr std::array<VocePeriodicita, 4> Voci{{
    {Periodicita::Mesi, "Mesi", "mes", 1},
    {Periodicita::Trimestri, "Trimestri", "tri", 3},
    {Periodicita::Semestri, "Semestri", "sem", 6},
    {Periodicita::Anni, "Anni", "an", 12},
}};

const VocePeriodicita* vocePeriodicita(Periodicita p) {
    for (const VocePeriodicita& v : Voci)
        if (v.periodicita == p) return &v;
    return nullptr;
}

// The first day of the period holding `data`.
QDate inizioPeriodo(const VocePeriodicita& voce, const QDate& data) {
    // The integer division drops the months already passed in the period: August by quarters gives
    // (8 - 1) / 3 * 3 + 1 = 7, so 1 July.
    const int mese = (data.month() - 1) / voce.mesi * voce.mesi + 1;
    return QDate(data.year(), mese, 1);
}

// The select-list lines of the period columns (3 and 4), one pair per
// periodicity; the macros of the three not chosen make their pairs comments.
void aggiungiColonnePeriodo(TzMacroQuery& q) {
    // The count and the sum take columns 1 and 2, so the pair left active becomes 3 and 4, the
    // positions GROUP BY and ORDER BY use.
    q.aggiungiRiga("%an  , extract(year FROM d.data)::int AS ordinamento");
    q.aggiungiRiga("%an  , extract(year FROM d.data)::int::text AS nomeperiodo");
    q.aggiungiRiga(
        "%sem , extract(year FROM d.data)::int * 10 + CASE WHEN extract(month FROM d.data) <= 6 THEN 1 ELSE 2 END AS "
        "ordinamento");
    q.aggiungiRiga(
        "%sem , (CASE WHEN extract(month FROM d.data) <= 6 THEN 1 ELSE 2 END) || '/' || extract(year FROM d.data)::int "
        "AS nomeperiodo");
    // The cast to int keeps the division by 3 whole, as in C++: May 2024 gives 20240 + (5 - 1) / 3
    // + 1 = 20242.
    q.aggiungiRiga(
        "%tri , extract(year FROM d.data)::int * 10 + (extract(month FROM d.data)::int - 1) / 3 + 1 AS ordinamento");
    q.aggiungiRiga(
        "%tri , ((extract(month FROM d.data)::int - 1) / 3 + 1) || '/' || extract(year FROM d.data)::int AS "
        "nomeperiodo");
    q.aggiungiRiga("%mes , extract(year FROM d.data)::int * 100 + extract(month FROM d.data)::int AS ordinamento");
    q.aggiungiRiga("%mes , extract(month FROM d.data)::int || '/' || extract(year FROM d.data)::int AS nomeperiodo");
}

// The chosen macro becomes empty and the other three become "--", which comments out the rest of
// their line. So the macro must open the line, and an expression must not be split over two added
// lines.
void impostaPeriodicita(TzMacroQuery& q, Periodicita periodicita) {
    for (const VocePeriodicita& v : Voci) {
        TzMacroQuery::Macro& m = q.MacroByName(QString::fromLatin1(v.macro));
        if (v.periodicita == periodicita)
            m.setValore("");
        else
            m.setValore("--");
    }
}

// The inner query yields one row per offer, so the outer count(*) counts offers and not lines. An
// offer without lines survives the left join with a null sum, which the outer coalesce covers.
void righeOfferte(TzMacroQuery& q, bool soloTrasformate) {
    q.aggiungiRiga("FROM (SELECT o.id_offerta, o.data_offerta AS data,");
    q.aggiungiRiga("             sum(calcola_sconto(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4)"
                   " * r.quantita) AS valore");
    q.aggiungiRiga("      FROM offerte_clienti o");
    q.aggiungiRiga("      LEFT JOIN offerte_clienti_righe r");
    q.aggiungiRiga("        ON r.id_offerta = o.id_offerta AND r.revisione_offerta = o.revisione_offerta");
    // The latest revision is found whatever its date, and the date filter then applies to it: an
    // offer dated March and revised with a May date counts in May.
    q.aggiungiRiga("      WHERE o.revisione_offerta = (SELECT max(u.revisione_offerta) FROM offerte_clienti u"
                   " WHERE u.id_offerta = o.id_offerta)");
    q.aggiungiRiga("        AND o.data_offerta BETWEEN :data_dal AND :data_al AND (%cliente)");
    if (soloTrasformate) q.aggiungiRiga("        AND o.trasformata_in_ordine");
    q.aggiungiRiga("      GROUP BY o.id_offerta, o.data_offerta) d");
}

void righeOrdini(TzMacroQuery& q, bool soloSenzaOfferta) {
    q.aggiungiRiga("FROM (SELECT o.id_ordine_cliente, o.data_ordine AS data,");
    q.aggiungiRiga("             sum(calcola_sconto(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4)"
                   " * r.quantita) AS valore");
    q.aggiungiRiga("      FROM ordini_clienti o");
    q.aggiungiRiga("      LEFT JOIN ordini_clienti_righe r ON r.id_ordine_cliente = o.id_ordine_cliente");
    q.aggiungiRiga("      WHERE o.data_ordine BETWEEN :data_dal AND :data_al AND (%cliente)");
    if (soloSenzaOfferta) q.aggiungiRiga("        AND o.id_offerta IS NULL");
    q.aggiungiRiga("      GROUP BY o.id_ordine_cliente, o.data_ordine) d");
}

// BETWEEN includes both ends, and the first and last periods may be partial: by months from 15
// February, the February row counts from the 15th.
void impostaIntervallo(TzMacroQuery& q, const QDate& inizio, const QDate& termine,
                       const FrammentoSql& cliente) {
    q.setParametro("data_dal", inizio);
    q.setParametro("data_al", termine);
    q.MacroByName("cliente").setValore(cliente);
}

}  // namespace

QStringList VociPeriodicita() {
    QStringList voci;
    for (const VocePeriodicita& v : Voci) voci << QString::fromLatin1(v.testo);
    return voci;
}

Periodicita PeriodicitaDaTesto(const QString& testo) {
    for (const VocePeriodicita& v : Voci)
        if (testo == QLatin1String(v.testo)) return v.periodicita;
    return Periodicita::Nessuna;
}

// Within one periodicity the key grows with time, so keys compare as dates do. Keys of different
// periodicities must not be mixed: 20242 is both a second quarter and a second half year.
int ChiavePeriodo(Periodicita periodicita, const QDate& data) {
    const int y = data.year(), m = data.month();
    switch (periodicita) {
    case Periodicita::Mesi: return y * 100 + m;
    case Periodicita::Trimestri: return y * 10 + (m - 1) / 3 + 1;
    case Periodicita::Semestri: return y * 10 + (m <= 6 ? 1 : 2);
    case Periodicita::Anni: return y;
    case Periodicita::Nessuna: break;
    }
    return 0;
}

// Splits the key with the factor that built it: month key 202403 gives "3/2024", quarter key 20242
// gives "2/2024".
QString EtichettaPeriodo(Periodicita periodicita, int chiave) {
    switch (periodicita) {
    case Periodicita::Mesi: return QStringLiteral("%1/%2").arg(chiave % 100).arg(chiave / 100);
    case Periodicita::Trimestri:
    case Periodicita::Semestri: return QStringLiteral("%1/%2").arg(chiave % 10).arg(chiave / 10);
    case Periodicita::Anni: return QString::number(chiave);
    case Periodicita::Nessuna: break;
    }
    return {};
}

std::vector<Periodo> PreparaPeriodiStatistica(Periodicita periodicita, const QDate& inizio,
                                              const QDate& termine) {
    std::vector<Periodo> periodi;
    const VocePeriodicita* voce = vocePeriodicita(periodicita);
    if (!voce || !inizio.isValid() || !termine.isValid()) return periodi;
    const int ultima = ChiavePeriodo(periodicita, termine);
    // By quarters from 15 February to 10 July 2024, d takes 1 January, 1 April and 1 July (20241,
    // 20242, 20243) and stops at 20244.
    for (QDate d = inizioPeriodo(*voce, inizio); ChiavePeriodo(periodicita, d) <= ultima;
         d = d.addMonths(voce->mesi)) {
        Periodo p;
        p.ordinamento = ChiavePeriodo(periodicita, d);
        p.nomePeriodo = EtichettaPeriodo(periodicita, p.ordinamento);
        periodi.push_back(p);
    }
    return periodi;
}

void ValidaParametri(Periodicita periodicita, const QDate& inizio, const QDate& termine) {
    if (periodicita == Periodicita::Nessuna) throw EKvaValidation(ErrorePeriodicita);
    if (!inizio.isValid() || !termine.isValid()) throw EKvaValidation(ErroreDateMancanti);
    if (termine < inizio) throw EKvaValidation(ErroreDate);
}

// Has to repeat the tests of ValidaParametri, so that a run started after a true answer does not
// throw there.
bool ParametriValidi(Periodicita periodicita, const QDate& inizio, const QDate& termine) {
    return periodicita != Periodicita::Nessuna && inizio.isValid() && termine.isValid() && !(termine < inizio);
}

FrammentoSql CondizioneCliente(const std::optional<QString>& codiceCliente) {
    if (!codiceCliente) return FrammentoSql("0=0");
    // The alias o obliges the queries that take this condition to call their header table o.
    return FrammentoSql("o.codice_soggetto = ") + FrammentoSql::valore(*codiceCliente);
}

TzMacroQuery QueryDocumenti(Connection& db, Documenti documenti, Periodicita periodicita,
                            const QDate& inizio, const QDate& termine, const FrammentoSql& cliente) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT count(*) AS num, coalesce(sum(d.valore), 0) AS val"});
    aggiungiColonnePeriodo(q);
    switch (documenti) {
    case Documenti::Offerte: righeOfferte(q, false); break;
    case Documenti::OfferteTrasformate: righeOfferte(q, true); break;
    case Documenti::OrdiniSenzaOfferta: righeOrdini(q, true); break;
    case Documenti::Ordini: righeOrdini(q, false); break;
    }
    q.aggiungiRiga("GROUP BY 3, 4");
    q.aggiungiRiga("ORDER BY 3");
    impostaPeriodicita(q, periodicita);
    impostaIntervallo(q, inizio, termine, cliente);
    return q;
}

// The inner join leaves out orders without lines. Price 100, first discount 10 and quantity 3 give
// (100 - 10) * 3 = 270; a null discount counts as 0, otherwise the line would drop out of the sum.
TzMacroQuery QueryArticoliOrdinati(Connection& db, const QDate& inizio, const QDate& termine,
                                   const FrammentoSql& cliente) {
    TzMacroQuery q(&db);
    q.setSQL(
        {"SELECT r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura,",
         "       sum(r.quantita) AS quantita,",
         "       sum((r.prezzo_unitario - r.prezzo_unitario * coalesce(r.sconto_1, 0) / 100) * r.quantita) AS valore",
         "FROM ordini_clienti o", "JOIN ordini_clienti_righe r ON r.id_ordine_cliente = o.id_ordine_cliente",
         "WHERE o.data_ordine BETWEEN :data_dal AND :data_al AND (%cliente)",
         "GROUP BY r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura",
         "ORDER BY r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura"});
    impostaIntervallo(q, inizio, termine, cliente);
    return q;
}

// Values are assigned, not added, because the grouping gives one row per key. Periods without a
// row keep their zeros.
void ApplicaRisultato(std::vector<Periodo>& periodi, Documenti documenti, const RowSet& risultato) {
    const size_t k = size_t(documenti);
    for (int i = 0; i < risultato.rowCount(); ++i) {
        const int chiave = risultato.at(i, "ordinamento").asInteger();
        for (Periodo& p : periodi) {
            if (p.ordinamento != chiave) continue;
            p.num[k] = risultato.at(i, "num").asLargeInt();
            p.val[k] = risultato.at(i, "val").asDecimal();
            break;
        }
    }
}

Risultato Esegui(Connection& db, const Parametri& parametri) {
    ValidaParametri(parametri.periodicita, parametri.inizio, parametri.termine);
    Risultato r;
    r.periodi = PreparaPeriodiStatistica(parametri.periodicita, parametri.inizio, parametri.termine);
    const FrammentoSql cliente = CondizioneCliente(parametri.cliente);
    // The cast relies on Documenti running from 0 without gaps; the same number indexes num and
    // val.
    for (int k = 0; k < NumeroDocumenti; ++k) {
        const auto documenti = Documenti(k);
        TzMacroQuery q = QueryDocumenti(db, documenti, parametri.periodicita, parametri.inizio,
                                        parametri.termine, cliente);
        ApplicaRisultato(r.periodi, documenti, q.Open());
    }
    r.articoli = QueryArticoliOrdinati(db, parametri.inizio, parametri.termine, cliente).Open();
    return r;
}

}  // namespace statistiche
