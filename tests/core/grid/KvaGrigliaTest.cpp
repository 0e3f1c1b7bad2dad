#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/grid/DelegatoGriglia.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/IntestazioneAdattata.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/RilascioRegistro.h"
#include "RigheProva.h"
#include "TendinaLookup.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeView>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>

using prova::dec;

namespace {

QString decimale(const QVariant& v) { return v.value<Decimal>().toString(); }

// Order lines in a grid with the columns a window would set.
struct GrigliaOrdine {
    RowSet rs = prova::righeOrdine();
    KvaGriglia griglia{nullptr, "gridRighe"};
    GrigliaOrdine() {
        griglia.impostaRowSet(&rs);
        griglia.modello()->impostaColonne({
            {.campo = "codice", .didascalia = "Codice"},
            {.campo = "articolo", .didascalia = "Articolo"},
            {.campo = "quantita", .didascalia = "Q.tà"},
            {.campo = "importo", .didascalia = "Importo", .formato = {.decimali = 2}},
            {.campo = "data", .didascalia = "Data"},
            {.campo = "evasa", .didascalia = "Evasa"},
        });
    }
};

// Cells of the first sheet of a spreadsheet file: reference -> (type, value),
// with shared strings resolved.
struct Cella {
    QString tipo;
    QString valore;
    QString stile;
};

QByteArray estrai(const QString& xlsx, const QString& voce) {
    QProcess p;
    p.start("/usr/bin/unzip", {"-p", xlsx, voce});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

QMap<QString, Cella> celle(const QString& xlsx) {
    QStringList condivise;
    QXmlStreamReader s(estrai(xlsx, "xl/sharedStrings.xml"));
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == u"t") condivise << s.readElementText();
    QMap<QString, Cella> out;
    QXmlStreamReader x(estrai(xlsx, "xl/worksheets/sheet1.xml"));
    QString ref;
    Cella c;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            c = {x.attributes().value("t").toString(), {}, x.attributes().value("s").toString()};
        } else if (x.isStartElement() && x.name() == u"v") {
            c.valore = x.readElementText();
            if (c.tipo == "s") c.valore = condivise.value(c.valore.toInt());
        } else if (x.isEndElement() && x.name() == u"c") {
            out.insert(ref, c);
        }
    }
    return out;
}

}  // namespace

TEST(Griglia, PiedeConSommeEsatte) {
    GrigliaOrdine g;
    g.griglia.impostaSomma("importo", TipoSomma::Somma);
    g.griglia.impostaSomma("codice", TipoSomma::Conteggio);
    g.griglia.mostraPiede(true);
    EXPECT_EQ(decimale(g.griglia.valorePiede("importo")), "1234.805");
    EXPECT_EQ(g.griglia.testoPiede("importo"), "1.234,81");
    EXPECT_EQ(g.griglia.testoPiede("codice"), "N. 4");
    EXPECT_EQ(g.griglia.testoPiede("quantita"), "");

    // The footer follows the edits, still exact.
    ASSERT_TRUE(g.griglia.modello()->setData(g.griglia.modello()->index(3, 3), "0,195"));
    EXPECT_EQ(decimale(g.griglia.valorePiede("importo")), "1235.000");
    g.griglia.modello()->eliminaRiga(2);
    EXPECT_EQ(decimale(g.griglia.valorePiede("importo")), "0.495");

    // An amount the window computes in a column the user cannot edit.
    g.griglia.modello()->modificaColonna(3, [](ColonnaGriglia& c) { c.modificabile = false; });
    EXPECT_FALSE(g.griglia.modello()->setData(g.griglia.modello()->index(0, 3), "5"));
    g.griglia.modello()->scrivi(0, "importo", dec("5.005"));
    EXPECT_EQ(decimale(g.griglia.valorePiede("importo")), "5.400");

    // A footer with its own mask, literal text included; the cells keep theirs.
    g.griglia.modello()->modificaColonna(3, [](ColonnaGriglia& c) { c.mascheraPiede = "Tot € #,###.00"; });
    g.griglia.modello()->scrivi(0, "importo", dec("1234.5"));
    EXPECT_EQ(g.griglia.testoPiede("importo"), "Tot € 1.234,90");
    EXPECT_EQ(g.griglia.modello()->index(0, 3).data().toString(), "1.234,50");
    EXPECT_EQ(g.griglia.testoPiede("codice"), "N. 3");
}

// The empty-grid text is painted in the middle of an empty view, and only there.
TEST(Griglia, TestoVuotoSoloSenzaRighe) {
    GrigliaOrdine g;
    g.griglia.resize(500, 300);
    g.griglia.show();
    QWidget* area = g.griglia.vista()->viewport();
    auto disegno = [&](const QString& testo) {
        g.griglia.impostaTestoVuoto(testo);
        return area->grab().toImage();
    };
    EXPECT_EQ(disegno("<Nessun dato da mostrare>"), disegno(QString()));

    g.griglia.modello()->sostituisci(prova::righeLette(g.rs.colonne(), {}));
    const QImage senza = disegno(QString());
    const QImage con = disegno("<Nessun dato da mostrare>");
    QRect diverso;
    for (int y = 0; y < con.height(); ++y)
        for (int x = 0; x < con.width(); ++x)
            if (con.pixel(x, y) != senza.pixel(x, y)) diverso |= QRect(x, y, 1, 1);
    ASSERT_FALSE(diverso.isEmpty());
    EXPECT_LE(std::abs(diverso.center().x() - area->width() / 2), 2);
    EXPECT_LE(std::abs(diverso.center().y() - area->height() / 2), 2);
}

// Insert runs the form's handler and focuses the chosen field of the new
// row, unless the grid is read-only; other keys keep their meaning.
TEST(Griglia, InsertAggiungeERaggiungeIlCampo) {
    GrigliaOrdine g;
    g.griglia.impostaAggiuntaConInsert(
        [&] { g.griglia.impostaRigaCorrente(g.griglia.modello()->aggiungiRiga()); }, "quantita");
    g.griglia.show();
    QTest::keyClick(g.griglia.vista(), Qt::Key_Insert);
    ASSERT_EQ(g.rs.rowCount(), 5);
    EXPECT_EQ(g.griglia.rigaSorgente(g.griglia.vista()->currentIndex()), 4);
    EXPECT_EQ(g.griglia.vista()->currentIndex().column(), g.griglia.modello()->colonnaDi("quantita"));
    g.griglia.modello()->impostaSolaLettura(true);
    g.griglia.vista()->setCurrentIndex(g.griglia.indiceVista(0, 0));
    QTest::keyClick(g.griglia.vista(), Qt::Key_Insert);
    EXPECT_EQ(g.griglia.vista()->currentIndex().column(), 0);
}

// A previewed field shows under its row, at most ten lines of it: the row is
// that much taller, an empty field adds nothing, and an edit re-measures.
TEST(Griglia, AnteprimaSottoLaRiga) {
    GrigliaOrdine g;
    g.griglia.modello()->impostaColonne({{.campo = "codice", .didascalia = "Codice"},
                                         {.campo = "quantita", .didascalia = "Q.tà"}});
    g.griglia.resize(500, 600);
    g.griglia.show();
    QTreeView* v = g.griglia.vista();
    auto altezza = [&](int r) { return v->visualRect(g.griglia.indiceVista(r, 0)).height(); };
    const int base = altezza(0);
    QStringList dodici;
    for (int i = 1; i <= 12; ++i) dodici << QStringLiteral("riga %1").arg(i);
    g.griglia.modello()->scrivi(0, "articolo", dodici.join('\n'));
    g.griglia.modello()->scrivi(1, "articolo", QString());
    g.griglia.impostaAnteprima("articolo");
    QApplication::processEvents();

    const int riga = v->fontMetrics().lineSpacing();
    EXPECT_EQ(altezza(0), base + 10 * riga + 4);
    EXPECT_EQ(altezza(1), base);
    const QString anteprima = g.griglia.indiceVista(0, 1).data(KvaRowSetModel::RuoloAnteprima).toString();
    EXPECT_EQ(anteprima.count('\n'), 9);
    EXPECT_TRUE(anteprima.endsWith(QStringLiteral("riga 10 …"))) << anteprima.toStdString();

    g.griglia.modello()->scrivi(1, "articolo", QStringLiteral("una\ndue"));
    QApplication::processEvents();
    EXPECT_EQ(altezza(1), base + 2 * riga + 4);
    g.griglia.impostaAnteprima(QString());
    QApplication::processEvents();
    EXPECT_EQ(altezza(0), base);
}

TEST(Griglia, RaggruppaConSommeDiGruppo) {
    GrigliaOrdine g;
    g.griglia.impostaSomma("importo", TipoSomma::Somma);
    g.griglia.raggruppa({"articolo"});
    KvaModelloGruppi* m = g.griglia.modelloGruppi();
    ASSERT_TRUE(g.griglia.raggruppata());
    ASSERT_EQ(m->rowCount(), 3);
    const QModelIndex vite = m->index(2, 0);
    EXPECT_EQ(m->data(vite).toString(), "Articolo: Vite");
    EXPECT_EQ(m->tipoRiga(vite), KvaModelloGruppi::Gruppo);
    ASSERT_EQ(m->rowCount(vite), 3);   // R1, R3 and the group footer
    EXPECT_EQ(m->data(m->index(0, 0, vite)).toString(), "R1");
    EXPECT_EQ(m->data(m->index(1, 0, vite)).toString(), "R3");
    const QModelIndex piede = m->index(2, 3, vite);
    EXPECT_EQ(m->tipoRiga(piede), KvaModelloGruppi::Piede);
    EXPECT_EQ(decimale(m->data(piede, KvaRowSetModel::RuoloValore)), "1234.605");
    EXPECT_EQ(m->data(piede).toString(), "1.234,61");
    EXPECT_EQ(g.griglia.righeVisualizzate(), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_TRUE(g.griglia.vista()->isExpanded(vite));

    // Edits through the grouped view reach the row set and the group sums.
    ASSERT_TRUE(m->setData(m->index(0, 3, vite), "1"));
    EXPECT_EQ(g.rs.value(0, "importo").value<Decimal>().toString(), "1");
    EXPECT_EQ(decimale(m->sommaGruppo(vite, 3)), "1235.505");

    // A group the user closed stays closed when rows come and go. The new
    // row has no article (a group of its own, first) until one is typed; then
    // it joins "Vite".
    g.griglia.vista()->collapse(m->index(0, 0));
    const int nuova = g.griglia.modello()->aggiungiRiga();
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_FALSE(g.griglia.vista()->isExpanded(m->index(1, 0)));
    g.griglia.modello()->setData(g.griglia.modello()->index(nuova, 1), "Vite");
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "Articolo: Dado");
    EXPECT_FALSE(g.griglia.vista()->isExpanded(m->index(0, 0)));
    EXPECT_TRUE(g.griglia.vista()->isExpanded(m->index(2, 0)));
    EXPECT_EQ(m->rowCount(m->index(2, 0)), 4);

    g.griglia.raggruppa({});
    EXPECT_FALSE(g.griglia.raggruppata());
    EXPECT_EQ(g.griglia.vista()->model()->rowCount(), 5);
}

TEST(Griglia, RaggruppaSuDueColonne) {
    GrigliaOrdine g;
    g.griglia.impostaSomma("importo", TipoSomma::Somma);
    g.griglia.raggruppa({"evasa", "articolo"});
    KvaModelloGruppi* m = g.griglia.modelloGruppi();
    ASSERT_EQ(m->rowCount(), 2);
    const QModelIndex nonEvase = m->index(0, 0);
    EXPECT_EQ(m->data(nonEvase).toString(), "Evasa: False");
    ASSERT_EQ(m->rowCount(nonEvase), 4);   // Dado, Rondella, Vite and the footer
    EXPECT_EQ(decimale(m->sommaGruppo(nonEvase, 3)), "1234.705");
    const QModelIndex vite = m->index(2, 0, nonEvase);
    EXPECT_EQ(m->percorso(vite), (QVariantList{false, "Vite"}));
    EXPECT_EQ(m->righeGruppo(vite), std::vector<int>{2});
    EXPECT_EQ(g.griglia.righeVisualizzate(), (std::vector<int>{1, 3, 2, 0}));
    // Sorting sorts the rows inside their groups.
    g.griglia.raggruppa({"articolo"});
    g.griglia.vista()->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(g.griglia.righeVisualizzate(), (std::vector<int>{1, 3, 2, 0}));
}

TEST(Griglia, LayoutSalvatoPerUtente) {
    QTemporaryDir cartella;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, cartella.path());
    LayoutColonne salvato;
    {
        GrigliaOrdine g;
        QHeaderView* h = g.griglia.vista()->header();
        h->moveSection(h->visualIndex(3), 0);
        h->setSectionHidden(4, true);
        h->resizeSection(1, 150);
        g.griglia.vista()->sortByColumn(2, Qt::DescendingOrder);
        EXPECT_EQ(g.griglia.righeVisualizzate(), (std::vector<int>{0, 2, 1, 3}));
        salvato = g.griglia.layoutColonne();
        EXPECT_EQ(salvato.ordine, (QStringList{"importo", "codice", "articolo", "quantita", "data", "evasa"}));
        EXPECT_EQ(salvato.nascoste, QStringList{"data"});
        EXPECT_EQ(salvato.ordinamento, "quantita");
        EXPECT_TRUE(salvato.discendente);
        g.griglia.salvaLayout("TFormProva", "mario");
    }
    {
        GrigliaOrdine g;
        EXPECT_FALSE(g.griglia.ripristinaLayout("TFormProva", "luigi"));
        EXPECT_EQ(g.griglia.layoutColonne().ordine.first(), "codice");
        EXPECT_TRUE(g.griglia.ripristinaLayout("TFormProva", "mario"));
        EXPECT_EQ(g.griglia.layoutColonne(), salvato);
        EXPECT_EQ(g.griglia.layoutColonne().larghezze.value("articolo"), 150);
        EXPECT_EQ(g.griglia.righeVisualizzate(), (std::vector<int>{0, 2, 1, 3}));
        // The layout survives a new query.
        g.griglia.modello()->sostituisci(prova::righeOrdine());
        EXPECT_EQ(g.griglia.layoutColonne(), salvato);
        // Another window keeps its own.
        EXPECT_FALSE(g.griglia.ripristinaLayout("TFormAltra", "mario"));
    }
}

TEST(Griglia, EsportaCSVConIlFormatoEsatto) {
    RowSet rs = prova::righeLette({{"codice", prova::Text}, {"descrizione", prova::Text}, {"importo", prova::Numeric},
                                   {"data", prova::Date}, {"nascosta", prova::Text}},
                                  {{"A1", "Vite \"M6\"; zincata", dec("1234.5"), QDate(2024, 3, 1), "x"},
                                   {"B2", QVariant(), QVariant(), QVariant(), "y"}});
    KvaGriglia g(nullptr, "gridEsporta");
    g.impostaRowSet(&rs);
    g.modello()->impostaDidascalia("descrizione", "Descrizione");
    g.modello()->modificaColonna(2, [](ColonnaGriglia& c) { c.formato.decimali = 2; });
    g.modello()->modificaColonna(4, [](ColonnaGriglia& c) { c.visibile = false; });
    g.vista()->sortByColumn(0, Qt::DescendingOrder);

    QTemporaryDir cartella;
    const QString file = cartella.filePath("righe.csv");
    g.esportaCSV(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "\"Codice\";\"Descrizione\";\"Importo\";\"Data\"\r\n"
              "\"B2\";\"\";\"\";\"\"\r\n"
              "\"A1\";\"Vite \"\"M6\"\"; zincata\";\"1.234,50\";\"01/03/2024\"\r\n");
}

TEST(Griglia, EsportaXLSXConGliStessiValori) {
    if (!QFile::exists("/usr/bin/unzip")) GTEST_SKIP() << "unzip non disponibile";
    GrigliaOrdine g;
    g.griglia.modello()->modificaColonna(3, [](ColonnaGriglia& c) { c.formato.valuta = true; });
    QTemporaryDir cartella;
    const QString file = cartella.filePath("righe.xlsx");
    g.griglia.esportaXLSX(file);
    const auto c = celle(file);
    EXPECT_EQ(c["A1"].tipo, "s");
    EXPECT_EQ(c["A1"].valore, "Codice");
    EXPECT_EQ(c["C1"].valore, QString::fromUtf8("Q.tà"));
    EXPECT_EQ(c["A2"].valore, "R1");
    EXPECT_EQ(c["B4"].valore, "Vite");
    // Numbers as numbers, dates as date serials, booleans as booleans.
    EXPECT_EQ(c["C2"].tipo, "");
    EXPECT_EQ(c["C2"].valore, "10");
    EXPECT_EQ(c["D4"].tipo, "");
    EXPECT_EQ(c["D4"].valore, "1234.505");
    EXPECT_EQ(c["E2"].valore, "45352");
    EXPECT_EQ(c["E4"].valore, "45350");
    EXPECT_EQ(c["F2"].tipo, "b");
    EXPECT_EQ(c["F2"].valore, "1");
    EXPECT_EQ(c["F3"].valore, "0");
    // NULLs are empty cells.
    EXPECT_FALSE(c.contains("D5"));
    EXPECT_FALSE(c.contains("E5"));
    EXPECT_FALSE(c.contains("A6"));
    // The currency mask and the date format are the cells' formats.
    const QString stili = QString::fromUtf8(estrai(file, "xl/styles.xml"));
    EXPECT_TRUE(stili.contains(QString::fromUtf8("formatCode=\"&quot;€ &quot;#,##0.00######;&quot;-€ &quot;#,##0.00######\"")))
        << stili.toStdString();
    EXPECT_TRUE(stili.contains("formatCode=\"dd/mm/yyyy\""));
}

TEST(Griglia, MasterDettaglio) {
    GrigliaOrdine g;
    QMap<int, int> caricamenti;
    g.griglia.impostaDettaglio([&](int riga) {
        ++caricamenti[riga];
        const QString codice = g.rs.value(riga, "codice").toString();
        return prova::righeLette({{"codice", prova::Text}, {"lotto", prova::Text}},
                                 {{codice, codice + "-L1"}, {codice, codice + "-L2"}});
    });
    KvaGriglia* dettaglio = g.griglia.dettaglio();
    ASSERT_NE(dettaglio, nullptr);
    EXPECT_EQ(dettaglio->objectName(), "gridRigheDettaglio");
    // The first row is current, so its detail shows at once.
    EXPECT_EQ(g.griglia.rigaCorrente(), 0);
    ASSERT_NE(dettaglio->rowSet(), nullptr);
    EXPECT_EQ(dettaglio->rowSet()->value(1, "lotto").toString(), "R1-L2");

    g.griglia.impostaRigaCorrente(2);
    RowSet* r3 = dettaglio->rowSet();
    EXPECT_EQ(r3->value(0, "lotto").toString(), "R3-L1");
    ASSERT_TRUE(dettaglio->modello()->setData(dettaglio->modello()->index(0, 1), "R3-X"));
    g.griglia.impostaRigaCorrente(0);
    g.griglia.impostaRigaCorrente(2);
    // The same detail, with its pending edit, loaded once.
    EXPECT_EQ(dettaglio->rowSet(), r3);
    EXPECT_EQ(r3->value(0, "lotto").toString(), "R3-X");
    EXPECT_TRUE(r3->hasPendingUpdates());
    EXPECT_EQ(caricamenti[2], 1);
    EXPECT_EQ(caricamenti[0], 1);

    // Details follow their master rows when rows before them go.
    g.griglia.modello()->eliminaRiga(0);
    const auto caricati = g.griglia.dettagliCaricati();
    ASSERT_EQ(caricati.size(), 1u);
    EXPECT_EQ(caricati[0].first, 1);
    EXPECT_EQ(caricati[0].second, r3);
}

TEST(Griglia, TrascinaERilasciaRighe) {
    GrigliaOrdine origine;
    origine.griglia.impostaTrascinamento("RegistroRighe", {"codice"});
    origine.griglia.impostaSelezioneMultipla(true);
    QItemSelectionModel* sel = origine.griglia.vista()->selectionModel();
    sel->clearSelection();
    for (int r : {2, 0})
        sel->select(origine.griglia.indiceVista(r), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const PayloadRegistro p = origine.griglia.payloadSelezione();
    EXPECT_EQ(p.registro, "RegistroRighe");
    ASSERT_EQ(p.righe.size(), 2);
    EXPECT_EQ(p.chiave(0).toString(), "R1");
    EXPECT_EQ(p.chiave(1).toString(), "R3");
    EXPECT_EQ(p.valore(1, "importo").value<Decimal>().toString(), "1234.505");
    EXPECT_TRUE(origine.griglia.modello()->flags(origine.griglia.modello()->index(0, 0)) & Qt::ItemIsDragEnabled);

    GrigliaOrdine destinazione;
    EXPECT_FALSE(destinazione.griglia.rilascia(p, 0));
    QStringList ricevute;
    int rigaRicevuta = -2;
    destinazione.griglia.impostaGestoreRilascio([&](const PayloadRegistro& arrivato, int riga) {
        for (int i = 0; i < arrivato.righe.size(); ++i) ricevute << arrivato.chiave(i).toString();
        rigaRicevuta = riga;
        return true;
    });
    EXPECT_TRUE(destinazione.griglia.rilascia(p, 1));
    EXPECT_EQ(ricevute, (QStringList{"R1", "R3"}));
    EXPECT_EQ(rigaRicevuta, 1);

    // A real drop on a row of the view reaches the same handler.
    ricevute.clear();
    destinazione.griglia.resize(600, 300);
    destinazione.griglia.show();
    QTreeView* vista = destinazione.griglia.vista();
    const QPoint punto = vista->visualRect(destinazione.griglia.indiceVista(3)).center();
    std::unique_ptr<QMimeData> mime(mimeRegistro::creaMimeData(p));
    QDragEnterEvent entra(punto, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vista->viewport(), &entra);
    EXPECT_TRUE(entra.isAccepted());
    QDropEvent drop(punto, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vista->viewport(), &drop);
    EXPECT_EQ(ricevute, (QStringList{"R1", "R3"}));
    EXPECT_EQ(rigaRicevuta, 3);
}

TEST(Griglia, RilascioSuUnCampo) {
    QLineEdit campo;
    QStringList ricevuti;
    auto* rilascio = new RilascioRegistro(&campo, [&](const PayloadRegistro& p) {
        ricevuti << p.chiave(0).toString();
        return true;
    }, {"RegistroArticoli"});
    PayloadRegistro articoli{"RegistroArticoli", {"codice_articolo"}, {RigaRegistro{{QString("ART-1")}, {}}}};
    PayloadRegistro clienti{"RegistroClienti", {"codice_soggetto"}, {RigaRegistro{{QString("C-1")}, {}}}};
    EXPECT_TRUE(rilascio->rilascia(articoli));
    EXPECT_FALSE(rilascio->rilascia(clienti));
    EXPECT_FALSE(rilascio->rilascia(PayloadRegistro{"RegistroArticoli", {}, {}}));
    EXPECT_EQ(ricevuti, QStringList{"ART-1"});

    // A drag from another registry is refused; one from the articles lands.
    std::unique_ptr<QMimeData> altro(mimeRegistro::creaMimeData(clienti));
    QDragEnterEvent rifiutato(QPoint(2, 2), Qt::CopyAction, altro.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&campo, &rifiutato);
    EXPECT_FALSE(rifiutato.isAccepted());
    std::unique_ptr<QMimeData> mime(mimeRegistro::creaMimeData(articoli));
    QDragEnterEvent entra(QPoint(2, 2), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&campo, &entra);
    EXPECT_TRUE(entra.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&campo, &drop);
    EXPECT_EQ(ricevuti, (QStringList{"ART-1", "ART-1"}));
    EXPECT_TRUE(campo.text().isEmpty());
}

TEST(Griglia, ModificaDallaVista) {
    GrigliaOrdine g;
    g.griglia.resize(700, 300);
    g.griglia.show();
    QTreeView* vista = g.griglia.vista();
    auto modifica = [&](int riga, int colonna, const QString& testo) {
        const QModelIndex i = g.griglia.indiceVista(riga, colonna);
        vista->setCurrentIndex(i);
        vista->edit(i);
        auto* editor = qobject_cast<QLineEdit*>(vista->indexWidget(i));
        if (!editor) return false;
        editor->selectAll();
        if (!testo.isEmpty()) QTest::keyClicks(editor, testo);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on Return through the event loop.
        QCoreApplication::processEvents();
        return true;
    };
    // Opening and confirming an empty date leaves it empty.
    ASSERT_TRUE(modifica(3, 4, {}));
    EXPECT_FALSE(g.rs.hasPendingUpdates());
    ASSERT_TRUE(modifica(3, 4, "05/06/2024"));
    EXPECT_EQ(g.rs.value(3, "data").toDate(), QDate(2024, 6, 5));
    ASSERT_TRUE(modifica(1, 3, "7,25"));
    EXPECT_EQ(g.rs.value(1, "importo").value<Decimal>().toString(), "7.25");
    EXPECT_EQ(g.rs.pendingCount(), 2);
}

// Typed in the cell's editor and confirmed with Tab, as a user does: the
// model names the cell it changed (its dataChanged covers the whole row).
class EditorGriglia : public prova::ConDialoghi {
protected:
    void SetUp() override {
        prova::ConDialoghi::SetUp();
        g.griglia.resize(700, 300);
        g.griglia.show();
    }
    QString testo(int riga, const char* campo) {
        KvaRowSetModel* m = g.griglia.modello();
        return m->data(m->index(riga, m->colonnaDi(campo)), Qt::EditRole).toString();
    }
    GrigliaOrdine g;
};

TEST_F(EditorGriglia, CellaDigitataAnnunciataConIlSuoCampo) {
    QSignalSpy celle(g.griglia.modello(), &KvaRowSetModel::cellaModificata);
    ASSERT_TRUE(cellaGriglia::digita(&g.griglia, 2, "articolo", "Perno"));
    ASSERT_TRUE(cellaGriglia::digita(&g.griglia, 2, "articolo", "Perno"));   // the same value: no change
    ASSERT_TRUE(cellaGriglia::digita(&g.griglia, 1, "quantita", "3", Qt::Key_Return));
    ASSERT_EQ(celle.count(), 2);
    EXPECT_EQ(celle[0], (QVariantList{2, "articolo"}));
    EXPECT_EQ(celle[1], (QVariantList{1, "quantita"}));
    EXPECT_EQ(g.rs.value(1, "quantita").toInt(), 3);
}

// A number cell refuses letters as they are typed; what still does not read
// as the column's number is answered, and the cell keeps its value.
TEST_F(EditorGriglia, CellaNumericaRifiutaLeLettereERispondeAlNonNumero) {
    struct Caso {
        int riga;
        const char* campo;
        const char* digitato;
        const char* valore;     // as the editor shows it afterwards
        const char* messaggio;  // empty: nothing asked
    };
    for (const Caso& c : {Caso{0, "quantita", "1a2", "12", ""},
                          Caso{0, "importo", "1.234,5x", "1234,5", ""},
                          Caso{1, "quantita", "-3", "-3", ""},
                          Caso{1, "importo", "abc", "0,20", ""},
                          Caso{2, "quantita", "1,5", "7", "Errore: \"1,5\" non è un numero valido per Q.tà"},
                          Caso{3, "importo", "1-2", "", "Errore: \"1-2\" non è un numero valido per Importo"},
                          Caso{3, "articolo", "Dado 8", "Dado 8", ""}}) {
        risposte().azzera();
        ASSERT_TRUE(cellaGriglia::digita(&g.griglia, c.riga, c.campo, QString::fromUtf8(c.digitato)));
        EXPECT_EQ(testo(c.riga, c.campo), c.valore) << c.digitato;
        if (*c.messaggio) {
            ASSERT_EQ(risposte().richieste().size(), 1) << c.digitato;
            EXPECT_EQ(risposte().richieste()[0].testo, QString::fromUtf8(c.messaggio));
            EXPECT_EQ(risposte().richieste()[0].tipo, KvaMessageDialog::TipoErrore);
        } else {
            EXPECT_TRUE(risposte().richieste().isEmpty()) << c.digitato;
        }
    }
}

// A column chosen from a look-up list: the drop-down offers the list's rows
// (the row's own list when it has one) with the columns asked for, a chosen
// row writes its code as an edit, and F5's ricarica is what the next editor
// offers. Other columns keep their plain editor.
class EditorLookupGriglia : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript("CREATE TABLE difetti_prova (codice text, descrizione text, livello int);"
                        "INSERT INTO difetti_prova VALUES ('A1', 'Graffio', 1), ('A2', 'Ammaccatura', 2),"
                        " ('B1', 'Bava', 1);");
        difetti = ListaLookup::crea(db(), "SELECT * FROM difetti_prova ORDER BY codice", "codice", "descrizione");
        soloB = ListaLookup::crea(db(), "SELECT * FROM difetti_prova WHERE codice LIKE 'B%' ORDER BY codice",
                                  "codice", "descrizione");
        g.griglia.modello()->modificaColonna(0, [this](ColonnaGriglia& c) {
            c.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
                .listaDellaRiga = [this](int riga) { return riga == 3 ? soloB : difetti; },
                .colonne = {{"codice", "Codice"}, {"descrizione", "Descrizione"}, {"livello", "Livello"}},
                .righeVisibili = 10});
        });
        g.griglia.resize(700, 300);
        g.griglia.show();
    }
    GrigliaOrdine g;
    std::shared_ptr<ListaLookup> difetti, soloB;
};

TEST_F(EditorLookupGriglia, TendinaOffreLaListaEScriveIlCodice) {
    EditorLookup* editor = tendinaLookup::apri(&g.griglia, 0, "codice");
    ASSERT_TRUE(editor);
    QStandardItemModel* voci = editor->voci();
    ASSERT_EQ(voci->rowCount(), 3);
    ASSERT_EQ(voci->columnCount(), 3);
    EXPECT_EQ(voci->headerData(2, Qt::Horizontal).toString(), "Livello");
    EXPECT_EQ(voci->index(1, 1).data().toString(), "Ammaccatura");
    EXPECT_EQ(editor->completer()->maxVisibleItems(), 10);
    // Under its captions the drop-down shows every row of a short list.
    QAbstractItemView* t = tendinaLookup::tendina(editor);
    ASSERT_TRUE(t);
    EXPECT_LE(t->visualRect(t->model()->index(2, 0)).bottom(), t->viewport()->height());
    QTest::keyClick(t, Qt::Key_Escape);
    EXPECT_EQ(tendinaLookup::offerti(&g.griglia, 0, "codice"), (QStringList{"A1", "A2", "B1"}));
    EXPECT_EQ(tendinaLookup::offerti(&g.griglia, 3, "codice"), (QStringList{"B1"}));

    QSignalSpy celle(g.griglia.modello(), &KvaRowSetModel::cellaModificata);
    ASSERT_TRUE(tendinaLookup::scegli(&g.griglia, 1, "codice", "A2"));
    EXPECT_EQ(g.rs.value(1, "codice").toString(), "A2");
    ASSERT_EQ(celle.count(), 1);
    EXPECT_EQ(celle[0], (QVariantList{1, "codice"}));
    // Typing filters the drop-down by the start of the code, whatever the case.
    editor = tendinaLookup::apri(&g.griglia, 2, "codice");
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "a");
    EXPECT_EQ(editor->completer()->completionCount(), 2);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(tendinaLookup::apri(&g.griglia, 2, "articolo"));
    EXPECT_TRUE(cellaGriglia::apri(&g.griglia, 2, "articolo"));

    db().exec("INSERT INTO difetti_prova VALUES ('C1', 'Crepa', 3)");
    EXPECT_EQ(tendinaLookup::offerti(&g.griglia, 0, "codice").size(), 3);   // read once
    difetti->ricarica();
    EXPECT_EQ(tendinaLookup::offerti(&g.griglia, 0, "codice"), (QStringList{"A1", "A2", "B1", "C1"}));
}

TEST(Griglia, RigaCorrenteComeUnDataset) {
    GrigliaOrdine g;
    QSignalSpy cambi(&g.griglia, &KvaGriglia::rigaCorrenteCambiata);
    EXPECT_EQ(g.griglia.rigaCorrente(), 0);
    g.griglia.impostaRigaCorrente(2);
    ASSERT_EQ(cambi.count(), 1);
    EXPECT_EQ(cambi.last().at(0).toInt(), 2);
    // New data: the first row, announced even when the index is the same.
    g.griglia.modello()->sostituisci(prova::righeOrdine());
    EXPECT_EQ(g.griglia.rigaCorrente(), 0);
    ASSERT_EQ(cambi.count(), 2);
    g.griglia.modello()->sostituisci(prova::righeOrdine());
    EXPECT_EQ(cambi.count(), 3);
    EXPECT_EQ(cambi.last().at(0).toInt(), 0);
    // An edit keeps the row and announces nothing.
    g.griglia.modello()->setData(g.griglia.modello()->index(0, 1), "Perno");
    EXPECT_EQ(cambi.count(), 3);
    // No rows, no current row.
    g.griglia.modello()->sostituisci(prova::righeLette({{"codice", prova::Text}}, {}));
    EXPECT_EQ(g.griglia.rigaCorrente(), -1);
    EXPECT_EQ(cambi.last().at(0).toInt(), -1);
}

TEST(Griglia, PiedeConLaSuaMaschera) {
    GrigliaOrdine g;
    g.griglia.impostaSomma("importo", TipoSomma::Somma);
    g.griglia.impostaSomma("codice", TipoSomma::Conteggio);
    g.griglia.modello()->modificaColonna(3, [](ColonnaGriglia& c) { c.mascheraPiede = "TOT #,##0.00##"; });
    g.griglia.modello()->modificaColonna(0, [](ColonnaGriglia& c) { c.mascheraPiede = "Tot: 0"; });
    EXPECT_EQ(g.griglia.testoPiede("importo"), "TOT 1.234,805");
    EXPECT_EQ(g.griglia.testoPiede("codice"), "Tot: 4");
    g.griglia.modello()->scrivi(2, "importo", dec("1000"));
    EXPECT_EQ(g.griglia.testoPiede("importo"), "TOT 1.000,30");
}

TEST(Griglia, ImmagineDellaCellaDallaSuaRiga) {
    GrigliaOrdine g;
    g.griglia.modello()->modificaColonna(2, [](ColonnaGriglia& c) {
        c.immagine = [](const RowSet& r, int riga) { return r.at(riga, "evasa").asBoolean() ? 20 : -1; };
        c.soloImmagine = true;
    });
    const QModelIndex evasa = g.griglia.modello()->index(0, 2), aperta = g.griglia.modello()->index(1, 2);
    EXPECT_EQ(evasa.data(KvaRowSetModel::RuoloImmagine).toInt(), 20);
    EXPECT_FALSE(evasa.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(aperta.data(KvaRowSetModel::RuoloImmagine).toInt(), -1);
    EXPECT_FALSE(aperta.data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(evasa.data(Qt::DisplayRole).toString().isEmpty());
    // Without a picture the cell shows its value only.
    EXPECT_EQ(g.griglia.modello()->index(0, 0).data(KvaRowSetModel::RuoloImmagine).toInt(), -1);
    EXPECT_EQ(g.griglia.modello()->index(0, 0).data(Qt::DisplayRole).toString(), "R1");
}

TEST(Griglia, FiltroDelleRigheMostrate) {
    GrigliaOrdine g;
    QString articolo = "Vite";
    g.griglia.impostaFiltroRighe([&](int r) { return g.rs.at(r, "articolo").asString() == articolo; });
    EXPECT_EQ(g.griglia.righeVisualizzate(), (std::vector<int>{0, 2}));
    articolo = "Dado";
    g.griglia.rifiltra();
    EXPECT_EQ(g.griglia.righeVisualizzate(), (std::vector<int>{1}));
    EXPECT_EQ(g.griglia.rigaCorrente(), 1);
    // A row added that passes shows at once; the others stay in the row set.
    const int nuova = g.griglia.modello()->aggiungiRiga();
    g.griglia.modello()->scrivi(nuova, "articolo", "Dado");
    EXPECT_EQ(g.griglia.righeVisualizzate(), (std::vector<int>{1, nuova}));
    EXPECT_EQ(g.rs.rowCount(), 5);
    g.griglia.impostaFiltroRighe({});
    EXPECT_EQ(g.griglia.righeVisualizzate().size(), 5u);
}

TEST(Griglia, CasellaDiRaggruppamento) {
    GrigliaOrdine g;
    EXPECT_FALSE(g.griglia.casellaRaggruppamentoVisibile());
    g.griglia.mostraCasellaRaggruppamento(true);
    EXPECT_TRUE(g.griglia.casellaRaggruppamentoVisibile());
    QWidget* casella = g.griglia.casellaRaggruppamento();
    EXPECT_NE(casella->findChild<QLabel*>("lblRaggruppamento"), nullptr);
    // A header dropped on the box groups after the fields already there.
    QMimeData altro;
    altro.setText("articolo");
    EXPECT_FALSE(g.griglia.rilascioSullaCasella(&altro));
    QMimeData dati;
    dati.setData("application/x-kanvatra-colonna", "articolo");
    EXPECT_TRUE(g.griglia.rilascioSullaCasella(&dati));
    EXPECT_EQ(g.griglia.campiRaggruppamento(), QStringList{"articolo"});
    g.griglia.aggiungiRaggruppamento("evasa");
    g.griglia.aggiungiRaggruppamento("articolo");
    EXPECT_EQ(g.griglia.campiRaggruppamento(), (QStringList{"articolo", "evasa"}));
    auto* pulsante = casella->findChild<QToolButton*>("btnGruppo_articolo");
    ASSERT_NE(pulsante, nullptr);
    EXPECT_EQ(pulsante->text(), "Articolo");
    pulsante->click();
    EXPECT_EQ(g.griglia.campiRaggruppamento(), QStringList{"evasa"});
    EXPECT_EQ(casella->findChild<QLabel*>("lblRaggruppamento"), nullptr);
}

TEST(Griglia, RigheAltaQuantoIlLoroTesto) {
    GrigliaOrdine g;
    g.rs.setValue(1, "articolo", "Dado esagonale autobloccante zincato a caldo per bulloni di fondazione");
    g.griglia.vista()->setColumnWidth(1, 60);
    g.griglia.resize(600, 300);
    g.griglia.show();
    const int una = g.griglia.vista()->visualRect(g.griglia.indiceVista(1, 1)).height();
    g.griglia.impostaRigheAdattate(true);
    QApplication::processEvents();
    const int alta = g.griglia.vista()->visualRect(g.griglia.indiceVista(1, 1)).height();
    EXPECT_GT(alta, 2 * una);
    EXPECT_EQ(g.griglia.vista()->visualRect(g.griglia.indiceVista(0, 1)).height(), una);
}

TEST(Griglia, TestoDelTrascinamentoDallaCella) {
    GrigliaOrdine g;
    EXPECT_TRUE(g.griglia.testoTrascinamento(0, 1).isEmpty());
    g.griglia.impostaTestoTrascinamento(
        [&](int r, int c) { return g.rs.at(r, "codice").asString() + " per " + QString::number(c); });
    EXPECT_EQ(g.griglia.testoTrascinamento(2, 3), "R3 per 3");
    EXPECT_TRUE(g.griglia.testoTrascinamento(-1, 3).isEmpty());
}

// Order lines whose columns ask for more room than a narrow view has: a code
// asking for less than its caption, a long description, a price.
struct GrigliaStretta {
    RowSet rs = prova::righeOrdine();
    KvaGriglia g;
    QHeaderView* h = g.vista()->header();
    GrigliaStretta() {
        rs.setValue(0, "articolo", "Dado esagonale autobloccante zincato a caldo per bulloni di fondazione");
        g.impostaRowSet(&rs);
        g.modello()->impostaColonne({colonnaGriglia("codice", "Codice articolo", 40),
                                     colonnaGriglia("articolo", "Articolo", 300),
                                     colonnaGriglia("importo", "Importo", 200, {.formato = {.decimali = 2}})});
        g.resize(780, 300);   // what the test screen holds
        g.show();
    }
    void larga(int larghezza) {
        g.resize(larghezza, 300);
        QCoreApplication::processEvents();
    }
    int spazio() const { return g.vista()->viewport()->width(); }
    // What a column needs for its caption and for the text of a cell, as the
    // style draws them.
    int perDidascalia(int c) const {
        return h->fontMetrics().horizontalAdvance(g.modello()->headerData(c, Qt::Horizontal).toString()) +
               2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    }
    int perCella(int riga, int c) const {
        return g.vista()->fontMetrics().horizontalAdvance(g.modello()->index(riga, c).data().toString()) +
               2 * (g.vista()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g.vista()) + 1);
    }
};

// Columns wider together than the view give room, each in proportion to what
// it has beyond its caption and its typical content, and no further: beyond
// that the view scrolls sideways; when the view grows they grow back.
TEST(Griglia, LeColonneSiStringonoFinoADidascaliaEContenuto) {
    GrigliaStretta s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.g));
    // Room enough: the widths asked for, but never narrower than the caption.
    EXPECT_GE(s.h->sectionSize(0), s.perDidascalia(0));
    EXPECT_EQ(s.h->sectionSize(1), 300);
    EXPECT_EQ(s.h->sectionSize(2), 200);

    s.larga(500);
    EXPECT_EQ(s.h->length(), s.spazio());
    EXPECT_GE(s.h->sectionSize(0), s.perDidascalia(0));
    EXPECT_LT(s.h->sectionSize(1), 300);
    EXPECT_LT(s.h->sectionSize(2), 200);
    for (int r = 0; r < s.rs.rowCount(); ++r) EXPECT_GE(s.h->sectionSize(2), s.perCella(r, 2)) << r;

    s.larga(200);
    EXPECT_GT(s.h->length(), s.spazio());
    EXPECT_TRUE(s.g.vista()->horizontalScrollBar()->isVisible());
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(s.h->sectionSize(c), s.perDidascalia(c)) << c;
        EXPECT_EQ(s.h->sectionSize(c), s.g.larghezzaMinima(c)) << c;
    }
    for (int r = 0; r < s.rs.rowCount(); ++r) EXPECT_GE(s.h->sectionSize(2), s.perCella(r, 2)) << r;
    // A long description keeps a readable part, not the whole text.
    EXPECT_GE(s.h->sectionSize(1), s.perCella(1, 1));
    EXPECT_LT(s.h->sectionSize(1), s.perCella(0, 1));
    // The layout kept is the one asked for, not the narrowed one.
    EXPECT_EQ(s.g.layoutColonne().larghezze.value("articolo"), 300);

    s.larga(780);
    EXPECT_EQ(s.h->sectionSize(1), 300);
    EXPECT_EQ(s.h->sectionSize(2), 200);
    EXPECT_FALSE(s.g.vista()->horizontalScrollBar()->isVisible());
}

// "Adatta" fills a wide view in proportion to the widths asked for, narrows
// in a small one no more than without it, and once off gives the widths back.
TEST(Griglia, AdattaRiempieLaVistaSenzaTagliareLeDidascalie) {
    GrigliaStretta s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.g));
    s.g.impostaLarghezzaAutomatica(true);
    EXPECT_EQ(s.h->length(), s.spazio());
    EXPECT_GT(s.h->sectionSize(1), 300);
    EXPECT_NEAR(double(s.h->sectionSize(1)) / s.h->sectionSize(2), 300.0 / 200.0, 0.02);
    s.larga(200);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s.h->sectionSize(c), s.g.larghezzaMinima(c)) << c;
    s.larga(780);
    s.g.impostaLarghezzaAutomatica(false);
    EXPECT_EQ(s.h->sectionSize(1), 300);
    EXPECT_EQ(s.h->sectionSize(2), 200);
}

// A column the user drags narrower than its caption stays as he left it
// when the view is resized; one the window narrows does not.
TEST(Griglia, LaLarghezzaSceltaDallUtenteResta) {
    GrigliaStretta s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.g));
    QWidget* intestazione = s.h->viewport();
    const int bordo = s.h->sectionViewportPosition(2) + s.h->sectionSize(2) - 1;
    const int y = s.h->height() / 2;
    auto mouse = [&](QEvent::Type tipo, int x, Qt::MouseButtons tasti) {
        QMouseEvent e(tipo, QPointF(x, y), intestazione->mapToGlobal(QPointF(x, y)), Qt::LeftButton, tasti,
                      Qt::NoModifier);
        QApplication::sendEvent(intestazione, &e);
    };
    mouse(QEvent::MouseButtonPress, bordo, Qt::LeftButton);
    mouse(QEvent::MouseMove, bordo - 190, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, bordo - 190, Qt::NoButton);
    const int scelta = s.h->sectionSize(2);
    ASSERT_LT(scelta, s.perDidascalia(2));
    s.larga(700);
    s.larga(780);
    EXPECT_EQ(s.h->sectionSize(2), scelta);
    s.g.vista()->setColumnWidth(2, scelta + 5);
    EXPECT_GE(s.h->sectionSize(2), s.perDidascalia(2));
}

// The grid's delegate, counting the cells it measures by column. Row 0 is
// left out: the view itself asks it for its rows' height.
class DelegatoContato : public DelegatoGriglia {
public:
    using DelegatoGriglia::DelegatoGriglia;
    mutable QHash<int, int> misurate;
    QSize sizeHint(const QStyleOptionViewItem& opzioni, const QModelIndex& indice) const override {
        if (indice.row() > 0) ++misurate[indice.column()];
        return DelegatoGriglia::sizeHint(opzioni, indice);
    }
};

// A column's narrowest width is measured once for the rows it holds: a change
// of one column measures that column again, not the others; columns hidden
// and shown again, by the window or by the user, are not measured again; a
// new font measures them all in it.
TEST(Griglia, OgniColonnaMisurataUnaVoltaPerLeSueRighe) {
    GrigliaStretta s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.g));
    auto* delegato = new DelegatoContato(s.g.vista());
    s.g.vista()->setItemDelegate(delegato);
    s.g.modello()->aggiorna();
    const int righe = s.rs.rowCount() - 1;
    EXPECT_EQ(delegato->misurate.value(0), righe);
    EXPECT_EQ(delegato->misurate.value(2), righe);
    // The long description of the first row already asks for all the room
    // a typical content gets: the rows after it are not measured.
    EXPECT_EQ(delegato->misurate.value(1), 0);

    delegato->misurate.clear();
    s.g.modello()->modificaColonna(2, [](ColonnaGriglia& c) { c.formato.decimali = 4; });
    QCoreApplication::processEvents();
    EXPECT_EQ(delegato->misurate.value(0), 0);
    EXPECT_EQ(delegato->misurate.value(1), 0);
    EXPECT_EQ(delegato->misurate.value(2), righe);
    s.larga(200);
    for (int r = 0; r < s.rs.rowCount(); ++r) EXPECT_GE(s.h->sectionSize(2), s.perCella(r, 2)) << r;

    delegato->misurate.clear();
    s.g.modello()->impostaVisibilita(0, false);
    s.h->setSectionHidden(1, true);
    s.larga(780);
    s.h->setSectionHidden(1, false);
    s.g.modello()->impostaVisibilita(0, true);
    s.larga(200);
    EXPECT_TRUE(delegato->misurate.isEmpty());
    EXPECT_FALSE(s.h->isSectionHidden(0));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s.h->sectionSize(c), s.g.larghezzaMinima(c)) << c;

    const int prima = s.g.larghezzaMinima(2);
    QFont grande = s.g.vista()->font();
    grande.setPointSizeF(grande.pointSizeF() * 2);
    s.g.vista()->setFont(grande);
    s.larga(201);
    EXPECT_GT(s.g.larghezzaMinima(2), prima);
    for (int r = 0; r < s.rs.rowCount(); ++r) EXPECT_GE(s.h->sectionSize(2), s.perCella(r, 2)) << r;
}

// Columns asking for 80 pixels in a view that "Adatta" fills, with captions
// that wrap at 80 and not at the width the fit gives, rows as high as their
// text and a header as high as its captions: new rows put the columns back at
// the widths asked for and fit them once, when they are all in place (the
// fit after each column made the header grow and shrink once per column, and
// every change laid the rows out and measured them again).
TEST(Griglia, NuoveRigheAdattanoLeColonneUnaVoltaAlLoroPosto) {
    RowSet rs = prova::righeOrdine();
    KvaGriglia g;
    g.impostaRowSet(&rs);
    std::vector<ColonnaGriglia> colonne;
    for (const char* campo : {"codice", "articolo", "quantita", "importo", "data", "evasa"})
        colonne.push_back(colonnaGriglia(campo, QStringLiteral("Settimana dell'anno %1").arg(colonne.size() + 1), 80));
    g.modello()->impostaColonne(std::move(colonne));
    auto* delegato = new DelegatoContato(g.vista());
    g.vista()->setItemDelegate(delegato);
    g.impostaRigheAdattate(true);
    QHeaderView* h = g.vista()->header();
    intestazioneAdattata::Imposta(h);
    g.impostaLarghezzaAutomatica(true);
    g.resize(1000, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QCoreApplication::processEvents();
    std::vector<int> larghe;
    for (int c = 0; c < 6; ++c) larghe.push_back(h->sectionSize(c));
    ASSERT_GT(larghe[0], 120);
    const int unaRiga = h->height();

    struct Ridimensionamenti : QObject {
        int volte = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            volte += e->type() == QEvent::Resize;
            return false;
        }
    } intestazione;
    h->installEventFilter(&intestazione);
    delegato->misurate.clear();
    g.modello()->aggiorna();
    g.vista()->viewport()->repaint();
    h->removeEventFilter(&intestazione);
    EXPECT_LE(intestazione.volte, 2);
    // Each column: its cells sampled for its width, the rows laid out by the
    // reset and once more after the fit.
    const int righe = rs.rowCount() - 1;
    for (int c = 0; c < 6; ++c) EXPECT_LE(delegato->misurate.value(c), 3 * righe) << c;
    for (int c = 0; c < 6; ++c) EXPECT_EQ(h->sectionSize(c), larghe[size_t(c)]) << c;
    EXPECT_EQ(h->minimumHeight(), intestazioneAdattata::AltezzaNecessaria(h));
    EXPECT_EQ(h->height(), unaRiga);
}

// A header as high as its tallest caption follows each section's width,
// visibility and caption.
TEST(Griglia, IntestazioneAltaQuantoLaSuaDidascaliaPiuAlta) {
    QStandardItemModel modello(2, 4);
    modello.setHorizontalHeaderLabels({"Codice", "Descrizione dell'articolo", "Settimana 12", "Q.tà"});
    QTreeView vista;
    vista.setModel(&modello);
    QHeaderView* h = vista.header();
    h->setStretchLastSection(false);
    intestazioneAdattata::Imposta(h);
    vista.resize(800, 300);
    vista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&vista));
    for (int c = 0; c < 4; ++c) h->resizeSection(c, 200);
    const int unaRiga = h->minimumHeight();
    EXPECT_EQ(unaRiga, intestazioneAdattata::AltezzaNecessaria(h));
    h->resizeSection(1, 40);
    const int strette = h->minimumHeight();
    EXPECT_GT(strette, unaRiga);
    h->resizeSection(2, 40);
    EXPECT_EQ(h->minimumHeight(), intestazioneAdattata::AltezzaNecessaria(h));
    h->setSectionHidden(1, true);
    EXPECT_EQ(h->minimumHeight(), intestazioneAdattata::AltezzaNecessaria(h));
    h->resizeSection(2, 200);
    EXPECT_EQ(h->minimumHeight(), unaRiga);
    h->setSectionHidden(1, false);
    EXPECT_EQ(h->minimumHeight(), strette);
    modello.setHeaderData(1, Qt::Horizontal, "Art.");
    EXPECT_EQ(h->minimumHeight(), intestazioneAdattata::AltezzaNecessaria(h));
    EXPECT_LT(h->minimumHeight(), strette);
    QCoreApplication::processEvents();
    EXPECT_EQ(h->height(), h->minimumHeight());
}

// The grid's own delegate measures a text once: the same rows loaded again
// narrow the columns as before, a text changed in a cell is measured anew,
// and the texts measured in the old font measure again in a new one. A
// column's own delegate, which may draw another text, is asked every time.
TEST(Griglia, IlTestoGiaMisuratoNonSiMisuraDiNuovo) {
    GrigliaStretta s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.g));
    s.larga(200);
    const int importo = s.g.larghezzaMinima(2);
    s.g.modello()->aggiorna();
    s.larga(201);
    EXPECT_EQ(s.g.larghezzaMinima(2), importo);

    s.rs.setValue(1, "importo", 123456789.25);
    s.g.modello()->aggiorna();
    s.larga(200);
    EXPECT_GT(s.g.larghezzaMinima(2), importo);
    for (int r = 0; r < s.rs.rowCount(); ++r) EXPECT_GE(s.h->sectionSize(2), s.perCella(r, 2)) << r;

    const int codice = s.g.larghezzaMinima(0);
    QFont grande = s.g.vista()->font();
    grande.setPointSizeF(grande.pointSizeF() * 2);
    s.g.vista()->setFont(grande);
    s.g.modello()->aggiorna();
    s.larga(201);
    EXPECT_GT(s.g.larghezzaMinima(0), codice);
    for (int c = 0; c < 3; c += 2)
        for (int r = 0; r < s.rs.rowCount(); ++r) EXPECT_GE(s.h->sectionSize(c), s.perCella(r, c)) << c << " " << r;

    auto* proprio = new DelegatoContato(s.g.vista());
    s.g.vista()->setItemDelegateForColumn(2, proprio);
    s.g.modello()->aggiorna();
    EXPECT_EQ(proprio->misurate.value(2), s.rs.rowCount() - 1);

    // A computed text is measured as the delegate draws it, changed or not.
    QString calcolato = QStringLiteral("1");
    s.g.vista()->setItemDelegateForColumn(2, new DelegatoCalcolato([&](int) { return calcolato; }, s.g.vista()));
    s.g.modello()->aggiorna();
    s.larga(200);
    const int corto = s.g.larghezzaMinima(2);
    calcolato = QStringLiteral("Totale 99.999,99");
    s.g.modello()->aggiorna();
    s.larga(201);
    EXPECT_GE(s.g.larghezzaMinima(2), s.g.vista()->fontMetrics().horizontalAdvance(calcolato));
    EXPECT_GT(s.g.larghezzaMinima(2), corto);
}

namespace {

// A tree view's own options for its cells, as it passes them to a delegate.
class VistaOpzioni : public QTreeView {
public:
    QStyleOptionViewItem opzioni() const {
        QStyleOptionViewItem o;
        initViewItemOption(&o);
        return o;
    }
};

QImage cellaDisegnata(const QAbstractItemDelegate& delegato, const QStyleOptionViewItem& o, const QModelIndex& i) {
    QImage immagine(o.rect.size() + QSize(20, 8), QImage::Format_ARGB32_Premultiplied);
    immagine.fill(Qt::white);
    QPainter p(&immagine);
    delegato.paint(&p, o, i);
    return immagine;
}

}  // namespace

// The grid's delegate draws a cell of plain text from a text it shaped once,
// and keeps its measure: the cell comes out pixel for pixel as the style
// draws it and measures as the style measures it, in every alignment, font,
// colour and state, and so do the cells the style still draws itself
// (elided, several lines, the focused one).
TEST(Griglia, UnaCellaDiTestoSiDisegnaComeLaDisegnaLoStile) {
    VistaOpzioni vista;
    vista.resize(300, 200);
    vista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&vista));
    QFont grassetto = vista.font();
    grassetto.setBold(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8);
    tahoma.setItalic(true);
    tahoma.setUnderline(true);
    struct Caso {
        const char* nome;
        QString testo;
        Qt::Alignment allineamento = Qt::AlignLeft | Qt::AlignVCenter;
        QFont font;
        QStyle::State stato;
        QColor sfondo{}, colore{};
    };
    const QStyle::State attiva = QStyle::State_Enabled | QStyle::State_Active;
    const std::vector<Caso> casi{
        {"testo", "Vite M6 zincata", {}, vista.font(), attiva},
        {"numero", "1.234,50", Qt::AlignRight | Qt::AlignVCenter, vista.font(), attiva},
        {"centrato", "pz", Qt::AlignCenter, vista.font(), attiva},
        {"in alto", "pz", Qt::AlignLeft | Qt::AlignTop, vista.font(), attiva},
        {"in basso a destra", "12", Qt::AlignRight | Qt::AlignBottom, vista.font(), attiva},
        {"grassetto a colori", "Da evadere", {}, grassetto, attiva, QColor(255, 255, 180), QColor(Qt::red)},
        {"altro font", "Ordine 2024/001", {}, tahoma, attiva},
        {"selezionata", "Vite M6", {}, vista.font(), attiva | QStyle::State_Selected},
        {"selezionata a destra", "7", Qt::AlignRight | Qt::AlignVCenter, vista.font(),
         attiva | QStyle::State_Selected, QColor(Qt::yellow)},
        {"selezionata, finestra non attiva", "Vite M6", {}, vista.font(),
         QStyle::State_Enabled | QStyle::State_Selected},
        {"disabilitata", "Vite M6", {}, vista.font(), QStyle::State_Active},
        {"vuota con sfondo", "", {}, vista.font(), attiva, QColor(Qt::green)},
        {"senza testo", QString(), {}, vista.font(), attiva},
        {"con il fuoco", "Vite M6", {}, vista.font(), attiva | QStyle::State_HasFocus | QStyle::State_Selected},
        {"troncata", "Dado esagonale autobloccante zincato a caldo", {}, vista.font(), attiva},
        {"su due righe", "prima\nseconda", {}, vista.font(), attiva},
        {"accenti e simboli", QString::fromUtf8("Perché € 1.000 – àèìòù"), {}, vista.font(), attiva},
    };
    QStandardItemModel modello(int(casi.size()), 1);
    for (size_t r = 0; r < casi.size(); ++r) {
        const Caso& c = casi[r];
        QStandardItem* cella = modello.item(int(r), 0);
        if (!cella) modello.setItem(int(r), 0, cella = new QStandardItem);
        if (!c.testo.isNull()) cella->setText(c.testo);
        cella->setTextAlignment(c.allineamento);
        cella->setFont(c.font);
        if (c.sfondo.isValid()) cella->setBackground(c.sfondo);
        if (c.colore.isValid()) cella->setForeground(c.colore);
    }
    vista.setModel(&modello);
    DelegatoGriglia griglia(&vista);
    QStyledItemDelegate stile(&vista);
    for (size_t r = 0; r < casi.size(); ++r) {
        QStyleOptionViewItem o = vista.opzioni();
        o.rect = QRect(6, 3, 120, vista.fontMetrics().height() + 6);
        o.state = casi[r].stato;
        const QModelIndex i = modello.index(int(r), 0);
        const QImage attesa = cellaDisegnata(stile, o, i);
        EXPECT_EQ(cellaDisegnata(griglia, o, i), attesa) << casi[r].nome;
        EXPECT_EQ(griglia.sizeHint(o, i), stile.sizeHint(o, i)) << casi[r].nome;
        // The second time from the text and the measure kept.
        EXPECT_EQ(cellaDisegnata(griglia, o, i), attesa) << casi[r].nome << ", di nuovo";
        EXPECT_EQ(griglia.sizeHint(o, i), stile.sizeHint(o, i)) << casi[r].nome << ", di nuovo";
    }
}
