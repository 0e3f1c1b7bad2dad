/*
 * Holds one supplier in a DatiFornitore and takes it from reading to saving or deleting. carica or
 * nuovo fills the object, the window edits it, valida checks it, and aggiungiParti hands it to the
 * save as an ordered list of parts. Those parts keep pointers into the same object rather than
 * copies, so it must stay alive and in place until the save is over. The evaluation score is not
 * typed: it is summed from the rows the quality page shows and put into the supplier row just
 * before that row is written. The registry's SQL condition and row styles are built here too,
 * apart from that object.
 */
#include "masterdata/fornitori/Fornitori.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <memory>

QString DatiFornitore::codice() const {
    return fornitore.rowCount() > 0 ? fornitore.at(0, "codice_soggetto").asString() : QString();
}

QString DatiFornitore::codiceLetto() const { return soggetti::codiceLetto(fornitore); }

namespace fornitori {

namespace {

// Blanks count as empty: a prefix of two spaces trims to nothing and is replaced like a missing
// one.
bool fornitoreTestoVuoto(const QVariant& v) { return Campo(v).asString().trimmed().isEmpty(); }

// NULL is tested before the conversion, so a flag that was never set reads as false.
bool fornitoreVero(const QVariant& v) { return !v.isNull() && Campo(v).asBoolean(); }

}  // namespace

// ---- reading ----------------------------------------------------------------------

RowSet leggiFornitore(Connection& db, const QString& codice) { return soggetti::leggiSoggetto(db, codice); }

// Refills everything except the valutazione pointer, which stays as the quality page left it and
// still decides the score of the next save.
void carica(Connection& db, DatiFornitore& d, const QString& codice) {
    d.fornitore = leggiFornitore(db, codice);
    // Taken from the row as read, before the prefix default below touches it.
    d.versione = TipoDocumento::versioneLetta(d.fornitore);
    if (d.fornitore.rowCount() > 0 && fornitoreTestoVuoto(d.fornitore.value(0, "prefisso_piva"))) {
        // Shown as "IT" without counting as a change; written with the next save.
        d.fornitore.setValue(0, "prefisso_piva", QStringLiteral("IT"));
    }
    // Reset together with the list: the accounts are read unfiltered, and the flag has to agree
    // with what the list holds.
    d.soloBancheAttive = false;
    d.banche = soggetti::leggiBanche(db, codice, false);
    d.indirizzi = soggetti::leggiIndirizzi(db, codice);
    d.contatti = soggetti::leggiContatti(db, codice);
}

void nuovo(Connection& db, DatiFornitore& d) {
    // Read for its columns: the new supplier's single row is appended to this set.
    d.fornitore = leggiFornitore(db, QString());
    d.versione = QVariant();
    const int r = d.fornitore.appendRow();
    soggetti::valoriNuovoSoggetto(d.fornitore, r, soggetti::Ruolo::Fornitore);
    d.fornitore.setValue(r, "non_soggetto_iva", false);
    d.soloBancheAttive = false;
    d.banche = soggetti::leggiBanche(db, QString(), false);
    d.indirizzi = soggetti::leggiIndirizzi(db, QString());
    d.contatti = soggetti::leggiContatti(db, QString());
    // Comes after the sites are read, because that assignment replaces the whole set and would
    // drop the registered site.
    soggetti::aggiungiSedeLegale(db, d.indirizzi, QString());
}

// ---- evaluation score -------------------------------------------------------------

Decimal punteggioRiga(const QVariant& punteggio, const QVariant& ininfluente, const QVariant& obbligatorio,
                      const QVariant& rispettato) {
    // A parameter that does not apply is settled first, so its mandatory flag no longer matters. A
    // score of 7 on a mandatory parameter not met also counts 0; once it is met it counts 7.
    if (fornitoreVero(ininfluente)) return Decimal(0);
    if (fornitoreVero(obbligatorio) && !fornitoreVero(rispettato)) return Decimal(0);
    if (punteggio.isNull()) return Decimal(0);
    // Ties go to the even neighbour: 2.5 counts 2 and 3.5 counts 4.
    return Campo(punteggio).asDecimal().roundHalfEven(0);
}

// Each row is rounded before it is added, so two rows of 2.5 give 2 + 2 = 4, not 5.
Decimal punteggioValutazione(const RowSet& righe) {
    Decimal somma(0);
    for (int i = 0; i < righe.rowCount(); ++i)
        somma = somma + punteggioRiga(righe.value(i, "punteggio"), righe.value(i, "parametro_ininfluente"),
                                      righe.value(i, "parametro_obbligatorio"),
                                      righe.value(i, "rispetto_parametro_obbligatorio"));
    return somma;
}

Decimal valutazioneDaSalvare(const DatiFornitore& d) {
    // No evaluation attached and an attached one without rows both give 0, not NULL.
    if (!d.valutazione || d.valutazione->rowCount() == 0) return Decimal(0);
    return punteggioValutazione(*d.valutazione);
}

// ---- registry ---------------------------------------------------------------------

Tipologia tipologiaDaVoce(const QString& voce) {
    // The position in VociTipologia is cast straight to the enum, so the list and the enum must
    // keep the same order: "Non Qualificati" is at index 1, which is NonQualificati. A text not in
    // the list gives -1 and falls back to Tutti.
    const qsizetype i = VociTipologia.indexOf(voce);
    return i < 0 ? Tipologia::Tutti : Tipologia(i);
}

FrammentoSql condizioneRegistro(Tipologia tipologia, bool soloAttivi) {
    // MAX makes the subquery yield exactly one value even when the table has no row; the CASE then
    // turns the NULL into a threshold of 0.
    const FrammentoSql soglia(
        "(SELECT CASE WHEN MAX(soglia_qualificazione_fornitori) IS NULL THEN 0"
        " ELSE MAX(soglia_qualificazione_fornitori) END FROM parametri_aziendali)");
    FrammentoSql c;
    switch (tipologia) {
    // Needs both a score above the threshold and no entry among the parameters not met: with a
    // threshold of 60, a score of 60 is left out and 61 passes.
    case Tipologia::Qualificati:
        c = FrammentoSql("valutazione  > ") + soglia +
            " AND codice_soggetto NOT IN (SELECT codice_soggetto FROM fornitori_parametri_non_rispettati)";
        break;
    case Tipologia::NonQualificati:
        // The outer parentheses keep the OR together; without them the AND added below would bind
        // to the second alternative alone.
        c = FrammentoSql("(valutazione <= ") + soglia +
            " OR codice_soggetto IN (SELECT codice_soggetto FROM fornitori_parametri_non_rispettati))";
        break;
    case Tipologia::NonInfluenzanoQualita: c = FrammentoSql("(valutazione is null)"); break;
    // A condition that is true for every row, so the active filter can be appended here as in the
    // other cases.
    case Tipologia::Tutti: c = FrammentoSql("0=0"); break;
    }
    if (soloAttivi) c += " AND soggetto_attivo";
    return c;
}

// The texts are compared exactly; NULL or any other wording gets the disabled style.
QString stileQualificazione(const QVariant& tipo) {
    const QString t = Campo(tipo).asString();
    if (t == QLatin1String("Qualif.")) return QStringLiteral("cxStyleRigaStandard");
    if (t == QLatin1String("Non Qualif.")) return QStringLiteral("cxStyleRigaConDiscordanza");
    return QStringLiteral("cxStyleRigaDisabilitata");
}

// ---- saving -----------------------------------------------------------------------

void valida(Connection& db, const DatiFornitore& d) {
    // Contacts and e-mail are checked even when there is no supplier row; the check on the active
    // flag needs the row and comes last.
    soggetti::validaContatti(d.contatti);
    soggetti::validaEmailSoggetto(d.fornitore);
    if (d.fornitore.rowCount() == 0) return;
    // A NULL reads as active: the column's default.
    const QVariant attivo = d.fornitore.value(0, "soggetto_attivo");
    soggetti::validaSoggettoAttivo(db, d.codice(), attivo.isNull() || Campo(attivo).asBoolean());
}

// The :OLD_ parameter carries the code as read while :codice_soggetto carries the current one,
// which is how one UPDATE can change the key. A NULL non_soggetto_iva is stored as false.
UpdateSql sqlFornitore() {
    return {"INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, partita_iva, sito_web, codice_fiscale,"
            " email, cliente, fornitore, valutazione, codice_modalita_pagamento, codice_termine_pagamento,"
            " non_soggetto_iva, prefisso_piva, soggetto_attivo, note_soggetto)"
            " VALUES (:codice_soggetto, :nome_soggetto, :partita_iva, :sito_web, :codice_fiscale,"
            " :email, :cliente, :fornitore, :valutazione, :codice_modalita_pagamento, :codice_termine_pagamento,"
            " coalesce(:non_soggetto_iva, false), :prefisso_piva, :soggetto_attivo, :note_soggetto)",
            "UPDATE clienti_fornitori SET codice_soggetto = :codice_soggetto, nome_soggetto = :nome_soggetto,"
            " partita_iva = :partita_iva, sito_web = :sito_web, codice_fiscale = :codice_fiscale, email = :email,"
            " cliente = :cliente, fornitore = :fornitore, valutazione = :valutazione,"
            " codice_modalita_pagamento = :codice_modalita_pagamento,"
            " codice_termine_pagamento = :codice_termine_pagamento,"
            " non_soggetto_iva = coalesce(:non_soggetto_iva, false), prefisso_piva = :prefisso_piva,"
            " soggetto_attivo = :soggetto_attivo, note_soggetto = :note_soggetto"
            " WHERE codice_soggetto = :OLD_codice_soggetto",
            "DELETE FROM clienti_fornitori WHERE codice_soggetto = :OLD_codice_soggetto"};
}

gestione::ParteSalvataggio parteValutazione(DatiFornitore& d) {
    DatiFornitore* dati = &d;
    // Shared by the two closures below, which outlive this call. An empty optional means the score
    // was not replaced; an optional holding a null QVariant means it was replaced and had been
    // NULL.
    auto prima = std::make_shared<std::optional<QVariant>>();
    gestione::ParteSalvataggio p;
    p.nome = "valutazione";
    p.scrivi = [dati, prima](UnitOfWork&, gestione::ChiaviRecord&) {
        // Forgets the value of an earlier save, so that ripristina cannot bring it back after this
        // one.
        prima->reset();
        RowSet& f = dati->fornitore;
        if (f.rowCount() == 0) return;
        const QVariant valore = QVariant::fromValue(valutazioneDaSalvare(*dati));
        const QVariant attuale = f.value(0, "valutazione");
        // An equal score leaves the row untouched. A NULL is replaced even when the computed score
        // is 0.
        if (!attuale.isNull() && valori::uguali(attuale, valore)) return;
        *prima = attuale;
        // Before the supplier row's part: the row is written with it.
        f.setValue(0, "valutazione", valore);
    };
    // Puts back the score that scrivi replaced, if it replaced one, then empties the holder so
    // that a second call changes nothing.
    p.ripristina = [dati, prima] {
        if (!prima->has_value() || dati->fornitore.rowCount() == 0) return;
        dati->fornitore.setValue(0, "valutazione", **prima);
        prima->reset();
    };
    // No `modificata`: the score is computed at every save.
    return p;
}

// The order of the calls is the order of the parts: the score goes ahead of the supplier row that
// carries it, and the rows that refer to the supplier follow it. The placeholders hold their
// position under a fixed name and report no change.
void aggiungiParti(gestione::SalvataggioGestione& s, DatiFornitore& d) {
    auto segnaposto = [](const QString& nome) {
        gestione::ParteSalvataggio p;
        p.nome = nome;
        p.modificata = [] { return false; };
        return p;
    };
    s.aggiungi(parteValutazione(d));
    s.aggiungi(gestione::parteRowSet("fornitore", &d.fornitore, sqlFornitore()));
    s.aggiungi(soggetti::parteBanche(d.banche));
    s.aggiungi(segnaposto("righe_valutazione"));
    s.aggiungi(segnaposto("documenti_qualita"));
    s.aggiungi(soggetti::parteIndirizziContatti(d.indirizzi, d.contatti));
    s.aggiungi(segnaposto("articoli_fornitore"));
    s.aggiungi(segnaposto("prezzi_fornitore"));
    DatiFornitore* dati = &d;
    // The code is typed by the user: an empty one is refused by the database.
    s.impostaChiave(
        "codice_soggetto", [dati] { return QVariant(dati->codice()); },
        [dati](UnitOfWork&) -> QVariant { return dati->codice(); });
}

// ---- deleting ---------------------------------------------------------------------

soggetti::EsitoEliminazioneSoggetto elimina(UnitOfWork& uow, const QString& codice) {
    // Both deletes run on the unit of work's own connection, so they stand or fall with the
    // removal of the subject.
    Connection& db = uow.db();
    db.exec("DELETE FROM qualita_valutazione_fornitori WHERE codice_soggetto=:codice_soggetto",
            {{"codice_soggetto", codice}});
    // Left behind, they would show under a new supplier given the same code.
    db.exec("DELETE FROM qualita_fornitori_documentazione_qualificazione WHERE codice_soggetto=:codice_soggetto",
            {{"codice_soggetto", codice}});
    return soggetti::elimina(db, codice, soggetti::Ruolo::Fornitore);
}

// ---- captions ---------------------------------------------------------------------

namespace {

QString fornitoreNome(const DatiFornitore& d) {
    return d.fornitore.rowCount() > 0 ? d.fornitore.at(0, "nome_soggetto").asString() : QString();
}

}  // namespace

QString didascaliaCaricato(const DatiFornitore& d) {
    return QStringLiteral("Fornitore: ") + d.codice() + QStringLiteral(" - ") + fornitoreNome(d);
}

QString didascaliaSalvato(const DatiFornitore& d) {
    return QStringLiteral("Fornitore: ") + d.codice() + QLatin1Char(' ') + fornitoreNome(d);
}

}  // namespace fornitori
