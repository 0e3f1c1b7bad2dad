// Purchase planning: the sums over the explosion (chosen lines and
// direct demands, the limit date, the list proposals, the requested date),
// then the window and the customer-order picker driven as a buyer would.
#include "shared_units/KvaDate.h"
#include "support/FusoDelClient.h"
#include "ApprovvigionamentiTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/querybuilder/TFormDebug.h"
#include "planning/approvvigionamenti/PianificazioneApprovvigionamenti.h"
#include "planning/approvvigionamenti/TFormOrdiniClientePerPianificazioneAcquisti.h"
#include "planning/approvvigionamenti/TFormPianificazioneAcquistiNEW.h"
#include "support/TestoPdf.h"
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QTreeView>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace pac = pianificazioneAcquisti;

namespace {

class PianificazioneAcquistiTest : public ApprovvigionamentiDbTest {
protected:
    RowSet calcola(const QDate& limite, bool soloScelti = false) {
        pac::Filtri f;
        f.dataLimite = limite;
        f.soloArticoliInteressati = soloScelti;
        return pac::articoli(db(), f);
    }
    int riga(const RowSet& rs, const QString& articolo) {
        for (int i = 0; i < rs.rowCount(); ++i)
            if (rs.at(i, "codice_articolo").asString() == articolo) return i;
        return -1;
    }
};

}  // namespace

// Stock 30 and a chosen demand of 100 by the date: the list proposes 70; with
// stock 150, -50. The same demand not chosen counts among the others.
TEST_F(PianificazioneAcquistiTest, GeneraListaDaImpegniDiretti) {
    const QDate limite = QDate::currentDate().addDays(30);
    rigaOrdine(1, "VITE", -1, 100, 10);
    struct Caso { int giacenza; int attesa; };
    for (const Caso& c : {Caso{30, 70}, Caso{150, -50}}) {
        db().exec("DELETE FROM movimenti_magazzino");
        giacenza("VITE", -1, c.giacenza);
        pac::scriviRigheScelte(db(), false, {{500, 1}}, limite);
        const RowSet a = calcola(limite);
        const int r = riga(a, "VITE");
        ASSERT_GE(r, 0);
        EXPECT_EQ(a.at(r, "impegno_diretto_in_data").asDecimal(), Decimal(-100));
        EXPECT_EQ(a.at(r, "giacenza").asDecimal(), Decimal(c.giacenza));
        EXPECT_EQ(pac::quantitaGeneraLista(a, r), Decimal(c.attesa)) << c.giacenza;
    }
    pac::scriviRigheScelte(db(), false, {}, limite);
    const RowSet a = calcola(limite);
    EXPECT_EQ(a.at(riga(a, "VITE"), "impegno_diretto_in_data").asDecimal(), Decimal(0));
    EXPECT_EQ(a.at(riga(a, "VITE"), "altri_impegni_in_data").asDecimal(), Decimal(-100));
    EXPECT_EQ(calcola(limite, true).rowCount(), 0) << "no chosen line, nothing of interest";
}

// Limit on the 31st: a supply of the 31st counts by the date, one of the 1st
// after it. A chosen line of a made article reaches its bought components.
TEST_F(PianificazioneAcquistiTest, LimiteDataEComponentiEsplosi) {
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine) VALUES (70, 'FO', current_date);"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita, stato_riga,"
        "  data_consegna_prevista) VALUES (70, 1, 'LAMA', 5, 0, '2031-01-31'), (70, 2, 'LAMA', 9, 0, '2031-02-01');");
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, revisione_articolo,"
              " quantita, stato_riga, data_consegna_prevista) VALUES (500, 1, 'PF', 0, 2, 0, '2031-01-20')");
    pac::scriviRigheScelte(db(), true, {}, QDate(2031, 1, 31));
    const RowSet a = calcola(QDate(2031, 1, 31));
    const int lama = riga(a, "LAMA"), vite = riga(a, "VITE");
    ASSERT_GE(lama, 0);
    ASSERT_GE(vite, 0);
    EXPECT_LT(riga(a, "PF"), 0) << "made articles are not planned here";
    EXPECT_EQ(a.at(lama, "approvigionamenti_in_data").asDecimal(), Decimal(5));
    EXPECT_EQ(a.at(lama, "approvigionamenti_fuori_data").asDecimal(), Decimal(9));
    EXPECT_EQ(a.at(lama, "impegno_diretto_in_data").asDecimal(), Decimal(-8));   // 2 PF x 1 SEMI x 4 LAMA
    EXPECT_EQ(a.at(lama, "impegno_scoperto_in_data").asDecimal(), Decimal(-3));
    EXPECT_EQ(a.at(lama, "impegno_scoperto_totale").asDecimal(), Decimal(6));
    EXPECT_EQ(a.at(vite, "impegno_diretto_in_data").asDecimal(), Decimal(-6));
    EXPECT_TRUE(a.at(vite, "warning").asBoolean());
    EXPECT_EQ(pac::elencoRigheScelte(db()), "500 (1) [RIF-A] Art:PF Rev.0 Qta:2 Data:20/01/2031\n");

    // The quantity a drag takes by its column.
    struct Caso { int colonna; int quantita; };
    for (const Caso& c : {Caso{0, 3}, Caso{pac::ColonnaImpegniOrdiniScelti, 8}, Caso{pac::ColonnaAltriImpegni, 0},
                          Caso{16, 0}})
        EXPECT_EQ(pac::trascinamento(a, lama, c.colonna, QDate(2031, 1, 31)).quantita, Decimal(c.quantita)) << c.colonna;
    EXPECT_TRUE(pac::trascinamento(a, lama, 0, QDate(2031, 1, 31)).testo.startsWith("LAMA Impegno Scoperto: "));

    // The requested date: the first uncovered direct demand, a week earlier.
    pac::Filtri f;
    f.dataLimite = QDate(2031, 1, 31);
    const RowSet d = pac::dettaglio(db(), f);
    EXPECT_EQ(pac::dataConsegnaProposta(d, "LAMA", f.dataLimite, 7, QDate(2031, 1, 2)), QDate(2031, 1, 13));
    EXPECT_EQ(pac::dataConsegnaProposta(d, "LAMA", f.dataLimite, 7, QDate(2031, 1, 17)), QDate(2031, 1, 17));
}


// The figures are those of the documents as they stand when they are asked
// for, with no step before them. The detail of some articles is their own
// rows, as in the detail of every article: the stock of nothing that opens
// an article with open lines and no stock, then the rows in date order with
// the running balance.
TEST_F(PianificazioneAcquistiTest, FigureEDettaglioDeiDocumentiComeSono) {
    const QDate limite = QDate::currentDate().addDays(30);
    pac::Filtri f;
    f.dataLimite = limite;
    rigaOrdine(1, "PF", 0, 2, 10);
    giacenza("VITE", -1, 4);
    pac::scriviRigheScelte(db(), true, {}, limite);
    RowSet a = pac::articoli(db(), f);
    ASSERT_GE(riga(a, "LAMA"), 0);
    EXPECT_EQ(a.at(riga(a, "LAMA"), "impegno_diretto_in_data").asDecimal(), Decimal(-8));
    rigaOrdine(2, "LAMA", -1, 5, 20);
    pac::scriviRigheScelte(db(), true, {}, limite);
    a = pac::articoli(db(), f);
    EXPECT_EQ(a.at(riga(a, "LAMA"), "impegno_diretto_in_data").asDecimal(), Decimal(-13));

    const auto testo = [](const RowSet& d, const QString& articolo) {
        QStringList t;
        for (int i = 0; i < d.rowCount(); ++i)
            if (articolo.isEmpty() || d.at(i, "codice_articolo").asString() == articolo)
                t << d.at(i, "codice_articolo").asString() + " " + d.at(i, "causale").asString() + " " +
                         d.at(i, "quantita").asDecimal().toString() + " " +
                         d.at(i, "disponibilita_residua").asDecimal().toString();
        return t.join(" | ");
    };
    const RowSet tutti = pac::dettaglio(db(), f);
    EXPECT_EQ(testo(pac::dettaglio(db(), f, {"LAMA"}), {}), "LAMA SM 0 0 | LAMA IO-E -8 -8 | LAMA IO -5 -13");
    EXPECT_EQ(testo(pac::dettaglio(db(), f, {"LAMA"}), {}), testo(tutti, "LAMA"));
    EXPECT_EQ(testo(pac::dettaglio(db(), f, {"VITE", "LAMA"}), {}),
              testo(tutti, "LAMA") + " | VITE SM 4 4 | VITE IO-E -6 -2");
    EXPECT_EQ(pac::dettaglio(db(), f, {"PF"}).rowCount(), 0) << "made articles are not planned here";
}

// Each article's principal supplier (the first by code when two are marked),
// the standard cost of its highest revision and its open requests for
// quotation: a request counts until its supplier orders the article on or
// after its date; one with two lines of the article is named once.
TEST_F(PianificazioneAcquistiTest, FornitoreCostoERichiesteDiOgniArticolo) {
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore)"
        "  VALUES ('FB', 'Bulloneria', false, true);"
        "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, principale, codice_articolo_fornitore)"
        "  VALUES ('VITE', 'FO', true, 'V-FO'), ('VITE', 'FB', true, 'V-FB'), ('LAMA', 'FO', false, 'L-FO');"
        "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp)"
        "  VALUES ('VITE', 0, 2), ('VITE', 1, 3);"
        "INSERT INTO richiesta_offerta_fornitori (id_richiesta_offerta_fornitore, data_richiesta_offerta,"
        "  codice_soggetto) VALUES (1, '2031-01-01', 'FO'), (2, current_date - 5, 'FB'), (4, '2031-01-02', 'FO');"
        "INSERT INTO richiesta_offerta_fornitori_righe (id_richiesta_offerta_fornitore, numero_riga, codice_articolo)"
        "  VALUES (1, 1, 'VITE'), (1, 2, 'VITE'), (2, 1, 'VITE'), (4, 1, 'VITE'), (4, 2, 'LAMA');"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine)"
        "  VALUES (70, 'FB', current_date), (71, 'FO', '2031-01-03');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita, stato_riga,"
        "  data_consegna_prevista) VALUES (70, 1, 'VITE', 5, 1, current_date), (71, 1, 'LAMA', 5, 1, current_date);");
    rigaOrdine(1, "VITE", -1, 100, 10);
    giacenza("LAMA", -1, 5);
    const RowSet a = calcola(QDate::currentDate().addDays(30));
    const int vite = riga(a, "VITE"), lama = riga(a, "LAMA");
    ASSERT_GE(vite, 0);
    ASSERT_GE(lama, 0);
    EXPECT_EQ(a.at(vite, "codice_soggetto").asString(), "FB");
    EXPECT_EQ(a.at(vite, "nome_soggetto").asString(), "Bulloneria");
    EXPECT_EQ(a.at(vite, "codice_articolo_fornitore").asString(), "V-FB");
    EXPECT_TRUE(a.at(vite, "principale").asBoolean());
    EXPECT_EQ(a.at(vite, "costo_standard_mp").asDecimal(), Decimal(3));
    EXPECT_EQ(a.at(vite, "richieste_offerta_in_corso").asString(), "1 del 01/01/2031 (FO), 4 del 02/01/2031 (FO)");
    EXPECT_EQ(a.at(lama, "codice_soggetto").asString(), "");
    EXPECT_FALSE(a.at(lama, "principale").asBoolean());
    EXPECT_TRUE(a.at(lama, "costo_standard_mp").isNull());
    EXPECT_TRUE(a.at(lama, "richieste_offerta_in_corso").isNull());
}


namespace {

class TFormPianificazioneAcquistiNEWTest : public ApprovvigionamentiDbTest {
protected:
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        pianificazioneApprovvigionamenti::dimenticaOperazioni();
        ApprovvigionamentiDbTest::TearDown();
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // The order 500 dropped from the registry onto the chosen orders.
    void scegliOrdine500() {
        PayloadRegistro p{f->frameRegistroOrdini->objectName(), {"id_ordine_cliente"}, {}};
        p.righe.append(RigaRegistro{{500}, {{"id_ordine_cliente", 500}, {"codice_soggetto", "CL"}}});
        EXPECT_TRUE(f->gridOrdiniScelti->rilascia(p));
        EXPECT_TRUE(f->gridOrdiniScelti->rilascia(p));   // a second time: skipped
    }
    QPointer<TFormPianificazioneAcquistiNEW> f;
};

}  // namespace

// Chosen order, stock 30, demand 100: the list proposes 70; a drag by the
// code adds the uncovered quantity with the requested date; the same article
// again and "No" adds nothing; closing with a list asks first.
TEST_F(TFormPianificazioneAcquistiNEWTest, ListaDaOrdinareEChiusura) {
    rigaOrdine(1, "VITE", -1, 100, 20);
    giacenza("VITE", -1, 30);
    f = new TFormPianificazioneAcquistiNEW(nullptr);
    f->edDataFiltroImpegni->impostaData(QDate::currentDate().addDays(40));
    f->rbOrdiniScelti->setChecked(true);
    scegliOrdine500();
    EXPECT_EQ(f->OrdiniScelti().rowCount(), 1);
    EXPECT_EQ(f->RigheScelte().rowCount(), 1);
    f->btnCalcola->click();
    ASSERT_EQ(f->Articoli().rowCount(), 1);
    f->gridArticoli->impostaRigaCorrente(0);
    EXPECT_EQ(f->Dettaglio().rowCount(), 2) << "the stock and the demand of the article shown";
    f->btnGeneraLista->click();
    ASSERT_EQ(f->DaOrdinare().rowCount(), 1);
    EXPECT_EQ(f->DaOrdinare().at(0, "quantita").asDecimal(), Decimal(70));

    // The drag shows, beside the cursor, what the column it starts on adds.
    QHeaderView* intestazione = f->gridArticoli->vista()->header();
    const int scelti = intestazione->logicalIndex(pac::ColonnaImpegniOrdiniScelti);
    EXPECT_EQ(f->gridArticoli->testoTrascinamento(0, scelti),
              pac::trascinamento(f->Articoli(), 0, pac::ColonnaImpegniOrdiniScelti, f->edDataFiltroImpegni->data()).testo);
    EXPECT_TRUE(f->gridArticoli->testoTrascinamento(0, scelti).startsWith("VITE Impegno Ordine scleto: "));
    EXPECT_TRUE(f->gridArticoli->testoTrascinamento(0, intestazione->logicalIndex(0)).startsWith("VITE Impegno Scoperto: "));
    EXPECT_TRUE(f->gridArticoli->testoTrascinamento(0, intestazione->logicalIndex(pac::ColonnaAltriImpegni))
                    .startsWith("VITE Impegno Scoperto Successivo al "));

    while (!f->DaOrdinare().isEmpty()) f->DaOrdinare().deleteRow(0);
    f->AggiungiArticoloDaOrdinare(0, 0);
    ASSERT_EQ(f->DaOrdinare().rowCount(), 1);
    EXPECT_EQ(f->DaOrdinare().at(0, "quantita").asDecimal(), Decimal(70));
    EXPECT_EQ(f->DaOrdinare().at(0, "data_consegna_prevista").asDate(), QDate::currentDate().addDays(13));
    EXPECT_TRUE(f->Articoli().at(0, "dragged").asBoolean());
    risposte().azzera();
    risposte().push(Dlg::No);
    f->AggiungiArticoloDaOrdinare(0, 0);
    EXPECT_EQ(ultimoMessaggio(), pac::MsgArticoloPresente);
    EXPECT_EQ(f->DaOrdinare().rowCount(), 1);

    f->show();
    risposte().push(Dlg::No);
    f->btnChiudi->click();
    EXPECT_EQ(ultimoMessaggio(), pac::MsgChiusura);
    EXPECT_TRUE(f->isVisible());
    risposte().push(Dlg::Si);
    f->btnChiudi->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f) << "closing only hides the window";
}

// With "Solo gli ordini scelti" and no chosen order every list is empty; the
// document buttons stay hidden while no window offers the pre-fill.
TEST_F(TFormPianificazioneAcquistiNEWTest, SoloOrdiniSceltiSenzaOrdini) {
    rigaOrdine(1, "VITE", -1, 100, 20);
    f = new TFormPianificazioneAcquistiNEW(nullptr);
    f->rbOrdiniScelti->setChecked(true);
    f->btnCalcola->click();
    EXPECT_EQ(f->Articoli().rowCount(), 0);
    EXPECT_EQ(f->Dettaglio().rowCount(), 0);
    EXPECT_TRUE(f->btnGeneraRichiestaOfferta->isHidden());
    EXPECT_TRUE(f->btnGeneraOrdineFornitore->isHidden());
}

// The picker moves orders to the chosen list, stores them for the session and
// prints the stored explosion.
TEST_F(TFormPianificazioneAcquistiNEWTest, SceltaOrdiniPerAcquisti) {
    rigaOrdine(1, "PF", 0, 2, 10);
    giacenza("VITE", -1, 4);
    TFormOrdiniClientePerPianificazioneAcquisti d;
    ASSERT_EQ(d.Disponibili().rowCount(), 1);
    d.gridOrdini->impostaRigaCorrente(0);
    d.btnInserisci->click();
    EXPECT_EQ(d.Disponibili().rowCount(), 0);
    ASSERT_EQ(d.Scelti().rowCount(), 1);
    QTemporaryDir cartella;
    const QString pdf = cartella.filePath("esploso.pdf");
    risposte().azzera();
    risposte().push(pdf);
    d.btnCalcola->click();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.ordini_clienti_array WHERE id_sessione = pg_backend_pid()"),
              1);
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Esploso Ordini per Acquisto Materie Prime")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("VITE")) << testo.toStdString();     // need 6, stock 4
    EXPECT_TRUE(testo.contains("LAMA")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("SEMI")) << testo.toStdString();

    // Nothing chosen: the array is still emptied and the query still runs.
    d.gridScelti->impostaRigaCorrente(0);
    d.btnRimuovi->click();
    EXPECT_EQ(d.Scelti().rowCount(), 0);
    d.cbTipoReport->setCurrentIndex(1);
    EXPECT_EQ(d.NomeQuery(), "esploso_ordine_per_acquisti2_array");
    const QString vuoto = cartella.filePath("vuoto.pdf");
    risposte().push(vuoto);
    d.btnCalcola->click();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.ordini_clienti_array"), 0);
    EXPECT_TRUE(testoPdf(vuoto).contains("Esploso Ordini per Semilavorati"));
}

// On a client whose clock is on another day than Rome's, the window's "today"
// is still the database's: the horizon it proposes, and the dates it
// compares with stored ones.
TEST_F(TFormPianificazioneAcquistiNEWTest, OggiDelDatabaseQualunqueSiaIlFusoDelClient) {
    const FusoDelClient client;
    ASSERT_NE(QDate::currentDate(), client.oggiARoma());
    EXPECT_EQ(db().oggi(), client.oggiARoma());
    EXPECT_EQ(db().adesso().date(), client.oggiARoma());
    f = new TFormPianificazioneAcquistiNEW(nullptr);
    EXPECT_EQ(f->edDataFiltroImpegni->data(), KvaDate::FineMese(client.oggiARoma()));
}
