/*
 * Loads a customer with its banks, addresses, contacts and article reports into one DatiCliente,
 * checks it and builds the parts that save it. carica() or nuovo() fills the structure, and edits
 * then live in its row sets. valida() is a separate step for the caller to run before saving,
 * since aggiungiParti() only registers the writes. posizioneIva sits beside the row, not in it: it
 * is derived from the exemption code on load, steers the VAT checks and decides the stored
 * non_soggetto_iva flag. Price list, VAT code, discount and ordered-article lookups complete the
 * set.
 */
#include "masterdata/clienti/Clienti.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "shared_units/KvaDBUtils.h"
#include <algorithm>
#include <memory>

// Reads the code from the row in memory, so an edited but unsaved code is what callers get;
// without a row the result is empty.
QString DatiCliente::codice() const {
    return cliente.rowCount() > 0 ? cliente.at(0, "codice_soggetto").asString() : QString();
}

namespace clienti {

namespace {

// Blanks alone count as empty, so a code of two spaces fails the required-field checks in valida()
// and does not switch the VAT position on in carica().
bool clienteTestoVuoto(const QVariant& v) { return Campo(v).asString().trimmed().isEmpty(); }

// x / 100, exact while the scale allows (percentages have few decimals).
Decimal clienteCentesimi(const Decimal& x) {
    // Dividing by 100 moves the point two places, so two more decimals hold the whole result:
    // 1125.0 with scale 1 becomes 11.250 with scale 3. At MaxScale there is no room left to widen.
    return x.divide(Decimal(100), std::min(x.scale() + 2, Decimal::MaxScale));
}

}  // namespace

// ---- reading ----------------------------------------------------------------------

RowSet leggiCliente(Connection& db, const QString& codice) { return soggetti::leggiSoggetto(db, codice); }

RowSet leggiReportArticoli(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM articoli_x_cliente WHERE codice_soggetto=:codice_soggetto"
                    " ORDER BY id_articolo_x_cliente",
                    {{"codice_soggetto", codice}});
}

// Replaces everything in `d`. An unknown code leaves no customer row, and the steps that touch row
// 0 are skipped.
void carica(Connection& db, DatiCliente& d, const QString& codice) {
    d.cliente = leggiCliente(db, codice);
    // Taken straight after the read, while the row is still as the database gave it; the prefix
    // default below changes the row.
    d.versione = TipoDocumento::versioneLetta(d.cliente);
    // The default is set only in memory; it reaches the table with the next save, because
    // prefisso_piva is among the columns sqlCliente() writes.
    if (d.cliente.rowCount() > 0 && clienteTestoVuoto(d.cliente.value(0, "prefisso_piva")))
        d.cliente.setValue(0, "prefisso_piva", QStringLiteral("IT"));
    // The VAT position has no column of its own: a stored exemption code is what marks it as
    // chosen.
    d.posizioneIva = d.cliente.rowCount() > 0 && !clienteTestoVuoto(d.cliente.value(0, "codice_esenzione"));
    // Has to agree with the `true` passed to leggiBanche() on the next line, or the flag would
    // misreport which banks are loaded.
    d.soloBancheAttive = true;
    d.banche = soggetti::leggiBanche(db, codice, true);
    d.indirizzi = soggetti::leggiIndirizzi(db, codice);
    d.contatti = soggetti::leggiContatti(db, codice);
    d.reportArticoli = leggiReportArticoli(db, codice);
}

// Runs the same reads as carica(), with an empty code, so the row sets have the same columns as
// those of a stored customer. The new row is pending until the save.
void nuovo(Connection& db, DatiCliente& d) {
    d.cliente = leggiCliente(db, QString());
    // Nothing has been read from the database for this customer, so a version left from a previous
    // one must not survive.
    d.versione = QVariant();
    const int r = d.cliente.appendRow();
    soggetti::valoriNuovoSoggetto(d.cliente, r, soggetti::Ruolo::Cliente);
    d.cliente.setValue(r, "persona_fisica", false);
    d.cliente.setValue(r, "non_soggetto_iva", false);
    for (const char* sconto : {"sconto_1", "sconto_2", "sconto_3", "sconto_4"}) d.cliente.setValue(r, sconto, 0);
    // The first list is the default one when there is a default. With no price lists at all the
    // field keeps what valoriNuovoSoggetto() left in it.
    const QString listino = primoListino(db);
    if (!listino.isEmpty()) d.cliente.setValue(r, "codice_listino", listino);
    d.posizioneIva = false;
    d.soloBancheAttive = true;
    d.banche = soggetti::leggiBanche(db, QString(), true);
    d.indirizzi = soggetti::leggiIndirizzi(db, QString());
    d.contatti = soggetti::leggiContatti(db, QString());
    d.reportArticoli = leggiReportArticoli(db, QString());
    // Must come after d.indirizzi is read, since that assignment replaces the whole row set and
    // would drop the added address.
    soggetti::aggiungiSedeLegale(db, d.indirizzi, QString());
}

// One row per price list, taken from its highest revision; the default flag counts only on that
// revision. Defaults come first, then code order: with A in revisions 1 and 2 and B as default,
// the result is B, then A revision 2.
RowSet leggiListini(Connection& db) {
    return db.query("SELECT codice_listino, descrizione_listino, valuta_listino, listino_default"
                    "  FROM (SELECT DISTINCT ON (codice_listino) codice_listino, descrizione_listino,"
                    "               valuta_listino, coalesce(listino_default, false) AS listino_default"
                    "          FROM listini ORDER BY codice_listino, revisione_listino DESC) AS ultime"
                    " ORDER BY listino_default DESC, codice_listino");
}

// Depends on the order of leggiListini(): the default list, else the lowest code, else an empty
// string when there are no lists.
QString primoListino(Connection& db) {
    const RowSet l = leggiListini(db);
    return l.isEmpty() ? QString() : l.at(0, "codice_listino").asString();
}

// Any revision of the list valid today is enough, not just the latest one that leggiListini()
// shows. Both end dates are included, and a revision with a NULL date does not match.
bool listinoValidoOggi(Connection& db, const QString& codiceListino) {
    return db.scalar<qint64>("SELECT count(*) FROM listini"
                             " WHERE codice_listino=:codice_listino "
                             " AND current_date BETWEEN validita_dal AND validita_al",
                             {{"codice_listino", codiceListino}}) > 0;
}

// ---- VAT position -----------------------------------------------------------------

CodiceIva leggiCodiceIva(Connection& db, const QString& codiceIva) {
    CodiceIva c;
    // An empty code and an unknown one give the same answer, a CodiceIva as constructed; `trovato`
    // is set only once a row has been read. The empty case skips the query.
    if (codiceIva.trimmed().isEmpty()) return c;
    // In codici_iva data_esenzione is a yes/no flag saying that the code needs a validity period.
    // The customer row has a field of the same name, which is separate. NULL flags read as false.
    const RowSet rs = db.query("SELECT descrizione_iva, coalesce(esenzione, false) AS esenzione,"
                               " coalesce(data_esenzione, false) AS richiede_periodo"
                               " FROM codici_iva WHERE codice_iva=:codice_iva",
                               {{"codice_iva", codiceIva}});
    if (rs.isEmpty()) return c;
    c.trovato = true;
    c.esenzione = rs.at(0, "esenzione").asBoolean();
    c.richiedePeriodo = rs.at(0, "richiede_periodo").asBoolean();
    c.descrizione = rs.value(0, "descrizione_iva");
    return c;
}

// Code and description are stored together, so the text of the previously chosen code does not
// stay beside the new one. posizioneIva is left alone; impostaPosizioneIva() handles it.
void scegliCodiceIva(Connection& db, DatiCliente& d, const QVariant& codiceIva) {
    if (d.cliente.rowCount() == 0) return;
    d.cliente.setValue(0, "codice_esenzione", codiceIva);
    d.cliente.setValue(0, "descrizione_esenzione", leggiCodiceIva(db, Campo(codiceIva).asString()).descrizione);
}

// Choosing the position only sets the flag, and valida() then demands a code. Dropping it also
// clears the exemption fields, otherwise the stored code would switch the position on again at the
// next carica().
void impostaPosizioneIva(DatiCliente& d, bool scelta) {
    d.posizioneIva = scelta;
    if (scelta || d.cliente.rowCount() == 0) return;
    // Fields already NULL are skipped, so a customer without exemption data is not changed by
    // switching the position off.
    for (const char* c : {"codice_esenzione", "descrizione_esenzione", "data_esenzione", "data_inizio_esenzione",
                          "data_fine_esenzione"})
        if (!d.cliente.value(0, c).isNull()) d.cliente.setValue(0, c, QVariant());
}

// ---- discounts --------------------------------------------------------------------

Decimal scontoTotale(const Decimal& s1, const Decimal& s2, const Decimal& s3, const Decimal& s4) {
    // Each discount applies to what the earlier ones leave, so the total is below the plain sum.
    // With 10, 10, 10 and 0: p1 = 10, p2 = 90 * 10 / 100 = 9, p3 = 10 * 81 / 100 = 8.1, p4 = 0,
    // total 27.1 and not 30.
    const Decimal cento(100);
    const Decimal p1 = s1;
    const Decimal p2 = clienteCentesimi((cento - s1) * s2);
    const Decimal p3 = clienteCentesimi(s3 * (cento - p2 - p1));
    const Decimal p4 = clienteCentesimi(s4 * (cento - p3 - p2 - p1));
    return (p1 + p2 + p3 + p4).normalized();
}

Decimal scontoTotale(const RowSet& cliente, int riga) {
    // A row index outside the set, such as -1 for no selection, gives a default Decimal instead of
    // reading a missing row.
    if (riga < 0 || riga >= cliente.rowCount()) return Decimal();
    return scontoTotale(cliente.at(riga, "sconto_1").asDecimal(), cliente.at(riga, "sconto_2").asDecimal(),
                        cliente.at(riga, "sconto_3").asDecimal(), cliente.at(riga, "sconto_4").asDecimal());
}

// ---- saving -----------------------------------------------------------------------

void valida(Connection& db, const DatiCliente& d) {
    // Contacts and e-mail are checked even when there is no customer row. The first failing rule
    // throws, so the order here decides which message the user sees.
    soggetti::validaContatti(d.contatti);
    soggetti::validaEmailSoggetto(d.cliente);
    if (d.cliente.rowCount() == 0) return;
    const RowSet& c = d.cliente;
    // The exemption code and its dates matter only while the VAT position is chosen. A code
    // flagged richiede_periodo needs both dates; one alone is refused.
    if (d.posizioneIva) {
        if (clienteTestoVuoto(c.value(0, "codice_esenzione")))
            throw EKvaValidation("Errore: Inserire il codice iva per il cliente");
        if (leggiCodiceIva(db, c.at(0, "codice_esenzione").asString()).richiedePeriodo &&
            (c.value(0, "data_inizio_esenzione").isNull() || c.value(0, "data_fine_esenzione").isNull()))
            throw EKvaValidation(
                QStringLiteral("Errore: Inserire la data inizio e fine validità per il codice iva selezionato"));
    }
    // A NULL reads as active: the column's default.
    const QVariant attivo = c.value(0, "soggetto_attivo");
    // The code goes along with the flag so that the check can look up this customer in the
    // database.
    soggetti::validaSoggettoAttivo(db, d.codice(), attivo.isNull() || Campo(attivo).asBoolean());
    if (clienteTestoVuoto(c.value(0, "codice_termine_pagamento")))
        throw EKvaValidation("Errore: Inserire i termini di pagamento per il cliente");
    if (clienteTestoVuoto(c.value(0, "codice_modalita_pagamento")))
        throw EKvaValidation("Errore: Inserire le modalita' di pagamento per il cliente");
}

// The WHERE clauses use the separate OLD_ parameter, which lets the UPDATE change codice_soggetto
// itself. A new column has to be added in three places: the INSERT list, its VALUES and the
// UPDATE. The table holds suppliers too, told apart by the cliente and fornitore flags.
UpdateSql sqlCliente() {
    return {"INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, partita_iva, sito_web, codice_fiscale,"
            " email, cliente, fornitore, codice_modalita_pagamento, codice_termine_pagamento, non_soggetto_iva,"
            " prefisso_piva, descrizione_soggetto_iva, data_inizio_esenzione, data_fine_esenzione, n_dichiarazione,"
            " codice_esenzione, descrizione_esenzione, codice_categoria_cliente, data_esenzione, codice_agente,"
            " sconto_1, sconto_2, sconto_3, sconto_4, codice_listino, codice_istat_comune, affidamento,"
            " soggetto_attivo, note_soggetto, pec, fe_codice_interscambio, nome_persona_fisica,"
            " cognome_persona_fisica, persona_fisica, protocollo_dichiarazione_iva)"
            " VALUES (:codice_soggetto, :nome_soggetto, :partita_iva, :sito_web, :codice_fiscale,"
            " :email, :cliente, :fornitore, :codice_modalita_pagamento, :codice_termine_pagamento, :non_soggetto_iva,"
            " :prefisso_piva, :descrizione_soggetto_iva, :data_inizio_esenzione, :data_fine_esenzione,"
            " :n_dichiarazione, :codice_esenzione, :descrizione_esenzione, :codice_categoria_cliente,"
            " :data_esenzione, :codice_agente, :sconto_1, :sconto_2, :sconto_3, :sconto_4, :codice_listino,"
            " :codice_istat_comune, :affidamento, :soggetto_attivo, :note_soggetto, :pec, :fe_codice_interscambio,"
            " :nome_persona_fisica, :cognome_persona_fisica, :persona_fisica, :protocollo_dichiarazione_iva)",
            "UPDATE clienti_fornitori SET codice_soggetto = :codice_soggetto, nome_soggetto = :nome_soggetto,"
            " partita_iva = :partita_iva, sito_web = :sito_web, codice_fiscale = :codice_fiscale, email = :email,"
            " cliente = :cliente, fornitore = :fornitore, codice_modalita_pagamento = :codice_modalita_pagamento,"
            " codice_termine_pagamento = :codice_termine_pagamento, non_soggetto_iva = :non_soggetto_iva,"
            " prefisso_piva = :prefisso_piva, descrizione_soggetto_iva = :descrizione_soggetto_iva,"
            " data_inizio_esenzione = :data_inizio_esenzione, data_fine_esenzione = :data_fine_esenzione,"
            " n_dichiarazione = :n_dichiarazione, codice_esenzione = :codice_esenzione,"
            " descrizione_esenzione = :descrizione_esenzione, codice_categoria_cliente = :codice_categoria_cliente,"
            " data_esenzione = :data_esenzione, codice_agente = :codice_agente, sconto_1 = :sconto_1,"
            " sconto_2 = :sconto_2, sconto_3 = :sconto_3, sconto_4 = :sconto_4, codice_listino = :codice_listino,"
            " codice_istat_comune = :codice_istat_comune, affidamento = :affidamento,"
            " soggetto_attivo = :soggetto_attivo, note_soggetto = :note_soggetto, pec = :pec,"
            " fe_codice_interscambio = :fe_codice_interscambio, nome_persona_fisica = :nome_persona_fisica,"
            " cognome_persona_fisica = :cognome_persona_fisica, persona_fisica = :persona_fisica,"
            " protocollo_dichiarazione_iva = :protocollo_dichiarazione_iva"
            " WHERE codice_soggetto = :OLD_codice_soggetto",
            "DELETE FROM clienti_fornitori WHERE codice_soggetto = :OLD_codice_soggetto"};
}

// An id already assigned by valoriNuovoReportArticolo() is kept; a row arriving without one draws
// it from the same counter during the INSERT. The UPDATE never changes the id.
UpdateSql sqlReportArticoli() {
    return {"INSERT INTO articoli_x_cliente (id_articolo_x_cliente, codice_articolo, codice_soggetto, codice_report)"
            " VALUES (coalesce(:id_articolo_x_cliente,"
            "   get_next_id('articoli_x_cliente_id_articolo_x_cliente', 0)::integer),"
            " :codice_articolo, :codice_soggetto, :codice_report)",
            "UPDATE articoli_x_cliente SET codice_articolo = :codice_articolo, codice_soggetto = :codice_soggetto,"
            " codice_report = :codice_report WHERE id_articolo_x_cliente = :OLD_id_articolo_x_cliente",
            "DELETE FROM articoli_x_cliente WHERE id_articolo_x_cliente = :OLD_id_articolo_x_cliente"};
}

// A number is drawn only when the id is NULL, so a second call on the same row does not use up
// another. The customer code is overwritten each time.
void valoriNuovoReportArticolo(Connection& db, RowSet& righe, int riga, const QString& codice) {
    if (righe.value(riga, "id_articolo_x_cliente").isNull())
        righe.setValue(riga, "id_articolo_x_cliente",
                       KvaDBUtils::GetNextId(db, "articoli_x_cliente_id_articolo_x_cliente", 0));
    righe.setValue(riga, "codice_soggetto", codice);
}

// The returned part keeps a pointer to `d`, not a copy, so `d` must outlive the save.
gestione::ParteSalvataggio parteCliente(DatiCliente& d) {
    DatiCliente* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("cliente", &d.cliente, sqlCliente());
    // Shared by the write and restore functions below, which run after this function has returned:
    // one stores the flag's earlier value, the other puts it back.
    auto prima = std::make_shared<QVariant>();
    // The plain row write has to be copied before p.scrivi is replaced, because the new function
    // ends by calling it.
    auto scriviRiga = p.scrivi;
    p.scrivi = [dati, prima, scriviRiga](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        RowSet& c = dati->cliente;
        if (c.rowCount() > 0) {
            // True only when the position is chosen and its code is marked as an exemption; a
            // chosen code without that mark gives false. The lookup uses the unit of work's own
            // connection.
            const bool nonSoggetto =
                dati->posizioneIva && leggiCodiceIva(uow.db(), c.at(0, "codice_esenzione").asString()).esenzione;
            *prima = c.value(0, "non_soggetto_iva");
            // A NULL flag is always replaced by an explicit value, even false; a flag that is
            // already right leaves the row untouched.
            if (prima->isNull() || Campo(*prima).asBoolean() != nonSoggetto)
                c.setValue(0, "non_soggetto_iva", nonSoggetto);
        }
        // Comes last so that the derived flag goes out in the same statement as the rest of the
        // row.
        scriviRiga(uow, chiavi);
    };
    // The flag is derived: written whenever the customer is saved.
    p.modificata = nullptr;
    // Undoes only the derived flag, returning the row to what the user had before the write; other
    // edits stay as they are.
    p.ripristina = [dati, prima] {
        RowSet& c = dati->cliente;
        if (c.rowCount() > 0 && !valori::uguali(c.value(0, "non_soggetto_iva"), *prima))
            c.setValue(0, "non_soggetto_iva", *prima);
    };
    return p;
}

gestione::ParteSalvataggio parteReportArticoli(DatiCliente& d) {
    return soggetti::parteRigheSoggetto("report_articoli", d.reportArticoli, sqlReportArticoli());
}

// Parts hold references into `d`, and the key functions read the code when called, not now, so a
// code typed after this call is still the one used.
void aggiungiParti(gestione::SalvataggioGestione& s, DatiCliente& d) {
    s.aggiungi(parteCliente(d));
    s.aggiungi(soggetti::parteBanche(d.banche));
    s.aggiungi(soggetti::parteIndirizziContatti(d.indirizzi, d.contatti));
    s.aggiungi(parteReportArticoli(d));
    DatiCliente* dati = &d;
    // The code is typed by the user: an empty one is refused by the database.
    s.impostaChiave(
        "codice_soggetto", [dati] { return QVariant(dati->codice()); },
        [dati](UnitOfWork&) -> QVariant { return dati->codice(); });
}

// ---- ordered articles -------------------------------------------------------------

DefinizioneRegistro registroArticoliOrdinati() {
    DefinizioneRegistro d;
    // codice_soggetto and id_ordine_cliente are selected without being grid columns, so each row
    // still carries its customer and order.
    d.campi = FrammentoSql("codice_articolo, revisione_articolo, descrizione_articolo, codice_unita_misura,"
                           " data_ordine, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4,"
                           " codice_soggetto, id_ordine_cliente");
    // Article by article: the first page reads only the lines of its first
    // articles (through the index on the lines' article), and a search on
    // the article's code or description narrows the articles before any
    // line is read.
    d.tabella = FrammentoSql(
        "(SELECT a.codice_articolo, u.revisione_articolo, a.descrizione_articolo, a.codice_unita_misura,"
        "        u.codice_soggetto, u.id_ordine_cliente, u.data_ordine, u.quantita, u.prezzo_unitario,"
        "        u.sconto_1, u.sconto_2, u.sconto_3, u.sconto_4"
        "   FROM articoli a CROSS JOIN LATERAL"
        "        (SELECT DISTINCT ON (r.revisione_articolo, o.codice_soggetto)"
        "                r.revisione_articolo, o.codice_soggetto, o.id_ordine_cliente, o.data_ordine, r.quantita,"
        "                r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4"
        "           FROM ordini_clienti_righe r JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        "          WHERE r.codice_articolo = a.codice_articolo"
        "          ORDER BY r.revisione_articolo, o.codice_soggetto, o.id_ordine_cliente DESC, r.numero_riga DESC)"
        "        AS u) AS articoli_ordinati");
    d.ordinamento = FrammentoSql("codice_articolo");
    d.colonne = {{"codice_articolo", "Codice Articolo", true, true, 100},
                 {"revisione_articolo", "Rev", false, true, 30},
                 {"descrizione_articolo", "Descrizione Articolo", false, true, 120},
                 {"codice_unita_misura", "codice_unita_misura", false, false, 100},
                 {"data_ordine", "Data", false, true, 70},
                 {"quantita", "Qta", false, true, 40},
                 {"prezzo_unitario", "Prezzo", false, true, 50},
                 {"sconto_1", "Sc1", false, true, 30},
                 {"sconto_2", "Sc2", false, true, 30},
                 {"sconto_3", "Sc3", false, false, 30},
                 {"sconto_4", "Sc4", false, false, 30}};
    // The first filter names two fields in one comma-separated string, without a space after the
    // comma.
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione Articolo", "codice_articolo,descrizione_articolo"),
                DefinizioneRegistro::filtro("Codice Articolo", "codice_articolo"),
                DefinizioneRegistro::filtro("Descrizione Articolo", "descrizione_articolo")};
    return d;
}

// ---- deleting ---------------------------------------------------------------------

soggetti::EsitoEliminazioneSoggetto elimina(UnitOfWork& uow, const QString& codice) {
    // Goes through the shared routine with the customer role instead of the DELETE in
    // sqlCliente(). It runs on the caller's unit of work and commits nothing here.
    return soggetti::elimina(uow.db(), codice, soggetti::Ruolo::Cliente);
}

// Built from the row in memory, so it follows unsaved edits: code C001 and name Alfa give
// "Cliente: C001 Alfa". Without a row only the label and blanks remain.
QString didascalia(const DatiCliente& d) {
    const QString nome = d.cliente.rowCount() > 0 ? d.cliente.at(0, "nome_soggetto").asString() : QString();
    return QStringLiteral("Cliente: ") + d.codice() + QLatin1Char(' ') + nome;
}

}  // namespace clienti
