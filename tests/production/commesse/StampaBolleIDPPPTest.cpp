/*
 * Checks which work tickets are printed for an order row or a planning, in what order and with
 * which report. The fixture links job orders to plannings and loads the report templates into the
 * database. Tests look at the data first, as collected for an order row, and then at the text of
 * the PDF that the print module produces through the preview. The expected tickets leave out phase
 * 0 and the tickets of other plannings.
 */
#include "core/Dialoghi.h"
#include "production/commesse/LegamiTestComune.h"
#include "production/commesse/StampaBolleIDPPP.h"
#include "support/TestoPdf.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Planning 5 serves row 1 of order 101: main job order M (ASS: phases 10
// MONT, 20 COLL) and the sub-job orders S1 and S2 (SUB: phase 10 MONT), each
// with its phase-0 ticket. X (planning 6) is another planning.
class StampaBolleTest : public LegamiDbTest {
protected:
    void SetUp() override {
        LegamiDbTest::SetUp();
        creaCommessa("M", "ASS", 2);
        creaCommessa("S1", "SUB", 2);
        creaCommessa("S2", "SUB", 4);
        creaCommessa("X", "SUB", 1);
        // The tickets are written directly instead of launching the job orders, so their codes are
        // fixed and can be searched for in the printed text.
        db().execScript(
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita) VALUES"
            "  ('B000', 'M', 0, NULL), ('B010', 'M', 10, 'MONT'), ('B020', 'M', 20, 'COLL'),"
            "  ('B100', 'S1', 0, NULL), ('B110', 'S1', 10, 'MONT'), ('B200', 'S2', 0, NULL),"
            "  ('B210', 'S2', 10, 'MONT'), ('B310', 'X', 10, 'MONT');");
        // The order row and the job orders sit in separate links that share just planning 5: the
        // first has no job order, the next three no order row. Finding the tickets of row 1
        // therefore means going from the row to the planning and from there to M, S1 and S2.
        legame(5, QVariant(), 0, 101, 1);
        legame(5, "M", 0);
        legame(5, "S1", 1);
        legame(5, "S2", 1);
        legame(6, "X", 0);
        for (const QString& nome : {datiBolleIDPPP::ReportStandard, datiBolleIDPPP::ReportCustom}) {
            // The templates are the ones in the reports folder, reached from the migrations
            // folder, so a change to them can affect the printed text checked here.
            QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome);
            ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome.toStdString();
            // The report is stored under its file name without the last four characters, the
            // extension.
            db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                      {{"nome", nome.chopped(4)}, {"corpo", modello.readAll()}});
        }
    }
    // Keeps the order of the rows, so comparisons check the sorting too.
    static QStringList bolle(const datiBolleIDPPP::Dati& d) {
        QStringList r;
        for (int i = 0; i < d.bolle.rowCount(); ++i) r << d.bolle.at(i, "codice_bolla_lavoro").asString();
        return r;
    }
    // Prints through the preview, answered with a PDF; its text.
    QString stampaInPdf(const std::function<void(TMDStampaBolleIDPPP&)>& stampa) {
        const QString pdf = cartellaTemporanea() + "/bolle.pdf";
        // Removes the file of an earlier print, which could otherwise be read as the result of a
        // print that wrote nothing.
        QFile::remove(pdf);
        risposte().azzera();
        // The path answers the preview, which then writes the PDF there.
        risposte().push(pdf);
        TMDStampaBolleIDPPP modulo;
        stampa(modulo);
        // One request means the preview alone; a further message, such as an error, would raise
        // the count.
        EXPECT_EQ(risposte().richieste().size(), 1);
        return testoPdf(pdf);
    }
};

TEST_F(StampaBolleTest, PianificazioneConSottoCommesseSenzaFaseZero) {
    const auto d = datiBolleIDPPP::RigaOrdineCliente(db(), "101", 1);
    EXPECT_EQ(d.nomeReport, datiBolleIDPPP::ReportStandard);
    ASSERT_EQ(d.ordine.rowCount(), 1);
    EXPECT_EQ(d.ordine.at(0, "descrizione_ordine").asString(), "101");
    EXPECT_EQ(d.ordine.at(0, "nome_soggetto").asString(), "Cliente Uno");
    // by article (ASS before SUB), then activity
    EXPECT_EQ(bolle(d), (QStringList{"B020", "B010", "B110", "B210"}));
    EXPECT_EQ(d.componenti.rowCount(), 4);   // VITE and SUB under B010, VITE under B110 and B210

    const QString testo = stampaInPdf([](TMDStampaBolleIDPPP& m) { m.StampaBolleIDPPP(5); });
    // Ticket codes are printed behind the prefixes AB and CB, so ABB010 and CBB010 both belong to
    // ticket B010.
    for (const char* atteso : {"Ordine n° 101 Riga 1", "Cliente Uno", "RIF-A", "ABB010", "CBB010", "ABB110", "ABB210",
                               "ABB020", "Fase 10 - Montaggio", "Articolo SUB", "CONFLAV", "RESET", "Vite"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
    // The bare codes are searched, which also catches them behind a prefix. The first three are
    // phase-0 tickets and B310 belongs to planning 6.
    for (const char* assente : {"B000", "B100", "B200", "B310"})
        EXPECT_FALSE(testo.contains(assente)) << assente;
}

TEST_F(StampaBolleTest, ReportPersonalizzatoPerClasseSetteOCommessaFuoriStandard) {
    EXPECT_EQ(datiBolleIDPPP::RigaOrdineCliente(db(), "101", 1).nomeReport, datiBolleIDPPP::ReportStandard);
    db().exec("UPDATE commesse SET commessa_fuori_standard = true WHERE codice_commessa = 'S1'");   // a sub: no
    EXPECT_EQ(datiBolleIDPPP::RigaOrdineCliente(db(), "101", 1).nomeReport, datiBolleIDPPP::ReportStandard);
    // The same flag on the main job order does switch the report.
    db().exec("UPDATE commesse SET commessa_fuori_standard = true WHERE codice_commessa = 'M'");
    EXPECT_EQ(datiBolleIDPPP::RigaOrdineCliente(db(), "101", 1).nomeReport, datiBolleIDPPP::ReportCustom);
    // The flag is cleared first, so the custom report can come only from the class type 7 now
    // given to article ASS.
    db().execScript("UPDATE commesse SET commessa_fuori_standard = false;"
                    "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo,"
                    "  id_tipo_classe_articolo, genera_distinta) VALUES ('K7', 'Su commessa', 7, true);"
                    "UPDATE articoli SET codice_classe_articolo = 'K7' WHERE codice_articolo = 'ASS';");
    EXPECT_EQ(datiBolleIDPPP::RigaOrdineCliente(db(), "101", 1).nomeReport, datiBolleIDPPP::ReportCustom);
    const QString testo = stampaInPdf([](TMDStampaBolleIDPPP& m) { m.StampaBolleRigaOrdineCliente("101", 1); });
    EXPECT_TRUE(testo.contains("Bolle di Lavoro Fuori Standard")) << testo.toStdString();
}

TEST_F(StampaBolleTest, RigaOrdineInternoEPianificazioneSenzaRiga) {
    // A job order linked to two rows of one planning prints its tickets once.
    legame(5, QVariant(), 0, 101, 2);
    // M now has two links in planning 5, and joining them without care would list B010 and B020
    // twice.
    legame(5, "M", 0, 101, 2);
    EXPECT_EQ(bolle(datiBolleIDPPP::RigaOrdineCliente(db(), "101", 1)),
              (QStringList{"B020", "B010", "B110", "B210"}));

    // Ties planning 6 to a row of an internal order; its one job order X brings ticket B310.
    db().execScript("INSERT INTO ordini_interni (id_ordine_interno, descrizione_ordine) VALUES (12, 'WEEK 7');"
                    "INSERT INTO ordini_interni_righe (id_ordine_interno, numero_riga, codice_articolo,"
                    "  descrizione_articolo, quantita, data_termine) VALUES (12, 1, 'SUB', 'Sottoassieme', 1,"
                    "  '2026-02-20');"
                    "INSERT INTO legami_pianificazione (id_ppp, id_ordine_interno, numero_riga, livello_legame)"
                    "  VALUES (6, 12, 1, 0);");
    const auto interno = datiBolleIDPPP::RigaOrdineInterno(db(), "12", 1);
    EXPECT_EQ(interno.nomeReport, datiBolleIDPPP::ReportStandard);
    EXPECT_EQ(bolle(interno), QStringList{"B310"});
    const QString testo = stampaInPdf([](TMDStampaBolleIDPPP& m) { m.StampaBolleIDPPP(6); });
    // The heading shows the description of the internal order, WEEK 7, and not its number 12.
    EXPECT_TRUE(testo.contains("Ordine n° WEEK 7 Riga 1")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("ABB310"));

    // No link with an order-row number: the customer report, empty.
    legame(9, "S2", 0);
    const QString vuoto = stampaInPdf([](TMDStampaBolleIDPPP& m) { m.StampaBolleIDPPP(9); });
    EXPECT_FALSE(vuoto.contains("Ordine n°"));
    EXPECT_FALSE(vuoto.contains("ABB"));
    // An order number that is not numeric gives an empty result and no exception.
    EXPECT_TRUE(datiBolleIDPPP::RigaOrdineCliente(db(), "non numerico", 1).ordine.isEmpty());
}

}  // namespace
