// A sales invoice of 1,000 rows (three VAT codes, cascaded discounts,
// expenses, stamp duty, a discount on total): the VAT summary, the due dates,
// the save and the PDF through the invoice print module, beside the same
// 1,000 rows drawn as bare text lines with QPainter on a QPdfWriter, in the
// same run; then where the PDF's time goes (the print's data, the layout,
// the drawing). The first invoice of the run is checked against what the
// program wrote and printed before it was made fast: the saved rows, header
// totals and ledger rows (count and checksum) and the PDF's text.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one) and pdftotext; creates and drops its own database.
//     bench_fattura [righe] [ripetizioni]
#include "BenchComune.h"
#include "core/Gestione.h"
#include "core/report/StampaReport.h"
#include "invoicing/SalvataggioFattura.h"
#include "invoicing/StampaFatture.h"
#include <QFile>

using namespace banco;

namespace {

void creaAnagrafiche(Connection& db) {
    db.execScript(
        "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione) VALUES ('22', 'Iva 22%', 22, false),"
        " ('10', 'Iva 10%', 10, false), ('04', 'Iva 4%', 4, false);"
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Cliente', true);"
        "INSERT INTO termini_pagamento (codice_termine_pagamento, numero_rate, giorni_partenza, giorni_cadenza,"
        " fine_mese) VALUES ('T3', 3, 30, 30, true);"
        "INSERT INTO modalita_pagamenti (codice_modalita_pagamento) VALUES ('RB');"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_conto,"
        " codice_iva) SELECT 'ART' || lpad(n::text, 5, '0'), 'Articolo ' || n, 'MP',"
        " CASE WHEN n % 2 = 0 THEN '20.01' ELSE '20.10' END, '22' FROM generate_series(1, 1000) n;");
}

fatture::DatiFattura fattura(Connection& db, int righe) {
    fatture::DatiFattura d;
    const int nuova = gestione::ChiaveProvvisoria.toInt();
    d.testata = db.query("SELECT * FROM fatture_vendita WHERE id_fattura_vendita = :id", {{"id", nuova}});
    d.testata.appendRow();
    const std::pair<const char*, QVariant> testata[] = {
        {"id_fattura_vendita", nuova}, {"anno", 2026}, {"data_fattura", QDate(2026, 3, 15)},
        {"codice_soggetto", "C1"}, {"contatto", "Amministrazione"}, {"codice_termine_pagamento", "T3"},
        {"codice_modalita_pagamento", "RB"}, {"spese_trasporto", 25}, {"spese_imballo", 5}, {"spese_incasso", 3},
        {"spese_bolli", 2}, {"sc_maggior_percentuale_su_totale", 2}, {"sc_maggior_valuta_su_totale", 15}};
    for (const auto& [campo, valore] : testata) d.testata.setValue(0, campo, valore);
    d.righe = fatture::CaricaRigheFattura(db, nuova);
    const char* codici[] = {"22", "10", "04"};
    for (int i = 0; i < righe; ++i) {
        const int r = d.righe.appendRow();
        d.righe.setValue(r, "codice_articolo", QStringLiteral("ART%1").arg(i % 1000 + 1, 5, 10, QLatin1Char('0')));
        d.righe.setValue(r, "descrizione_riga",
                         QStringLiteral("Articolo di prova numero %1, finitura standard").arg(i));
        d.righe.setValue(r, "quantita", QVariant::fromValue(Decimal(1 + i % 7)));
        d.righe.setValue(r, "prezzo", QVariant::fromValue(Decimal::fromMantissa(1000 + (i * 37) % 9000, 2)));
        d.righe.setValue(r, "sconto_1", QVariant::fromValue(Decimal(i % 4 * 5)));
        d.righe.setValue(r, "sconto_2", QVariant::fromValue(Decimal(i % 4 == 0 ? 0 : 2)));
        d.righe.setValue(r, "iva", codici[i % 3]);
        d.righe.setValue(r, "codice_unita_misura", "PZ");
    }
    d.codiceIvaCorrente = "22";
    return d;
}

fatture::DatiScadenze datiScadenze(const fatture::DatiFattura& d, const fatture::Riepilogo& r) {
    fatture::DatiScadenze s;
    s.dataFattura = d.testata.at(0, "data_fattura").asDate();
    s.totaleFattura = r.totale();
    s.termini = fatture::TerminiPagamento{30, true, 0, 3, 30, false};
    s.oggi = QDate::currentDate();
    return s;
}

// The same rows as plain lines of text.
double diretto(const RowSet& righe, const QString& file) {
    const auto riga = [&](int r) {
        QString testo;
        for (const char* c : {"codice_articolo", "descrizione_riga", "codice_unita_misura", "quantita", "prezzo",
                              "sconto_1", "iva"})
            testo += righe.at(r, c).asString() + QStringLiteral("  ");
        return testo;
    };
    return righeNudePdf(righe.rowCount(), riga, file, 8);
}

// What the save wrote for invoice `id`, the ids and the number left out: the
// rows, the header's totals and summary slots, the ledger rows.
struct Salvato {
    int righe = 0;
    QString checksum;
};

Salvato salvato(Connection& db, const QVariant& id) {
    const RowSet r = db.query(
        "SELECT (SELECT count(*) FROM fatture_vendita_righe WHERE id_fattura_vendita = :id) AS righe,"
        " md5(concat_ws(E'\\n',"
        "  (SELECT string_agg(concat_ws('|', numero_riga, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3,"
        "     sconto_4, codice_iva, codice_unita_misura, descrizione_riga, codice_articolo, revisione_articolo,"
        "     id_ordine_cliente, rif_riga_ordine, id_ddt_uscita, numero_fattura_acconto, data_fattura_acconto,"
        "     codice_conto), E'\\n' ORDER BY numero_riga)"
        "   FROM fatture_vendita_righe WHERE id_fattura_vendita = :id),"
        "  (SELECT concat_ws('|', imponibile, iva, totale, imponibile1, imponibile2, imponibile3, imponibile4, iva1,"
        "     iva2, iva3, iva4, percentuale_iva1, percentuale_iva2, percentuale_iva3, percentuale_iva4, importo_iva1,"
        "     importo_iva2, importo_iva3, importo_iva4)"
        "   FROM fatture_vendita WHERE id_fattura_vendita = :id),"
        "  (SELECT string_agg(concat_ws('|', data_movimento, dare, avere, codice_conto, tipo_conto, codice_cliente,"
        "     id_banca, effettuato), E'\\n' ORDER BY id_riga_movimento_contabile)"
        "   FROM movimenti_contabili WHERE id_fattura_vendita = :id))) AS checksum",
        {{"id", id}});
    return {r.at(0, "righe").asInteger(), r.at(0, "checksum").asString()};
}

// The md5 of the PDF's text, written to `file` first; empty when it cannot be read.
QString checksumTestoPdf(const QByteArray& pdf, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) return {};
    f.close();
    return banco::md5TestoPdf(file);
}

// The first invoice of a fresh database as the program saved and printed it
// before the fast path (1,000 rows).
constexpr int RigheAttese = 1000;
const char* const ChecksumSalvatoAtteso = "a03472a4822319cb24161f7e4c482884";
const char* const ChecksumPdfAtteso = "df316bc951d7eb0d1fd992c0e7fa9a1c";

}  // namespace

int main(int argc, char** argv) {
    senzaSchermo();
    QApplication app(argc, argv);
    const int n = argomento(argc, argv, 1, 1000);
    const int ripetizioni = argomento(argc, argv, 2, 5);
    DatabaseBench database(QStringLiteral("kva_bench_fattura"));
    Connection& db = database.db();
    database.creaSchema();
    creaAnagrafiche(db);
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/fatture_vendita.fr3");
    if (!modello.open(QIODevice::ReadOnly)) return 1;
    db.exec("INSERT INTO report_standard (report_name, report_body) VALUES ('fatture_vendita', :corpo)",
            {{"corpo", modello.readAll()}});
    MDPrincipale->RiapriAzienda();
    MDPrincipale->CodiceIvaCorrente = "22";
    MDPrincipale->AliquotaIvaCorrente = Decimal(22);
    const fatture::TabellaCodiciIva codici = fatture::TabellaCodiciIva::carica(db);
    QTemporaryDir cartella;

    std::vector<double> tRiepilogo, tScadenze, tSalva, tPdf, tTotale, tDiretto;
    Salvato primo;
    QString testoPrimo;
    for (int i = 0; i < ripetizioni + 1; ++i) {
        fatture::DatiFattura d = fattura(db, n);
        fatture::Riepilogo r;
        const double riepilogo =
            cronometra([&] { r = fatture::CalcolaRiepilogoIva(fatture::DatiRiepilogoDi(d), codici); });
        const double scadenze = cronometra([&] { d.scadenze = *fatture::CalcolaScadenze(datiScadenze(d, r)); });
        QVariant id;
        const double salva = cronometra([&] { id = fatture::SalvaFattura(db, d, codici); });
        QByteArray pdf;
        const double stampa = cronometra([&] {
            TMDStampaFatture modulo(db);
            pdf = modulo.EsportaFatturaPdf(id.toInt(), id.toInt());
        });
        const double nudo = diretto(d.righe, cartella.filePath(QStringLiteral("diretto.pdf")));
        if (pdf.isEmpty() || d.scadenze.size() != 3) {
            std::fprintf(stderr, "fattura non stampata o scadenze errate\n");
            return 1;
        }
        if (i == 0) {   // warm-up, and the invoice checked
            primo = salvato(db, id);
            testoPrimo = checksumTestoPdf(pdf, cartella.filePath(QStringLiteral("fattura.pdf")));
            continue;
        }
        tRiepilogo.push_back(riepilogo), tScadenze.push_back(scadenze), tSalva.push_back(salva);
        tPdf.push_back(stampa), tTotale.push_back(riepilogo + scadenze + salva + stampa), tDiretto.push_back(nudo);
    }
    // Where the PDF's time goes, on one saved invoice: the print's data
    // (reading, summary, printed rows), the template, the layout, and the
    // export (the layout again, then the drawing).
    std::vector<double> tDati, tModello, tImpagina, tEsporta;
    {
        fatture::DatiFattura d = fattura(db, n);
        const int id = fatture::SalvaFattura(db, d, codici).toInt();
        for (int i = 0; i < ripetizioni; ++i) {
            TMDStampaFatture modulo(db);
            tDati.push_back(cronometra([&] { modulo.Prepara(id); }));
            tModello.push_back(
                cronometra([&] { KvaDBUtils::CaricaReport(modulo.Report(), TMDStampaFatture::NomeReport); }));
            tImpagina.push_back(cronometra([&] { modulo.Report().Prepara(); }));
            tEsporta.push_back(
                cronometra([&] { modulo.Report().EsportaPdf(cartella.filePath(QStringLiteral("passi.pdf"))); }));
        }
    }

    const double totale = mediana(tTotale), nudo = mediana(tDiretto);
    std::printf("Fattura di vendita di %d righe (3 codici iva, sconti, spese, bolli, sconto su totale);"
                " mediana di %d prove\n",
                n, ripetizioni);
    std::printf("  riepilogo iva                 %8.1f ms\n", mediana(tRiepilogo));
    std::printf("  scadenze                      %8.1f ms\n", mediana(tScadenze));
    std::printf("  salvataggio                   %8.1f ms\n", mediana(tSalva));
    std::printf("  PDF dal modulo di stampa      %8.1f ms\n", mediana(tPdf));
    std::printf("    di cui dati della stampa    %8.1f ms\n", mediana(tDati));
    std::printf("           modello              %8.1f ms\n", mediana(tModello));
    std::printf("           impaginazione        %8.1f ms\n", mediana(tImpagina));
    std::printf("           disegno del PDF      %8.1f ms\n", std::max(0.0, mediana(tEsporta) - mediana(tImpagina)));
    std::printf("  totale                        %8.1f ms   righe disegnate con QPainter %8.1f ms   %.2fx"
                " (obiettivo <= 3x)\n",
                totale, nudo, nudo > 0 ? totale / nudo : 0.0);

    if (n != RigheAttese) {
        std::printf("  righe uguali: non verificate (attese per %d righe)\n", RigheAttese);
        return 0;
    }
    const bool righeUguali = primo.righe == RigheAttese && primo.checksum == QLatin1String(ChecksumSalvatoAtteso);
    const bool pdfUguale = testoPrimo == QLatin1String(ChecksumPdfAtteso);
    std::printf("  righe uguali: %s (%d righe, checksum %s)\n", righeUguali ? "si" : "no", primo.righe,
                qPrintable(primo.checksum));
    std::printf("  testo del PDF uguale: %s (checksum %s)\n", pdfUguale ? "si" : "no",
                testoPrimo.isEmpty() ? "non letto: manca pdftotext?" : qPrintable(testoPrimo));
    return righeUguali && pdfUguale ? 0 : 1;
}
