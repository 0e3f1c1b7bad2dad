/*
 * Reads and prepares what surrounds a sales invoice: its header, customer, banks, collection
 * expenses and lookup lists, the input of the due-date calculation and the values of new rows. The
 * functions share no state beyond the connection and hand row sets to one another, so the column
 * names in the queries are the contract between them. Header and row values set here stay in
 * memory for the caller to save. The two functions that change stored data are SegnaInviataEmail,
 * which opens its own unit of work, and EliminaFattura, which expects a document already locked.
 */
#include "invoicing/FattureVendita.h"
#include "core/Gestione.h"
#include "core/ListaLookup.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "invoicing/SalvataggioFattura.h"
#include "shared_units/KvaDBUtils.h"

namespace fatture {

namespace {

// An empty row set gives an empty text, so callers can use it for a customer that was not found.
QString fvTesto(const RowSet& r, const char* colonna) { return r.isEmpty() ? QString() : r.at(0, colonna).asString(); }

Decimal fvDecimale(const QVariant& v) { return Campo(v).asDecimal(); }

}  // namespace

// Takes all the columns, because NuovaTestataFattura also uses this query to get the layout of a
// header.
RowSet LeggiTestataFattura(Connection& db, const QVariant& idFattura) {
    return db.query("SELECT * FROM fatture_vendita WHERE id_fattura_vendita = :id", {{"id", idFattura}});
}

// Builds an unsaved header in memory. Reading by the provisional key supplies the columns, and the
// appended row is then filled through the index appendRow returns. The preview number is only
// shown on this row; nothing is reserved in the counters.
RowSet NuovaTestataFattura(Connection& db, int anno, int numeroAnteprima, const QDateTime& adesso) {
    RowSet t = LeggiTestataFattura(db, gestione::ChiaveProvvisoria.toInt());
    const int r = t.appendRow();
    t.setValue(r, "id_fattura_vendita", gestione::ChiaveProvvisoria.toInt());
    t.setValue(r, "numero_fattura", numeroAnteprima);
    t.setValue(r, "anno", anno);
    t.setValue(r, "data_fattura", adesso.date());
    // Expenses start at 0 and the flags at false rather than null, so that a new header can be
    // calculated with and tested from the start.
    for (const char* spesa : {"spese_incasso", "spese_trasporto", "spese_imballo", "spese_bolli"})
        t.setValue(r, spesa, QVariant::fromValue(Decimal(0)));
    for (const char* flag : {"fattura_incassata", "immediata", "fattura_acconto", "fattura_interessi",
                             "blocco_scadenze", "invio_email"})
        t.setValue(r, flag, false);
    return t;
}

int AnnoNuovaFattura(Connection& db, const QDate& oggi) {
    // The configured financial year wins over the calendar: with 2024 still set in January 2025, a
    // new invoice belongs to 2024. Zero or less counts as not set.
    const int esercizio = KvaDBUtils::GetAnnoEsercizio(db);
    return esercizio > 0 ? esercizio : oggi.year();
}

int NumeroAnteprima(Connection& db, int anno) {
    // One more than the year's counter: 41 gives 42. A year without a counter row, or with a null
    // one, gives 1. The counter is only read, so two stations can preview the same number.
    return db.scalar<int>("SELECT coalesce((SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = :anno),"
                          " 0) + 1",
                          {{"anno", anno}});
}

QString CodiceIvaCorrenteAlla(Connection& db, const QDate& dataFattura) {
    // The date is passed as midnight of the invoice day. Without MDPrincipale an empty code goes
    // in place of its current one.
    return KvaDBUtils::GetCodiceIvaAllaData(db, QDateTime(dataFattura, QTime(0, 0)),
                                            MDPrincipale ? MDPrincipale->CodiceIvaCorrente : QString());
}

RowSet LeggiClienteFattura(Connection& db, const QString& codice) {
    // The lateral join takes at most one fiscal address, the one with the lowest serial, so
    // several addresses never multiply the customer's row, and a customer without one still comes
    // back with null address fields. Whether the exemption is dated comes from the VAT code,
    // matched ignoring case and outer blanks, while the period's bounds are the customer's own.
    return db.query(
        "SELECT c.codice_soggetto, c.nome_soggetto, i.indirizzo, i.cap, i.citta, i.provincia, i.stato,"
        " c.prefisso_piva, c.partita_iva, c.codice_fiscale, coalesce(c.persona_fisica, false) AS persona_fisica,"
        " coalesce(c.non_soggetto_iva, false) AS non_soggetto_iva, c.codice_esenzione,"
        " coalesce(ci.data_esenzione, false) AS flag_data_esenzione, c.data_inizio_esenzione,"
        " c.data_fine_esenzione, c.codice_modalita_pagamento, c.codice_termine_pagamento"
        " FROM clienti_fornitori c"
        " LEFT JOIN LATERAL (SELECT * FROM clienti_fornitori_indirizzi x WHERE x.codice_soggetto = c.codice_soggetto"
        "   AND x.flag_indirizzo_fiscale ORDER BY x.seriale_indirizzi LIMIT 1) i ON true"
        " LEFT JOIN codici_iva ci ON upper(ci.codice_iva) = upper(btrim(c.codice_esenzione))"
        " WHERE c.codice_soggetto = :codice",
        {{"codice", codice}});
}

EsenzioneCliente EsenzioneDi(const RowSet& c) {
    // No customer means no exemption: subject to VAT and without a code.
    if (c.isEmpty()) return {};
    // The values follow the field order of EsenzioneCliente, so a field moved there must be moved
    // here too. The code is trimmed just as the join in LeggiClienteFattura trims it.
    return {c.at(0, "non_soggetto_iva").asBoolean(), c.at(0, "codice_esenzione").asString().trimmed(),
            c.at(0, "flag_data_esenzione").asBoolean(), c.at(0, "data_inizio_esenzione").asDate(),
            c.at(0, "data_fine_esenzione").asDate()};
}

// The longer form of the heading, with the customer's code in front and the country at the end;
// IntestazioneCliente leaves both out. Missing parts become empty text but their separators and
// line breaks remain.
QString IntestazioneFatturaCaricata(const RowSet& c) {
    if (c.isEmpty()) return {};
    return fvTesto(c, "codice_soggetto") + "   " + fvTesto(c, "nome_soggetto") + '\n' + fvTesto(c, "indirizzo") +
           '\n' + fvTesto(c, "cap") + "  " + fvTesto(c, "citta") + "  " + fvTesto(c, "provincia") + "  " +
           fvTesto(c, "stato");
}

QString IntestazioneCliente(const RowSet& c) {
    if (c.isEmpty()) return {};
    return fvTesto(c, "nome_soggetto") + '\n' + fvTesto(c, "indirizzo") + '\n' + fvTesto(c, "cap") + ' ' +
           fvTesto(c, "citta") + ' ' + fvTesto(c, "provincia");
}

RowSet BancheAzienda(Connection& db) {
    // Joining a null branch to the dash gives null, which coalesce turns into nothing, so a bank
    // without a branch shows no trailing dash. A null obsoleta counts as still in use.
    return db.query("SELECT id_banca, coalesce(nome_banca, '') || coalesce(' - ' || nome_agenzia, '') AS banca"
                    " FROM banche_x_clienti_fornitori"
                    " WHERE codice_soggetto IN (SELECT codice_soggetto FROM parametri_aziendali)"
                    "   AND NOT coalesce(obsoleta, false) ORDER BY nome_banca, id_banca");
}

RowSet BancheCliente(Connection& db, const QString& codiceCliente) {
    // Same columns and order as BancheAzienda, so that BancheAppoggio can return either list to
    // the same control.
    return db.query("SELECT id_banca, coalesce(nome_banca, '') || coalesce(' - ' || nome_agenzia, '') AS banca"
                    " FROM banche_x_clienti_fornitori WHERE codice_soggetto = :codice"
                    "   AND NOT coalesce(obsoleta, false) ORDER BY nome_banca, id_banca",
                    {{"codice", codiceCliente}});
}

RowSet BancheAppoggio(Connection& db, const RowSet& testata) {
    if (testata.isEmpty()) return RowSet();
    // The payment method decides whose banks are offered: the company's own when it refers to
    // them, otherwise the customer's. Without a header, or without a customer in the second case,
    // the result is an empty row set and no bank is read.
    if (RiferimentoNostraBanca(db, testata.value(0, "codice_modalita_pagamento"))) return BancheAzienda(db);
    const QString cliente = testata.at(0, "codice_soggetto").asString();
    return cliente.isEmpty() ? RowSet() : BancheCliente(db, cliente);
}

bool RiferimentoNostraBanca(Connection& db, const QVariant& codiceModalita) {
    // EXISTS turns every case into a plain true or false: a null or unknown payment method, or a
    // null flag, gives false.
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM modalita_pagamenti WHERE riferimento_nostra_banca"
                           " AND codice_modalita_pagamento = :codice)",
                           {{"codice", codiceModalita}});
}

RowSet ContattiFatture(Connection& db, const QString& codiceCliente) {
    // Only contacts flagged to receive invoices; a null flag counts as not flagged.
    return db.query("SELECT contatto, email FROM clienti_fornitori_contatti WHERE codice_soggetto = :codice"
                    " AND coalesce(contatto_x_invio_fatture, false) ORDER BY contatto",
                    {{"codice", codiceCliente}});
}

RowSet UltimaCreazioneFE(Connection& db, const QVariant& idFattura) {
    // Creating the electronic invoice again adds another transmission, so only the most recent one
    // is returned. The result is empty if there was none.
    return db.query("SELECT data_ora_creazione, datitrasmissione_progressivoinvio FROM fe_principale"
                    " WHERE id_fattura_vendita = :id ORDER BY data_ora_creazione DESC LIMIT 1",
                    {{"id", idFattura}});
}

Decimal SpeseIncassoPerRate(Connection& db, const QVariant& codiceTermine, const Decimal& perRata) {
    // With three instalments at 2.50 each the result is 7.50. A missing term, or one without a
    // number of instalments, counts as 0 instalments and so brings no expense.
    const int rate = db.scalar<int>("SELECT coalesce((SELECT numero_rate FROM termini_pagamento"
                                    " WHERE codice_termine_pagamento = :termine), 0)",
                                    {{"termine", codiceTermine}});
    return perRata * Decimal(rate);
}

Decimal SpeseIncassoModalita(Connection& db, const QVariant& codiceModalita) {
    return fvDecimale(db.scalarValue("SELECT spese_incasso FROM modalita_pagamenti"
                                     " WHERE codice_modalita_pagamento = :codice",
                                     {{"codice", codiceModalita}}));
}

Decimal SpeseIncassoDi(Connection& db, const QVariant& codiceTermine, const QVariant& codiceModalita) {
    // The payment method gives the cost of one collection and the payment term says how many there
    // are.
    return SpeseIncassoPerRate(db, codiceTermine, SpeseIncassoModalita(db, codiceModalita));
}

// Each list is created here with its key column and its display column. The query for the
// company's banks repeats the one in BancheAzienda, so a change to the filter or the label belongs
// in both. A payment method without a description shows its code, and its collection expense
// travels with the list.
ListeFattura::ListeFattura(Connection& db)
    : modalita(ListaLookup::crea(db,
                                 "SELECT codice_modalita_pagamento, coalesce(descrizione_modalita_pagamento,"
                                 " codice_modalita_pagamento) AS descrizione, spese_incasso FROM modalita_pagamenti"
                                 " ORDER BY codice_modalita_pagamento",
                                 "codice_modalita_pagamento", "descrizione")),
      nostreBanche(ListaLookup::crea(db,
                                     "SELECT id_banca, coalesce(nome_banca, '') || coalesce(' - ' || nome_agenzia,"
                                     " '') AS banca FROM banche_x_clienti_fornitori"
                                     " WHERE codice_soggetto IN (SELECT codice_soggetto FROM parametri_aziendali)"
                                     " AND NOT coalesce(obsoleta, false) ORDER BY nome_banca, id_banca",
                                     "id_banca", "banca")),
      esigibilita(ListaLookup::crea(db, "SELECT * FROM fe_esigibilita_iva ORDER BY codice_esigibilita",
                                    "codice_esigibilita", "descrizione")),
      clienti(ListaLookup::crea(db,
                                "SELECT codice_soggetto, coalesce(nome_soggetto, '') || ' (' || codice_soggetto || ')'"
                                " AS nome FROM clienti_fornitori WHERE cliente ORDER BY nome_soggetto, codice_soggetto",
                                "codice_soggetto", "nome")) {}

std::shared_ptr<ListaLookup> ListaCodiciIva(Connection& db) {
    return ListaLookup::crea(db, "SELECT codice_iva, descrizione_iva, iva FROM codici_iva ORDER BY codice_iva",
                             "codice_iva", "descrizione_iva");
}

std::shared_ptr<ListaLookup> ListaParole(Connection& db, const QStringList& parole) {
    // Makes a lookup list out of fixed words, each being both code and description. The ordinality
    // keeps them in the order given, which unnest alone does not promise.
    return ListaLookup::crea(db,
                             "SELECT v AS codice, v AS descrizione FROM unnest(CAST(:parole AS text[]))"
                             " WITH ORDINALITY AS t(v, n) ORDER BY n",
                             "codice", "descrizione", {{"parole", parole}});
}

const ComandoDocumento ComandoSegnaInviataEmail(TipoFatturaVendita, QStringLiteral("Fattura segnata come inviata per e-mail"));

QDate SegnaInviataEmail(Connection& db, const QVariant& idFattura, QVariant& versione) {
    UnitOfWork uow(db);
    // Locked before the copy's version is compared: a change another station
    // commits meanwhile cannot be taken in as the mark's own.
    ComandoSegnaInviataEmail.bloccaSenzaCopia(db, idFattura);
    // Tells whether the caller's copy was current before the mark changed the row. It has to be
    // read before the UPDATE, since the version read afterwards includes the mark.
    const bool corrente = valori::uguali(TipoFatturaVendita.leggiVersione(db, idFattura), versione);
    // The date is the database server's current day, returned by the statement itself, so the
    // caller shows exactly what was stored.
    const QDate inviata =
        db.scalar<QDate>("UPDATE fatture_vendita SET invio_email = true, data_invio_email = current_date"
                         " WHERE id_fattura_vendita = :id RETURNING data_invio_email",
                         {{"id", idFattura}});
    // Read while the row is still locked, so it is the version this mark produced. A caller whose
    // copy was already out of date keeps its old version, and its next save still meets the other
    // station's change.
    const QVariant dopo = corrente ? TipoFatturaVendita.leggiVersione(db, idFattura) : QVariant();
    uow.commit();
    // Assigned only after the commit: if that fails, the caller's version still matches the stored
    // row.
    if (corrente) versione = dopo;
    return inviata;
}

DatiScadenze DatiScadenzeFattura(Connection& db, const RowSet& testata, const RowSet& righe, TipoFattura tipo,
                                 const Decimal& totale, const QDate& oggi) {
    // The header must have a row, as its first one is read without a test. Type and total come
    // from the caller, which knows the figures being edited.
    DatiScadenze d;
    d.dataFattura = testata.at(0, "data_fattura").asDate();
    d.totaleFattura = totale;
    d.scadenzeBloccate = testata.at(0, "blocco_scadenze").asBoolean();
    d.tipo = tipo;
    d.oggi = oggi;
    // Nulls in the payment term are read as 0 or false. An unknown or empty term returns no row
    // and leaves d.termini unset, which is different from a term whose values are all 0.
    const RowSet t = db.query("SELECT coalesce(giorni_partenza, 0) AS giorni_partenza, coalesce(fine_mese, false)"
                              " AS fine_mese, coalesce(giorni_fissi, 0) AS giorni_fissi, coalesce(numero_rate, 0)"
                              " AS numero_rate, coalesce(giorni_cadenza, 0) AS giorni_cadenza,"
                              " coalesce(prevede_qac, false) AS prevede_qac FROM termini_pagamento"
                              " WHERE codice_termine_pagamento = :termine",
                              {{"termine", testata.value(0, "codice_termine_pagamento")}});
    if (!t.isEmpty())
        d.termini = TerminiPagamento{t.at(0, "giorni_partenza").asInteger(), t.at(0, "fine_mese").asBoolean(),
                                     t.at(0, "giorni_fissi").asInteger(), t.at(0, "numero_rate").asInteger(),
                                     t.at(0, "giorni_cadenza").asInteger(), t.at(0, "prevede_qac").asBoolean()};
    QVariantList ordini;
    // The columns are looked up once and only when there are rows, because an empty row set may
    // come without columns and the lookup would then raise an error. The loop below runs only with
    // rows, so dereferencing the optional, and the -1 used as index, never come into play without
    // them.
    const std::optional<ColonneImporto> colonne =
        righe.isEmpty() ? std::nullopt : std::optional<ColonneImporto>(std::in_place, righe);
    const int colonnaOrdine = righe.isEmpty() ? -1 : colonnaRichiesta(righe, QStringLiteral("id_ordine_cliente"));
    for (int r = 0; r < righe.rowCount(); ++r) {
        RigaScadenze riga;
        const QVariant ordine = righe.value(r, colonnaOrdine);
        // 0 stands for a row without a customer order; such rows stay in the calculation but are
        // kept out of the list of orders to read.
        riga.idOrdineCliente = ordine.isNull() ? 0 : Campo(ordine).asInteger();
        const RigaImporto importo = RigaImportoDa(righe, r, *colonne);
        riga.quantita = importo.quantita;
        riga.prezzo = importo.prezzo;
        riga.sconti = importo.sconti;
        riga.iva = importo.iva;
        if (riga.idOrdineCliente != 0) ordini << riga.idOrdineCliente;
        d.righe.push_back(riga);
    }
    // The orders are read only when the term provides for the qac and at least one row comes from
    // an order. An order repeated on several rows does no harm to ANY.
    if (d.termini && d.termini->prevedeQac && !ordini.isEmpty()) {
        const RowSet q = db.query("SELECT id_ordine_cliente, coalesce(qac_percentuale, 0) AS qac FROM ordini_clienti"
                                  " WHERE id_ordine_cliente = ANY(:ordini)",
                                  {{"ordini", ordini}});
        // A null percentage is stored as 0, while an order that was not found has no entry at all.
        for (int i = 0; i < q.rowCount(); ++i)
            d.qacPercentuale.insert(q.at(i, "id_ordine_cliente").asInteger(), q.at(i, "qac").asDecimal());
    }
    return d;
}

RowSet RigheScadenze(Connection& db, const std::vector<Scadenza>& scadenze) {
    // The false condition returns no rows but gives the set the real columns of the ledger, the
    // ones ScadenzeDa reads back.
    RowSet r = db.query("SELECT data_movimento, dare, id_banca FROM movimenti_contabili WHERE false");
    for (const Scadenza& s : scadenze) {
        const int i = r.appendRow();
        r.setValue(i, "data_movimento", s.data);
        r.setValue(i, "dare", QVariant::fromValue(s.importo));
        r.setValue(i, "id_banca", s.idBanca);
    }
    r.commitUpdates();
    return r;
}

std::vector<Scadenza> ScadenzeDa(const RowSet& righe) {
    std::vector<Scadenza> esito;
    // The reverse of RigheScadenze. Rows are taken in the order they stand, including those with
    // amount 0, which LeggiScadenze would leave out.
    for (int i = 0; i < righe.rowCount(); ++i)
        esito.push_back({righe.at(i, "data_movimento").asDate(), righe.at(i, "dare").asDecimal(),
                         righe.value(i, "id_banca")});
    return esito;
}

RowSet RigheRiepilogo(const Riepilogo& riepilogo) {
    constexpr unsigned numerico = 1700, testo = 25;
    // Built without a query, so the column types have to be declared by hand.
    RowSet r({{"imponibile", numerico}, {"iva", testo}, {"imposta", numerico}, {"percentuale_iva", numerico}});
    for (const RigaRiepilogo& riga : riepilogo.righe) {
        const int i = r.appendRow();
        r.setValue(i, "imponibile", QVariant::fromValue(riga.imponibile));
        r.setValue(i, "iva", riga.iva);
        r.setValue(i, "imposta", QVariant::fromValue(riga.imposta));
        // A row without a rate shows null rather than 0, which would read as a real rate of zero
        // percent.
        r.setValue(i, "percentuale_iva", riga.percentuale ? QVariant::fromValue(*riga.percentuale) : QVariant());
    }
    r.commitUpdates();
    return r;
}

void ImpostaRigaArticolo(Connection& db, RowSet& righe, int riga, const QString& codiceArticolo,
                         const QString& codiceCliente, const QString& ivaEsenzione, const QDate& dataFattura) {
    // The revision is the highest one in the article's bill of materials, or null when it has
    // none.
    const RowSet a = db.query("SELECT descrizione_articolo, codice_unita_misura, codice_iva,"
                              " (SELECT max(revisione_articolo) FROM distinta_base d"
                              "   WHERE d.codice_articolo = a.codice_articolo) AS revisione_articolo"
                              " FROM articoli a WHERE codice_articolo = :articolo",
                              {{"articolo", codiceArticolo}});
    // Raised before the first setValue, so an unknown article leaves the row as it was.
    if (a.isEmpty()) throw EKvaValidation("Articolo inesistente: " + codiceArticolo);
    const RowSet c = db.query("SELECT codice_listino, sconto_1, sconto_2, sconto_3, sconto_4 FROM clienti_fornitori"
                              " WHERE codice_soggetto = :cliente",
                              {{"cliente", codiceCliente}});
    righe.setValue(riga, "codice_articolo", codiceArticolo);
    righe.setValue(riga, "descrizione_riga", a.value(0, "descrizione_articolo"));
    righe.setValue(riga, "codice_unita_misura", a.value(0, "codice_unita_misura"));
    // The exemption code, when given, takes the place of the article's own VAT code.
    righe.setValue(riga, "iva", ivaEsenzione.isEmpty() ? a.value(0, "codice_iva") : QVariant(ivaEsenzione));
    const QVariant revisione = a.value(0, "revisione_articolo");
    righe.setValue(riga, "revisione_articolo", revisione);
    // Has to precede the price lookup below, which depends on the quantity. A quantity already
    // entered is kept.
    if (righe.value(riga, "quantita").isNull()) righe.setValue(riga, "quantita", QVariant::fromValue(Decimal(1)));
    // The customer's four discounts overwrite those on the row; the columns have the same names on
    // both sides. Without a customer they become 0.
    for (int i = 1; i <= 4; ++i) {
        const QString sconto = QStringLiteral("sconto_%1").arg(i);
        righe.setValue(riga, sconto, QVariant::fromValue(c.isEmpty() ? Decimal(0) : fvDecimale(c.value(0, sconto))));
    }
    // The price depends on the customer's list, the revision, the quantity and the invoice date. A
    // missing customer or revision is passed as empty text.
    const Decimal prezzo = KvaDBUtils::GetPrezzoListino(
        db, fvTesto(c, "codice_listino"), codiceArticolo, revisione.isNull() ? QString() : Campo(revisione).asString(),
        fvDecimale(righe.value(riga, "quantita")), dataFattura);
    righe.setValue(riga, "prezzo", QVariant::fromValue(prezzo));
}

void RinumeraRighe(RowSet& righe) {
    // Only rows whose number is wrong are written, so the others are not touched for nothing.
    // After removing the second of four rows, 1, 3, 4 becomes 1, 2, 3 with two writes.
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.value(i, "numero_riga").isNull() || righe.at(i, "numero_riga").asInteger() != i + 1)
            righe.setValue(i, "numero_riga", i + 1);
}

void ValoriNuovaRiga(RowSet& righe, int riga, const QVariant& idFattura) {
    // The count already includes the new row, so it must be appended before this call: the third
    // row gets 3. The number is right only for a row at the end; elsewhere RinumeraRighe has to
    // follow.
    righe.setValue(riga, "numero_riga", righe.rowCount());
    righe.setValue(riga, "id_fattura_vendita", idFattura);
    righe.setValue(riga, "stato_riga", 1);
    // The quantity is left alone, and ImpostaRigaArticolo sets it to 1 if it is still null when an
    // article is chosen.
    for (const char* sconto : {"sconto_1", "sconto_2", "sconto_3", "sconto_4"})
        righe.setValue(riga, sconto, QVariant::fromValue(Decimal(0)));
}

// The parameter's type asks the caller for an invoice it has already locked, and both connection
// and id are taken from it, so the deletion runs where the lock is held. No commit happens here.
void EliminaFattura(const DocumentoBloccato& documento) {
    Connection& db = documento.db();
    const QVariant idFattura = documento.id();
    // The orders whose rows it releases, after the invoice, as every writer of
    // order rows takes them.
    BloccaDocumentiFatturati(db, {idFattura});
    db.exec("SELECT elimina_fattura_vendita(:id_fattura_vendita)", {{"id_fattura_vendita", idFattura}});
}

TipoFattura TipoDi(const RowSet& testata) {
    // Without a header the invoice counts as ordinary. If both flags are set the down payment
    // wins, being tested first; the type decides which revenue accounts the ledger uses.
    if (testata.isEmpty()) return TipoFattura::Ordinaria;
    if (testata.at(0, "fattura_acconto").asBoolean()) return TipoFattura::Acconto;
    if (testata.at(0, "fattura_interessi").asBoolean()) return TipoFattura::Interessi;
    return TipoFattura::Ordinaria;
}

}  // namespace fatture
