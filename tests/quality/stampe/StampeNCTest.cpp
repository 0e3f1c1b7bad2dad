/*
 * Checks the quality prints against a database filled with one fixed non-conformity report: first
 * the variables worked out for a template, then the PDF that a print leaves behind. The fixture
 * stores the rows, the templates and two logo images, and dati() builds the request that both
 * tests pass on. The variables test rewrites the references of one row, case by case, and reads
 * back the map from stampeNC::VariabiliReport. The print test queues a PDF path as the answer to
 * the preview request, runs a print, then searches the text and images of that file. Both tests
 * loop over a table in one shared database, so a case has to leave it as the next one expects.
 */
#include "quality/stampe/StampeNC.h"
#include "core/Dialoghi.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinterInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Report 240001 detected by Rossi: non-conformity 1 (501, closed and
// evaluated by Verdi, 12 pieces of ART1 on row 2 of the incoming note B-77 of
// the supplier F1) with two dispositions charged to Bianchi, the first
// executed; non-conformity 2 (502, open, 3 pieces) with one disposition. The
// own company AZ, the customer C1 with its outgoing note 41, order 11, the
// purchase order 21 and the job order CM1. The four shipped templates are
// stored; the two logos are in the images folder.
class StampeNCTest : public DbTest {
protected:
    // Rows go in after the ones they name: subjects before orders and delivery notes, the report
    // before its non-conformities, and these before their dispositions. A new row has to keep to
    // that order. A failed ASSERT here is fatal, so googletest skips the test body.
    void SetUp() override {
        DbTest::SetUp();
        // Several values are chosen for the way they must print. The costs 15.5 and 4 come out as
        // 15,50 and 4,00, while the labour cost of 0 must not show up as 0,00. The evaluation
        // notes are stored as HTML and must be printed as plain text, "Fornitore avvisato", with
        // no "<" left on the page. Non-conformity 502 has neither costs nor evaluation, so the
        // print of an open one can be told from that of a closed one.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, partita_iva, email, cliente) VALUES"
            "  ('AZ', 'Officine Srl', '01234567890', 'qualita@officine.example', false),"
            "  ('F1', 'Fornitore Acciai Spa', NULL, NULL, false), ('C1', 'Cliente Meccanica Srl', NULL, NULL, true);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, cap, citta, provincia, telefono) VALUES ('AZ', 1, true, 'Via Roma 1', '20100', 'Milano',"
            "  'MI', '02 123456');"
            "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES ('Azienda', '*', 'Codice', 'AZ');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES"
            "  (1, 'Rossi', 'Mario'), (2, 'Bianchi', 'Anna'), (3, 'Verdi', 'Carlo');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('ART1', 'Staffa zincata');"
            "INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('CM1', 'ART1');"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (21, 'F1');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (11, 'C1');"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, codice_soggetto)"
            "  VALUES (31, 'B-77', '2024-03-05', 'F1');"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, codice_soggetto) VALUES (41, '202400012', 'C1');"
            "INSERT INTO classi_codici_non_conformita (codice_classe_nc, descrizione_classe_nc, necessita_segregazione)"
            "  VALUES ('CL1', 'Difetti superficiali', true);"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc)"
            "  VALUES ('NC01', 'Graffio', 'CL1');"
            "INSERT INTO rapporti_nc (id_rnc, responsabile_rilevazione, data_rapporto) VALUES (240001, 1, '2024-03-06');"
            "INSERT INTO non_conformita_rilevate (id_nc_rilevata, id_rnc, id_nc, data_ora_rilevazione, codice_nc,"
            "  descrizione_nc, codice_articolo, quantita, codice_origine_nc, id_ddt_ingresso, numero_riga, note_analisi,"
            "  chiusa, responsabile_valutazione, valutazione, data_valutazione, costo_materiali, costo_manodopera,"
            "  costo_altre_voci, tempo_impiegato, codice_statistico_1, richiesta_azione_preventiva, note_valutazione)"
            "  VALUES (501, 240001, 1, '2024-03-06 10:20', 'NC01', 'Graffi sulla superficie', 'ART1', 12, 'F1', 31, 2,"
            "  'Verniciatura non uniforme', true, 3, 'Soddisfacente', '2024-03-12', 15.5, 0, 4, 2, 'S1', true,"
            "  '<html><body><p>Fornitore <b>avvisato</b></p></body></html>'),"
            "  (502, 240001, 2, '2024-03-06 11:00', 'NC01', 'Foro fuori quota', 'ART1', 3, 'F1', NULL, NULL,"
            "  'Quota 12,4 invece di 12', false, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, false, NULL);"
            "INSERT INTO rapporti_nc_disposizioni (id_nc_rilevata, id_disposizione, id_rnc, id_nc, descrizione_azione,"
            "  incaricato, responsabile_disposizione, scadenza, effettuata, data_ora_esecuzione, data_disposizione,"
            "  note_disposizione) VALUES"
            "  (501, 1, 240001, 1, 'Rottamare i pezzi', 2, 3, '2024-03-20', true, '2024-03-10 09:15', '2024-03-07',"
            "   'Scarto in MSC'),"
            "  (501, 2, 240001, 1, 'Reso al fornitore', 2, 3, '2024-03-25', false, NULL, '2024-03-07', NULL),"
            "  (502, 1, 240001, 2, 'Rilavorare il foro', 3, 3, NULL, false, NULL, '2024-03-08', NULL);");
        // Comes after the script, which has just written both the company AZ and the setting that
        // points to it.
        md().RiapriAzienda();
        // The templates are read from the reports folder, found relative to the migrations folder,
        // so a label changed in a template also changes what the print test must expect. The same
        // four names are expected again as the title of the preview.
        for (const char* nome : {"rapporto_nc", "dati_nc", "lettera_NC", "elenco_disposizioni_nc"}) {
            QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
            ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
            db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                      {{"nome", nome}, {"corpo", modello.readAll()}});
        }
        // mkpath() creates the parent folders too and also succeeds when the folder is already
        // there.
        ASSERT_TRUE(QDir().mkpath(md().CartellaImmagini()));
        // The two logos differ in size because the size is how the print test recognises them:
        // 37x23 is one, 29x17 the other.
        scriviLogo("logo.bmp", 37, 23);
        scriviLogo("logo_ente.bmp", 29, 17);
    }

    // Encodes a plain BMP of the given size in memory and writes it over whatever the file held.
    // The folder must exist already, and its path must end with a separator, since the file name
    // is appended directly. The print test calls this again to put back the logos it has removed.
    void scriviLogo(const QString& file, int larghezza, int altezza) {
        QImage img(larghezza, altezza, QImage::Format_RGB32);
        // A QImage built from a size has uninitialised pixels, so they are filled before the image
        // is saved.
        img.fill(Qt::darkCyan);
        QByteArray dati;
        QBuffer buffer(&dati);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "BMP");
        // The bytes are complete at this point, because QBuffer writes straight into the array.
        // The file is flushed and closed when it goes out of scope at the end of the method.
        QFile logo(md().CartellaImmagini() + file);
        ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
        logo.write(dati);
    }

    // The report number is fixed and the argument picks the non-conformity, 501 or 502. The people
    // are passed as ready-made text, surname first, and the variables test expects them back
    // unchanged. Names that a print takes from the database come out the other way round, as in
    // "Carlo Verdi".
    static stampeNC::DatiStampa dati(int idNcRilevata = 501) {
        return {240001, idNcRilevata, "Rossi Mario", "Verdi Carlo", "Verdi Carlo"};
    }
};

// Fixes which reference wins when a row has several: incoming note, then outgoing note, customer
// order, supplier order and last the job order. With an order or a note the detail is the row
// number, otherwise the phase if there is one. For example, CM1 with phase 20, supplier order 21
// and row 2 gives document 21 and detail 2, and both the job order and the phase are passed over.
TEST_F(StampeNCTest, VariabiliDalRiferimentoDellaRiga) {
    struct Caso {
        const char* nome;
        QVariantMap riga;   // the references of the row; the others are empty
        const char *tipoDocumento, *documento, *tipoDettaglio, *dettaglio, *soggetto, *codiceDocumento;
        QDate dataDocumento;
    };
    // Some results are easy to break. A supplier order without a row number keeps the label "Riga
    // N°" with an empty detail, and does not fall back to phase 20. Orders leave the subject
    // empty, although order 21 belongs to F1. The outgoing note 41 gives its subject but no
    // document code. With both notes present, number, code and date come from the incoming note
    // 31, while the subject is the customer of the outgoing one.
    const Caso casi[] = {
        {"nessuno", {}, "Riferimento", "", "", "", "", "", {}},
        {"commessa", {{"codice_commessa", "CM1"}}, "Commessa", "CM1", "", "", "", "", {}},
        {"fase", {{"codice_commessa", "CM1"}, {"fase", 20}}, "Commessa", "CM1", "Fase", "20", "", "", {}},
        {"fase sola", {{"fase", 20}}, "Riferimento", "", "Fase", "20", "", "", {}},
        {"ordine fornitore",
         {{"codice_commessa", "CM1"}, {"fase", 20}, {"id_ordine_fornitore", 21}, {"numero_riga", 2}},
         "Ordine Fornitore N°", "21", "Riga N°", "2", "", "", {}},
        {"ordine fornitore senza riga", {{"fase", 20}, {"id_ordine_fornitore", 21}},
         "Ordine Fornitore N°", "21", "Riga N°", "", "", "", {}},
        {"ordine cliente", {{"id_ordine_fornitore", 21}, {"id_ordine_cliente", 11}, {"numero_riga", 3}},
         "Ordine Cliente N°", "11", "Riga N°", "3", "", "", {}},
        {"ddt uscita", {{"id_ordine_cliente", 11}, {"id_ddt_uscita", 41}, {"numero_riga", 3}},
         "DDT Uscita N°", "41", "Riga N°", "3", "Cliente Meccanica Srl", "", {}},
        {"ddt ingresso", {{"id_ddt_ingresso", 31}, {"numero_riga", 2}},
         "DDT Ingresso N°", "31", "Riga N°", "2", "Fornitore Acciai Spa", "B-77", QDate(2024, 3, 5)},
        {"ddt ingresso e uscita", {{"id_ddt_uscita", 41}, {"id_ddt_ingresso", 31}, {"numero_riga", 2}},
         "DDT Ingresso N°", "31", "Riga N°", "2", "Cliente Meccanica Srl", "B-77", QDate(2024, 3, 5)},
    };
    // These are the columns that the UPDATE below sets, and the names double as its parameters, so
    // the list and the statement have to change together.
    const char* const colonne[] = {"codice_commessa", "fase", "id_ordine_fornitore", "id_ordine_cliente",
                                   "id_ddt_uscita", "id_ddt_ingresso", "numero_riga"};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Params p;
        // A column that the case does not mention gets an empty value, which wipes what the
        // previous case wrote to the same row.
        for (const char* colonna : colonne) p.set(colonna, c.riga.value(colonna));
        // Row 502 is used because it was inserted without references; what it holds afterwards
        // comes from the case alone.
        db().exec("UPDATE non_conformita_rilevate SET codice_commessa = :codice_commessa, fase = :fase,"
                  " id_ordine_fornitore = :id_ordine_fornitore, id_ordine_cliente = :id_ordine_cliente,"
                  " id_ddt_uscita = :id_ddt_uscita, id_ddt_ingresso = :id_ddt_ingresso, numero_riga = :numero_riga"
                  " WHERE id_nc_rilevata = 502",
                  p);
        const QVariantMap v = stampeNC::VariabiliReport(db(), dati(502));
        // The labels contain a degree sign, so their bytes are read explicitly as UTF-8.
        EXPECT_EQ(v.value("tipo_documento").toString(), QString::fromUtf8(c.tipoDocumento));
        EXPECT_EQ(v.value("documento").toString(), c.documento);
        EXPECT_EQ(v.value("tipo_dettaglio").toString(), QString::fromUtf8(c.tipoDettaglio));
        EXPECT_EQ(v.value("dettaglio").toString(), c.dettaglio);
        EXPECT_EQ(v.value("nome_soggetto").toString(), c.soggetto);
        EXPECT_EQ(v.value("codice_documento").toString(), c.codiceDocumento);
        // Without an incoming note the variable is expected to hold an empty string and not a
        // date.
        if (c.dataDocumento.isValid()) EXPECT_EQ(v.value("data_documento").toDate(), c.dataDocumento);
        else EXPECT_EQ(v.value("data_documento"), QVariant(QString()));
        // These four do not depend on the reference: the article of row 502 stays ART1, and the
        // names are those given by dati().
        EXPECT_EQ(v.value("descrizione_prodotto").toString(), "Staffa zincata");
        EXPECT_EQ(v.value("Rilevazione").toString(), "Rossi Mario");
        EXPECT_EQ(v.value("responsabile_disposizioni").toString(), "Verdi Carlo");
        EXPECT_EQ(v.value("responsabile_valutazioni").toString(), "Verdi Carlo");
    }
}

// Runs the four prints through the preview and checks the resulting PDF. The expectations describe
// the preview, so a machine with a default printer skips the test.
TEST_F(StampeNCTest, OgniStampaInAnteprimaConDatiLoghiEPiede) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "questa macchina ha una stampante predefinita";
    using stampeNC::DatiStampa;
    // One print to run. The report name is also the title expected in the request, and the images
    // are listed as "width x height". When loghi is false, both logo files are taken away before
    // the print and written back after it.
    struct Caso {
        const char* nome;
        const char* report;
        std::function<void(const DatiStampa&)> stampa;
        int idNcRilevata;
        bool loghi;
        QStringList attesi, assenti, immagini;
    };
    // The lambdas capture this reference, which stays valid because the connection belongs to the
    // fixture and outlives the table.
    Connection& c = db();
    // The request names non-conformity 501, yet rapporto_nc covers the whole report and must show
    // "Foro fuori quota" from 502 as well. The other three prints deal with one non-conformity, so
    // the same text must be absent there when 501 is asked for. The open 502 must print without
    // the cost and preventive action labels. The letter carries just the first logo. In the
    // disposition slips the code joins the two keys: disposition 2 of 501 gives *NCD501-2*.
    const Caso casi[] = {
        {"rapporto",
         "rapporto_nc",
         [&c](const DatiStampa& d) { stampeNC::StampaRapportoNC(nullptr, c, d); },
         501,
         true,
         {"Officine Srl", "Via Roma 1 - 20100 Milano (MI)", "P.IVA 01234567890", "Tel: 02 123456",
          "qualita@officine.example", "Rapporto di Non Conformita' N° 240001", "REPARTO CONTROLLO QUALITA' INIZIALE",
          "Milano, " + QDate::currentDate().toString("dd/MM/yyyy"), "Spett.", "Fornitore Acciai Spa",
          "Con la presente siamo a dare avviso di non poter utilizzare il materiale,",
          "ricevuto con vostro DDT Ingresso N° B-77 del 05/03/2024", "Relativo al particolare Staffa zincata",
          "Codice ART1", "PEZZI N. 12", "Sono stati riscontrati i seguenti difetti di lavorazione:",
          "Verniciatura non uniforme", "Graffi sulla superficie", "Quota 12,4 invece di 12", "Foro fuori quota",
          "Ufficio Qualità"},
         {},
         {"37x23", "29x17"}},
        {"rapporto senza loghi",
         "rapporto_nc",
         [&c](const DatiStampa& d) { stampeNC::StampaRapportoNC(nullptr, c, d); },
         501,
         false,
         {"Rapporto di Non Conformita' N° 240001"},
         {},
         {}},
        {"dati nc chiusa",
         "dati_nc",
         [&c](const DatiStampa& d) { stampeNC::StampaDatiNC(nullptr, c, d); },
         501,
         true,
         {"Non Conformità N° 1 del Rapporto NC N° 240001", "06/03/2024 10:20", "Rossi Mario", "NC Chiusa: Si",
          "DDT Ingresso N°", "Riga N°", "05/03/2024", "ART1", "Staffa zincata", "NC01", "Graffi sulla superficie",
          "Verniciatura non uniforme", "Valutazione", "Verdi Carlo", "Soddisfacente", "12/03/2024", "Costo M.P.:",
          "15,50", "Costo M.O.:", "Altri Costi:", "4,00", "Tempi Impiegati (gg):", "Codice NC 1:", "S1",
          "Richiede Azione Correttiva Preventiva:", "Fornitore avvisato", "Rottamare i pezzi", "Anna Bianchi",
          "20/03/2024", "10/03/2024 09:15", "Carlo Verdi", "Scarto in MSC", "Reso al fornitore", "25/03/2024"},
         {"Foro fuori quota", "Rilavorare", "0,00", "<"},
         {"37x23", "29x17"}},
        {"dati nc aperta",
         "dati_nc",
         [&c](const DatiStampa& d) { stampeNC::StampaDatiNC(nullptr, c, d); },
         502,
         true,
         {"Non Conformità N° 2 del Rapporto NC N° 240001", "NC Chiusa: No", "Foro fuori quota",
          "Quota 12,4 invece di 12", "Rilavorare il foro", "Carlo Verdi"},
         {"Graffi", "Costo M.P.:", "Richiede Azione", "Rottamare"},
         {"37x23", "29x17"}},
        {"lettera",
         "lettera_NC",
         [&c](const DatiStampa& d) { stampeNC::StampaLetteraNC(nullptr, c, d); },
         501,
         true,
         {"Riferimento Cliente / Fornitore", "Fornitore Acciai Spa", "B-77", "Non Conformità N° 1 del Rapporto NC N° 240001",
          "Rossi Mario", "Verdi Carlo", "Soddisfacente", "Graffi sulla superficie", "Rottamare i pezzi",
          "Carlo Verdi"},
         {"Foro fuori quota"},
         {"37x23"}},
        {"bolle disposizioni",
         "elenco_disposizioni_nc",
         [&c](const DatiStampa& d) { stampeNC::StampaBolleDisposizioni(nullptr, c, d); },
         501,
         true,
         {"Rapporto NC N° 240001 - Non Conformità N° 1", "Rossi Mario", "ART1", "Staffa zincata", "NC01",
          "Graffi sulla superficie", "Azione N° 1", "Azione N° 2", "Data Disposizioni:", "07/03/2024",
          "Anna Bianchi", "Scadenza", "20/03/2024", "*NCD501-1*", "*NCD501-2*", "Disp.ne Eseguita",
          "Rottamare i pezzi", "Reso al fornitore", "Note Disposizioni:", "Scarto in MSC"},
         {"Rilavorare", "Foro fuori quota"},
         {"37x23", "29x17"}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        if (!caso.loghi) {
            QFile::remove(md().CartellaImmagini() + "logo.bmp");
            QFile::remove(md().CartellaImmagini() + "logo_ente.bmp");
        }
        // Drops the request of the previous case, otherwise the count of one below would fail from
        // the second case on.
        risposte().azzera();
        const QString pdf = cartellaTemporanea() + "/anteprima.pdf";
        // The answer has to be queued before the print starts, because the preview asks for it
        // during the call.
        risposte().push(pdf);
        caso.stampa(dati(caso.idNcRilevata));
        // Fatal on purpose: the next two lines read element 0, which must exist.
        ASSERT_EQ(risposte().richieste().size(), 1);
        EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
        EXPECT_EQ(risposte().richieste()[0].titolo, caso.report);
        const QString testo = testoPdf(pdf);
        // The three added texts belong to the page footer of each print; "Pagina: 1/1" also
        // demands that the print fits on one page.
        for (const QString& atteso : caso.attesi + QStringList{"Data e ora stampa:", "Pagina: 1/1", "USER:"})
            EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString() << "\n" << testo.toStdString();
        for (const QString& assente : caso.assenti)
            EXPECT_FALSE(testo.contains(assente)) << assente.toStdString() << "\n" << testo.toStdString();
        // The whole list is compared, so an extra image fails as well as a missing one.
        EXPECT_EQ(immaginiPdf(pdf), caso.immagini);
        // The cases share one file name. Without this removal, a print that wrote nothing would be
        // judged on the PDF of the case before.
        QFile::remove(pdf);
        // The four cases that follow the one without logos expect images again.
        if (!caso.loghi) {
            scriviLogo("logo.bmp", 37, 23);
            scriviLogo("logo_ente.bmp", 29, 17);
        }
    }
}

}  // namespace
