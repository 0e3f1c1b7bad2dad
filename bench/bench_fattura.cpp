// A sales invoice of 1,000 rows (three VAT codes, cascaded discounts,
// expenses, stamp duty, a discount on total): the VAT summary, the due dates,
// the save and the PDF through the invoice print module, beside the same
// 1,000 rows drawn as bare text lines with QPainter on a QPdfWriter, in the
// same run.
//
// Needs a PostgreSQL server from PGHOST, PGPORT, PGUSER, PGPASSWORD (as
// scripts/bench.sh starts one); creates and drops its own database.
//     bench_fattura [righe] [ripetizioni]
#include "BenchComune.h"
#include "core/Gestione.h"
#include "invoicing/SalvataggioFattura.h"
#include "invoicing/StampaFatture.h"
#include <QFile>

using namespace banco;

namespace {

void creaAnagrafiche(Connection& db) {
    db.execScript(
        "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione) VALUES ('22', 'Iva 22%', 22, false),"
        " ('10', 'Iva 10%', 10, false), ('04', 'Iva 4%', 4, false), ('E15', 'Bolli', 0, true);"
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
        if (i == 0) continue;   // warm-up
        tRiepilogo.push_back(riepilogo), tScadenze.push_back(scadenze), tSalva.push_back(salva);
        tPdf.push_back(stampa), tTotale.push_back(riepilogo + scadenze + salva + stampa), tDiretto.push_back(nudo);
    }
    const double totale = mediana(tTotale), nudo = mediana(tDiretto);
    std::printf("Fattura di vendita di %d righe (3 codici iva, sconti, spese, bolli, sconto su totale);"
                " mediana di %d prove\n",
                n, ripetizioni);
    std::printf("  riepilogo iva                 %8.1f ms\n", mediana(tRiepilogo));
    std::printf("  scadenze                      %8.1f ms\n", mediana(tScadenze));
    std::printf("  salvataggio                   %8.1f ms\n", mediana(tSalva));
    std::printf("  PDF dal modulo di stampa      %8.1f ms\n", mediana(tPdf));
    std::printf("  totale                        %8.1f ms   righe disegnate con QPainter %8.1f ms   %.2fx"
                " (obiettivo <= 3x)\n",
                totale, nudo, nudo > 0 ? totale / nudo : 0.0);
    return 0;
}
