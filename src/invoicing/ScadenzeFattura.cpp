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
        // Under split payment the VAT is not the customer's to pay: the share is of the net.
        const Decimal aliquota = d.scissionePagamenti ? Decimal(0) : aliquotaDaCodice(r.iva);
        lordoPerOrdine[r.idOrdineCliente] +=
            r.quantita * (netto + (netto * aliquota).divide(Decimal(100), 6, Decimal::Rounding::HalfEven));
    }
    Decimal qac;
    for (const auto& [idOrdine, lordo] : lordoPerOrdine)
        qac += (d.qacPercentuale.value(idOrdine) * lordo).divide(Decimal(100), 6, Decimal::Rounding::HalfEven);
    return RoundTo2Decimals(qac);
}

// What the customer pays: the total, or under split payment the total less its VAT.
Decimal dovutoDalCliente(const DatiScadenze& d) {
    return d.scissionePagamenti ? d.totaleFattura - d.imposta : d.totaleFattura;
}

std::vector<Scadenza> rate(const TerminiPagamento& t, const QDate& dataFattura, const Decimal& daDividere) {
    std::vector<Scadenza> esito;
    if (t.numeroRate <= 0) return esito;
    const Decimal quota = daDividere.divide(Decimal(t.numeroRate), 2);   // two decimals, half away from zero
    for (const QDate& data : DateRate(t, dataFattura)) esito.push_back({data, quota});
    // The last instalment takes the rounding, so the instalments add up exactly.
    Decimal somma;
    for (const Scadenza& s : esito) somma += s.importo;
    const Decimal totale = RoundTo2Decimals(daDividere);
    if (esito.size() > 1 && somma != totale) esito.back().importo += totale - somma;
    return esito;
}

}  // namespace

bool ScissionePagamenti(const QVariant& esigibilitaIva) {
    return esigibilitaIva.toString().trimmed() == EsigibilitaScissionePagamenti;
}

void ImpostaScissionePagamenti(DatiScadenze& d, const QVariant& esigibilitaIva, const Decimal& imposta) {
    d.scissionePagamenti = ScissionePagamenti(esigibilitaIva);
    d.imposta = imposta;
}

std::vector<QDate> DateRate(const TerminiPagamento& t, const QDate& dataFattura) {
    std::vector<QDate> date;
    QDate scadenza = t.fineMese ? fineMese(dataFattura.addMonths(t.giorniPartenza / 30)).addDays(t.giorniFissi)
                                : dataFattura.addDays(t.giorniPartenza + t.giorniFissi);
    for (int i = 0; i < t.numeroRate; ++i) {
        date.push_back(scadenza);
        if (!t.fineMese) {
            scadenza = scadenza.addDays((t.giorniCadenza == 0 ? 30 : t.giorniCadenza) + t.giorniFissi);
        } else if (t.giorniCadenza > 0 && t.giorniCadenza < 30) {
            // Trunc(cadence / 30) would be no month at all: every instalment on one day.
            scadenza = scadenza.addDays(t.giorniCadenza);
        } else {
            scadenza = scadenza.addMonths(t.giorniCadenza == 0 ? 1 : t.giorniCadenza / 30);
            if (t.giorniFissi == 0) scadenza = fineMese(scadenza);
        }
    }
    return date;
}

std::optional<std::vector<Scadenza>> CalcolaScadenze(const DatiScadenze& d) {
    if (!d.dataFattura.isValid() || d.scadenzeBloccate || !d.termini) return std::nullopt;
    switch (d.tipo) {
    case TipoFattura::Interessi:
        return std::nullopt;
    case TipoFattura::Acconto:
        return std::vector<Scadenza>{{d.oggi, dovutoDalCliente(d)}};
    case TipoFattura::Ordinaria:
        break;
    }
    std::vector<Scadenza> esito;
    Decimal daDividere = dovutoDalCliente(d);
    if (d.termini->prevedeQac) {
        const Decimal qac = quotaAllaConsegna(d);
        esito.push_back({d.dataFattura, qac});
        daDividere -= qac;
    }
    for (const Scadenza& s : rate(*d.termini, d.dataFattura, daDividere)) esito.push_back(s);
    return esito;
}

}  // namespace fatture
