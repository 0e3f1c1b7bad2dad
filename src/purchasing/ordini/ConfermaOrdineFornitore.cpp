/*
 * Confirms a supplier order and changes the state of single lines, working on the cached rows; the
 * order's save writes the result. Confirming checks the delivery dates, moves lines from 9 to 0
 * and places a price step in the save, which the caller takes out again with fineConferma once the
 * save has ended. Fulfilling, cancelling and reactivating read the state through one helper,
 * refuse what it forbids, and set the new state together with the operation time. A partial
 * fulfilment leans on righe_ordine_fornitore to create and post the remainder line.
 */
#include "purchasing/ordini/ConfermaOrdineFornitore.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "purchasing/ordini/RigheOrdineFornitore.h"

namespace ordini_fornitore {

namespace {

// A null state reads as DaStampare, matching the coalesce(:stato_riga, 9) in the lines' insert and
// update, so a line without a state is treated alike before and after it is saved.
int cfStato(const RowSet& righe, int riga) {
    const QVariant s = righe.value(riga, "stato_riga");
    return s.isNull() ? DaStampare : Campo(s).asInteger();
}

bool cfConArticolo(const RowSet& righe, int riga) { return !righe.at(riga, "codice_articolo").asString().isEmpty(); }

// Dates the change along with the state. confermaRighe sets the state directly instead, so a
// confirmation leaves data_operazione alone.
void cfCambiaStato(RowSet& righe, int riga, int stato, const QDateTime& adesso) {
    righe.setValue(riga, "stato_riga", stato);
    righe.setValue(riga, "data_operazione", adesso);
}

// What a remainder line takes from its parent, when the lines carry it: the
// revision and brand too, which the save's supplier-article step needs.
const char* const cfColonneDalPadre[] = {"codice_articolo", "revisione_articolo", "codice_marca",
                                         "descrizione_aggiuntiva", "codice_articolo_fornitore",
                                         "codice_unita_misura", "prezzo_unitario", "descrizione_articolo_fornitore",
                                         "nome_marca", "codice_costruttore"};

}  // namespace

// ---- confirmation ------------------------------------------------------------------

int RigaSenzaDataConsegna(const RowSet& righe) {
    // Lines without an article are skipped but still counted: if row 1 has no article and row 2
    // lacks its date, the answer is 2.
    for (int r = 0; r < righe.rowCount(); ++r)
        if (cfConArticolo(righe, r) && righe.value(r, "data_consegna_prevista").isNull()) return r + 1;
    return 0;
}

void validaConferma(const RowSet& righe) {
    if (const int riga = RigaSenzaDataConsegna(righe); riga > 0)
        throw EKvaValidation(ErroreConfermaSenzaData + QString::number(riga));
}

int confermaRighe(RowSet& righe) {
    int confermate = 0;
    // Only DaStampare lines move, so a second call changes nothing and returns 0.
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (cfStato(righe, r) != DaStampare) continue;
        righe.setValue(r, "stato_riga", DaEvadere);
        ++confermate;
    }
    return confermate;
}

// Both lists grow together, so unnest pairs article and price by position, and DISTINCT ON ordered
// by that position keeps the first line: article A at 5 and again at 6 is remembered at 5.
// PostgreSQL runs the updating CTE even though the insert does not read from it.
void ricordaPrezzi(Connection& db, const QString& codiceSoggetto, const RowSet& righe) {
    QStringList articoli;
    QVariantList prezzi;
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (!cfConArticolo(righe, r)) continue;
        articoli << righe.at(r, "codice_articolo").asString();
        prezzi << righe.value(r, "prezzo_unitario");
    }
    if (articoli.isEmpty() || codiceSoggetto.isEmpty()) return;
    // The update and the insert touch different rows (with and without a
    // supplier-article row), so one statement sees them both as they were.
    db.exec("WITH righe AS ("
            "  SELECT DISTINCT ON (a.articolo) a.articolo, a.prezzo"
            "    FROM unnest(CAST(:articoli AS text[]), CAST(:prezzi AS numeric[])) WITH ORDINALITY"
            "         AS a(articolo, prezzo, posizione)"
            "   ORDER BY a.articolo, a.posizione),"
            " senza_prezzo AS ("
            "  UPDATE articoli_x_fornitore f SET prezzo_ultimo = r.prezzo, prezzo_pattuito = r.prezzo"
            "    FROM righe r"
            "   WHERE f.codice_articolo = r.articolo AND f.codice_soggetto = :fornitore"
            "     AND f.prezzo_pattuito IS NULL)"
            " INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, prezzo_ultimo, prezzo_pattuito)"
            " SELECT r.articolo, :fornitore, r.prezzo, r.prezzo FROM righe r"
            "  WHERE NOT EXISTS (SELECT 1 FROM articoli_x_fornitore f"
            "                     WHERE f.codice_articolo = r.articolo AND f.codice_soggetto = :fornitore)",
            {{"articoli", articoli}, {"prezzi", prezzi}, {"fornitore", codiceSoggetto}});
}

namespace {

// The supplier-article step adds rows with no price: the memory must come first.
void cfAggiungiPrima(gestione::SalvataggioGestione& s, const QString& prima, gestione::ParteSalvataggio parte) {
    // Works on a copy of the parts. Dropping a part of the same name first means that preparing
    // twice still leaves one price step. While posizione equals parti.size() nothing has been
    // found: that ends each loop at its first match and lets the second run only if the first
    // failed. With neither name present the part goes last.
    QList<gestione::ParteSalvataggio> parti = s.parti();
    parti.removeIf([&](const gestione::ParteSalvataggio& p) { return p.nome == parte.nome; });
    // Without the step, before the order's new version is read: still inside the save.
    qsizetype posizione = parti.size();
    for (qsizetype i = 0; i < parti.size() && posizione == parti.size(); ++i)
        if (parti[i].nome == prima) posizione = i;
    for (qsizetype i = 0; i < parti.size() && posizione == parti.size(); ++i)
        if (parti[i].nome == ParteVersione) posizione = i;
    parti.insert(posizione, std::move(parte));
    s.svuota();
    for (gestione::ParteSalvataggio& p : parti) s.aggiungi(std::move(p));
}

}  // namespace

// The check throws before anything changes, so a missing date leaves lines and save as they were.
// The price part holds a pointer to d and reads supplier and prices when it runs: d must outlive
// it, and prices edited before the save are the ones remembered.
void preparaConferma(gestione::SalvataggioGestione& s, DatiOrdineFornitore& d) {
    validaConferma(d.righe);
    confermaRighe(d.righe);
    DatiOrdineFornitore* dati = &d;
    gestione::ParteSalvataggio prezzi;
    prezzi.nome = ParteRicordaPrezzi;
    prezzi.scrivi = [dati](UnitOfWork& uow, gestione::ChiaviRecord&) {
        ricordaPrezzi(uow.db(), dati->codiceFornitore(), dati->righe);
    };
    cfAggiungiPrima(s, QStringLiteral("articoli_fornitore"), std::move(prezzi));
    d.DopoConferma = true;
}

// Left in place, the price part would run again with the next ordinary save of the same object.
void fineConferma(gestione::SalvataggioGestione& s) { s.rimuovi(ParteRicordaPrezzi); }

// ---- "Evadi Riga" --------------------------------------------------------------------

void verificaEvadibile(const RowSet& righe, int riga) {
    switch (cfStato(righe, riga)) {
    case Evasa: throw EKvaValidation(ErroreRigaEvasa);
    case Annullata: throw EKvaValidation(ErroreRigaAnnullata);
    case DaStampare: throw EKvaValidation(ErroreRigaDaStampare);
    default: break;
    }
}

bool evasioneSenzaDialogo(const RowSet& righe, int riga) {
    return righe.at(riga, "quantita").asDecimal().isNegative();
}

void evadiNegativa(RowSet& righe, int riga, const QDateTime& adesso) {
    // Checked before the sign is turned, so a refused line keeps its negative quantity. A line of
    // -3 ends as 3 and Evasa, with no remainder.
    verificaEvadibile(righe, riga);
    righe.setValue(riga, "quantita", QVariant::fromValue(righe.at(riga, "quantita").asDecimal().abs()));
    cfCambiaStato(righe, riga, Evasa, adesso);
}

// For a line of 10: 10 closes it whole and returns -1; 4 leaves it at 4 and Evasa and opens a
// remainder of 6; 0 and 11 are refused.
int evadiRiga(DatiOrdineFornitore& d, int riga, const Decimal& quantita, const QDateTime& adesso) {
    RowSet& righe = d.righe;
    verificaEvadibile(righe, riga);
    const Decimal ordinata = righe.at(riga, "quantita").asDecimal();
    if (quantita.sign() <= 0) throw EKvaValidation(ErroreQuantitaNonPositiva);
    if (quantita > ordinata) throw EKvaValidation(ErroreQuantitaEccessiva);
    if (quantita == ordinata) {
        cfCambiaStato(righe, riga, Evasa, adesso);
        return -1;
    }
    // The remainder is a new line: refused without the header's delivery
    // date, before the parent changes.
    const int resto = righe_ordine_fornitore::nuovaRiga(d, adesso);
    for (const char* c : cfColonneDalPadre)
        if (righe.indexOf(c) >= 0) righe.setValue(resto, c, righe.value(riga, c));
    righe.setValue(resto, "sconto1", righe.value(riga, "sconto1"));
    righe.setValue(resto, "rif_riga", righe.value(riga, "numero_riga"));
    righe.setValue(resto, "quantita", QVariant::fromValue(ordinata - quantita));
    // The parent has already been confirmed, so the remainder starts at DaEvadere; at DaStampare
    // verificaEvadibile would refuse it until another confirmation.
    righe.setValue(resto, "stato_riga", int(DaEvadere));
    righe_ordine_fornitore::postaRiga(d, resto);
    // The parent is reduced only after the remainder has been created and posted, so an exception
    // from either step comes before its quantity and state are set.
    righe.setValue(riga, "quantita", QVariant::fromValue(quantita));
    cfCambiaStato(righe, riga, Evasa, adesso);
    return resto;
}

// ---- "Annulla Riga" / "Riattiva Riga" ---------------------------------------------------

bool annullaRiga(RowSet& righe, int riga, const QDateTime& adesso) {
    // A line never confirmed is deleted rather than marked, so after a true result riga may no
    // longer stand for the same line.
    switch (cfStato(righe, riga)) {
    case DaStampare: righe.deleteRow(riga); return true;
    case Evasa: return false;
    default: cfCambiaStato(righe, riga, Annullata, adesso); return true;
    }
}

bool haIngressi(Connection& db, const QVariant& idOrdine) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ddt_ingresso_righe WHERE id_ordine_fornitore = :id)",
                           {{"id", idOrdine}});
}

bool riattivaRiga(Connection& db, DatiOrdineFornitore& d, int riga, const QDateTime& adesso) {
    RowSet& righe = d.righe;
    const int stato = cfStato(righe, riga);
    // Only a fulfilled line costs a query. True means not refused, not necessarily changed: lines
    // in 0 or 9 return it untouched.
    if (stato == Evasa) {
        // Every receipt of the whole order counts, not only this line's.
        if (haIngressi(db, d.id())) return false;
    } else if (stato != Annullata) {
        return true;
    }
    cfCambiaStato(righe, riga, DaEvadere, adesso);
    return true;
}

}  // namespace ordini_fornitore
