#include "invoicing/ScadenzeFattura.h"
#include "db/KvaUtilsPuri.h"
#include <map>

namespace fatture {

namespace {

QDate fineMese(const QDate& data) { return QDate(data.year(), data.month(), data.daysInMonth()); }

// The VAT code read as a rate: "22" is 22 %, a code that is not a number 0.
Decimal aliquotaDaCodice(const QString& codice) {
    Decimal v;
    return Decimal::tryParse(codice.trimmed(), v) ? v : Decimal(0);
}

// The share of the orders due on delivery: per order its percentage of the
// VAT-inclusive value of its rows on this invoice, in cents, so that the
// instalments taking the rest add up to the invoice total.
Decimal quotaAllaConsegna(const DatiScadenze& d) {
    std::map<int, Decimal> lordoPerOrdine;
    for (const RigaScadenze& r : d.righe) {
        if (r.idOrdineCliente == 0 || !(r.quantita > 0) || !r.prezzo) continue;
        const auto& s = r.sconti;
        const Decimal netto = KvaUtils::ApplyCascadeDiscounts(r.prezzo->roundHalfEven(4), s[0], s[1], s[2], s[3]);
        const Decimal aliquota = aliquotaDaCodice(r.iva);
        lordoPerOrdine[r.idOrdineCliente] +=
            r.quantita * (netto + (netto * aliquota).divide(Decimal(100), 6, Decimal::Rounding::HalfEven));
    }
    Decimal qac;
    for (const auto& [idOrdine, lordo] : lordoPerOrdine)
        qac += (d.qacPercentuale.value(idOrdine) * lordo).divide(Decimal(100), 6, Decimal::Rounding::HalfEven);
    return RoundTo2Decimals(qac);
}

std::vector<Scadenza> rate(const TerminiPagamento& t, const QDate& dataFattura, const Decimal& daDividere) {
    std::vector<Scadenza> esito;
    if (t.numeroRate <= 0) return esito;
    const Decimal quota = daDividere.divide(Decimal(t.numeroRate), 2);   // two decimals, half away from zero
    QDate scadenza;
    if (t.fineMese)
        scadenza = fineMese(dataFattura.addMonths(t.giorniPartenza / 30)).addDays(t.giorniFissi);
    else
        scadenza = dataFattura.addDays(t.giorniPartenza + t.giorniFissi);
    for (int i = 0; i < t.numeroRate; ++i) {
        esito.push_back({scadenza, quota});
        if (t.fineMese) {
            scadenza = scadenza.addMonths(t.giorniCadenza == 0 ? 1 : t.giorniCadenza / 30);
            if (t.giorniFissi == 0) scadenza = fineMese(scadenza);
        } else {
            scadenza = scadenza.addDays((t.giorniCadenza == 0 ? 30 : t.giorniCadenza) + t.giorniFissi);
        }
    }
    // The last instalment takes the rounding, so the instalments add up exactly.
    Decimal somma;
    for (const Scadenza& s : esito) somma += s.importo;
    const Decimal totale = RoundTo2Decimals(daDividere);
    if (esito.size() > 1 && somma != totale) esito.back().importo += totale - somma;
    return esito;
}

}  // namespace

std::optional<std::vector<Scadenza>> CalcolaScadenze(const DatiScadenze& d) {
    if (!d.dataFattura.isValid() || d.scadenzeBloccate || !d.termini) return std::nullopt;
    switch (d.tipo) {
    case TipoFattura::Interessi:
        return std::nullopt;
    case TipoFattura::Acconto:
        return std::vector<Scadenza>{{d.oggi, d.totaleFattura}};
    case TipoFattura::Ordinaria:
        break;
    }
    std::vector<Scadenza> esito;
    Decimal daDividere = d.totaleFattura;
    if (d.termini->prevedeQac) {
        const Decimal qac = quotaAllaConsegna(d);
        esito.push_back({d.dataFattura, qac});
        daDividere -= qac;
    }
    for (const Scadenza& s : rate(*d.termini, d.dataFattura, daDividere)) esito.push_back(s);
    return esito;
}

}  // namespace fatture
