/*
 * Computes column totals and builds nested groups of rows. calcola first drops invalid and null
 * values, then counts, adds or compares the rest. raggruppa passes its rows to raggruppaLivello,
 * which sorts them on one level's value, cuts the runs of equal values into groups and calls
 * itself on each group for the next level. Minimum, maximum and grouping all take their order from
 * formati::confronta.
 */
#include "core/grid/Aggregati.h"
#include "db/Decimal.h"
#include "core/grid/Formati.h"
#include <algorithm>

namespace aggregati {

QVariant calcola(TipoSomma tipo, const QList<QVariant>& valori) {
    QList<QVariant> presenti;
    for (const QVariant& v : valori)
        if (v.isValid() && !v.isNull()) presenti << v;
    switch (tipo) {
    case TipoSomma::Nessuna:
        return {};
    case TipoSomma::Conteggio:
        return int(presenti.size());
    case TipoSomma::Somma:
    case TipoSomma::Media: {
        Decimal somma;
        int n = 0, scala = 0;
        for (const QVariant& v : presenti) {
            Decimal d;
            // A value that does not convert to Decimal is left out of n too, so the average
            // divides by the numeric values alone.
            if (!formati::comeDecimal(v, d)) continue;
            somma += d;
            scala = std::max(scala, d.scale());
            ++n;
        }
        if (tipo == TipoSomma::Somma) return QVariant::fromValue(somma);
        if (n == 0) return {};
        // For 1.00 and 2.00 the sum 3.00 is divided to 8 decimals, normalized to 1.5, then widened
        // to 1.50 to match the values' two decimals.
        Decimal media = somma.divide(Decimal(n), std::min(Decimal::MaxScale, scala + 6)).normalized();
        if (media.scale() < scala) media = media.withScale(scala);
        return QVariant::fromValue(media);
    }
    case TipoSomma::Minimo:
    case TipoSomma::Massimo: {
        if (presenti.isEmpty()) return {};
        QVariant scelto = presenti.first();
        for (const QVariant& v : presenti) {
            // Strict comparisons keep the first of several equal values.
            const int c = formati::confronta(v, scelto);
            if ((tipo == TipoSomma::Minimo && c < 0) || (tipo == TipoSomma::Massimo && c > 0)) scelto = v;
        }
        return scelto;
    }
    }
    return {};
}

QString etichetta(TipoSomma tipo) {
    switch (tipo) {
    case TipoSomma::Conteggio: return QStringLiteral("N. ");
    case TipoSomma::Media: return QStringLiteral("Media ");
    case TipoSomma::Minimo: return QStringLiteral("Min ");
    case TipoSomma::Massimo: return QStringLiteral("Max ");
    default: return {};
    }
}

namespace {

void raggruppaLivello(std::vector<int> righe, int livello, int livelli,
                      const std::function<QVariant(int, int)>& valore, std::vector<GruppoRighe>& out) {
    std::vector<std::pair<QVariant, int>> chiavi;
    chiavi.reserve(righe.size());
    for (int r : righe) chiavi.emplace_back(valore(r, livello), r);
    // Stability is what keeps rows of equal value in their given order.
    std::stable_sort(chiavi.begin(), chiavi.end(), [](const auto& a, const auto& b) {
        return formati::confronta(a.first, b.first) < 0;
    });
    // Each pass takes one run: rows 4, 5, 6 with values B, A, B sort to A, B, B and give A with
    // row 5, then B with rows 4 and 6.
    for (size_t i = 0; i < chiavi.size();) {
        GruppoRighe g;
        g.valore = chiavi[i].first;
        size_t j = i;
        while (j < chiavi.size() && formati::confronta(chiavi[j].first, g.valore) == 0) g.righe.push_back(chiavi[j++].second);
        if (livello + 1 < livelli) raggruppaLivello(g.righe, livello + 1, livelli, valore, g.sottogruppi);
        out.push_back(std::move(g));
        i = j;
    }
}

}  // namespace

std::vector<GruppoRighe> raggruppa(const std::vector<int>& righe, int livelli,
                                   const std::function<QVariant(int, int)>& valore) {
    std::vector<GruppoRighe> out;
    if (livelli <= 0) return out;
    raggruppaLivello(righe, 0, livelli, valore, out);
    return out;
}

}  // namespace aggregati
