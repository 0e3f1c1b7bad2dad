/*
 * Works out the amounts of an invoice: row totals, taxable amount and VAT per code, and the effect
 * of expenses, stamp duty and discounts on the total. CalcolaRiepilogoIva drives the summary over
 * one Riepilogo: priced rows gather into slots by VAT code, the slots fill the header and the
 * summary rows, stamp duty joins them, and the discount pass follows because it also sums
 * totaleImponibile. RiepilogoPerCodice is a separate, simpler path that takes amounts already
 * worked out per row. TabellaCodiciIva::carica reads the VAT codes from the database; the
 * calculations then run in memory on that table.
 */
#include "invoicing/CalcoliFattura.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/KvaUtilsPuri.h"
#include "db/RowSet.h"
#include <algorithm>
#include <map>

namespace fatture {

namespace {

using Arrotondamento = Decimal::Rounding;

// A code missing from codici_iva (the save refuses such rows) counts as exempt
// at rate 0, as the stamp-duty row does.
CodiceIva codiceOEsente(const TabellaCodiciIva& codici, const QString& codice) {
    if (const CodiceIva* c = codici.trova(codice)) return *c;
    return CodiceIva{codice, Decimal(0), true};
}

// Multiplies before dividing, so the result is rounded once, at the requested scale.
Decimal percentualeDi(const Decimal& importo, const Decimal& percentuale, int decimali, Arrotondamento modo) {
    return (importo * percentuale).divide(Decimal(100), decimali, modo);
}

// x / 100, exact.
Decimal centesimi(const Decimal& x) {
    // Two more decimals hold the quotient exactly (12.345 gives 0.12345); only at the MaxScale cap
    // does the rounding mode matter.
    return x.divide(Decimal(100), std::min(x.scale() + 2, Decimal::MaxScale), Arrotondamento::HalfEven);
}

// The taxable part of a VAT-inclusive amount, two decimals.
Decimal scorporo(const Decimal& lordo, const Decimal& aliquota) {
    // For example 109.80 at 22 % gives 10980 / 122 = 90.00.
    return (lordo * Decimal(100)).divide(Decimal(100) + aliquota, 2);
}

// The code stays empty until a priced row lands in the slot; later steps read an empty code as "no
// summary row".
struct SlotLavoro {
    Decimal importo;
    QString codice;
};

// A row with its total, worked out once for the whole summary.
struct RigaConTotale {
    // Points into DatiRiepilogo::righe, so that vector must neither change nor go away while the
    // summary is being built.
    const RigaImporto* riga;
    std::optional<Decimal> totale;
};

// Slots 1..n in code order; the expenses go with the first row of the current
// code (or the first row at all for an exempt customer), or take a slot of
// their own when no row took them.
std::vector<SlotLavoro> riempiSlot(const DatiRiepilogo& d, std::vector<RigaConTotale> ordinate, const Decimal& spese) {
    // The slots rely on equal codes being adjacent. The comparison is case-sensitive, unlike the
    // lookup in TabellaCodiciIva.
    std::stable_sort(ordinate.begin(), ordinate.end(),
                     [](const RigaConTotale& a, const RigaConTotale& b) { return a.riga->iva < b.riga->iva; });
    std::vector<SlotLavoro> slot(1);
    QString precedente = ordinate.empty() ? QString() : ordinate.front().riga->iva;
    bool spesePiazzate = false;
    for (const auto& [r, totale] : ordinate) {
        // A row without a price opens no slot and cannot take the expenses.
        if (!totale) continue;
        // Rows with a blank code sort first and open no slot of their own: the first code after
        // them carries on in the same slot.
        if (r->iva != precedente && !precedente.isEmpty()) slot.emplace_back();
        SlotLavoro& s = slot.back();
        if ((r->iva == d.codiceIvaCorrente || d.clienteEsente) && !spesePiazzate) {
            s.importo += spese;
            spesePiazzate = true;
        }
        s.codice = r->iva;
        precedente = r->iva;
        s.importo += *totale;
    }
    // An exempt customer gets no extra slot here; CalcolaRiepilogoIva adds the expenses row if
    // none of the slots yields one.
    const bool conSpese = d.speseTrasporto > 0 || d.speseImballo > 0 || d.speseIncasso > 0;
    if (conSpese && !spesePiazzate && !d.clienteEsente)
        slot.push_back({spese, d.codiceIvaCorrente});
    return slot;
}

// Copies the slots to the header's fixed places, before stamp duty and discounts are applied.
// Slots beyond those places are dropped from the header, and codiciInEccesso is raised if one of
// them has a code.
void scriviTestata(Riepilogo& esito, const std::vector<SlotLavoro>& slot) {
    for (size_t i = 0; i < slot.size(); ++i) {
        if (i >= esito.testata.size()) {
            if (!slot[i].codice.isEmpty()) esito.codiciInEccesso = true;
            continue;
        }
        // The first place is written even at zero, the others only when positive; a negative
        // amount leaves its place untouched.
        const bool scritto = i == 0 ? slot[i].importo >= 0 : slot[i].importo > 0;
        if (scritto) esito.testata[i] = {slot[i].importo, slot[i].codice, true};
    }
}

// One summary row per slot with a code; true when the expenses have a row.
bool righeDaSlot(Riepilogo& esito, const std::vector<SlotLavoro>& slot, const DatiRiepilogo& d,
                 const TabellaCodiciIva& codici) {
    bool spesePresenti = false;
    for (const SlotLavoro& s : slot) {
        if (s.codice.isEmpty()) continue;
        const CodiceIva* c = codici.trova(s.codice);
        RigaRiepilogo riga{s.importo, s.codice, Decimal(0), std::nullopt, {}};
        if (c) {
            riga.percentuale = c->aliquota;
            riga.descrizione = c->descrizione;
        }
        // The tax keeps four decimals because the discount pass adds it back to the taxable
        // amount; cents come later. Without tax, the row takes the table's spelling of the code,
        // as the lookup ignores case.
        if (!d.clienteEsente && c && !c->esenzione)
            riga.imposta = percentualeDi(s.importo, c->aliquota, 4, Arrotondamento::HalfEven);
        else if (c)
            riga.iva = c->codice;
        esito.righe.push_back(riga);
        if (s.codice == d.codiceIvaCorrente || d.clienteEsente) spesePresenti = true;
    }
    return spesePresenti;
}

// The row of expenses that no slot took, under the code in force.
RigaRiepilogo rigaSpese(const Decimal& spese, const QString& codice, const TabellaCodiciIva& codici) {
    // The tax is left at 0 here, since the discount pass works it out from the rate.
    const CodiceIva* c = codici.trova(codice);
    return {spese, codice, Decimal(0), c ? std::optional<Decimal>(c->aliquota) : std::nullopt,
            c ? c->descrizione : QString()};
}

// Must run before the discount pass, which sums totaleImponibile over the rows present at that
// point. Zero or negative stamp duty adds nothing.
void aggiungiBolli(Riepilogo& esito, const Decimal& bolli) {
    if (!(bolli > 0)) return;
    for (RigaRiepilogo& r : esito.righe)
        if (r.iva == CodiceIvaBolli) {
            r.imponibile += bolli;
            return;
        }
    esito.righe.push_back({bolli, CodiceIvaBolli, Decimal(0), std::nullopt, {}});
}

// The discounts on total, row by row; the pass runs also at 0 % and 0. The
// amount is shared in proportion to the rows' total.
void applicaScontiSuTotale(Riepilogo& esito, const DatiRiepilogo& d, const TabellaCodiciIva& codici,
                           const Decimal& spese) {
    const Decimal& base = esito.totaleRighe;
    // Takes the percentage and the share of the discount amount off one row's gross.
    const auto netto = [&](const Decimal& lordo) {
        const Decimal p = percentualeDi(lordo, d.scontoPercentuale, 4, Arrotondamento::HalfEven);
        // The gross may include VAT while the base is the rows' total, so the share grows with the
        // tax: 10 off rows of 100 at 22 % takes 10 * 122 / 100 = 12.20 from 122, which is 10 net.
        // A zero base would divide by zero, hence no share.
        const Decimal v = base.isZero() ? Decimal(0)
                                        : (d.scontoValuta * lordo).divide(base, 4, Arrotondamento::HalfEven);
        return RoundTo2Decimals(lordo - p) - v;
    };
    for (RigaRiepilogo& r : esito.righe) {
        const CodiceIva c = codiceOEsente(codici, r.iva);
        if (d.clienteEsente) {
            r.imponibile = netto(r.imponibile - spese) + spese;
            r.imposta = Decimal(0);
        } else if (r.iva != d.codiceIvaCorrente) {
            // The discount acts on the VAT-inclusive amount, then the taxable part is extracted
            // again: 100 at 22 % less 10 % goes 122, 109.80, 90.00, with tax 19.80. An exempt code
            // has no tax to add or extract.
            const Decimal n = netto(c.esenzione ? r.imponibile : r.imponibile + r.imposta);
            r.imponibile = c.esenzione ? n : scorporo(n, c.aliquota);
            r.imposta = c.esenzione ? Decimal(0) : ImpostaAlCentesimo(r.imponibile, c.aliquota);
        } else {
            // This row holds the expenses, which are taken out so that the discount does not
            // reduce them, then put back before the tax is computed. With 110 including 10 of
            // expenses, 22 % and 10 % off: 122, 109.80, 90.00, then 100.00 taxable and 22.00 tax.
            const Decimal lordo = centesimi((r.imponibile - spese) * (Decimal(100) + c.aliquota));
            r.imponibile = scorporo(netto(lordo), c.aliquota) + spese;
            r.imposta = ImpostaAlCentesimo(r.imponibile, c.aliquota);
        }
        esito.totaleImponibile += r.imponibile;
    }
}

}  // namespace

// Raises EKvaError for a missing column, so callers can use the index unchecked.
int colonnaRichiesta(const RowSet& righe, const QString& nome) {
    const int c = righe.indexOf(nome);
    if (c < 0) throw EKvaError(QStringLiteral("Campo inesistente: %1").arg(nome));
    return c;
}

TabellaCodiciIva TabellaCodiciIva::carica(Connection& db) {
    TabellaCodiciIva t;
    // A null rate is read as 0 and a null exemption flag as taxable.
    const RowSet r = db.query("SELECT codice_iva, coalesce(iva, 0) AS iva, coalesce(esenzione, false) AS esenzione,"
                              " descrizione_iva FROM codici_iva");
    for (int i = 0; i < r.rowCount(); ++i)
        t.aggiungi({r.at(i, "codice_iva").asString(), r.at(i, "iva").asDecimal(), r.at(i, "esenzione").asBoolean(),
                    r.at(i, "descrizione_iva").asString()});
    return t;
}

// Keys are upper case to make trova case-insensitive; the stored record keeps its own spelling.
void TabellaCodiciIva::aggiungi(const CodiceIva& codice) { codici_.insert(codice.codice.toUpper(), codice); }

// The pointer refers to the table's own entry: use it while the table lives and is not being
// changed. Null means an unknown code.
const CodiceIva* TabellaCodiciIva::trova(const QString& codice) const {
    const auto it = codici_.constFind(codice.toUpper());
    return it == codici_.constEnd() ? nullptr : &*it;
}

// Both ends of a dated exemption are excluded: an invoice dated on the first or last day is not
// exempt. A dated exemption lacking a valid start or end does not apply.
bool ClienteEsente(const EsenzioneCliente& e, const QDate& dataFattura) {
    if (!e.nonSoggettoIva) return false;
    if (!e.esenzioneDatata) return true;
    if (!e.inizio.isValid() || !e.fine.isValid()) return false;
    return dataFattura > e.inizio && dataFattura < e.fine;
}

// Excludes customers flagged nonSoggettoIva, so it is never true together with ClienteEsente. A
// code of blanks counts as none.
bool ClienteConCodiceEsenzione(const EsenzioneCliente& e) {
    return !e.nonSoggettoIva && !e.codiceEsenzione.trimmed().isEmpty();
}

// No price means no total, which is not the same as a total of 0. Price, quantity and product are
// held to four decimals and cents are rounded only after the discounts: 1.2345 x 3 without
// discounts is 3.7035, hence 3.70.
std::optional<Decimal> TotaleRiga(const RigaImporto& riga) {
    if (!riga.prezzo) return std::nullopt;
    const Decimal lordo =
        riga.prezzo->roundHalfEven(4).multiply(riga.quantita.roundHalfEven(4), 4, Arrotondamento::HalfEven);
    const auto& s = riga.sconti;
    return RoundTo2Decimals(KvaUtils::ApplyCascadeDiscounts(lordo, s[0], s[1], s[2], s[3]));
}

// Halves round away from zero: 0.50 at 5 % is 0.025 and gives 0.03, where half-even would give
// 0.02.
Decimal ImpostaAlCentesimo(const Decimal& imponibile, const Decimal& aliquota) {
    return percentualeDi(imponibile, aliquota, 2, Arrotondamento::HalfAwayFromZero);
}

Decimal ImpostaRiga(const Decimal& totale, const QString& iva, const TabellaCodiciIva& codici, bool clienteEsente) {
    const CodiceIva* c = iva.isEmpty() ? nullptr : codici.trova(iva);
    if (clienteEsente || !c || c->esenzione) return Decimal(0);
    return ImpostaAlCentesimo(totale, c->aliquota);
}

// Tax is computed on each code's sum, not row by row: three rows of 0.10 at 22 % give 0.07 on
// 0.30, against 0.02 each. The first row of a code sets its rate and exemption, rows without a
// code are left out, and the result is in code order.
std::vector<RigaRiepilogo> RiepilogoPerCodice(const std::vector<ImponibileRiga>& righe, bool clienteEsente) {
    std::map<QString, RigaRiepilogo> perCodice;
    std::map<QString, bool> esenti;
    for (const ImponibileRiga& r : righe) {
        const QString codice = r.codice.trimmed();
        if (codice.isEmpty()) continue;
        auto [it, nuovo] = perCodice.try_emplace(codice, RigaRiepilogo{Decimal(0), codice, Decimal(0), r.aliquota, {}});
        if (nuovo) esenti[codice] = r.esenzione;
        it->second.imponibile += r.importo;
    }
    std::vector<RigaRiepilogo> esito;
    esito.reserve(perCodice.size());
    for (auto& [codice, riga] : perCodice) {
        if (!clienteEsente && !esenti[codice]) riga.imposta = ImpostaAlCentesimo(riga.imponibile, *riga.percentuale);
        esito.push_back(riga);
    }
    return esito;
}

ColonneImporto::ColonneImporto(const RowSet& righe)
    : prezzo(colonnaRichiesta(righe, QStringLiteral("prezzo"))),
      quantita(colonnaRichiesta(righe, QStringLiteral("quantita"))),
      iva(colonnaRichiesta(righe, QStringLiteral("iva"))) {
    for (int s = 0; s < 4; ++s) sconti[size_t(s)] = colonnaRichiesta(righe, QString("sconto_%1").arg(s + 1));
}

// Looks the columns up on every call; in a loop, build ColonneImporto once and use the other
// overload.
RigaImporto RigaImportoDa(const RowSet& righe, int r) { return RigaImportoDa(righe, r, ColonneImporto(righe)); }

RigaImporto RigaImportoDa(const RowSet& righe, int r, const ColonneImporto& c) {
    RigaImporto riga;
    const QVariant prezzo = righe.value(r, c.prezzo);
    // A null price stays unset rather than 0, which is how TotaleRiga recognises a row without a
    // total.
    if (!prezzo.isNull()) riga.prezzo = Campo(prezzo).asDecimal();
    riga.quantita = Campo(righe.value(r, c.quantita)).asDecimal();
    for (size_t s = 0; s < 4; ++s) riga.sconti[s] = Campo(righe.value(r, c.sconti[s])).asDecimal();
    riga.iva = Campo(righe.value(r, c.iva)).asString();
    return riga;
}

// Reads row 0 of the header, which must exist. The current VAT code and the customer's exemption
// are not filled in here: the caller sets them before CalcolaRiepilogoIva.
DatiRiepilogo DatiRiepilogoDa(const RowSet& testata, const RowSet& righe) {
    DatiRiepilogo d;
    if (!righe.isEmpty()) {
        const ColonneImporto colonne(righe);
        d.righe.reserve(size_t(righe.rowCount()));
        for (int r = 0; r < righe.rowCount(); ++r) d.righe.push_back(RigaImportoDa(righe, r, colonne));
    }
    d.speseTrasporto = testata.at(0, "spese_trasporto").asDecimal();
    d.speseImballo = testata.at(0, "spese_imballo").asDecimal();
    d.speseIncasso = testata.at(0, "spese_incasso").asDecimal();
    d.speseBolli = testata.at(0, "spese_bolli").asDecimal();
    d.scontoPercentuale = testata.at(0, "sc_maggior_percentuale_su_totale").asDecimal();
    d.scontoValuta = testata.at(0, "sc_maggior_valuta_su_totale").asDecimal();
    return d;
}

Riepilogo CalcolaRiepilogoIva(const DatiRiepilogo& d, const TabellaCodiciIva& codici) {
    Riepilogo esito;
    std::vector<RigaConTotale> righe;
    righe.reserve(d.righe.size());
    for (const RigaImporto& r : d.righe) {
        righe.push_back({&r, TotaleRiga(r)});
        if (righe.back().totale) esito.totaleRighe += *righe.back().totale;
    }
    const Decimal spese = d.speseTrasporto + d.speseImballo + d.speseIncasso;
    const std::vector<SlotLavoro> slot = riempiSlot(d, std::move(righe), spese);
    scriviTestata(esito, slot);
    const bool spesePresenti = righeDaSlot(esito, slot, d, codici);
    const bool conSpese = d.speseTrasporto > 0 || d.speseImballo > 0 || d.speseIncasso > 0;
    // Reached when no coded slot could carry the expenses, for instance an exempt customer without
    // priced rows.
    if (conSpese && !spesePresenti) {
        esito.righe.push_back(rigaSpese(spese, d.codiceIvaCorrente, codici));
    }
    aggiungiBolli(esito, d.speseBolli);
    applicaScontiSuTotale(esito, d, codici, spese);
    for (RigaRiepilogo& r : esito.righe) {
        // Each tax is rounded before it is added, so the total equals the sum of the rows' taxes.
        r.imposta = RoundTo2Decimals(r.imposta);
        esito.totaleImposta += r.imposta;
    }
    // Derived as what went in minus what is left taxable: rows 100 plus expenses 10, with 100
    // taxable, gives 10. Stamp duty counts only when positive, matching aggiungiBolli.
    esito.totaleSconti = esito.totaleRighe + spese + (d.speseBolli > 0 ? d.speseBolli : Decimal(0)) -
                         esito.totaleImponibile;
    return esito;
}

Decimal TotaleScontoMaggiorazione(const Decimal& percentuale, const Decimal& valuta, const Decimal& totaleRighe) {
    // Only the percentage part is rounded: 10 % of 250 plus 5 gives 30.
    return RoundTo2Decimals(centesimi(percentuale * totaleRighe)) + valuta;
}

}  // namespace fatture
