/*
 * Prints the personnel sheets from the operators window and the profiles window, then reads the
 * resulting PDFs back as text and image sizes. The fixture stores operators, templates, a photo
 * and a logo. A test opens a window on one record, clears the recorded dialog requests, triggers a
 * print action and takes the PDF path either from the message the print showed or from the path it
 * pushed as the answer to a preview. Requests and answers live in the shared risposte(), so it has
 * to be cleared after the windows open and before the print whose requests are counted.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "risorse/persone/TFormOperatori.h"
#include "risorse/persone/TFormProfiliProfessionali.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Area A1, cost centre CC1, study title DIP, qualification QL7, profile P1
// (activity A5); Bianchi (10, card 500, photo, P1 since 2023 with duties of
// her own, course "Sicurezza base" done, notes), Neri (11, a visitor from
// "Acme Srl" not in service, no card, P1 once, a reason for the visit) and
// Verdi (12, card 501 blocked, P1 in 2020-2021). The five shipped templates
// are stored and a company logo of 37 x 23 pixels is in the images folder.
// Duties, notes and the visit reason are rich text, as the window stores them.
class StampePersoneTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The tests expect a print to end in a message naming a PDF, which happens only with no
        // default printer. Skipping here leaves SetUp at once and the test body doesn't run, but
        // TearDown still does, with both window pointers null.
        if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "questa macchina ha una stampante predefinita";
        // Rows go in before those that refer to them by code. Neri's row names neither a card nor
        // in_servizio, and the tests rely on both gaps: no card code on his badge, no line in the
        // profile's operators.
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto uno');"
            "INSERT INTO centri_di_costo (codice_centro_di_costo, descrizione_centro_di_costo)"
            "  VALUES ('CC1', 'Produzione');"
            "INSERT INTO titoli_studio (codice_titolo_studio, nome_titolo_studio) VALUES ('DIP', 'Diploma tecnico');"
            "INSERT INTO qualifiche_operatori (codice_qualifica, nome_qualifica) VALUES ('QL7', 'Capo squadra');"
            "INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo)"
            "  VALUES ('P1', 'Saldatore');"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_area) VALUES ('A5', 'Taglio', 'A1');"
            "INSERT INTO attivita_x_profili_professionali VALUES ('A5', 'P1');"
            "INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore, in_servizio,"
            "  codice_area, id_carta_chip, data_nascita, citta, provincia, cap, codice_titolo_studio,"
            "  data_assunzione, codice_qualifica, dati_operatore) VALUES (10, 'M10', 'Bianchi', 'Anna', true, 'A1',"
            "  500, '1980-05-04', 'Torino', 'TO', '10123', 'DIP', '2015-09-01', 'QL7',"
            "  '<html><body><p>Patente <b>muletto</b> valida</p></body></html>');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, flag_operatore_esterno,"
            "  codice_soggetto, motivo_visita) VALUES (11, 'Neri', 'Ugo', true, 'Acme Srl',"
            "  '<html><body><p>Verifica <i>impianto</i> &amp; collaudo</p></body></html>');"
            "INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore, in_servizio,"
            "  id_carta_chip, card_bloccata) VALUES (12, 'M12', 'Verdi', 'Carlo', true, 501, true);"
            "INSERT INTO operatori_x_centri_di_costo VALUES (10, 'CC1');"
            "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio,"
            "  data_termine, mansioni_x_operatore) VALUES"
            "  (10, 'P1', '2023-01-01', NULL, '<html><body><p>Saldatura <u>TIG</u> su acciaio</p></body></html>'),"
            "  (11, 'P1', '2019-03-01', NULL, NULL), (12, 'P1', '2020-01-01', '2021-12-31', NULL);"
            "INSERT INTO qualita_piani_di_formazione (id_piano_formazione, anno) VALUES (1, 2025);"
            "INSERT INTO qualita_corsi_x_piano_formazione (id_piano_formazione, id_corso, descrizione_corso,"
            "  ore_totali) VALUES (1, 1, 'Sicurezza base', 8);"
            "INSERT INTO qualita_destinatari_x_corso (id_piano_formazione, id_corso, id_operatore, effettuato)"
            "  VALUES (1, 1, 10, true);");
        // Bound as a parameter because it is binary. Its 120 x 90 size differs from the logo's, so
        // the image list of a PDF tells the two apart.
        db().exec("UPDATE operatori SET foto_operatore = :foto WHERE id_operatore = 10", {{"foto", immagine(120, 90)}});
        for (const char* nome : {"elenco_risorse_umane", "cartellino_operatori", "scheda_personale",
                                 "scheda_operatore", "profilo_professionale"}) {
            // The templates are read from the reports folder of the source tree, so a changed
            // template is tested as it stands. The name doubles as file name and report_name. A
            // missing file fails SetUp and the test body is not run.
            QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
            ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
            db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                      {{"nome", nome}, {"corpo", modello.readAll()}});
        }
        // Opening a file for writing doesn't create its folder. mkpath also succeeds when the
        // folder is already there.
        ASSERT_TRUE(QDir().mkpath(md().CartellaImmagini()));
        QFile logo(md().CartellaImmagini() + "logo.bmp");
        ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
        // The bytes are flushed when logo goes out of scope at the end of SetUp, before a test
        // body prints.
        logo.write(immagine(37, 23, "BMP"));
    }
    void TearDown() override {
        // The windows go before the registry is cleared and the database fixture is torn down. A
        // test that opened only one window leaves the other pointer null, and deleting null does
        // nothing.
        delete operatori.data();
        delete profili.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Encodes a one-colour image in memory and returns the file's bytes. The fill is needed
    // because a QImage built from a size starts with undefined pixels.
    static QByteArray immagine(int larghezza, int altezza, const char* formato = "JPEG") {
        QImage img(larghezza, altezza, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QByteArray dati;
        QBuffer buffer(&dati);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, formato);
        return dati;
    }
    void apriOperatori(int id = 10) {
        operatori = new TFormOperatori(nullptr);
        operatori->show();
        // Set before the register is opened so that it lists staff and visitors alike; otherwise
        // positioning on Neri (11) could depend on the filter's starting value.
        operatori->cbOperatoriVisitatori->setCurrentText("<TUTTI>");
        operatori->ApriDaRegistro();
        operatori->PosizionaSuRecord("id_operatore", id);
        // Confirms that the record was found and shown. A failed ASSERT leaves only this helper,
        // so the calling test goes on.
        ASSERT_EQ(operatori->editIdOperatore->text(), QString::number(id));
    }
    // The PDF the print made with no default printer (the last message names it), as text.
    QString stampatoSubito() {
        if (risposte().richieste().isEmpty()) return "nessuna richiesta";
        const RichiestaDialogo& r = risposte().richieste().back();
        // A request of another kind is returned as its kind and text, so the caller's failed
        // expectation shows what came up instead of the PDF.
        if (r.genere != "messaggio") return r.genere + ": " + r.testo;
        // Takes what follows the first carriage return: "text\r/tmp/a.pdf" gives "/tmp/a.pdf".
        return testoPdf(r.testo.section('\r', 1));
    }
    void apriProfili() {
        profili = new TFormProfiliProfessionali(nullptr);
        profili->show();
        profili->ApriDaRegistro();
        profili->PosizionaSuRecord("codice_profilo_professionale", "P1");
        ASSERT_EQ(profili->editCodice->text(), "P1");
    }
    // Guarded pointers: they turn null if the window is destroyed elsewhere, which keeps TearDown
    // from deleting it twice.
    QPointer<TFormOperatori> operatori;
    QPointer<TFormProfiliProfessionali> profili;
};

TEST_F(StampePersoneTest, OgniStampaMostraIDatiLoghiEPiede) {
    struct Caso {
        const char* nome;
        std::function<void()> stampa;
        bool anteprima;   // else printed at once (here: a PDF the message names)
        // Attesi must each occur somewhere in the text and assenti nowhere; immagini must match
        // the whole list of "width x height" entries, order and repeats included.
        QStringList attesi;
        QStringList assenti;
        QStringList immagini;
    };
    // The lambdas read the window pointers only when called, so the table can be built before the
    // windows open. "OP" followed by a space or line end would be a card code without a number, as
    // Neri has no card. The badges carry three logos, one per operator. "<" and "&" must be
    // missing because rich text has to come out plain: "Patente <b>muletto</b> valida" becomes
    // "Patente muletto valida". QL7 is missing because the qualification prints by name.
    const Caso casi[] = {
        {"elenco",
         [this] { operatori->actElencoOperatori->trigger(); },
         false,
         {"Elenco Risorse Umane", "Matricola", "Id Card", "M10", "Bianchi", "Anna", "Neri", "Visitatore Acme Srl",
          "Verdi", "Bloccata", "OP500", "OP501", "Totale risorse: 3"},
         {"OP\n", "OP "},
         {"37x23"}},
        {"cartellini",
         [this] { operatori->actStampaCartellini->trigger(); },
         false,
         {"Matricola M10", "Bianchi", "Anna", "VISITATORE", "Acme Srl", "OP500", "OP501"},
         {"OP\n", "OP "},
         {"37x23", "37x23", "37x23"}},
        {"scheda personale",
         [this] { operatori->actSchedaPersonale->trigger(); },
         false,
         {"Scheda Personale", "Bianchi Anna", "Matricola: M10", "In servizio", "04/05/1980", "Torino (TO)", "10123",
          "Diploma tecnico", "CC1", "Reparto uno", "Capo squadra", "500", "Illimitata", "Note",
          "Patente muletto valida"},
         {"Neri", "Card Bloccata", "Visitatore", "QL7", "<", "&"},
         {"37x23", "120x90"}},
        {"scheda operatore",
         [this] { operatori->actStampa->trigger(); },
         false,
         {"Scheda Operatore", "Bianchi Anna", "01/09/2015", "Reparto uno", "Capo squadra", "Patente muletto valida",
          "Profili Professionali", "P1", "Saldatore", "01/01/2023", "Saldatura TIG su acciaio", "Attività Abilitate",
          "A5", "Taglio", "Formazione", "Sicurezza base", "2025", "Sì"},
         {"Verdi", "QL7", "<", "&"},
         {"37x23"}},
        {"profilo",
         [this] { profili->actStampa->trigger(); },
         true,
         {"Profilo Professionale", "Saldatore", "Operatori Appartenenti al Profilo", "M10", "Bianchi", "Verdi",
          "01/01/2023", "01/01/2020", "31/12/2021"},
         {"Neri"},   // not in service: the tab does not show him
         {"37x23"}},
    };
    apriOperatori();
    apriProfili();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Drops the requests of the previous case, so the count of one below belongs to this print
        // alone.
        risposte().azzera();
        const QString scelto = cartellaTemporanea() + "/anteprima.pdf";
        // Only the preview takes an answer: the path where its PDF is to be written.
        if (c.anteprima) risposte().push(scelto);
        c.stampa();
        ASSERT_EQ(risposte().richieste().size(), 1);
        const RichiestaDialogo& r = risposte().richieste()[0];
        // A wrong kind of request ends the whole test here, since no PDF path could be read from
        // it; the EXPECT checks further down let the other cases run.
        ASSERT_EQ(r.genere, c.anteprima ? "anteprima" : "messaggio") << r.testo.toStdString();
        const QString pdf = c.anteprima ? scelto : r.testo.section('\r', 1);
        const QString testo = testoPdf(pdf);
        // The footer is common to all five prints. "Pagina 1 di 1" also proves that each fits on
        // one page.
        for (const QString& atteso : c.attesi + QStringList{"USER:", "Pagina 1 di 1"})
            EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString() << "\n" << testo.toStdString();
        for (const QString& assente : c.assenti)
            EXPECT_FALSE(testo.contains(assente)) << assente.toStdString() << "\n" << testo.toStdString();
        EXPECT_EQ(immaginiPdf(pdf), c.immagini);
        // Removed once read, so a later case can't pass on an old file left at the same path.
        QFile::remove(pdf);
    }
}

TEST_F(StampePersoneTest, SchedaPersonaleDelVisitatoreColMotivoDellaVisita) {
    apriOperatori(11);
    risposte().azzera();
    operatori->actSchedaPersonale->trigger();
    const QString testo = stampatoSubito();
    EXPECT_TRUE(testo.contains("Verifica impianto & collaudo")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Azienda: Acme Srl")) << testo.toStdString();
    // The stored "&amp;" has to be decoded, so a plain "&" is right here and only the entity is
    // refused. "Patente" comes from Bianchi's notes and would betray the wrong record.
    for (const char* assente : {"<", "&amp;", "Patente"})
        EXPECT_FALSE(testo.contains(assente)) << assente << "\n" << testo.toStdString();
}

// The names follow what the window shows, before any save.
TEST_F(StampePersoneTest, SchedaOperatoreStampataSubitoConINomiMostrati) {
    // Added before the window opens, so that findData("A2") below can find it in the area list.
    db().exec("INSERT INTO aree (codice_area, nome_area) VALUES ('A2', 'Magazzino ricambi')");
    apriOperatori();
    operatori->comboArea->setCurrentIndex(operatori->comboArea->findData("A2"));
    operatori->comboQualifica->setCurrentIndex(0);   // the empty entry
    ASSERT_TRUE(operatori->DatiModificati());
    risposte().azzera();
    risposte().push(KvaMessageDialog::Annulla);   // print what is shown, unsaved
    operatori->actStampa->trigger();
    // Two requests: the question about the unsaved changes, answered with Annulla, then the
    // message naming the PDF. stampatoSubito reads the last one.
    ASSERT_EQ(risposte().richieste().size(), 2);
    const QString testo = stampatoSubito();
    EXPECT_TRUE(testo.contains("Magazzino ricambi")) << testo.toStdString();
    // The old area and the emptied qualification are still in the database, so finding them would
    // mean the print read the stored row. "A2" would mean the code was printed in place of the
    // name.
    for (const char* assente : {"Reparto uno", "Capo squadra", "A2"})
        EXPECT_FALSE(testo.contains(assente)) << assente << "\n" << testo.toStdString();
}

TEST_F(StampePersoneTest, ElencoECartelliniSeguonoIlFiltroDelRegistro) {
    apriOperatori();
    // Changed with the register already open: the prints must follow the rows it lists now, which
    // leaves only Neri.
    operatori->cbOperatoriVisitatori->setCurrentText("VISITATORI");
    for (QAction* stampa : {operatori->actElencoOperatori, operatori->actStampaCartellini}) {
        SCOPED_TRACE(stampa->text().toStdString());
        risposte().azzera();
        stampa->trigger();
        ASSERT_EQ(risposte().richieste().size(), 1);
        const QString testo = testoPdf(risposte().richieste()[0].testo.section('\r', 1));
        EXPECT_TRUE(testo.contains("Neri")) << testo.toStdString();
        // "OP5" begins both OP500 and OP501, so one check covers both cards.
        for (const char* assente : {"Bianchi", "Verdi", "OP5"})
            EXPECT_FALSE(testo.contains(assente)) << assente << "\n" << testo.toStdString();
    }
}

}  // namespace
