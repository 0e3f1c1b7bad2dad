/*
 * Checks which articles the registry shows for each status, owner and search text, and the
 * functions around it that list owners and labels, copy an article and print. The fixture seeds a
 * small set of articles and builds the registry from its definition. Tests then set the fixed
 * condition or the search macro, reopen the registry and compare the codes it returns. The print
 * tests pass the loaded rows to a report and read the text back from the PDF it writes.
 */
#include "masterdata/articoli/RegistroArticoli.h"

#include "core/Dialoghi.h"
#include "core/TFormKanvatra.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/report/ImpaginazioneReport.h"
#include "core/report/KvaReport.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace registroArticoliTest {

using registroArticoli::FiltroAvanzato;

class RegistroArticoliTest : public DbTest {
protected:
    // Each article stands for one case: a NULL obsolete flag (MP-NUL), two attributes (MP-ATT), a
    // class that the registry leaves out (MAN-DAM), a class of type 7 (SRV-ROS). The owners
    // D'AMICO and DAMICO differ by the apostrophe alone, so a filter that lost it would return the
    // wrong articles.
    void SetUp() override {
        DbTest::SetUp();
        senzaInterrogazioniSpedite();
        db().execScript(
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo)"
            "  VALUES ('SRV', 'Servizi', 7);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES"
            "  ('D''AMICO', 'D''Amico Srl', true), ('DAMICO', 'Damico Spa', true), ('ROSSI', 'Rossi', true),"
            "  ('BIANCHI', 'Bianchi', true);"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES"
            "  ('COLORE', 'Colore'), ('PESO', 'Peso');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  articolo_obsoleto, proprietario_articolo, magazzino_destinazione, locazione, codice_etichetta,"
            "  note) VALUES"
            "  ('MP-ATT', 'Lamiera zincata 2 mm', 'MP', false, NULL, 'AI00', 'SCAFFALE 3', 'PN-4711', 'Retro'),"
            "  ('MP-NUL', 'Barra tonda', 'MP', NULL, NULL, NULL, NULL, NULL, NULL),"
            "  ('SL-OBS', 'Staffa vecchia', 'SL', true, 'D''AMICO', NULL, NULL, NULL, NULL),"
            "  ('PR-DAM', 'Quadro elettrico', 'PR', false, 'D''AMICO', NULL, NULL, NULL, NULL),"
            "  ('PR-DMX', 'Quadro senza apostrofo', 'PR', false, 'DAMICO', NULL, NULL, NULL, NULL),"
            "  ('MAN-DAM', 'Manutenzione quadro', 'MAN', false, 'D''AMICO', NULL, NULL, NULL, NULL),"
            "  ('SRV-ROS', 'Collaudo', 'SRV', false, 'ROSSI', NULL, NULL, NULL, NULL),"
            "  ('SRV-OBS', 'Collaudo vecchio', 'SRV', true, 'ROSSI', NULL, NULL, NULL, NULL);"
            "INSERT INTO attributi_x_articolo VALUES ('MP-ATT', 'COLORE', 'GRIGIO'), ('MP-ATT', 'PESO', '12'),"
            "  ('SL-OBS', 'COLORE', 'NERO');");
        registro = std::make_unique<TFrameRegistroSpalla>(nullptr, "FrameRegistroArticoli");
        registro->Inizializza(true);
        registro->Applica(registroArticoli::definizione());
    }
    // The registry is destroyed before the base class tears down, while the database it queries is
    // still there.
    void TearDown() override {
        registro.reset();
        DbTest::TearDown();
    }

    // Reopens the query with the macros as they stand now and completes the loading, so the codes
    // cover all rows and not just a first part. The order is the registry's own; callers that do
    // not test it sort the list.
    QStringList codiciMostrati() {
        registro->Apri();
        registro->CompletaCaricamento();
        QStringList codici;
        const RowSet& righe = registro->GetQueryRegistro();
        for (int r = 0; r < righe.rowCount(); ++r) codici << righe.at(r, "codice_articolo").asString();
        return codici;
    }

    // The name serves both as file name without extension and as report name, so it must match the
    // name the print function looks up.
    void installaReport(const QString& nome) {
        QFile file(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << nome.toStdString();
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:n, :b)",
                  {{"n", nome}, {"b", file.readAll()}});
    }

    // Direct printing without a printer writes a PDF and says where.
    QString testoStampato() {
        // Expects one request since the last azzera(), so a test that prints twice has to clear in
        // between. The early return keeps back() from being called on an empty list, where it
        // would be undefined.
        EXPECT_EQ(risposte().richieste().size(), 1);
        if (risposte().richieste().isEmpty()) return {};
        return testoPdf(risposte().richieste().back().testo.section('\r', 1));
    }

    std::unique_ptr<TFrameRegistroSpalla> registro;
};

TEST_F(RegistroArticoliTest, SelettoriFiltranoPerStatoEProprietarioLegato) {
    // At creation: active articles of class types 0, 2, 7, one row each even
    // with several attribute values; a flag never set counts as active.
    EXPECT_EQ(codiciMostrati(), QStringList({"MP-ATT", "MP-NUL", "PR-DAM", "PR-DMX", "SRV-ROS"}));

    const QString damico = QStringLiteral("D'AMICO");
    struct Caso { FiltroAvanzato filtro; QString proprietario; QStringList attesi; };
    // The expected codes are in alphabetical order because the result is sorted before comparing.
    // An empty owner and TuttiProprietari both mean no limit on the owner. MAN-DAM is in none of
    // the lists, not even for D'AMICO with every status, because of its class.
    const Caso casi[] = {
        {FiltroAvanzato::Attivi, registroArticoli::TuttiProprietari,
         {"MP-ATT", "MP-NUL", "PR-DAM", "PR-DMX", "SRV-ROS"}},
        {FiltroAvanzato::NonAttivi, registroArticoli::TuttiProprietari, {"SL-OBS", "SRV-OBS"}},
        {FiltroAvanzato::Tutti, "", {"MP-ATT", "MP-NUL", "PR-DAM", "PR-DMX", "SL-OBS", "SRV-OBS", "SRV-ROS"}},
        {FiltroAvanzato::Attivi, damico, {"PR-DAM"}},
        {FiltroAvanzato::NonAttivi, damico, {"SL-OBS"}},
        {FiltroAvanzato::Tutti, damico, {"PR-DAM", "SL-OBS"}},
    };
    for (const Caso& c : casi) {
        // The fixed condition is replaced on each pass, so one case does not narrow the next.
        registro->ImpostaCondizioneFissa(registroArticoli::condizioneFissa(c.filtro, c.proprietario));
        QStringList codici = codiciMostrati();
        codici.sort();
        EXPECT_EQ(codici, c.attesi) << int(c.filtro) << " " << c.proprietario.toStdString();
        // The owner must travel as a bound parameter: if its name showed up in the SQL text, the
        // apostrophe in D'AMICO would end the string literal early.
        EXPECT_FALSE(registroSpalla::espansione(registro->MacroQuery()).sql.contains("AMICO"));
    }
}

TEST_F(RegistroArticoliTest, RicercaCodiceODescrizioneEPartNumber) {
    // Obsolete articles are let in as well, because one of the searches below has to find SRV-OBS.
    registro->ImpostaCondizioneFissa(registroArticoli::condizioneFissa(FiltroAvanzato::Tutti, {}));
    const QList<TFiltroRegistro>& filtri = registro->Filtri();
    // The searches below address the filters by position: 0 is code or description, 9 the part
    // number. The captions checked here tie those positions to their meaning.
    ASSERT_EQ(filtri.size(), 10);
    EXPECT_EQ(filtri.front().Didascalia, "Codice o Descrizione Articolo");
    EXPECT_EQ(filtri.back().Didascalia, "Part Number");
    db().exec("UPDATE articoli SET descrizione_secondaria = 'Plate' WHERE codice_articolo = 'SRV-OBS'");
    struct Caso { int filtro; QString testo; QStringList attesi; };
    // "quadro" skips MAN-DAM, whose description has the word but whose class is left out. "plate"
    // matches the secondary description just set. "lamiera&&ZINC" asks for both parts and ignores
    // case, which "Lamiera zincata 2 mm" satisfies.
    for (const Caso& c : {Caso{0, "quadro", {"PR-DAM", "PR-DMX"}}, Caso{0, "plate", {"SRV-OBS"}},
                          Caso{0, "lamiera&&ZINC", {"MP-ATT"}}, Caso{9, "4711", {"MP-ATT"}}}) {
        // Setting the macro replaces the previous search, while the fixed condition set at the
        // start still applies.
        registro->MacroQuery().MacroByName("condizioni").setValore(
            registroSpalla::condizioneRicerca(filtri[c.filtro], c.testo));
        EXPECT_EQ(codiciMostrati(), c.attesi) << c.testo.toStdString();
    }
}

// The search never divides the articles between parallel workers, not even
// when the planner is told that parallel work costs nothing: a worker takes
// longer to start than the whole search.
TEST_F(RegistroArticoliTest, RicercaSenzaScansioniParalleleDegliArticoli) {
    // Zero costs and sizes make a parallel plan as attractive as they can. SET takes no bound
    // parameters in PostgreSQL, so the name is put into the text, from this fixed list.
    for (const char* impostazione : {"parallel_setup_cost", "parallel_tuple_cost", "min_parallel_table_scan_size",
                                     "min_parallel_index_scan_size"})
        db().exec(SqlDinamico(QStringLiteral("SET %1 = 0").arg(impostazione)));
    registro->MacroQuery().MacroByName("condizioni").setValore(
        registroSpalla::condizioneRicerca(registro->Filtri().at(0), "quadro"));
    const TzMacroQuery::Espansione e = registroSpalla::espansione(registro->MacroQuery());
    // EXPLAIN returns the plan without running the query, one line of text per row; the real
    // search is run at the end to check that its result is right too.
    const RowSet piano = db().query(SqlDinamico("EXPLAIN " + e.sql), e.parametri);
    QStringList righe;
    for (int r = 0; r < piano.rowCount(); ++r) righe << piano.value(r, 0).toString();
    // The word boundary limits the match to the table articoli itself; a longer name that starts
    // the same way, such as articoli_x, would not match.
    EXPECT_FALSE(righe.join('\n').contains(QRegularExpression("Parallel .* on articoli\\b")))
        << righe.join('\n').toStdString();
    EXPECT_EQ(codiciMostrati(), QStringList({"PR-DAM", "PR-DMX"}));
}

TEST_F(RegistroArticoliTest, ProprietariDistintiInOrdineDopoTutti) {
    db().exec("INSERT INTO articoli (codice_articolo, codice_classe_articolo, proprietario_articolo) VALUES"
              " ('BIA-1', 'MP', 'BIANCHI'), ('BIA-2', 'MAN', 'BIANCHI')");
    // BIANCHI owns two articles and appears once, even though one is of class MAN, which the
    // registry itself does not show. Articles without an owner, such as MP-NUL, add no blank
    // entry.
    EXPECT_EQ(registroArticoli::proprietari(db()), QStringList({"<TUTTI>", "BIANCHI", "D'AMICO", "DAMICO", "ROSSI"}));
}

TEST_F(RegistroArticoliTest, ClonaArticoloPassaVecchioENuovoCodice) {
    // The existing code comes first and the new one second. Swapped, the call would look for
    // MP-COPIA, which does not exist yet, and the description checked below could not be there.
    const QString testo = registroArticoli::copiaArticolo(db(), "MP-ATT", "MP-COPIA");
    EXPECT_FALSE(testo.isEmpty());
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_articolo FROM articoli WHERE codice_articolo = 'MP-COPIA'"),
              "Lamiera zincata 2 mm");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli WHERE codice_articolo = 'MP-ATT'"), 1);
}

// These functions work on plain values, so the test needs neither the fixture nor a database. The
// filter is on as soon as there is some text or the class index is above 0.
TEST(FiltroListaEtichette, TestoEClasse) {
    EXPECT_FALSE(registroArticoli::filtroEtichetteAttivo("", 0));
    EXPECT_TRUE(registroArticoli::filtroEtichetteAttivo("", 1));
    EXPECT_TRUE(registroArticoli::filtroEtichetteAttivo("a", 0));
    struct Caso {
        const char* nome;
        const char* classe;
        const char* testo;
        int indice;
        const char* scelta;
        bool atteso;
    };
    // Index 0 goes with "Tutte" and accepts any class; above 0 the class must equal the chosen
    // one. Text is found anywhere in the name, so "tta" is in "Etichetta A", yet that row is
    // hidden because ETI is not MAG: both conditions must hold.
    const Caso casi[] = {
        {"Etichetta A", "ETI", "", 0, "Tutte", true},        // filter off: every row
        {"Etichetta A", "ETI", "", 1, "ETI", true},
        {"Cartellino", "MAG", "", 1, "ETI", false},
        {"Etichetta A", "ETI", "ETICH", 0, "Tutte", true},   // any class, case ignored
        {"Cartellino", "MAG", "etich", 0, "Tutte", false},
        {"Cartellino", "MAG", "CART", 2, "MAG", true},
        {"Etichetta A", "ETI", "tta", 2, "MAG", false},      // text matches, class does not
        {"Etichetta A", "ETI", "zzz", 0, "Tutte", false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(registroArticoli::etichettaVisibile(c.nome, c.classe, c.testo, c.indice, c.scelta), c.atteso)
            << c.nome << " / " << c.testo << " / " << c.indice;
}

TEST_F(RegistroArticoliTest, ListaEClassiDelleEtichette) {
    db().exec("INSERT INTO querybuilder_items (querybuilder_name, codice_classe_querybuilder) VALUES"
              " ('Etichetta B', 'ETI'), ('Etichetta A', 'ETI'), ('Cartellino', 'MAG'), ('Query libera', NULL)");
    const RowSet lista = registroArticoli::listaEtichette(db());
    // Four items are inserted and three come back: "Query libera" has no class and is left out.
    // Cartellino was inserted third but is listed first.
    ASSERT_EQ(lista.rowCount(), 3);
    EXPECT_EQ(lista.at(0, "querybuilder_name").asString(), "Cartellino");
    EXPECT_EQ(lista.at(0, "codice_classe_querybuilder").asString(), "MAG");
    QStringList classi = registroArticoli::classiQueryBuilder(db());
    ASSERT_EQ(classi.size(), 3);
    // "Tutte" must be the first entry, since index 0 means no class filter. The rest is sorted
    // before comparing, so the test does not depend on its order.
    EXPECT_EQ(classi.takeFirst(), "Tutte");
    classi.sort();
    EXPECT_EQ(classi, QStringList({"ETI", "MAG"}));
}

TEST_F(RegistroArticoliTest, StampeElencoEdEtichetta) {
    // With a default printer the report would go to paper and there would be no PDF to read, so
    // the test is skipped on such a machine.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "questa macchina ha una stampante predefinita";
    installaReport("elenco_articoli");
    installaReport("etichetta_articoli");
    // The odd size of 40 by 20 pixels is how the logo is recognised later among the elements of
    // the printed page.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(QDir().mkpath(md().CartellaImmagini()));
    ASSERT_TRUE(logo.save(md().CartellaImmagini() + "logo.bmp"));
    TFormKanvatra finestra;

    registro->ImpostaCondizioneFissa(registroArticoli::condizioneFissa(FiltroAvanzato::NonAttivi, {}));
    // Called for its effect: it loads the rows that match the new condition, and the report prints
    // those. Two obsolete articles match, SL-OBS and SRV-OBS, hence the total of 2.
    codiciMostrati();
    KvaReport elenco;
    registroArticoli::stampaElenco(&finestra, elenco, registro->GetQueryRegistro());
    const QString testoElenco = testoStampato();
    for (const char* atteso : {"Elenco articoli al", "SL-OBS", "Staffa vecchia", "SRV-OBS", "Numero articoli: 2"})
        EXPECT_TRUE(testoElenco.contains(atteso)) << atteso << "\n" << testoElenco.toStdString();
    EXPECT_FALSE(testoElenco.contains("MP-ATT"));
    bool conLogo = false;
    // Text read from a PDF cannot show a picture, so the logo is looked for in the laid out first
    // page, by element name and image size.
    for (const auto& e : elenco.PagineDelDocumento().at(0).elementi)
        conLogo = conLogo || (e.nome == "Picture1" && e.immagine.size() == logo.size());
    EXPECT_TRUE(conLogo);

    // testoStampato accepts a single request, so the one from the list is cleared before the label
    // is printed.
    risposte().azzera();
    RowSet articolo = db().query("SELECT * FROM articoli WHERE codice_articolo = 'MP-ATT'");
    KvaReport etichetta;
    registroArticoli::stampaEtichetta(&finestra, etichetta, articolo);
    const QString testoEtichetta = testoStampato();
    for (const char* atteso : {"MP-ATT", "Lamiera zincata 2 mm", "P/N: PN-4711"})
        EXPECT_TRUE(testoEtichetta.contains(atteso)) << atteso << "\n" << testoEtichetta.toStdString();
    EXPECT_FALSE(testoEtichetta.contains("Note articolo"));   // the back is page two
}

TEST_F(RegistroArticoliTest, ElencoSenzaLogoStampaComunque) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "questa macchina ha una stampante predefinita";
    installaReport("elenco_articoli");
    // Removing a file that does not exist simply returns false, so the result is ignored; what
    // matters is that no logo is there when the report runs.
    QFile::remove(md().CartellaImmagini() + "logo.bmp");
    TFormKanvatra finestra;
    codiciMostrati();
    KvaReport elenco;
    registroArticoli::stampaElenco(&finestra, elenco, registro->GetQueryRegistro());
    // The registry still has its initial condition, which shows the five active articles.
    EXPECT_TRUE(testoStampato().contains("Numero articoli: 5"));
}

// A 2,000-character description prints whole, over as many lines (and
// sheets) as it needs, and the rows after it start below it.
TEST_F(RegistroArticoliTest, ElencoConDescrizioneLunga) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "questa macchina ha una stampante predefinita";
    installaReport("elenco_articoli");
    QStringList parole;
    // Each word is "testo" plus four digits, 9 characters. 200 words make 1800, the 199 spaces
    // between them 1999, and the final full stop 2000. All words differ, so each can be looked for
    // on its own.
    for (int i = 1; i <= 200; ++i) parole << QString("testo%1").arg(i, 4, 10, QChar('0'));
    const QString descrizione = parole.join(' ') + '.';
    ASSERT_EQ(descrizione.size(), 2000);
    db().exec("UPDATE articoli SET descrizione_articolo = :d WHERE codice_articolo = 'MP-ATT'", {{"d", descrizione}});
    TFormKanvatra finestra;
    const QStringList codici = codiciMostrati();
    // If MP-ATT were the last row, nothing would follow the long description and the overlap check
    // below would prove little.
    ASSERT_LT(codici.indexOf("MP-ATT"), codici.size() - 1) << "rows follow the long one";
    KvaReport elenco;
    registroArticoli::stampaElenco(&finestra, elenco, registro->GetQueryRegistro());
    const QString testo = testoStampato();
    // Starting at -1 lets the first word pass even at position 0. Each word must occur once and
    // after the one before it, so text lost, repeated or reordered at a page break is caught.
    qsizetype posizione = -1;
    for (const QString& p : parole) {
        EXPECT_EQ(testo.count(p), 1) << p.toStdString();
        EXPECT_GT(testo.indexOf(p), posizione) << p.toStdString();
        posizione = testo.indexOf(p);
    }
    // The total is still 5: a row that runs over several sheets counts as one article.
    EXPECT_TRUE(testo.contains("Numero articoli: 5")) << testo.toStdString();
    // On every sheet no row's code or description runs into another row's.
    for (const auto& pagina : elenco.PagineDelDocumento()) {
        // Collects the code and description boxes of one sheet at a time, since positions on
        // different sheets cannot be compared.
        std::vector<QRectF> righe;
        for (const auto& e : pagina.elementi)
            if (e.nome == "CodiceArticolo" || e.nome == "Descrizione") righe.push_back(e.rettangolo);
        for (size_t i = 0; i < righe.size(); ++i)
            for (size_t j = i + 1; j < righe.size(); ++j) {
                // The code and description of one article share the same top edge and are not
                // compared. The tolerance absorbs rounding in the layout.
                if (std::abs(righe[i].top() - righe[j].top()) < 1e-6) continue;   // the same row
                // The box is shrunk by a tiny amount above and below, so a row that starts exactly
                // where the previous one ends is not reported as an overlap through rounding.
                EXPECT_FALSE(righe[i].adjusted(0, 1e-6, 0, -1e-6).intersects(righe[j]))
                    << righe[i].top() << "-" << righe[i].bottom() << " / " << righe[j].top();
            }
    }
}

}  // namespace registroArticoliTest
