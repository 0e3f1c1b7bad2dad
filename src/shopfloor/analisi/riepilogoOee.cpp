/*
 * Turns the rows that set_oee leaves in grafico_oee into the period table, the breakdown tables
 * and the texts of the OEE summary. calcolaGrafico has to run first and on the same connection,
 * because it fills the session data that leggiDettagliSospensioni and leggiPareto read afterwards.
 * Its row set then goes to calcolaPeriodi and calcolaRipartizioni, which need no database; the
 * latter takes the group names that nomiGruppi reads. Rows of the different results are matched by
 * anno, periodo and codice or by text keys made from them, so C++ and SQL must spell these alike.
 */
#include "shopfloor/analisi/riepilogoOee.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QDateTime>

namespace riepilogoOee {

namespace {

QVariant oeeNumero(const RowSet& r, int riga, int colonna) {
    const QVariant v = r.value(riga, colonna);
    return v.isNull() ? QVariant() : QVariant(Campo(v).asFloat());
}
// An empty figure counts as zero here because the result goes into sums. oeeNumero keeps it empty,
// so that a period without a quota does not show as 0 %.
double oeeValore(const RowSet& r, int riga, const QString& colonna) {
    const QVariant v = r.value(riga, colonna);
    return v.isNull() ? 0.0 : Campo(v).asFloat();
}
QVariant oeeQuota(double numeratore, double denominatore) {
    return denominatore == 0 ? QVariant() : QVariant(numeratore / denominatore);
}

}  // namespace

// leggiDettagliSospensioni builds the same key in SQL, so a change of separator or order has to be
// made in both places.
QString chiavePeriodo(int anno, int periodo) { return QString::number(anno) + "/" + QString::number(periodo); }

const QList<SerieOee>& serieGrafico() {
    // calcolaRipartizioni picks the descriptions by index, 0 to 2 for the produced pieces and 3
    // and 4 for the suspensions. Reordering the list would put the wrong texts on the breakdown
    // rows.
    static const QList<SerieOee> serie{
        {"tempo_produzione_buoni", "Tempo Produzione Buoni", "Tempo Prod. PZ Buoni"},
        {"tempo_produzione_scarti", "Tempo Produzione Scarti", "Tempo Prod. PZ Scarto"},
        {"tempo_produzione_da_rilavorare", "Tempo Produzione Pz da Rilavorare", "Tempo Prod. PZ da Rilavorare"},
        {"sospensioni_x_efficienza", "Tempo Sospensioni x efficienza", "Tempo Sospensioni x efficienza"},
        {"sospensioni_non_efficienza", "Tempo Sospensioni non efficienza", "Tempo Sospensioni non efficienza"}};
    return serie;
}

QVariant risorseSetOee(const QStringList& selezionati, bool tuttiSelezionati) {
    if (tuttiSelezionati || selezionati.isEmpty()) return {};
    return selezionati;
}

RowSet calcolaGrafico(Connection& db, const QVariant& risorse, const QDate& inizio, const QDate& fine,
                      int periodicita) {
    db.query("SELECT set_oee(CAST(:risorse AS text[]), :inizio, :fine, :periodicita)",
             {{"risorse", risorse}, {"inizio", inizio}, {"fine", fine}, {"periodicita", periodicita}});
    // The ordering matters beyond display: AnnoTotale, 10000, sorts after the calendar years and
    // so puts the total row last, where calcolaPeriodi expects it.
    return db.query("SELECT * FROM grafico_oee ORDER BY anno, periodo");
}

QString descrizionePeriodo(int periodo, int periodicita) {
    static const QStringList mesi{"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                  "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
    if (periodicita == Settimane) return periodo == 0 ? "Media Periodo" : "Settimana n°: " + QString::number(periodo);
    // The range test also keeps the index inside the list: 3 reads mesi[2], Marzo, while 0 or 13
    // falls back to the text of the average.
    return periodo >= 1 && periodo <= 12 ? mesi[periodo - 1] : "Media Periodo";
}

// Availability 80, efficiency 90 and quality 95 give 0.8 x 0.9 x 0.95 x 100 = 68.4.
QVariant indiceOee(const QVariant& disponibilita, const QVariant& efficienza, const QVariant& qualita) {
    if (disponibilita.isNull() || efficienza.isNull() || qualita.isNull()) return {};
    return disponibilita.toDouble() / 100 * (efficienza.toDouble() / 100) * (qualita.toDouble() / 100) * 100;
}

RowSet calcolaPeriodi(const RowSet& grafico, int periodicita, Somme* somme) {
    RowSet p({{"anno"}, {"etichetta"}, {"periodo"}, {"indice_oee"}, {"quota_di_qualita"}, {"quota_efficienza"},
              {"grado_disponibilita"}, {"descrizione_periodo"}, {"chiave_periodo"}});
    Somme s;
    const int cDisp = grafico.indexOf("grado_disponibilita"), cEff = grafico.indexOf("quota_efficienza"),
              cQual = grafico.indexOf("quota_di_qualita");
    for (int i = 0; i < grafico.rowCount(); ++i) {
        const int anno = grafico.at(i, "anno").asInteger();
        const int periodo = grafico.at(i, "periodo").asInteger();
        const int r = p.appendRow();
        p.setValue(r, "anno", anno);
        p.setValue(r, "etichetta", QString::number(anno));
        p.setValue(r, "periodo", periodo);
        p.setValue(r, "descrizione_periodo", descrizionePeriodo(periodo, periodicita));
        p.setValue(r, "chiave_periodo", chiavePeriodo(anno, periodo));
        // The total row gets its year, label and key like the others but stays out of the sums, or
        // its figures would be added on top of the periods'. Its quotas are set after the loop.
        if (anno == AnnoTotale) continue;
        const QVariant a = oeeNumero(grafico, i, cDisp), e = oeeNumero(grafico, i, cEff),
                       q = oeeNumero(grafico, i, cQual);
        p.setValue(r, "grado_disponibilita", a);
        p.setValue(r, "quota_efficienza", e);
        p.setValue(r, "quota_di_qualita", q);
        p.setValue(r, "indice_oee", indiceOee(a, e, q));
        s.uptime += oeeValore(grafico, i, "up_time_lavorazione");
        s.sospXEff += oeeValore(grafico, i, "sospensioni_x_efficienza");
        s.tempoStandard += oeeValore(grafico, i, "tempo_standard");
        s.buoni += oeeValore(grafico, i, "quantita_buoni");
        s.scarti += oeeValore(grafico, i, "quantita_scarti");
        s.rilavorare += oeeValore(grafico, i, "quantita_da_rilavorare");
        ++s.periodi;
    }
    if (p.rowCount() > 0) {
        // The last row is taken to be the total, which holds as long as the rows come ordered by
        // anno. Quality and availability are computed from the sums and not by averaging the
        // periods' percentages, so a short period does not weigh as much as a long one.
        const int t = p.rowCount() - 1;
        const double pezzi = s.buoni + s.scarti + s.rilavorare;
        // 190 good and 10 rejected pieces give a quality of 95. Pieces to rework count in pezzi
        // but not in this quota.
        const QVariant q = oeeQuota(100 * s.buoni, s.buoni + s.scarti);
        // 10 h of uptime over 200 pieces are 36000 / 200 = 180 s per piece; against an average
        // standard of 162 s the efficiency is 100 x 162 / 180 = 90. No pieces or no uptime leave
        // it empty, and the index with it.
        const QVariant secondiPerPezzo = oeeQuota(3600 * s.uptime, pezzi);
        const QVariant e = secondiPerPezzo.isNull() ? QVariant()
                                                    : oeeQuota(100 * s.tempoStandardMedio(), secondiPerPezzo.toDouble());
        // 10 h of uptime and 2.5 h of suspensions that count for efficiency give 100 x 10 / 12.5 =
        // 80.
        const QVariant a = oeeQuota(100 * s.uptime, s.uptime + s.sospXEff);
        p.setValue(t, "etichetta", QString("---"));
        p.setValue(t, "quota_di_qualita", q);
        p.setValue(t, "quota_efficienza", e);
        p.setValue(t, "grado_disponibilita", a);
        p.setValue(t, "indice_oee", indiceOee(a, e, q));
    }
    if (somme) *somme = s;
    return p;
}

QMap<int, QString> nomiGruppi(Connection& db) {
    QMap<int, QString> nomi;
    const RowSet r = db.query("SELECT id_gruppo_sospensione, nome_gruppo FROM gruppi_sospensioni");
    for (int i = 0; i < r.rowCount(); ++i)
        nomi.insert(r.at(i, "id_gruppo_sospensione").asInteger(), r.at(i, "nome_gruppo").asString());
    return nomi;
}

Ripartizioni calcolaRipartizioni(const RowSet& grafico, const QMap<int, QString>& nomiGruppi) {
    const std::vector<RowSet::Colonna> colonne{{"anno"}, {"periodo"}, {"codice"}, {"descrizione"}, {"valore"},
                                               {"percentuale"}, {"chiave_periodo"}, {"chiave_gruppo"}};
    Ripartizioni rip{RowSet(colonne), RowSet(colonne)};
    const auto& serie = serieGrafico();
    for (int i = 0; i < grafico.rowCount(); ++i) {
        // The base of the row's shares is the sum of the five charted columns, with
        // PosMicrofermate left out. Values of 6, 1, 1, 1.5 and 0.5 add up to 10, so the first one
        // has a share of 60.
        double totale = 0;
        for (int c : {PosBuoni, PosScarti, PosRilavorare, PosSospXEff, PosSospNonEff})
            totale += grafico.value(i, c).isNull() ? 0 : Campo(grafico.value(i, c)).asFloat();
        for (int c = PosBuoni; c < grafico.columnCount(); ++c) {
            if (c == PosMicrofermate) continue;
            const QString codice = grafico.columnName(c);
            QString descrizione;
            // From this position on the columns stand for suspension groups, named by one
            // character and the group's id: g7 gives id 7. An id missing from nomiGruppi gets an
            // empty description, while a name without a number after its first character stops the
            // calculation.
            if (c >= PosPrimoGruppo) {
                bool ok = false;
                const int id = codice.mid(1).toInt(&ok);
                if (!ok) throw EKvaError("'" + codice.mid(1) + "' is not a valid integer value");
                descrizione = nomiGruppi.value(id).left(20);
            } else {
                // The skipped position 19 lies in between, so the suspensions cannot use c -
                // PosBuoni: 20 would give 4 and 21 would give 5, past the end of the list.
                descrizione = serie[c == PosSospXEff ? 3 : c == PosSospNonEff ? 4 : c - PosBuoni].descrizione;
            }
            const QVariant valore = oeeNumero(grafico, i, c);
            auto aggiungi = [&](RowSet& t) {
                const int r = t.appendRow();
                t.setValue(r, "anno", grafico.at(i, "anno").asInteger());
                t.setValue(r, "periodo", grafico.at(i, "periodo").asInteger());
                t.setValue(r, "codice", codice);
                t.setValue(r, "descrizione", descrizione.left(20));
                t.setValue(r, "valore", valore);
                // An empty value converts to 0 here, so its share is 0 while valore itself stays
                // empty. The share is empty only when the row's total is zero.
                t.setValue(r, "percentuale", oeeQuota(valore.toDouble() * 100, totale));
                const QString chiave = chiavePeriodo(grafico.at(i, "anno").asInteger(), grafico.at(i, "periodo").asInteger());
                t.setValue(r, "chiave_periodo", chiave);
                t.setValue(r, "chiave_gruppo", chiave + "/" + codice);
            };
            // The produced pieces go into both tables. Suspensions appear by group in the first
            // and by their effect on efficiency in the second, so neither table holds the two
            // views of the same hours together.
            if (c <= PosRilavorare || c >= PosPrimoGruppo) aggiungi(rip.gruppi);
            if (c < PosPrimoGruppo) aggiungi(rip.gruppiXEff);
        }
    }
    return rip;
}

// The two grouping sets give the rows per period and, with anno and periodo rolled up to NULL,
// those of the whole range, which coalesce moves to 10000 and 0. A suspension missing from the
// sospensioni table counts as sospensioni_non_efficienza; in the view by group its codice and
// chiave_gruppo are NULL.
RowSet leggiDettagliSospensioni(Connection& db, bool xEfficienza) {
    return db.query(
        "SELECT coalesce(anno, 10000) AS anno, coalesce(periodo, 0) AS periodo, codice, tipo, descrizione,"
        "       sum(ore) AS tempo_sospensione,"
        "       coalesce(anno, 10000) || '/' || coalesce(periodo, 0) AS chiave_periodo,"
        "       coalesce(anno, 10000) || '/' || coalesce(periodo, 0) || '/' || codice AS chiave_gruppo"
        "  FROM (SELECT s.anno, s.periodo,"
        "               CASE WHEN :xeff THEN CASE WHEN coalesce(so.determina_efficienza, false)"
        "                                        THEN 'sospensioni_x_efficienza'"
        "                                        ELSE 'sospensioni_non_efficienza' END"
        "                    ELSE 'g' || so.id_gruppo_sospensione END AS codice,"
        "               s.codice_sospensione AS tipo, so.descrizione_sospensione AS descrizione, s.ore"
        "          FROM pg_temp.oee_sospensioni s"
        "          LEFT JOIN sospensioni so ON so.codice_sospensione = s.codice_sospensione) s"
        " GROUP BY GROUPING SETS ((anno, periodo, codice, tipo, descrizione), (codice, tipo, descrizione))"
        " ORDER BY 1, 2, 3, 4",
        {{"xeff", xEfficienza}});
}

// Hours are summed per suspension and calendar year, so one found in two years takes two rows.
// Code and year follow the hours in the window's order, which keeps n stable when hours are equal.
// The <> 1 test also drops suspensions whose group is NULL.
RowSet leggiPareto(Connection& db) {
    return db.query(
        "SELECT row_number() OVER (ORDER BY sum(s.ore) DESC, so.codice_sospensione, s.anno_solare)::int AS n,"
        "       so.id_gruppo_sospensione, so.codice_sospensione, so.descrizione_sospensione,"
        "       s.anno_solare AS anno, sum(s.ore) AS ore"
        "  FROM pg_temp.oee_sospensioni s"
        "  JOIN sospensioni so ON so.codice_sospensione = s.codice_sospensione"
        " WHERE so.id_gruppo_sospensione <> 1"
        " GROUP BY so.id_gruppo_sospensione, so.codice_sospensione, so.descrizione_sospensione, s.anno_solare"
        " ORDER BY 1");
}

std::optional<double> fineBandaPareto(const RowSet& pareto) {
    double totale = 0;
    for (int i = 0; i < pareto.rowCount(); ++i) totale += oeeValore(pareto, i, "ore");
    if (totale <= 0) return std::nullopt;
    double cumulato = 0;
    int k = 0;
    // The rows must come in the order of n. Hours of 50, 20, 15, 10 and 5 run to 50, 70 and 85 out
    // of 100: the third row passes 80 %, so the band ends at 3.5, midway between the third bar and
    // the fourth.
    for (int i = 0; i < pareto.rowCount(); ++i) {
        cumulato += oeeValore(pareto, i, "ore");
        k = pareto.at(i, "n").asInteger();
        if (cumulato / totale >= 0.8) break;
    }
    return k + 0.5;
}

QString suggerimentoBarra(const QString& titolo, double valore, double totale) {
    // A value of 3 in a total of 8 reads 37.50 %, and half a percent reads .50 %. A total of zero
    // is shown as a share of zero instead of being divided by.
    QString quota = QString::number(totale == 0 ? 0.0 : valore * 100 / totale, 'f', 2);
    if (quota.startsWith("0.")) quota.remove(0, 1);   // "#.00" writes no leading zero
    return titolo + "\n" + quota + " %";
}

QString titoloGrafico(const QString& inizio, const QString& fine, const QStringList& codici) {
    QStringList puliti;
    for (const QString& c : codici) puliti << c.trimmed();
    return "Diagramma OEE / Periodo: dal:" + inizio + " al:" + fine + "\n / risorse considerate: " +
           puliti.join(", ");
}

QString risorseReport(const QStringList& selezionati, bool tuttiSelezionati) {
    if (tuttiSelezionati) return {};
    QStringList quotati;
    for (const QString& c : selezionati) quotati << "'" + c + "'";
    return quotati.join(",");
}

}  // namespace riepilogoOee

namespace riepilogoOee {

// A null codice, the default, takes all breakdown rows of the period, while an empty text that is
// not null is compared like any code. The result has the same columns in the same order, which is
// why cells can be copied by position.
RowSet righeDi(const RowSet& righe, int anno, int periodo, const QString& codice) {
    RowSet r(righe.colonne());
    for (int i = 0; i < righe.rowCount(); ++i) {
        if (righe.at(i, "anno").asInteger() != anno || righe.at(i, "periodo").asInteger() != periodo) continue;
        if (!codice.isNull() && righe.at(i, "codice").asString() != codice) continue;
        const int n = r.appendRow();
        for (int c = 0; c < righe.columnCount(); ++c) r.setValue(n, c, righe.value(i, c));
    }
    return r;
}

}  // namespace riepilogoOee
