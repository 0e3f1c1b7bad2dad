/*
 * Carries a supplier's request for quotation through its whole life: loading, editing, checking,
 * saving, deleting, cloning, printing and mailing. carica or nuova must fill a
 * DatiRichiestaOfferta first; the line functions then change its row sets in memory, and salva
 * writes them through the parts that impostaSalvataggio registers, using the version read at
 * loading. elimina and clona work directly on the database instead. For a print, datiStampa
 * gathers lines and variables, which alimentaReport hands to the report, while preparaReport
 * adapts the loaded template.
 */
#include "purchasing/richieste/RichiesteOfferta.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "db/Errors.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "purchasing/ordini/StampaOrdineFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include <algorithm>
#include <numeric>
#include <vector>

using gestione::ChiaveProvvisoria;

// Null when no header is loaded. After nuova it is ChiaveProvvisoria, until a save assigns the
// number.
QVariant DatiRichiestaOfferta::id() const {
    return testata.isEmpty() ? QVariant() : testata.value(0, "id_richiesta_offerta_fornitore");
}

QDate DatiRichiestaOfferta::dataRichiesta() const {
    return testata.isEmpty() ? QDate() : testata.at(0, "data_richiesta_offerta").asDate();
}

QString DatiRichiestaOfferta::codiceFornitore() const {
    return testata.isEmpty() ? QString() : testata.at(0, "codice_soggetto").asString();
}

namespace richieste_offerta {

// The version expression refers to the request's row by the alias "d", so a query using it must
// give the table that alias.
const TipoDocumento TipoRichiestaOfferta({
    .nome = QStringLiteral("Richiesta di offerta a fornitore"),
    .tabella = "richiesta_offerta_fornitori",
    .chiave = {"id_richiesta_offerta_fornitore"},
    .versione = "versione_richiesta_offerta_fornitore(d.id_richiesta_offerta_fornitore)",
});

namespace {

// Null, invalid and blank values count as zero, so a line still being filled in can be multiplied
// and checked without a special case.
Decimal rdoDec(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return Decimal();
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return Decimal();
    return Campo(v).asDecimal();
}

// Gives an empty string both without a header row and when the row set lacks the column, so print
// and e-mail accept a header that is not complete.
QString rdoTestata(const RowSet& testata, const char* colonna) {
    return testata.isEmpty() || testata.indexOf(colonna) < 0 ? QString() : testata.at(0, colonna).asString();
}

// The columns of the printed lines. righeStampa computes sub_totale and descrizione_stampa; it
// copies the others from the request's lines.
const char* const rdoColonneStampa[] = {
    "id_richiesta_offerta_fornitore", "numero_riga", "codice_articolo", "revisione_articolo", "codice_marca",
    "codice_articolo_fornitore", "descrizione_aggiuntiva", "codice_unita_misura", "quantita",
    "data_consegna_prevista", "prezzo_unitario", "quantita_ordinabile", "lead_time_consegna",
    "descrizione_articolo_fornitore", "codice_unita_misura_acquisto", "nome_marca", "codice_costruttore",
    "sub_totale", "descrizione_stampa"};

}  // namespace

// ---- reading ----------------------------------------------------------------------

UpdateSql sqlTestata() {
    // Only the table's own columns are written; the supplier's name and address that leggiTestata
    // joins in are for display. The WHERE clauses use the key as it was read (OLD_), so the row is
    // still found if the key itself changes.
    UpdateSql u;
    u.insertSql = "INSERT INTO richiesta_offerta_fornitori (id_richiesta_offerta_fornitore, data_richiesta_offerta,"
                  " codice_soggetto, referente_fornitore, relatore_richiesta_offerta, descrizione_testata, note)"
                  " VALUES (:id_richiesta_offerta_fornitore, :data_richiesta_offerta, :codice_soggetto,"
                  " :referente_fornitore, :relatore_richiesta_offerta, :descrizione_testata, :note)";
    u.modifySql = "UPDATE richiesta_offerta_fornitori SET id_richiesta_offerta_fornitore = :id_richiesta_offerta_fornitore,"
                  " data_richiesta_offerta = :data_richiesta_offerta, codice_soggetto = :codice_soggetto,"
                  " referente_fornitore = :referente_fornitore,"
                  " relatore_richiesta_offerta = :relatore_richiesta_offerta,"
                  " descrizione_testata = :descrizione_testata, note = :note"
                  " WHERE id_richiesta_offerta_fornitore = :OLD_id_richiesta_offerta_fornitore";
    u.deleteSql = "DELETE FROM richiesta_offerta_fornitori"
                  " WHERE id_richiesta_offerta_fornitore = :OLD_id_richiesta_offerta_fornitore";
    return u;
}

UpdateSql sqlRighe() {
    UpdateSql u;
    // A null brand is stored as 'ND', here and in the UPDATE below, and the two must stay alike.
    // An empty string is not null and goes in unchanged.
    u.insertSql = "INSERT INTO richiesta_offerta_fornitori_righe (id_richiesta_offerta_fornitore, numero_riga,"
                  " codice_articolo, revisione_articolo, codice_marca, codice_articolo_fornitore,"
                  " descrizione_aggiuntiva, codice_unita_misura, quantita, data_consegna_prevista, prezzo_unitario,"
                  " quantita_ordinabile, lead_time_consegna)"
                  " VALUES (:id_richiesta_offerta_fornitore, :numero_riga, :codice_articolo, :revisione_articolo,"
                  " coalesce(:codice_marca, 'ND'), :codice_articolo_fornitore, :descrizione_aggiuntiva,"
                  " :codice_unita_misura, :quantita, :data_consegna_prevista, :prezzo_unitario,"
                  " :quantita_ordinabile, :lead_time_consegna)";
    u.modifySql = "UPDATE richiesta_offerta_fornitori_righe SET"
                  " id_richiesta_offerta_fornitore = :id_richiesta_offerta_fornitore, numero_riga = :numero_riga,"
                  " codice_articolo = :codice_articolo, revisione_articolo = :revisione_articolo,"
                  " codice_marca = coalesce(:codice_marca, 'ND'),"
                  " codice_articolo_fornitore = :codice_articolo_fornitore,"
                  " descrizione_aggiuntiva = :descrizione_aggiuntiva, codice_unita_misura = :codice_unita_misura,"
                  " quantita = :quantita, data_consegna_prevista = :data_consegna_prevista,"
                  " prezzo_unitario = :prezzo_unitario, quantita_ordinabile = :quantita_ordinabile,"
                  " lead_time_consegna = :lead_time_consegna"
                  " WHERE id_richiesta_offerta_fornitore = :OLD_id_richiesta_offerta_fornitore"
                  " AND numero_riga = :OLD_numero_riga";
    // A line is identified by request and line number together; the number alone repeats across
    // requests.
    u.deleteSql = "DELETE FROM richiesta_offerta_fornitori_righe"
                  " WHERE id_richiesta_offerta_fornitore = :OLD_id_richiesta_offerta_fornitore"
                  " AND numero_riga = :OLD_numero_riga";
    return u;
}

// The outer joins keep the request when its supplier or fiscal address is not found. LIMIT 1
// inside the lateral join keeps the result at one address even if several are flagged as fiscal:
// the one with the lowest seriale_indirizzi.
RowSet leggiTestata(Connection& db, const QVariant& idRichiesta) {
    return db.query(
        "SELECT r.*, c.nome_soggetto, c.partita_iva, c.codice_fiscale, c.email, c.prefisso_piva,"
        "       i.telefono, i.fax, i.indirizzo, i.cap, i.citta, i.provincia, i.stato"
        "  FROM richiesta_offerta_fornitori r"
        "  LEFT JOIN clienti_fornitori c ON c.codice_soggetto = r.codice_soggetto"
        "  LEFT JOIN LATERAL (SELECT * FROM clienti_fornitori_indirizzi x"
        "        WHERE x.codice_soggetto = r.codice_soggetto AND x.flag_indirizzo_fiscale"
        "        ORDER BY x.seriale_indirizzi LIMIT 1) i ON true"
        " WHERE r.id_richiesta_offerta_fornitore = :id",
        {{"id", idRichiesta}});
}

// The supplier's description and purchase unit depend on article, brand and the supplier of the
// stored header, so a supplier changed in memory does not show here before a save and a reload.
// Each LIMIT 1 keeps a line from appearing twice, or the subquery from failing, when several
// records match. sub_totale and link come back as typed nulls, so that the row set has those
// columns although the table query computes nothing for them.
RowSet leggiRighe(Connection& db, const QVariant& idRichiesta) {
    return db.query(
        "SELECT r.id_richiesta_offerta_fornitore, r.numero_riga, r.codice_articolo, r.revisione_articolo,"
        "       r.codice_marca, r.codice_articolo_fornitore, r.descrizione_aggiuntiva, r.codice_unita_misura,"
        "       r.quantita, r.data_consegna_prevista, r.prezzo_unitario, r.quantita_ordinabile,"
        "       r.lead_time_consegna, af.descrizione_articolo_fornitore, af.codice_unita_misura_acquisto,"
        "       m.nome_marca,"
        "       (SELECT x.codice_costruttore FROM marche_x_articolo x WHERE x.codice_marca = r.codice_marca"
        "          AND x.codice_articolo = r.codice_articolo LIMIT 1) AS codice_costruttore,"
        "       NULL::numeric AS sub_totale, NULL::text AS link"
        "  FROM richiesta_offerta_fornitori_righe r JOIN richiesta_offerta_fornitori t"
        "       USING (id_richiesta_offerta_fornitore)"
        "  LEFT JOIN LATERAL (SELECT a.descrizione_articolo_fornitore, a.codice_unita_misura_acquisto"
        "        FROM articoli_x_fornitore a WHERE a.codice_articolo = r.codice_articolo"
        "         AND a.codice_soggetto = t.codice_soggetto AND a.codice_marca = r.codice_marca LIMIT 1) af ON true"
        "  LEFT JOIN marche_articoli m ON m.codice_marca = r.codice_marca"
        " WHERE r.id_richiesta_offerta_fornitore = :id"
        " ORDER BY r.codice_articolo, r.codice_marca, r.numero_riga",
        {{"id", idRichiesta}});
}

void carica(Connection& db, DatiRichiestaOfferta& d, const QVariant& idRichiesta) {
    // The version first: whatever changes after it, the copy is older than the request.
    d.versione = ordini_fornitore::versioneDi(db, TipoRichiestaOfferta, idRichiesta);
    d.testata = leggiTestata(db, idRichiesta);
    d.righe = leggiRighe(db, idRichiesta);
    d.UltimaRiga = db.scalar<int>("SELECT coalesce(max(numero_riga), 0) FROM richiesta_offerta_fornitori_righe"
                                  " WHERE id_richiesta_offerta_fornitore = :id",
                                  {{"id", idRichiesta}});
}

// Loads under the provisional key to obtain row sets with the queries' columns but no rows, which
// relies on no stored request having that key. The header row is then added by hand.
void nuova(Connection& db, DatiRichiestaOfferta& d, const QDate& oggi) {
    carica(db, d, ChiaveProvvisoria);
    const int r = d.testata.appendRow();
    // Set at once because nuovaRiga and postaRiga copy the header's id into the lines.
    d.testata.setValue(r, "id_richiesta_offerta_fornitore", ChiaveProvvisoria.toInt());
    d.testata.setValue(r, "data_richiesta_offerta", oggi);
}

// ---- lines ------------------------------------------------------------------------

Decimal subTotale(const QVariant& quantita, const QVariant& prezzo) { return rdoDec(quantita) * rdoDec(prezzo); }

// A line without quantity or price adds zero: 10 at 2.50 plus a line with no price gives 25. No
// lines give zero.
Decimal totale(const RowSet& righe) {
    Decimal t;
    for (int i = 0; i < righe.rowCount(); ++i) t += subTotale(righe.value(i, "quantita"), righe.value(i, "prezzo_unitario"));
    return t;
}

// The line gets no number yet; postaRiga assigns it, so a line given up before that uses none.
int nuovaRiga(DatiRichiestaOfferta& d) {
    const int r = d.righe.appendRow();
    d.righe.setValue(r, "id_richiesta_offerta_fornitore", d.id());
    return r;
}

void postaRiga(DatiRichiestaOfferta& d, int riga) {
    if (d.righe.value(riga, "numero_riga").isNull()) d.righe.setValue(riga, "numero_riga", ++d.UltimaRiga);
    if (d.righe.value(riga, "id_richiesta_offerta_fornitore").isNull())
        d.righe.setValue(riga, "id_richiesta_offerta_fornitore", d.id());
}

// Looks up the supplier's price for the new quantity, since a price may depend on it. The line
// must already have its article, and the header its supplier. The discount is an output the call
// requires, and it is not used here.
void impostaQuantita(Connection& db, DatiRichiestaOfferta& d, int riga, const QVariant& quantita) {
    Decimal prezzo, sconto;
    KvaDBUtils::GetPrezzoFornitore(db, d.codiceFornitore(), d.righe.at(riga, "codice_articolo").asString(), prezzo,
                                   rdoDec(quantita), sconto);
    // Without a positive price from the lookup the line keeps the one it has, for instance one
    // typed by hand or read from the supplier's answer.
    if (prezzo.sign() > 0) d.righe.setValue(riga, "prezzo_unitario", QVariant::fromValue(prezzo));
    d.righe.setValue(riga, "quantita", quantita);
}

// Gives every line the delivery date of line `riga`; an empty date is copied too and clears the
// others. Lines that already have that date are not set again, so they are not touched needlessly.
void copiaData(DatiRichiestaOfferta& d, int riga) {
    const QVariant data = d.righe.value(riga, "data_consegna_prevista");
    for (int i = 0; i < d.righe.rowCount(); ++i)
        if (d.righe.value(i, "data_consegna_prevista") != data) d.righe.setValue(i, "data_consegna_prevista", data);
}

// ---- saving, deleting, cloning ------------------------------------------------------

void controllaRighe(const RowSet& righe) {
    if (righe.isEmpty()) throw EKvaValidation(MessaggioSenzaRighe);
    // Sorts row indices, not the rows, by article and brand, the columns leggiRighe orders by
    // first, so that the number in the message follows that order even when new lines sit at the
    // end of the row set. Equal keys keep their order.
    std::vector<int> ordine(size_t(righe.rowCount()));
    std::iota(ordine.begin(), ordine.end(), 0);
    std::stable_sort(ordine.begin(), ordine.end(), [&righe](int a, int b) {
        const auto chiave = [&righe](int r) {
            return std::pair(righe.at(r, "codice_articolo").asString(), righe.at(r, "codice_marca").asString());
        };
        return chiave(a) < chiave(b);
    });
    for (size_t p = 0; p < ordine.size(); ++p) {
        const int r = ordine[p];
        // A line without an article code may have no quantity. With one, the quantity must be
        // above zero, and a null or blank quantity counts as zero. The message gives the sorted
        // position: with articles B and A in the row set and a zero on A, it names row 1.
        if (!righe.at(r, "codice_articolo").asString().isEmpty() && rdoDec(righe.value(r, "quantita")).sign() <= 0)
            throw EKvaValidation("Errore: Quantità per articolo non valida nella riga: " + QString::number(p + 1) +
                                 "\r\nSalvataggio non eseguito");
    }
}

// The number is drawn for the year of the request's date, not for the current year, so the header
// needs its date first. A null result is passed on as null and not converted.
QVariant assegnaNumero(Connection& db, const DatiRichiestaOfferta& d) {
    const QVariant numero = KvaDBUtils::GetNextId(db, "id_richiesta_offerta_fornitore", d.dataRichiesta().year());
    return numero.isNull() ? numero : QVariant(Campo(numero).asInteger());
}

// The parts and lambdas keep pointers into `d`, so `d` must stay alive and in place for as long as
// `s` is used. The header is registered before the lines that refer to it.
void impostaSalvataggio(gestione::SalvataggioGestione& s, DatiRichiestaOfferta& d) {
    DatiRichiestaOfferta* dati = &d;
    gestione::ParteSalvataggio testata = gestione::parteRowSet("testata", &d.testata, sqlTestata());
    // The lines are checked through the header's part, so the check belongs to a save even though
    // it concerns the other row set.
    testata.valida = [dati] { controllaRighe(dati->righe); };
    s.aggiungi(testata);
    s.aggiungi(gestione::parteRowSet("righe", &d.righe, sqlRighe()));
    // The supplier is passed as a function, which reads the header when it is called and not when
    // the parts are set up.
    s.aggiungi(ordini_fornitore::parteArticoliFornitore(&d.righe, [dati] { return dati->codiceFornitore(); }));
    s.aggiungi(ordini_fornitore::parteVersione(TipoRichiestaOfferta, QStringLiteral("id_richiesta_offerta_fornitore"),
                                               &d.versione));
    // The final number is drawn on the unit of work's own connection, the one that does the
    // writing, when the save asks for it; until then the header has the provisional key.
    s.impostaChiave(
        "id_richiesta_offerta_fornitore", [dati] { return dati->id(); },
        [dati](UnitOfWork& uow) { return assegnaNumero(uow.db(), *dati); });
}

// The version read by carica goes along with the id, so the save is tied to the state the user
// loaded. The lambda registers this request's parts in the save that salvaDocumento runs.
QVariant salva(Connection& db, DatiRichiestaOfferta& d) {
    return ordini_fornitore::salvaDocumento(db, TipoRichiestaOfferta, d.id(), d.versione,
                                            [&d](gestione::SalvataggioGestione& s) { impostaSalvataggio(s, d); });
}

// Takes a DocumentoBloccato rather than an id, so a caller has to obtain one first. Connection and
// id both come from it, which keeps the delete on that same connection.
void elimina(const DocumentoBloccato& documento) {
    Connection& db = documento.db();
    const QVariant idRichiesta = documento.id();
    db.exec("DELETE FROM richiesta_offerta_fornitori WHERE id_richiesta_offerta_fornitore = :id",
            {{"id", idRichiesta}});
}

// The copying is done by the database function, whose integer result is returned as it is. It
// works on the stored request, so unsaved changes in memory are not part of the copy.
int clona(Connection& db, const QVariant& idRichiesta) {
    return db.scalar<int>("SELECT clona_richiesta_offerta_fornitore(:id_richiesta_offerta_fornitore)",
                          {{"id_richiesta_offerta_fornitore", idRichiesta}});
}

// ---- print and e-mail -----------------------------------------------------------------

RowSet righeStampa(const RowSet& righe) {
    // Builds a separate row set with a fixed set of columns, so the template finds each of them;
    // one that the source lacks stays null. The request's own lines are not modified by printing.
    std::vector<RowSet::Colonna> colonne;
    for (const char* c : rdoColonneStampa) colonne.push_back({QString::fromLatin1(c)});
    RowSet stampa(colonne);
    for (int i = 0; i < righe.rowCount(); ++i) {
        const int r = stampa.appendRow();
        for (const char* c : rdoColonneStampa)
            if (righe.indexOf(c) >= 0) stampa.setValue(r, c, righe.value(i, c));
        // Overwrites the value copied just above, which is null in lines coming from leggiRighe.
        stampa.setValue(r, "sub_totale",
                        QVariant::fromValue(subTotale(righe.value(i, "quantita"), righe.value(i, "prezzo_unitario"))));
        // The supplier's own article code is added on a new line when there is one: "Vite zincata"
        // with code "A7" prints as "Vite zincata", then "Vs. Codice A7". Without a code the
        // description stands alone.
        QString descrizione = righe.at(i, "descrizione_aggiuntiva").asString();
        if (const QString codice = righe.at(i, "codice_articolo_fornitore").asString(); !codice.isEmpty())
            descrizione += "\rVs. Codice " + codice;
        stampa.setValue(r, "descrizione_stampa", descrizione);
    }
    stampa.commitUpdates();
    return stampa;
}

DatiStampaRichiesta datiStampa(Connection& db, const RowSet& testata, const RowSet& righe) {
    DatiStampaRichiesta s;
    s.righe = righeStampa(righe);
    const QString relatore = rdoTestata(testata, "relatore_richiesta_offerta");
    // Made of scalar subqueries without a FROM, so it returns exactly one row even when supplier,
    // user or contact is unknown, and reading row 0 below is valid. The fax is the contact's,
    // preferring a contact record not tied to an address (NULLS FIRST), otherwise that of the
    // fiscal address. coalesce moves on only from a null: an empty fax stored on the contact is
    // kept.
    const RowSet v = db.query(
        "SELECT (SELECT nome_soggetto FROM clienti_fornitori WHERE codice_soggetto = :fornitore) AS rag_sociale,"
        "       (SELECT nome_completo FROM utenti_software WHERE nome_utente = :relatore) AS relatore,"
        "       coalesce((SELECT fax FROM clienti_fornitori_contatti"
        "                  WHERE codice_soggetto = :fornitore AND contatto = :contatto"
        "                  ORDER BY seriale_indirizzi NULLS FIRST LIMIT 1),"
        "                (SELECT fax FROM clienti_fornitori_indirizzi"
        "                  WHERE codice_soggetto = :fornitore AND flag_indirizzo_fiscale"
        "                  ORDER BY seriale_indirizzi LIMIT 1)) AS fax",
        {{"fornitore", rdoTestata(testata, "codice_soggetto")},
         {"relatore", relatore},
         {"contatto", rdoTestata(testata, "referente_fornitore")}});
    // The keys are the variable names set on the report, so renaming one means changing the
    // template too. The total is computed from the lines passed in and therefore includes unsaved
    // edits.
    s.variabili = {
        {"ruolo", ordini_fornitore::ruoloRelatore(db, relatore)},
        {"ragSociale", v.at(0, "rag_sociale").asString()},
        {"relatore", v.at(0, "relatore").asString()},
        {"totale", QVariant::fromValue(totale(righe))},
        {"descrizione", ordini_fornitore::testoSemplice(db, rdoTestata(testata, "descrizione_testata"))},
        {"note", ordini_fornitore::testoSemplice(db, rdoTestata(testata, "note"))},
        {"fax", v.at(0, "fax").asString()},
    };
    return s;
}

// The header and the lines are passed by address, so the caller must keep `testata` and `dati`
// alive while the report uses them. The company dataset is set only when the main data module
// exists.
void alimentaReport(KvaReport& report, const DatiStampaRichiesta& dati, const RowSet& testata) {
    report.ImpostaDataset("frxQueryRichiestaOfferta", &testata);
    report.ImpostaDataset("frxmdRighe", &dati.righe);
    if (MDPrincipale) report.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
    for (auto v = dati.variabili.cbegin(); v != dati.variabili.cend(); ++v) report.ImpostaVariabile(v.key(), v.value());
    logoReport::ImpostaLoghiDocumento(report);
}

// The template must already be loaded, since its objects and pages are changed here. Without brand
// handling Memo53 keeps the template's text; with it, brand and manufacturer code are printed
// under the description.
void preparaReport(KvaReport& report, bool copertinaFax, bool gestioneMarche) {
    if (gestioneMarche)
        report.ImpostaTestoOggetto("Memo53", "[frxmdRighe.\"descrizione_aggiuntiva\"] \r\nMarca: "
                                             "[frxmdRighe.\"nome_marca\"] P/N: [frxmdRighe.\"codice_costruttore\"]");
    // Page1 is the fax cover. It is set both ways, shown or hidden, whatever the template says;
    // pages with other names are left alone.
    const auto& pagine = report.ModelloCaricato().pagine;
    for (int p = 0; p < int(pagine.size()); ++p)
        if (pagine[size_t(p)].nome.compare(QLatin1String("Page1"), Qt::CaseInsensitive) == 0)
            report.ImpostaPaginaVisibile(p, copertinaFax);
}

// Only composes the message; sending it and producing the attachment are up to the caller. The
// number goes into subject, body and file name, so request 125 is attached as
// "richiesta_offerta_n125.pdf". A request not saved yet would show its provisional key there.
EmailRichiesta emailRichiesta(Connection& db, const RowSet& testata) {
    EmailRichiesta e;
    const QString id = rdoTestata(testata, "id_richiesta_offerta_fornitore");
    e.a = ordini_fornitore::destinatarioFornitore(db, rdoTestata(testata, "codice_soggetto"),
                                                  rdoTestata(testata, "referente_fornitore"));
    e.da = ordini_fornitore::mittenteRelatore(db, rdoTestata(testata, "relatore_richiesta_offerta"));
    e.oggetto = "Richiesta Offerta n°:" + id;
    e.corpo = "Si invia In Allegato la Richiesta Offerta n°:" + id + "\r\n\r\nDistinti Saluti";
    e.allegato = "richiesta_offerta_n" + id + ".pdf";
    return e;
}

}  // namespace richieste_offerta
