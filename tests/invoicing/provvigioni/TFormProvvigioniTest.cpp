#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "invoicing/provvigioni/TFormCalcoloProvvigioniAgenti.h"
#include "invoicing/provvigioni/TFormGestioneProvvigioniSuOrdini.h"
#include "invoicing/provvigioni/ProvvigioniFixture.h"
#include "support/CellaGriglia.h"
#include "support/FinestraModale.h"
#include "support/TestoPdf.h"
#include "db/Errors.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

// What the detail's buttons opened: "class campo|valore".
class DocumentoProvvigioni : public TFormGestione {
public:
    DocumentoProvvigioni(QWidget* owner, QString classe) : TFormGestione(owner), classe_(std::move(classe)) {}
    // Records the request instead of moving to a record, so a test can compare the class, key
    // field and value that the calling form passed.
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int) override {
        aperti << QString("%1 %2|%3").arg(classe_, Campo, Valore.toString());
    }
    // Shared by the instances because the form under test creates them itself and the test holds
    // no pointer to them. TearDown empties it, otherwise openings would leak into the next test.
    static inline QStringList aperti;

private:
    QString classe_;
};

// Invoice 1 also bills line 3 of order 5: 2 × 100.00 less 10 % and 5 %, no commission yet.
class FormProvvigioniTest : public ProvvigioniTest {
protected:
    // The base class goes first: the insert needs its connection, and the new line hangs on order
    // 5 and invoice 1. The net amount is 200 × 0.90 × 0.95 = 171, the base for the commissions
    // expected below.
    void SetUp() override {
        ProvvigioniTest::SetUp();
        db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                  " quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4, stato_riga, id_fattura_vendita)"
                  " VALUES (5, 3, 3, 'A3', 2, 100, 10, 5, NULL, NULL, 1, 1)");
        f = new TFormCalcoloProvvigioniAgenti;
        f->show();
        f->editDallaData->impostaData(Dal);
        f->editAllaData->impostaData(Al);
    }
    void TearDown() override {
        // The form goes before the base TearDown takes down what it works on. If it was already
        // destroyed the QPointer is null, and deleting null does nothing.
        delete f.data();
        registroFinestre().azzera();
        DocumentoProvvigioni::aperti.clear();
        ProvvigioniTest::TearDown();
    }

    // Reads the column straight from the database, past whatever the form holds. The cast to text
    // keeps the stored decimals, hence "8.550" and not 8.55. The name is spliced into the SQL, so
    // pass a plain column name.
    QString riga3(const char* colonna) {
        return db().scalar<QString>(SqlDinamico(QString("SELECT %1::text FROM ordini_clienti_righe"
                                                        " WHERE id_ordine_cliente = 5 AND numero_riga = 3")
                                                    .arg(QLatin1String(colonna))));
    }
    QString totale(int riga = 0) { return f->Totali().at(riga, "sum").asDecimal().toString(); }
    // visualRect answers in viewport coordinates, so the click must go to the viewport and not to
    // the view itself. The model row is first turned into a view index, and the cell has to be
    // visible for its rectangle to be usable.
    void clicCella(KvaGriglia* g, int riga, const QString& campo) {
        QTreeView* vista = g->vista();
        const QRect r = vista->visualRect(g->indiceVista(riga, g->modello()->colonnaDi(campo)));
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, r.center());
    }

    QPointer<TFormCalcoloProvvigioniAgenti> f;
};

}  // namespace

TEST_F(FormProvvigioniTest, EditorScriveSubitoERispondeOkONo) {
    struct Caso {
        const char* percentuale;
        bool salva;
        int esito;
        const char* provvigione;
    };
    // On a net of 171, 5 % gives 8.55 and 10 % gives 17.10. The second case starts from the 5 %
    // left by the first, because cancelling does not undo the write.
    for (auto c : {Caso{"5", false, KvaMessageDialog::EsitoNo, "8.550"},
                   {"10", true, KvaMessageDialog::EsitoOk, "17.100"}}) {
        // Starts from a value that differs from both expected results, so an editor that returned
        // nothing cannot pass.
        int esito = -1;
        conFinestraModale<TFormGestioneProvvigioniSuOrdini>(
            [&] { esito = TFormGestioneProvvigioniSuOrdini::Modifica(nullptr, 1); },
            [&](TFormGestioneProvvigioniSuOrdini* e) {
                ASSERT_EQ(e->Righe().rowCount(), 3);
                ASSERT_EQ(e->Righe().at(2, "numero_riga").asInteger(), 3);
                EXPECT_EQ(e->TestoTotale(2), "171");
                ASSERT_TRUE(cellaGriglia::digita(e->gridRighe, 2, "percentuale_provvigioni", c.percentuale));
                // Written before any save, and the database recomputed the commission.
                EXPECT_EQ(riga3("provvigione"), c.provvigione);
                // The editor still counts as modified although the row is already in the database;
                // that is what lets the two ways of leaving give different results.
                EXPECT_EQ(e->Stato(), fgInEdit);
                EXPECT_TRUE(e->DatiModificati());
                (c.salva ? e->actSalva : e->actAnnulla)->trigger();
            });
        EXPECT_EQ(esito, c.esito) << c.percentuale;
        // Holds after actAnnulla as well as after actSalva: the choice changes the returned
        // result, not the stored percentage.
        EXPECT_EQ(riga3("percentuale_provvigioni"), c.percentuale);
    }
}

// A line another station changed while the editor was open: the percentage
// typed is refused as a record changed elsewhere, and the grid shows what
// that station wrote.
TEST_F(FormProvvigioniTest, EditorRifiutaUnaRigaCambiataAltroveELaRilegge) {
    conFinestraModale<TFormGestioneProvvigioniSuOrdini>(
        [&] { TFormGestioneProvvigioniSuOrdini::Modifica(nullptr, 1); },
        [&](TFormGestioneProvvigioniSuOrdini* e) {
            altraConnessione()->exec("UPDATE ordini_clienti_righe SET percentuale_provvigioni = 7"
                                     " WHERE id_ordine_cliente = 5 AND numero_riga = 3");
            // Drops earlier requests, so the last one checked below comes from this edit.
            risposte().azzera();
            cellaGriglia::digita(e->gridRighe, 2, "percentuale_provvigioni", "9");
            // Lets queued events run before the database, the message and the reread grid are
            // examined.
            QCoreApplication::processEvents();
            EXPECT_EQ(riga3("percentuale_provvigioni"), "7");
            ASSERT_FALSE(risposte().richieste().isEmpty());
            EXPECT_EQ(risposte().richieste().back().testo, ERecordModificato().messaggio());
            ASSERT_EQ(e->Righe().rowCount(), 3);
            EXPECT_EQ(e->Righe().at(2, "percentuale_provvigioni").asDecimal(), Decimal(7));
            // The refused 9 must not stay behind as a pending change, or a later save could send
            // it again.
            EXPECT_FALSE(e->Righe().hasPendingUpdates());
            e->close();
        });
}

TEST_F(FormProvvigioniTest, CalcolaEffettuatoSalvatoEGestioneProvvigioni) {
    f->btnCalcolaProvvigioni->click();
    ASSERT_EQ(f->Totali().rowCount(), 1);
    EXPECT_EQ(f->Totali().at(0, "nome_agente").asString(), "Rossi Mario");
    // Two unpaid instalments of 20.00 each make up the 40.00.
    EXPECT_EQ(totale(), "40.00");
    f->gridTotali->impostaRigaCorrente(0);
    RowSet* dettaglio = f->DettaglioCorrente();
    ASSERT_TRUE(dettaglio);
    ASSERT_EQ(dettaglio->rowCount(), 2);
    EXPECT_EQ(f->gridRigheFatture->rowSet()->rowCount(), 2);   // the invoice's own lines

    // Nothing pending: nothing is read again (another station's mark stays unseen).
    db().exec("UPDATE scadenze SET effettuato = true WHERE data_movimento = '2026-05-31'");
    f->nbiSalvaModifiche->trigger();
    EXPECT_EQ(totale(), "40.00");
    // Puts the marks back, so the next reread sees just the one set through the grid.
    db().exec("UPDATE scadenze SET effettuato = false");

    KvaRowSetModel* m = f->gridDettaglio->modello();
    // Goes through the grid's model, which leaves a pending change for the save to write; the
    // direct UPDATE above left none.
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("effettuato"), true));
    f->nbiSalvaModifiche->trigger();
    // The paid instalment leaves the total, 40 − 20 = 20, but both rows stay in the detail with
    // their own 20. The current row is set again because the save has reread the totals.
    EXPECT_EQ(totale(), "20.00");
    f->gridTotali->impostaRigaCorrente(0);
    ASSERT_EQ(f->DettaglioCorrente()->rowCount(), 2);
    EXPECT_EQ(f->DettaglioCorrente()->at(0, "provvigione").asDecimal(), Decimal(20));
    EXPECT_EQ(f->DettaglioCorrente()->at(1, "provvigione").asDecimal(), Decimal(20));

    // The editor left with "Annulla": its line is written all the same and read again.
    f->gridDettaglio->impostaRigaCorrente(1);
    conFinestraModale<TFormGestioneProvvigioniSuOrdini>(
        [&] { f->nbiGestioneProvvigioni->trigger(); },
        [&](TFormGestioneProvvigioniSuOrdini* e) {
            // Row 2 is the added line: 5 % of 171 is 8.55, which brings the invoice commission
            // from 40 to 48.55.
            ASSERT_TRUE(cellaGriglia::digita(e->gridRighe, 2, "percentuale_provvigioni", "5"));
            e->actAnnulla->trigger();
        });
    // 40 + 8.55 = 48.55 on the invoice: 24.28 on the instalment still to pay.
    EXPECT_EQ(totale(), "24.28");
}

TEST_F(FormProvvigioniTest, PulsantiDelDettaglioAprono) {
    registroFinestre().registraFinestra(TFormCalcoloProvvigioniAgenti::ClasseFatture, [](QWidget* o) {
        return new DocumentoProvvigioni(o, "Fattura");
    });
    registroFinestre().registraFinestra(TFormCalcoloProvvigioniAgenti::ClasseNote, [](QWidget* o) {
        return new DocumentoProvvigioni(o, "Nota");
    });
    // Inserted before the calculation, which has to pick it up as a third detail row.
    nota(7, true, "A1", 1, 300, QDate(2026, 5, 31), 366);
    f->btnCalcolaProvvigioni->click();
    f->gridTotali->impostaRigaCorrente(0);
    ASSERT_EQ(f->DettaglioCorrente()->rowCount(), 3);   // two instalments, then the note
    // Three columns on two rows make six clicks, yet four openings are expected. The list keeps
    // click order, so both invoice openings come before the note ones.
    for (const char* campo : {"numero_fattura", "id_nota_accredito_addebito_vendita", "numero_nota_accredito_vendita"})
        for (int riga : {0, 2}) clicCella(f->gridDettaglio, riga, campo);
    EXPECT_EQ(DocumentoProvvigioni::aperti,
              QStringList({"Fattura id_fattura_vendita|1", "Fattura id_fattura_vendita|1",
                           "Nota id_nota_accredito_addebito_vendita|7", "Nota id_nota_accredito_addebito_vendita|7"}));
    // The credit note's -15.00 counts beside the two instalments.
    EXPECT_EQ(totale(), "25.00");
}

TEST_F(FormProvvigioniTest, ReportInAnteprima) {
    f->btnCalcolaProvvigioni->click();
    f->gridTotali->impostaRigaCorrente(0);
    try {
        // Called directly and before the templates are copied, so the exception reaches this catch
        // without crossing a button's signal.
        f->StampaDettagliAgente();
        ADD_FAILURE() << "modello mancante ignorato";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Errore:report dettaglio_provvigioni.fr3 non trovato!");
    }
    // The shipped templates, where the program finds its reports.
    const QString cartella = md().GetCartellaReport();
    // QFile::copy does not create folders and does not overwrite: it returns false if the target
    // folder is missing or the file already exists. The file name is appended as it is, so the
    // folder path must end with a separator.
    QDir().mkpath(cartella);
    for (const QString& nome :
         {TFormCalcoloProvvigioniAgenti::ReportDettaglio, TFormCalcoloProvvigioniAgenti::ReportAgente})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome, cartella + nome));
    const QString dettaglio = cartellaTemporanea() + "/dettaglio.pdf";
    // Queued before the click, since the print takes its output path from here.
    risposte().push(dettaglio);
    f->btnStampa->click();
    const QString testo = testoPdf(dettaglio);
    // The expected texts follow Italian formatting, with day first and a decimal comma: the 0,500
    // share of 40,00 is 20,00 per instalment.
    for (const char* atteso : {"Dettaglio Provvigioni Agente", "Periodo dal 01/04/2026 al 30/06/2026", "Agente: AG1",
                               "Cliente Uno", "30/04/2026", "0,500", "20,00", "30,000", "Totale Provvigione",
                               "40,00"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();

    const QString agenti = cartellaTemporanea() + "/agenti.pdf";
    risposte().push(agenti);
    f->btnReportAgente->click();
    const QString perAgente = testoPdf(agenti);
    for (const char* atteso : {"Provvigioni per Agente", "AG1 - Rossi Mario", "31/05/2026", "Totale Provvigioni"})
        EXPECT_TRUE(perAgente.contains(QString::fromUtf8(atteso))) << atteso << "\n" << perAgente.toStdString();
}
