/*
 * Loads a stored invoice with its rows, customer, due dates and bank, recomputes the VAT summary
 * from those rows, and hands the results to a report as named datasets and variables. Prepara runs
 * the steps in a fixed order: the reading fills the row sets and the exemption flag, the summary
 * uses both and leaves the row amounts in importiRighe_, and the row step then walks those amounts
 * index by index. The print and export methods first collect the ids, then prepare, load the
 * template and output one invoice at a time. One report object serves the whole run, so each
 * invoice has to set again what the one before left in it.
 */
#include "invoicing/StampaFatture.h"
#include "core/TMDPrincipale.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "db/Connection.h"
#include "invoicing/FattureVendita.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/TReportStructure.h"
#include <QDir>
#include <QFile>

namespace {

using fatture::RigaImporto;

// The key of the stored template in caricaModello and the name given to the report. NomeReport is
// the same name with its extension, so the two must change together.
const QString NomeSenzaEstensione = QStringLiteral("fatture_vendita");

// Keeps the amount as a Decimal inside the QVariant, so no passage through floating point comes
// between the calculation and the report.
QVariant valoreDecimale(const Decimal& d) { return QVariant::fromValue(d); }

// An empty set with the five columns that preparaRiepilogo fills by name: a column renamed here
// must be renamed there too.
RowSet righeContabilitaVuote() {
    std::vector<RowSet::Colonna> colonne;
    for (const char* nome : {"imponibile", "iva", "imposta", "descrizione_iva", "percentuale_iva"})
        colonne.push_back({QString::fromLatin1(nome)});
    return RowSet(std::move(colonne));
}

// The invoice's bank, or the same bank only when it is one of the own company's.
RowSet leggiBanca(Connection& db, const QVariant& idBanca, bool soloNostra) {
    // With solo_nostra false the second condition holds for any row and the id alone decides; with
    // true the bank's codice_soggetto must also be found in parametri_aziendali. A null id matches
    // no row, since an SQL comparison with null is not true, and the result is then empty.
    return db.query("SELECT codice_soggetto, default_cliente, default_fornitore, conto_corrente, cin, abi, cab, paese,"
                    " check_digit, bic_swift, nome_banca, nome_agenzia, indirizzo, citta, telefono, fax, id_banca,"
                    " riba_accredito_immediato, cap, provincia FROM banche_x_clienti_fornitori"
                    " WHERE id_banca = :banca AND (NOT :solo_nostra"
                    " OR codice_soggetto IN (SELECT codice_soggetto FROM parametri_aziendali))",
                    {{"banca", idBanca}, {"solo_nostra", soloNostra}});
}

// An invalid date gives an empty text, because QDate::toString returns one in that case.
QString dataMostrata(const QVariant& v) { return v.toDate().toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

// The VAT codes are read once, here, and serve all the invoices of this object; a code changed in
// the database afterwards is not seen by it.
TMDStampaFatture::TMDStampaFatture(Connection& db) : db_(db), codici_(fatture::TabellaCodiciIva::carica(db)) {}

// ---- preparing one invoice ----------------------------------------------------------------

bool TMDStampaFatture::Prepara(int idFattura) {
    leggiFattura(idFattura);
    if (testata_.isEmpty()) return false;
    preparaRiepilogo();
    preparaRigheStampa();
    impostaVariabili();
    logoReport::ImpostaLoghiDocumento(report_);
    // The report is given the addresses of members, so this object must stay alive for as long as
    // the report may read them.
    report_.ImpostaDataset("frxDBDatasetFattura", &testata_);
    report_.ImpostaDataset("frxDBDatasetRigheFattura", &righe_);
    report_.ImpostaDataset("frxDBDatasetClienti", &cliente_);
    report_.ImpostaDataset("frxDBDatasetScadenze", &scadenze_);
    report_.ImpostaDataset("frxDBDatasetContabilita", &contabilita_);
    report_.ImpostaDataset("frxDBDatasetBanche", &banca_);
    report_.ImpostaDataset("frxDBDatasetNostraBanca", &nostraBanca_);
    // The company and logo rows belong to the queries of MDPrincipale; without that object the
    // report is prepared without these two datasets.
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    return true;
}

void TMDStampaFatture::leggiFattura(int idFattura) {
    const Params id{{"id", idFattura}};
    // The left join keeps the invoice when its payment method is null or not in the table; the two
    // columns taken from m are then null.
    testata_ = db_.query("SELECT f.*, m.riferimento_nostra_banca, m.descrizione_modalita_pagamento"
                         " FROM fatture_vendita f LEFT JOIN modalita_pagamenti m"
                         " ON m.codice_modalita_pagamento = f.codice_modalita_pagamento"
                         " WHERE f.id_fattura_vendita = :id",
                         id);
    if (testata_.isEmpty()) return;
    // The columns sconto, totale and totale_iva are typed nulls that preparaRigheStampa writes
    // into. A blank VAT code becomes null; percentuale_iva is the rate of the article's code,
    // while iva is the row's own. The subquery groups by order and row reference, so it joins at
    // most one line to an invoice row and cannot print that row twice. It takes the earliest date
    // and brings it to the first of the month: 14 March and 2 April give 1 March.
    righe_ = db_.query(
        "SELECT r.id_fattura_vendita, r.numero_riga, r.descrizione_riga, r.quantita, r.prezzo_unitario AS prezzo,"
        " r.codice_unita_misura, r.codice_conto, nullif(btrim(r.codice_iva), '') AS iva, ia.iva AS percentuale_iva,"
        " r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, CAST(NULL AS text) AS sconto, r.id_ordine_cliente,"
        " o.data_ordine, r.codice_articolo, r.revisione_articolo, 1 AS stato_riga, r.riga_ddt_uscita AS riga_ddt,"
        " r.id_ddt_uscita, d.codice_bolla, d.data_bolla, r.rif_riga_ordine,"
        " oc.data_operazione,"
        " r.descrizione_aggiuntiva_fattura, CAST(NULL AS numeric) AS totale, CAST(NULL AS numeric) AS totale_iva"
        " FROM fatture_vendita_righe r"
        " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN codici_iva ia ON ia.codice_iva = a.codice_iva"
        " LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        " LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = r.id_ddt_uscita"
        // The month of the order rows each row bills, from one grouped read.
        " LEFT JOIN (SELECT id_ordine_cliente, rif_riga,"
        "   CAST(date_trunc('month', min(data_operazione)) AS date) AS data_operazione"
        "   FROM ordini_clienti_righe WHERE id_fattura_vendita = :id GROUP BY id_ordine_cliente, rif_riga) oc"
        "   ON oc.id_ordine_cliente = r.id_ordine_cliente AND oc.rif_riga = r.rif_riga_ordine"
        " WHERE r.id_fattura_vendita = :id ORDER BY r.numero_riga",
        id);
    // The lateral subquery takes a single fiscal address, the one with the lowest
    // seriale_indirizzi, so a customer with two of them does not double the row; with none, the
    // address columns are null.
    cliente_ = db_.query(
        "SELECT c.codice_soggetto, c.nome_soggetto, i.indirizzo, i.cap, i.citta, i.provincia, i.stato,"
        " c.prefisso_piva, c.partita_iva, c.codice_fiscale, coalesce(c.non_soggetto_iva, false) AS non_soggetto_iva,"
        " c.descrizione_soggetto_iva, c.n_dichiarazione, c.data_dichiarazione, c.codice_modalita_pagamento,"
        " c.codice_termine_pagamento, c.codice_esenzione, c.data_esenzione,"
        " coalesce(ci.data_esenzione, false) AS flag_data_esenzione, c.data_inizio_esenzione,"
        " c.data_fine_esenzione, ci.descrizione_iva, c.protocollo_dichiarazione_iva"
        " FROM clienti_fornitori c"
        " LEFT JOIN LATERAL (SELECT * FROM clienti_fornitori_indirizzi x WHERE x.codice_soggetto = c.codice_soggetto"
        "   AND x.flag_indirizzo_fiscale ORDER BY x.seriale_indirizzi LIMIT 1) i ON true"
        " LEFT JOIN codici_iva ci ON upper(ci.codice_iva) = upper(btrim(c.codice_esenzione))"
        " WHERE c.codice_soggetto = :cliente",
        {{"cliente", testata_.value(0, "codice_soggetto")}});
    // Instalments of zero or null are left out, and equal dates follow the order of their ids.
    scadenze_ = db_.query("SELECT id_scadenza, data_movimento, dare FROM scadenze WHERE id_fattura_vendita = :id"
                          " AND coalesce(dare, 0) <> 0 ORDER BY data_movimento, id_scadenza",
                          id);
    // Unlike the list above, this minimum also counts instalments of zero. It is null when the
    // invoice has no due dates, which impostaVariabili tests.
    minIdScadenza_ = db_.scalarValue("SELECT min(id_scadenza) FROM scadenze WHERE id_fattura_vendita = :id", id);
    // EXISTS answers false rather than null when the invoice has no payment terms.
    prevedeQac_ = db_.scalar<bool>("SELECT EXISTS (SELECT 1 FROM termini_pagamento WHERE prevede_qac"
                                   " AND codice_termine_pagamento = :termine)",
                                   {{"termine", testata_.value(0, "codice_termine_pagamento")}});
    // Both reads use the same id. The second stays empty unless the bank is the company's own, and
    // impostaVariabili relies on that.
    banca_ = leggiBanca(db_, testata_.value(0, "id_banca"), false);
    nostraBanca_ = leggiBanca(db_, testata_.value(0, "id_banca"), true);
    // Needs the customer and the header just read. The exemption is judged at the invoice date,
    // not today's, so a later reprint is not affected by the day it is made.
    esente_ = fatture::ClienteEsente(fatture::EsenzioneDi(cliente_), testata_.at(0, "data_fattura").asDate());
}

// The summary the editor stored, worked out again by the same rule: the
// printed VAT rows, goods and discounts agree with the stored totals.
void TMDStampaFatture::preparaRiepilogo() {
    fatture::DatiRiepilogo d = fatture::DatiRiepilogoDa(testata_, righe_);
    d.clienteEsente = esente_;
    d.codiceIvaCorrente = fatture::CodiceIvaCorrenteAlla(db_, testata_.at(0, "data_fattura").asDate());
    riepilogo_ = fatture::CalcolaRiepilogoIva(d, codici_);
    // The rows are moved out only once the calculation has read them. From here preparaRigheStampa
    // expects one entry for each row of righe_, in the same order.
    importiRighe_ = std::move(d.righe);
    contabilita_ = righeContabilitaVuote();
    for (const fatture::RigaRiepilogo& riga : riepilogo_.righe) {
        const int r = contabilita_.appendRow();
        contabilita_.setValue(r, "imponibile", valoreDecimale(riga.imponibile));
        contabilita_.setValue(r, "iva", riga.iva);
        contabilita_.setValue(r, "imposta", valoreDecimale(riga.imposta));
        contabilita_.setValue(r, "descrizione_iva", riga.descrizione);
        // A summary row without a rate leaves the cell null, which keeps a missing rate apart from
        // a rate of 0.
        if (riga.percentuale) contabilita_.setValue(r, "percentuale_iva", valoreDecimale(*riga.percentuale));
    }
}

// The rows' amounts are the summary's, read once from the same rows.
void TMDStampaFatture::preparaRigheStampa() {
    const int colonnaTotale = fatture::colonnaRichiesta(righe_, QStringLiteral("totale"));
    const int colonnaTotaleIva = fatture::colonnaRichiesta(righe_, QStringLiteral("totale_iva"));
    const int colonnaSconto = fatture::colonnaRichiesta(righe_, QStringLiteral("sconto"));
    const int colonnaQuantita = fatture::colonnaRichiesta(righe_, QStringLiteral("quantita"));
    const int colonnaIva = fatture::colonnaRichiesta(righe_, QStringLiteral("iva"));
    for (int r = 0; r < righe_.rowCount(); ++r) {
        const RigaImporto& riga = importiRighe_[size_t(r)];
        // No total is not the same as a total of zero: without one, both amount cells keep the
        // null they were selected with.
        const std::optional<Decimal> totale = fatture::TotaleRiga(riga);
        if (totale) {
            righe_.setValue(r, colonnaTotale, valoreDecimale(*totale));
            righe_.setValue(r, colonnaTotaleIva,
                            valoreDecimale(fatture::ImpostaRiga(*totale, riga.iva, codici_, esente_)));
        }
        const bool senzaQuantita = righe_.value(r, colonnaQuantita).isNull();
        // A row is plain text when it has neither total nor quantity, or when both are zero. A row
        // of quantity 3 and total 0 is not text: it keeps its VAT code and discounts.
        const bool testo = (!totale && senzaQuantita) || (totale && totale->isZero() && riga.quantita.isZero());
        if (testo) {
            // Only the printed cell is cleared; the tax above was taken from the amounts read
            // earlier, not from this cell.
            righe_.setValue(r, colonnaIva, QVariant());
            righe_.setValue(r, colonnaSconto, QString());
        } else {
            righe_.setValue(r, colonnaSconto, KvaUtils::TestoSconti(riga.sconti));
        }
    }
    // The declaration row is added after the loop because it has no entry in importiRighe_: inside
    // the loop its index would run past the end.
    if (!esente_ || cliente_.isEmpty()) return;
    const int r = righe_.appendRow();
    righe_.setValue(r, "id_fattura_vendita", testata_.value(0, "id_fattura_vendita"));
    righe_.setValue(r, "stato_riga", 1);
    const QString dichiarazione = cliente_.at(0, "n_dichiarazione").asString();
    // Without a declaration number the row shows the customer's own descrizione_soggetto_iva;
    // otherwise the text is composed on three lines from the declaration's data.
    righe_.setValue(r, "descrizione_riga",
                    dichiarazione.isEmpty()
                        ? cliente_.at(0, "descrizione_soggetto_iva").asString()
                        : "Dichiarazione di Intento n." + dichiarazione + " del " +
                              dataMostrata(cliente_.value(0, "data_esenzione")) + '\n' +
                              cliente_.at(0, "descrizione_iva").asString() + '\n' + "Valida dal " +
                              dataMostrata(cliente_.value(0, "data_inizio_esenzione")) + "al " +
                              dataMostrata(cliente_.value(0, "data_fine_esenzione")));
}

void TMDStampaFatture::impostaVariabili() {
    // Kept after the first reading, so a long run does not query the setting for each invoice; an
    // empty setting is asked for again every time.
    if (testoAggiuntivo_.isEmpty())
        testoAggiuntivo_ = KvaDBUtils::GetValoreConfigurazione(db_, "TESTO AGGIUNTIVO", "FATTURE CLIENTI", "REPORT");
    report_.ImpostaVariabile("TESTO_AGGIUNTIVO", testoAggiuntivo_);
    // Goods less discounts (positive lowers the invoice) plus expenses and stamp duty make the taxable amount.
    report_.ImpostaVariabile("totale_merce", valoreDecimale(riepilogo_.totaleRighe));
    // These two totals are the stored ones of the header, while importo_iva below comes from the
    // recomputed summary.
    report_.ImpostaVariabile("totale_iva", testata_.value(0, "iva"));
    report_.ImpostaVariabile("totale_imponibile", testata_.value(0, "imponibile"));
    report_.ImpostaVariabile("imponibile_sconto", valoreDecimale(riepilogo_.totaleSconti));
    report_.ImpostaVariabile("importo_iva", valoreDecimale(riepilogo_.totaleImposta));
    report_.ImpostaVariabile("tipo_fattura", testata_.at(0, "immediata").asBoolean() ? "Fattura" : "Fattura Differita");
    const bool nostra = testata_.at(0, "riferimento_nostra_banca").asBoolean();
    const RowSet& ns = nostraBanca_;
    // Both variables of each pair are set for every invoice, with null on the side that does not
    // apply; otherwise the bank of the previous invoice could remain in the shared report.
    for (const auto& [campo, variabile] :
         {std::pair{"nome_banca", "nome"}, {"abi", "abi"}, {"cab", "cab"}, {"paese", "paese"}, {"cin", "cin"},
          {"check_digit", "check_digit"}, {"conto_corrente", "conto_corrente"}}) {
        const QString nome = QString::fromLatin1(variabile);
        report_.ImpostaVariabile(nome + "_ns_banca", nostra && !ns.isEmpty() ? ns.value(0, campo) : QVariant());
        report_.ImpostaVariabile(nome + "_vs_banca",
                                 !nostra && !banca_.isEmpty() ? banca_.value(0, campo) : QVariant());
    }
    // 0 means that no due date is to be treated as the instalment on delivery; otherwise the
    // lowest due date id marks it.
    report_.ImpostaVariabile("min_id_scadenza", prevedeQac_ && !minIdScadenza_.isNull() ? minIdScadenza_ : 0);
    report_.ImpostaVariabile("qac_descrizione_scadenza", "Rimessa Diretta");
    report_.ImpostaVariabile("somma_sconti", QVariant());
}

// ---- outputs -------------------------------------------------------------------------------

void TMDStampaFatture::caricaModello() {
    // A template stored nowhere and shipped nowhere is an error, not an empty page.
    if (TReportStructure(db_, NomeSenzaEstensione).Corpo.isEmpty()) KvaDBUtils::GetPercorsoReport(NomeReport);
    KvaDBUtils::CaricaReport(report_, NomeReport);
    report_.ImpostaNome(NomeSenzaEstensione);
}

namespace {

// Reads the ids in the order the query gives them; the query must select id_fattura_vendita, which
// is looked up by name.
QList<int> idFatture(Connection& db, const TestoSql& sql, const Params& params) {
    QList<int> ids;
    const RowSet r = db.query(sql, params);
    for (int i = 0; i < r.rowCount(); ++i) ids << r.at(i, "id_fattura_vendita").asInteger();
    return ids;
}

}  // namespace

// Equal bounds decide the preview, not the number of invoices found: a range from 5 to 9 that
// holds only invoice 7 goes to the printer.
void TMDStampaFatture::StampaFatture(QWidget* owner, int idDa, int idA) {
    stampaElenco(owner,
                 idFatture(db_,
                           "SELECT id_fattura_vendita FROM fatture_vendita"
                           " WHERE id_fattura_vendita BETWEEN :da AND :a ORDER BY id_fattura_vendita",
                           {{"da", idDa}, {"a", idA}}),
                 idDa == idA);
}

void TMDStampaFatture::StampaFatture(QWidget* owner, const QList<int>& idFatture) {
    stampaElenco(owner, idFatture, idFatture.size() == 1);
}

// In preview mode the loop ends at the first invoice prepared, so the callers ask for it only with
// a single id.
void TMDStampaFatture::stampaElenco(QWidget* owner, const QList<int>& ids, bool anteprima) {
    for (int id : ids) {
        if (!Prepara(id)) continue;
        if (anteprima) {
            // The routine receives the template's name itself, so caricaModello is needed only on
            // the printing path.
            stampaReport::StampaOProgetta(report_, NomeReport, true, false,
                                          stampaReport::ErroreStampaDiretta::AlChiamante, owner);
            return;
        }
        caricaModello();
        report_.StampaSuPredefinita();
    }
}

void TMDStampaFatture::StampaFatturePerNumero(QWidget* owner, int numeroDa, int numeroA, int anno, bool anteprima) {
    const QList<int> ids = idFatture(db_,
                                     "SELECT id_fattura_vendita FROM fatture_vendita WHERE anno = :anno"
                                     " AND numero_fattura BETWEEN :da AND :a ORDER BY numero_fattura",
                                     {{"anno", anno}, {"da", numeroDa}, {"a", numeroA}});
    for (int id : ids) {
        Prepara(id);
        // Both conditions count: 12 to 12 with anteprima opens the preview, 12 to 12 without it
        // prints, and 12 to 15 prints in either case.
        if (numeroDa == numeroA && anteprima) {
            stampaReport::StampaOProgetta(report_, NomeReport, true, false,
                                          stampaReport::ErroreStampaDiretta::AlChiamante, owner);
            return;
        }
        caricaModello();
        report_.StampaSuPredefinita();
    }
}

QByteArray TMDStampaFatture::EsportaFatturaPdf(int idDa, int idA) {
    const QList<int> ids = idFatture(db_,
                                     "SELECT id_fattura_vendita FROM fatture_vendita"
                                     " WHERE id_fattura_vendita BETWEEN :da AND :a ORDER BY id_fattura_vendita",
                                     {{"da", idDa}, {"a", idA}});
    QString ultimo;
    for (int id : ids) {
        Prepara(id);
        caricaModello();
        ultimo = fileTemporaneo();
        report_.EsportaPdf(ultimo);
    }
    QFile file(ultimo);
    // With no invoice in the range the path is still empty and no file is opened; a file that
    // cannot be read also gives empty bytes rather than an exception.
    if (ultimo.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The name is built from the header in memory, so Prepara must have read the invoice first. Number
// 12 of 2024 gives Fatt_12_2024.pdf, and a new export of it uses the same name.
QString TMDStampaFatture::fileTemporaneo() const {
    return QDir::temp().filePath(QStringLiteral("Fatt_%1_%2.pdf")
                                     .arg(testata_.at(0, "numero_fattura").asString(),
                                          testata_.at(0, "anno").asString()));
}
