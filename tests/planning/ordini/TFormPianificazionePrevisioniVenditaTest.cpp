#include "core/Dialoghi.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "planning/ordini/PianificazioneOrdiniTestComune.h"
#include "planning/ordini/TFormPianificazionePrevisioniVendita.h"
#include "planning/ordini/pianificazioneOrdini.h"
#include "support/ProcessoFiglio.h"
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace po = pianificazioneOrdini;

namespace {

// The lines of CL1 around the turn of the years 2025 to 2027, of both kinds
// of state, and the planning links that make them planned or not.
class PivotOrdiniTest : public PianificazioneOrdiniDbTest {
protected:
    void SetUp() override {
        PianificazioneOrdiniDbTest::SetUp();
        riga(1, 1, "A", 0, 5, QDate(2025, 12, 31));   // ISO week 1 of 2026, December 2025
        riga(1, 2, "A", 0, 3, QDate(2026, 1, 2));     // week 1, January
        riga(1, 3, "A", 0, 4, QDate(2027, 1, 1));     // ISO week 53 of 2026, January 2027
        riga(1, 4, "A", 1, 2, QDate(2026, 3, 10));    // second revision: a row of its own
        riga(1, 5, "A", 0, 9, QDate(2026, 3, 11), 1); // delivered
        riga(1, 6, "A", 0, 9, QDate(2026, 3, 12), 2); // cancelled
        riga(1, 7, "B", 0, 6, QDate(2026, 3, 12));
        riga(1, 8, "B", 0, 4, QDate(2026, 3, 13), 0, 7);   // split copy of line 7: meets line 7's link
        riga(1, 9, "B", 0, 1, QDate(2026, 5, 4));
        riga(2, 1, "B", 0, 50, QDate(2026, 3, 12));   // another customer
        legame(1, 2, 100);   // planned
        legame(1, 7, 101);
        legame(1, 9, QVariant());   // a link without id_ppp: not planned
    }
    // The window loaded for CL1 in 2026, as "Elabora Dati" does.
    static void elabora(TFormPianificazionePrevisioniVendita& f) {
        f.editAnno->setCurrentText("2026");
        f.editCodiceCliente->setCurrentText("CL1");
        f.btnElaboraDati->click();
    }
    // The 1250 of B in May 2026, week 19.
    void quantitaLarga() {
        db().exec("UPDATE ordini_clienti_righe SET quantita = 1250 WHERE id_ordine_cliente = 1 AND numero_riga = 9");
    }
    // "article/revision: period=Q/P ..." of the non-zero periods.
    QStringList leggi(po::TipoPeriodo tipo, int anno, const QString& cliente = "CL1") {
        const RowSet p = po::LeggiPivot(db(), tipo, anno, cliente);
        const int n = po::NumeroPeriodi(tipo, anno);
        EXPECT_EQ(p.columnCount(), 3 + 2 * n);
        QStringList t;
        for (int i = 0; i < p.rowCount(); ++i) {
            QString r = p.at(i, "codice_articolo").asString() + "/" + p.at(i, "revisione_articolo").asString() + ":";
            for (int k = 1; k <= n; ++k) {
                const Decimal q = p.at(i, po::CampoPeriodo(tipo, k, false)).asDecimal();
                if (!q.isZero())
                    r += QString(" %1=%2/%3").arg(k).arg(q.toString(), p.at(i, po::CampoPeriodo(tipo, k, true)).asDecimal().toString());
            }
            t << r;
        }
        return t;
    }
};

}  // namespace

TEST_F(PivotOrdiniTest, SettimaneIsoDellAnnoScelto) {
    // 2026 has 53 weeks (1 January is a Thursday): 31 December 2025 counts in
    // its week 1, 1 January 2027 in its week 53.
    EXPECT_EQ(po::NumeroPeriodi(po::TipoPeriodo::Settimane, 2026), 53);
    EXPECT_EQ(leggi(po::TipoPeriodo::Settimane, 2026),
              QStringList({"A/0: 1=8/3 53=4/0", "A/1: 11=2/0", "B/0: 11=10/10 19=1/0"}));
    EXPECT_EQ(leggi(po::TipoPeriodo::Settimane, 2025), QStringList());
    EXPECT_EQ(leggi(po::TipoPeriodo::Settimane, 2027), QStringList());
}

TEST_F(PivotOrdiniTest, MesiDellAnnoSolare) {
    EXPECT_EQ(leggi(po::TipoPeriodo::Mesi, 2026),
              QStringList({"A/0: 1=3/3", "A/1: 3=2/0", "B/0: 3=10/10 5=1/0"}));
    EXPECT_EQ(leggi(po::TipoPeriodo::Mesi, 2025), QStringList({"A/0: 12=5/0"}));
    EXPECT_EQ(leggi(po::TipoPeriodo::Mesi, 2026, "CL2"), QStringList({"B/0: 3=50/0"}));
    EXPECT_EQ(leggi(po::TipoPeriodo::Mesi, 2026, "CL3"), QStringList());
}

TEST(PivotOrdiniStili, ColoreDellaCasella) {
    struct Caso {
        int q, p;
        const char* stile;
    };
    for (auto [q, p, stile] : {Caso{0, 0, "cxStyleCasellaBianca"}, {-1, -1, "cxStyleCasellaBianca"},
                               {5, 5, "cxStyleCasellaVerde"}, {5, 0, "cxStyleCasellaRossa"},
                               {5, 2, "cxStyleCasellaGialla"}})
        EXPECT_EQ(po::StileCasella(Decimal(q), Decimal(p)), QString(stile)) << q << " " << p;
}

TEST_F(PivotOrdiniTest, FinestraCaricaEColora) {
    TFormPianificazionePrevisioniVendita f;
    f.editAnno->setCurrentText("2026");
    f.btnElaboraDati->click();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().testo, "Inserire Codice Cliente");
    EXPECT_EQ(f.PivotMesi().rowCount(), 0);

    f.editCodiceCliente->setCurrentText("CL1");
    EXPECT_EQ(f.editRagSociale->text(), "Uno");
    f.btnElaboraDati->click();
    ASSERT_EQ(f.PivotMesi().rowCount(), 3);
    EXPECT_EQ(f.gridMesi->modello()->columnCount(), 15);
    EXPECT_EQ(f.gridMesi->modello()->colonna(5).didascalia, "Marzo");
    const auto stile = [&](int riga, int pos) { return f.StileCella(po::TipoPeriodo::Mesi, riga, pos); };
    EXPECT_EQ(stile(0, 3), "cxStyleCasellaVerde");   // A/0 January
    EXPECT_EQ(stile(1, 5), "cxStyleCasellaRossa");   // A/1 March
    EXPECT_EQ(stile(2, 5), "cxStyleCasellaVerde");   // B March: 6 planned + its split copy of 4
    EXPECT_EQ(stile(2, 7), "cxStyleCasellaRossa");   // B May: a link without id_ppp
    EXPECT_EQ(stile(2, 4), "cxStyleCasellaBianca");
    EXPECT_EQ(stile(2, 1), "cxStyle1");

    // Weeks keep the customer of the last load, even when another is typed.
    f.editCodiceCliente->setCurrentText("CL2");
    f.editTipoPeriodo->setCurrentText("SETTIMANE");
    EXPECT_TRUE(f.gridMesi->isHidden());
    EXPECT_EQ(f.gridSettimane->modello()->columnCount(), 3 + 53);
    ASSERT_EQ(f.PivotSettimane().rowCount(), 3);
    EXPECT_EQ(f.gridSettimane->modello()->colonna(3).didascalia, "Settimana 1");
    EXPECT_EQ(f.StileCella(po::TipoPeriodo::Settimane, 0, 3), "cxStyleCasellaGialla");   // 8 of which 3 planned
}

// A description longer than its column makes its row taller, the others stay one line.
TEST_F(PivotOrdiniTest, RigheAlteQuantoIlLoroTesto) {
    db().exec("UPDATE articoli SET descrizione_articolo = repeat('Profilato estruso anodizzato ', 6)"
              " WHERE codice_articolo = 'B'");
    TFormPianificazionePrevisioniVendita f;
    f.show();
    elabora(f);
    ASSERT_EQ(f.PivotMesi().rowCount(), 3);
    QApplication::processEvents();
    auto altezza = [&](int riga) { return f.gridMesi->vista()->visualRect(f.gridMesi->indiceVista(riga, 2)).height(); };
    EXPECT_EQ(f.PivotMesi().at(2, "codice_articolo").asString(), "B");
    EXPECT_GT(altezza(2), 2 * altezza(0));
    EXPECT_EQ(altezza(0), altezza(1));
}

// On a 1366×768 screen no column is cut below its caption's longest word
// (captions wrap, the header grows to show them whole) nor a period below a
// quantity such as "1.250": the months fit the view, the weeks scroll
// sideways.
TEST_F(PivotOrdiniTest, IntestazioniEColonneLeggibiliSuSchermoPiccolo) {
    quantitaLarga();
    TFormPianificazionePrevisioniVendita f;
    f.resize(1366, 768);
    f.show();
    elabora(f);
    struct Caso {
        const char* tipo;
        KvaGriglia* griglia;
        int periodi;
        int colonnaQuantita;   // May, week 19
        bool tuttoInVista;
    };
    for (const Caso& caso : {Caso{"MESI", f.gridMesi, 12, 2 + 5, true}, Caso{"SETTIMANE", f.gridSettimane, 53, 2 + 19, false}}) {
        f.editTipoPeriodo->setCurrentText(caso.tipo);
        QApplication::processEvents();
        QTreeView* vista = caso.griglia->vista();
        ASSERT_TRUE(vista->isVisible()) << caso.tipo;
        QHeaderView* h = vista->header();
        const QFontMetrics fm(vista->font());
        QFont grassetto = h->font();
        grassetto.setBold(true);
        const QFontMetrics fmIntestazione(grassetto);
        const QString shown = caso.griglia->indiceVista(2, caso.colonnaQuantita).data().toString();
        const QString quantita = shown.size() > 5 ? shown : QStringLiteral("1.250");
        const int margine = 2 * vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 2;
        for (int c = 0; c < 3 + caso.periodi; ++c) {
            ASSERT_FALSE(h->isSectionHidden(c)) << caso.tipo << " " << c;
            const QString didascalia = h->model()->headerData(c, Qt::Horizontal).toString();
            int parola = 0;
            for (const QString& p : didascalia.split(' ')) parola = std::max(parola, fmIntestazione.horizontalAdvance(p));
            EXPECT_GE(h->sectionSize(c), parola) << didascalia.toStdString();
            if (c >= 3) {
                EXPECT_GE(h->sectionSize(c), fm.horizontalAdvance(quantita) + margine) << caso.tipo << " " << c;
            }
            const int bordi = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            const QRect testo = fmIntestazione.boundingRect(QRect(0, 0, h->sectionSize(c) - bordi, 1000),
                                                           Qt::AlignCenter | Qt::TextWordWrap, didascalia);
            EXPECT_GE(h->height(), testo.height() + 4) << didascalia.toStdString();
        }
        EXPECT_TRUE(h->defaultAlignment() & Qt::TextWordWrap);
        EXPECT_EQ(h->length() <= vista->viewport()->width(), caso.tuttoInVista)
            << caso.tipo << " " << h->length() << " in " << vista->viewport()->width();
    }
    // Weeks 10 to 53 take two lines.
    EXPECT_GT(f.gridSettimane->vista()->header()->height(), f.gridSettimane->vista()->header()->sizeHint().height());
}

namespace {

// The class of every window the pivot shows while it lives, once each.
class FinestreAperte : public QObject {
public:
    QStringList classi;
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() != QEvent::ChildPolished) return false;
        QObject* figlio = static_cast<QChildEvent*>(evento)->child();
        if (!figlio->isWidgetType() || !static_cast<QWidget*>(figlio)->isWindow() || viste_.contains(figlio))
            return false;
        viste_.insert(figlio);
        connect(figlio, &QObject::destroyed, this, [this, figlio] { viste_.remove(figlio); });
        classi << figlio->metaObject()->className();
        return false;
    }

private:
    QSet<QObject*> viste_;
};

}  // namespace

// On the focused row the buttons "..." and "P" leave the quantity readable
// beside them in the narrow period cells a small screen gets, the value is
// painted in that room, and a click on each button opens its own window.
TEST_F(PivotOrdiniTest, PulsantiDellaRigaCorrenteLascianoLaQuantita) {
    if (QApplication::primaryScreen()->availableGeometry().width() < 1200) GTEST_SKIP() << "schermo stretto";
    quantitaLarga();
    TFormPianificazionePrevisioniVendita f;
    f.showMaximized();
    elabora(f);
    struct Caso {
        const char* tipo;
        KvaGriglia* griglia;
        int colonna;   // May, week 19: B's 1250, not planned
    };
    for (const Caso& caso : {Caso{"MESI", f.gridMesi, 2 + 5}, Caso{"SETTIMANE", f.gridSettimane, 2 + 19}}) {
        f.editTipoPeriodo->setCurrentText(caso.tipo);
        KvaGriglia* g = caso.griglia;
        QTreeView* vista = g->vista();
        ASSERT_EQ(g->rowSet()->rowCount(), 3) << caso.tipo;
        g->impostaRigaCorrente(2);
        vista->scrollTo(g->indiceVista(2, caso.colonna));
        QApplication::processEvents();
        const QString figura = g->indiceVista(2, caso.colonna).data().toString();
        ASSERT_FALSE(figura.isEmpty());
        const QRect cella = vista->visualRect(g->indiceVista(2, caso.colonna));
        const int margine = 2 * vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 2;
        const auto aree = pulsanteCella::AreePulsantiValore(cella, vista->fontMetrics(), {"...", "P"});
        ASSERT_EQ(aree.pulsanti.size(), 2);
        EXPECT_GE(aree.valore.width(), vista->fontMetrics().horizontalAdvance(figura) + margine) << caso.tipo;
        EXPECT_LT(aree.valore.right(), aree.pulsanti[0].left()) << caso.tipo;
        EXPECT_LT(aree.pulsanti[0].right(), aree.pulsanti[1].left()) << caso.tipo;
        EXPECT_LE(aree.pulsanti[1].right(), cella.right()) << caso.tipo;

        // The figure's ink lies in the value's room: the cell's background
        // alone there would leave it one colour.
        const QImage immagine = vista->viewport()->grab(aree.valore).toImage();
        const QRgb sfondo = immagine.pixel(1, 1);
        int diversi = 0;
        for (int y = 0; y < immagine.height(); ++y)
            for (int x = 0; x < immagine.width(); ++x) diversi += immagine.pixel(x, y) != sfondo;
        EXPECT_GT(diversi, 10) << caso.tipo;

        // Each button opens its own window; the value opens none. Closing the
        // detail window reloads the pivot: the cell is found again.
        FinestreAperte aperte;
        f.installEventFilter(&aperte);
        for (int clic : {0, 1, 2}) {
            g->impostaRigaCorrente(2);
            vista->scrollTo(g->indiceVista(2, caso.colonna));
            QApplication::processEvents();
            const auto adesso = pulsanteCella::AreePulsantiValore(vista->visualRect(g->indiceVista(2, caso.colonna)),
                                                                   vista->fontMetrics(), {"...", "P"});
            QTest::mouseClick(vista->viewport(), Qt::LeftButton, {},
                              clic < 2 ? adesso.pulsanti[clic].center() : adesso.valore.center());
        }
        f.removeEventFilter(&aperte);
        EXPECT_EQ(aperte.classi.join(", ").toStdString(),
                  "TFormPianificazioneOrdiniDettaglio, TFormPianificazioneOrdiniRiepilogoTempi")
            << caso.tipo;
    }
}

TEST(PivotOrdiniSchermo, PulsantiDellaRigaCorrenteSu1366x768) {
    const EsitoProcessoFiglio esito =
        eseguiTestSuSchermo("PivotOrdiniTest.PulsantiDellaRigaCorrenteLascianoLaQuantita", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}

TEST(PivotOrdiniSchermo, IntestazioniEColonneSu1366x768) {
    const EsitoProcessoFiglio esito =
        eseguiTestSuSchermo("PivotOrdiniTest.IntestazioniEColonneLeggibiliSuSchermoPiccolo", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}

// The first articles are drawn at once, the whole pivot read on the next
// turn of the event loop (or when a cell is used).
TEST_F(PivotOrdiniTest, PrimaPaginaPoiTutto) {
    EXPECT_EQ(leggi(po::TipoPeriodo::Mesi, 2026).size(), 3);
    const RowSet primo = po::LeggiPivot(db(), po::TipoPeriodo::Mesi, 2026, "CL1", 1);
    ASSERT_EQ(primo.rowCount(), 2);   // both revisions of the first article
    EXPECT_EQ(primo.at(1, "revisione_articolo").asInteger(), 1);

    db().execScript("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
                    "  codice_unita_misura) SELECT 'Z' || lpad(n::text, 3, '0'), 'Z', 'SL', 'PZ'"
                    "  FROM generate_series(1, 70) n;"
                    "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                    "  revisione_articolo, quantita, data_consegna_prevista)"
                    "  SELECT 1, 100 + n, 100 + n, 'Z' || lpad(n::text, 3, '0'), 0, 1, DATE '2026-06-01'"
                    "  FROM generate_series(1, 70) n;");
    TFormPianificazionePrevisioniVendita f;
    elabora(f);
    EXPECT_EQ(f.PivotMesi().rowCount(), po::ArticoliPrimaPagina + 1);
    f.CompletaCaricamento();
    EXPECT_EQ(f.PivotMesi().rowCount(), 73);
    EXPECT_EQ(f.PivotMesi().at(72, "codice_articolo").asString(), "Z070");
}
