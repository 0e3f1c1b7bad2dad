/*
 * Drives the subcontracting order window and its barcode dialog as a user would, from a new order
 * to confirmation, line states, reload and deletion. The tests trigger actions, or set the
 * window's data directly, and then compare three places: the data in Dati(), the widgets and the
 * database. Dialogs are answered in advance through risposte(), which also keeps the messages
 * shown. Many tests start from nuovoOrdine, which types and saves an order for 4 of A. Two further
 * tests cover entry from other windows: the planning call by name and the article's commitments.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TendinaLookup.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameImpegniArticolo.h"
#include "purchasing/RegistrazioniAcquisti.h"
#include "purchasing/contolavoro/TFormOrdiniFornitoreContoLavoro.h"
#include "purchasing/contolavoro/TFormleggiBarcode.h"
#include "support/DbTest.h"
#include "core/Stili.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/KvaRowSetModel.h"
#include <QAction>
#include <QCompleter>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Shared data and helpers for the window tests. The bill has a single component, so an order for 4
// of A always needs one material row, 4 x 3 = 12 of C.
class FormOrdiniContoLavoroTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Empties the queue so that answers or messages left by an earlier test cannot be taken
        // for this one's.
        risposte().azzera();
        // A needs 3 of C.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_unita_misura) VALUES"
            "  ('A', 'Gruppo', 'PZ'), ('C', 'Staffa', 'PZ');"
            "UPDATE articoli SET codice_classe_articolo = 'MP';"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Terzista Uno', true, true);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (90, 'A', 0);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
            "  VALUES (90, 10, 'C', -1, 3);");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Builds the payload of a row dragged from the window's register of bills. The register name
    // is taken from the frame itself, so the window sees the drop as coming from its own list.
    PayloadRegistro distinta(TFormOrdiniFornitoreContoLavoro& f, const QString& codice) {
        PayloadRegistro p;
        p.registro = f.FrameRegistroSpallaDistinte->objectName();
        p.campiChiave = {"codice_articolo"};
        p.righe << RigaRegistro{{codice}, {{"codice_articolo", codice}}};
        return p;
    }
    // Text of the latest dialog, or empty when none was asked. The check is needed because last()
    // must not be called on an empty list.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // A new order for 4 of A, typed and saved in the window.
    QVariant nuovoOrdine(TFormOrdiniFornitoreContoLavoro& f) {
        // The supplier and the delivery date are set before the article is dropped. The quantity
        // goes straight into the data, without passing through the grid.
        f.actNuovo->trigger();
        f.ImpostaFornitore("F1");
        f.Dati().testata.setValue(0, "data_consegna_prevista", QDate(2030, 4, 1));
        EXPECT_TRUE(f.rilascioArticoli(distinta(f, "A")));
        f.Dati().righe.setValue(0, "quantita", 4);
        f.actSalva->trigger();
        // Finds the saved order as the highest number, which holds as long as new numbers exceed
        // those already stored. In an empty table max gives NULL, so a failed save shows as a null
        // id.
        return db().scalarValue("SELECT max(id_ordine_fornitore) FROM ordini_fornitori");
    }
    // Index of the article's material row, or -1 when it is not listed; callers use it without a
    // check.
    int riga(TFormOrdiniFornitoreContoLavoro& f, const char* articolo) {
        const RowSet& m = f.Dati().materiali;
        for (int i = 0; i < m.rowCount(); ++i)
            if (m.at(i, "codice_articolo").asString() == articolo) return i;
        return -1;
    }
};

// The requirements planning fills a new order by name with one line; the
// supplier is the user's to choose before saving.
TEST_F(FormOrdiniContoLavoroTest, PrecompilaOrdineContoLavoroDallaPianificazione) {
    TFormOrdiniFornitoreContoLavoro f;
    // The window lives on the stack. With delete on close left on, closing it would free memory
    // that was never allocated on the heap.
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    const QVariantMap dati{{"codice_articolo", "A"},
                           {"descrizione_aggiuntiva", "Gruppo"},
                           {"revisione_articolo", 0},
                           {"data_consegna_prevista", QDate(2030, 4, 1)},
                           {"quantita", 4}};
    // The call goes by name through Qt's meta-object system. A renamed method or a changed
    // parameter still compiles, and shows only at run time as a false result here.
    ASSERT_TRUE(QMetaObject::invokeMethod(&f, "PrecompilaOrdineContoLavoro", Q_ARG(QVariantMap, dati)));
    EXPECT_EQ(f.Dati().testata.at(0, "data_consegna_prevista").asDate(), QDate(2030, 4, 1));
    // One row means that the planning data fills the order's first line and leaves no blank line
    // beside it.
    ASSERT_EQ(f.Dati().righe.rowCount(), 1);
    EXPECT_EQ(f.Dati().righe.at(0, "codice_articolo").asString(), "A");
    EXPECT_EQ(f.Dati().righe.at(0, "quantita").asDecimal(), Decimal(4));
    EXPECT_EQ(f.Dati().righe.at(0, "numero_riga").asInteger(), 1);
    f.ImpostaFornitore("F1");
    f.actSalva->trigger();
    // If the save was refused, the count is 0 and the failure prints the window's last message,
    // which says why.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_fornitori_righe WHERE codice_articolo = 'A'"
                               " AND quantita = 4"),
              1)
        << ultimoMessaggio().toStdString();
}

TEST_F(FormOrdiniContoLavoroTest, SalvataggioMaterialiEBarcode) {
    TFormOrdiniFornitoreContoLavoro f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    const QVariant id = nuovoOrdine(f);
    ASSERT_FALSE(id.isNull());
    EXPECT_TRUE(db().scalar<bool>("SELECT per_conto_lavoro FROM ordini_fornitori WHERE id_ordine_fornitore = :id",
                                  {{"id", id}}));
    // After the save the window must hold the number given by the database, since the material
    // quantities below are saved against it.
    EXPECT_EQ(f.Dati().id(), id);
    ASSERT_EQ(f.Dati().materiali.rowCount(), 1);
    // 4 of A times 3 of C. The list is already there after the first save, with no reload asked
    // for by the test.
    EXPECT_EQ(f.Dati().materiali.at(0, "qta").asDecimal(), Decimal(12));
    EXPECT_EQ(f.editMagCL->currentData().toString(), f.Dati().magazzinoContoLavoro);
    EXPECT_EQ(f.editCausale->currentData().toString(), "802");

    // "AR" + C with 5, then a second reading.
    TFormleggiBarcode dialogo;
    dialogo.cxEditBarcode->setText("ARC");
    // The handler is called directly because setting the text in code does not move the focus, so
    // no exit event would follow.
    dialogo.cxEditBarcodeExit();
    // Applies the reading to the window without running the dialog modally. The article text is
    // what the dialog drew from "ARC".
    f.applicaBarcode(dialogo.cxEditCodiceArticolo->text(), "5");
    EXPECT_EQ(f.Dati().materiali.at(riga(f, "C"), "qta_conto_lavoro").asDecimal(), Decimal(5));
    // A reading counts as an edit, just like a typed quantity.
    EXPECT_TRUE(f.DatiModificati());
    f.applicaBarcode("C", "7");
    EXPECT_EQ(ultimoMessaggio(), "Già presente la quantità 5");

    // Without a warehouse: refused, nothing stored.
    f.Dati().magazzinoContoLavoro.clear();
    f.actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Inserire il codice del magazzino di conto lavoro!");
    // The refusal must come before anything is stored, and the 5 must stay in the window: the save
    // below adds just the warehouse and succeeds.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_conto_lavoro"), 0);
    f.Dati().magazzinoContoLavoro = "CL";
    f.actSalva->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_conto_lavoro WHERE qta_conto_lavoro = 5"
                               " AND magazzino_conto_lavoro = 'CL'"),
              1);
    // Reloaded: once, with the stored quantity.
    f.PosizionaSuRecord("id_ordine_fornitore", id, 4);
    // The stored material and the one computed from the bill must end up in the same row, with the
    // need of 12 and the stored 5 side by side.
    ASSERT_EQ(f.Dati().materiali.rowCount(), 1);
    EXPECT_EQ(f.Dati().materiali.at(0, "qta").asDecimal(), Decimal(12));
    EXPECT_EQ(f.Dati().materiali.at(0, "qta_conto_lavoro").asDecimal(), Decimal(5));
    EXPECT_EQ(f.editMagCL->currentData().toString(), "CL");
}

TEST_F(FormOrdiniContoLavoroTest, EliminazioneERegistroSoloContoLavoro) {
    // An ordinary purchase order, as per_conto_lavoro is not set. The register of this window must
    // leave it out.
    db().exec("INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine)"
              " VALUES (202500001, 'F1', now())");
    TFormOrdiniFornitoreContoLavoro f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    const QVariant id = nuovoOrdine(f);
    f.SelezionaTipologia(4);
    // Two orders are stored by now, and one is shown.
    EXPECT_EQ(f.FrameRegistroSpallaOrdini->GetQueryRegistro().rowCount(), 1);
    // The base delete is the toolbar's "&Annulla Ordine".
    EXPECT_EQ(f.actElimina->text(), "&Annulla Ordine");
    EXPECT_TRUE(f.barraGestione->actions().contains(f.actElimina));
    // Any answer but Si keeps the order.
    risposte().push(Dlg::No);
    f.actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_fornitori WHERE id_ordine_fornitore = :id", {{"id", id}}),
              1);
    risposte().push(Dlg::Si);
    f.actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_fornitori WHERE id_ordine_fornitore = :id", {{"id", id}}),
              0);
    // The lines must go with the order. The ordinary order was inserted without lines, so the
    // table has to be empty.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_fornitori_righe"), 0);
}

// "&Salva" with nothing left to confirm confirms: lines 9 -> 0 and the
// supplier's agreed price remembered in the same save; the order locks.
TEST_F(FormOrdiniContoLavoroTest, ConfermaEStatiDiRiga) {
    TFormOrdiniFornitoreContoLavoro f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    const QVariant id = nuovoOrdine(f);
    // The price is set in the window but not saved, so the confirmation below has to save it as
    // well as change the line's state.
    f.Dati().righe.setValue(0, "prezzo_unitario", 7);
    f.actConfermaOrdineExecute();
    EXPECT_EQ(db().scalar<int>("SELECT stato_riga FROM ordini_fornitori_righe WHERE id_ordine_fornitore = :id",
                               {{"id", id}}),
              0);
    // The test never writes to articoli_x_fornitore, so this row comes from the confirmation.
    EXPECT_EQ(db().scalarValue("SELECT prezzo_pattuito FROM articoli_x_fornitore WHERE codice_articolo = 'A'"
                               " AND codice_soggetto = 'F1'")
                  .toString(),
              "7");
    f.PosizionaSuRecord("id_ordine_fornitore", id, 4);
    EXPECT_FALSE(f.btnModificaOrdine->isVisible() && f.btnConfermaOrdine->isVisible());
    // After confirmation the bar for editing the lines is disabled until the order is opened for
    // changes again.
    EXPECT_FALSE(f.FrameNavBarGrigliaRighe->isEnabled());

    // "Annulla Riga" on a line to fulfil cancels it; "Riattiva Riga" brings it back.
    f.btnModificaOrdine->trigger();
    // A current row is set first, so that the cancel and reactivate actions have a line to work
    // on. The state goes 0, 2 and back to 0, in memory only until the save below.
    f.gridRighe->impostaRigaCorrente(0);
    f.actAnnullaRiga->trigger();
    EXPECT_EQ(f.Dati().righe.at(0, "stato_riga").asInteger(), 2);
    f.actRiattivaRiga->trigger();
    EXPECT_EQ(f.Dati().righe.at(0, "stato_riga").asInteger(), 0);

    // Cancelled and saved: hidden by "Mostra Valide", shown by "Mostra Tutte".
    f.actAnnullaRiga->trigger();
    f.actSalva->trigger();
    f.PosizionaSuRecord("id_ordine_fornitore", id, 4);
    // The text names what the next click will do, not what is shown now: "Mostra Valide" means
    // that all lines are visible.
    EXPECT_EQ(f.actMostraTutte->text(), "Mostra Valide");
    f.actMostraTutte->trigger();
    // The order's single line is cancelled, so showing the valid ones leaves an empty list; the
    // next click brings the line back.
    EXPECT_EQ(f.Dati().righe.rowCount(), 0);
    f.actMostraTutte->trigger();
    EXPECT_EQ(f.Dati().righe.rowCount(), 1);
}

// The lines' look: a state icon and the row style by state, the legend of
// the five states, the total in the footer, the material rows counted; the
// hidden "Evadi Riga"; a click on the bar of a confirmed order says why it
// does nothing.
TEST_F(FormOrdiniContoLavoroTest, AspettoDelleRigheLegendaEBarraBloccata) {
    TFormOrdiniFornitoreContoLavoro f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    const QVariant id = nuovoOrdine(f);
    db().exec("INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
              "  quantita, prezzo_unitario, sconto1, stato_riga, data_consegna_prevista) VALUES"
              "  (:id, 2, 2, 'C', 2, 10, 50, 0, '2001-01-01'), (:id, 3, 3, 'C', 1, 3, 0, 2, '2001-01-01')",
              {{"id", id}});
    db().exec("UPDATE ordini_fornitori_righe SET prezzo_unitario = 5 WHERE numero_riga = 1");
    f.SelezionaTipologia(4);
    f.PosizionaSuRecord("id_ordine_fornitore", id, 4);
    ASSERT_EQ(f.Dati().righe.rowCount(), 3);
    KvaRowSetModel* m = f.gridRighe->modello();
    const int colStato = m->colonnaDi("stato");
    auto* icone = dynamic_cast<DelegatoCalcolato*>(f.gridRighe->vista()->itemDelegateForColumn(colStato));
    ASSERT_TRUE(icone);
    // Same order as the rows: to be confirmed, overdue, cancelled. The codes "50", "20" and "40"
    // in the loop follow it too.
    const QStringList stili = {"cxStyleRigaDaStampare", "cxStyleRigaDataScaduta", "cxStyleRigaAnnullata"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(f.StatoRiga(r), QStringList({"50", "20", "40"})[r]) << r;
        EXPECT_FALSE(icone->Icona(r).isNull()) << r;
        // The state column shows an icon alone; its code must not appear as text.
        EXPECT_TRUE(icone->Testo(r).isEmpty());
        EXPECT_TRUE(m->index(r, 1).data(KvaRowSetModel::RuoloStili).toStringList().contains(stili[r])) << r;
    }
    EXPECT_TRUE(f.gridRighe->testoPiede("sub_totale").contains("€ 33,00")) << f.gridRighe->testoPiede("sub_totale").toStdString();
    EXPECT_TRUE(f.gridRighe->piedeVisibile());
    EXPECT_TRUE(f.gridDistinta->piedeVisibile());
    EXPECT_TRUE(f.gridDistinta->testoPiede("codice_articolo").contains(QString::number(f.Dati().materiali.rowCount())));

    TFrameNavBarGriglia* bar = f.FrameNavBarGrigliaRighe;
    QStringList legenda;
    for (QLabel* l : bar->labelLegenda)
        if (!l->isHidden()) legenda << l->text();
    EXPECT_EQ(legenda, (QStringList{"Righe da Evadere", "Righe Scadute", "Righe Evase", "Righe Annullate",
                                    "Righe da Confermare"}));
    // Index 1 is the second legend entry, "Righe Scadute". Its square is filled with the text
    // colour of the style, not with its background.
    EXPECT_EQ(bar->shapeLegenda[1]->palette().color(QPalette::Window), Stili::cella("cxStyleRigaDataScaduta").testo);
    ASSERT_TRUE(f.actEvadiRiga);
    EXPECT_EQ(f.actEvadiRiga->text(), "Evadi Riga");
    // The action exists with its text but stays out of sight.
    EXPECT_FALSE(f.actEvadiRiga->isVisible());

    // The window is shown before the simulated clicks, which are sent to a widget on screen.
    f.show();
    f.ImpostaOrdineModificabile(false);
    risposte().azzera();
    QTest::mouseClick(bar, Qt::LeftButton);
    EXPECT_EQ(ultimoMessaggio(), "Ordine Confermato, attivare modifiche!");
    f.ImpostaOrdineModificabile(true);
    // Without clearing, the message from the locked click would still be in the list and the check
    // below would fail.
    risposte().azzera();
    QTest::mouseClick(bar, Qt::LeftButton);
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

// A quantity typed on a stored line reloads the material list at once; F5
// reads the supplier list again.
TEST_F(FormOrdiniContoLavoroTest, MaterialiRicaricatiSubitoEF5) {
    TFormOrdiniFornitoreContoLavoro f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    const QVariant id = nuovoOrdine(f);
    // Empties the list but keeps its columns. The rows were replaced behind the model's back, so
    // the model has to be told to refresh.
    f.Dati().materiali = RowSet(f.Dati().materiali.colonne());
    f.gridDistinta->modello()->aggiorna();
    ASSERT_EQ(f.Dati().materiali.rowCount(), 0);
    KvaRowSetModel* m = f.gridRighe->modello();
    // The value goes through the model, as a cell edit does. Writing to Dati() directly, as
    // nuovoOrdine does, would not test the reload that follows an edit.
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("quantita"), "6"));
    ASSERT_EQ(f.Dati().materiali.rowCount(), 1);
    EXPECT_EQ(f.Dati().materiali.at(0, "codice_articolo").asString(), "C");

    QAbstractItemModel* fornitori = f.editCodiceFornitore->completer()->model();
    const int prima = fornitori->rowCount();
    EXPECT_EQ(prima, db().scalar<int>("SELECT count(*) FROM clienti_fornitori WHERE fornitore"));
    db().exec("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
              " VALUES ('F2', 'Terzista Due', true, true)");
    f.AggiornaDati();
    // The model is fetched again from the completer, because the refresh may have replaced the one
    // held in fornitori.
    EXPECT_EQ(f.editCodiceFornitore->completer()->model()->rowCount(), prima + 1);
    (void)id;
}

TEST_F(FormOrdiniContoLavoroTest, DialogoBarcode) {
    // The first two characters are a prefix and the rest is the article. A code made of the prefix
    // alone gives an empty article.
    EXPECT_EQ(TFormleggiBarcode::articoloDaBarcode("ARC12"), "C12");
    EXPECT_EQ(TFormleggiBarcode::articoloDaBarcode("AR"), QString());
    TFormleggiBarcode d;
    d.cxEditBarcode->setText("ARC");
    d.cxEditBarcodeExit();
    // Showing the dialog must clear the previous reading: the article found from "ARC" goes away
    // and the quantity starts again from "0".
    d.FormShow();
    EXPECT_EQ(d.cxEditCodiceArticolo->text(), QString());
    EXPECT_EQ(d.cxEditQuantita->text(), "0");
}

// The article's "IL" commitment opens the subcontracting order under "Non Evasi".
TEST_F(FormOrdiniContoLavoroTest, ImpegnoApreLOrdineContoLavoro) {
    // The delivery date is counted from now, so the line does not become overdue as time passes.
    // The stored 10 of C differs from the 6 x 3 = 18 that the bill would give, so the check at the
    // end can tell the two apart.
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, per_conto_lavoro)"
        "  VALUES (202600010, 'F1', '2026-01-02', true);"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, revisione_articolo,"
        "  quantita, stato_riga, data_consegna_prevista)"
        "  VALUES (202600010, 1, 'A', 0, 6, 0, now() + interval '30 days');"
        "INSERT INTO articoli_x_conto_lavoro (id_ordine_fornitore, codice_articolo, qta_conto_lavoro,"
        "  magazzino_conto_lavoro) VALUES (202600010, 'C', 10, 'CL');");
    // The registry opens windows by name, so both groups must be registered: the article window
    // opened here and the order window that the commitment opens.
    registraFinestreAnagrafiche();
    registraFinestreAcquisti();
    QPointer<TFormArticoli> articoli = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
    ASSERT_TRUE(articoli);
    articoli->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", "C");
    articoli->tcArticoli->setCurrentWidget(articoli->pagina("Impegni Approvvigionamenti"));
    TFrameImpegniArticolo* impegni = articoli->frameImpegni;
    const RowSet& rs = impegni->Impegni();
    // Stays at -1 when no commitment matches both the causal and the order number, and the
    // assertion below then stops the test before the row is used.
    int r = -1;
    for (int i = 0; i < rs.rowCount(); ++i)
        if (rs.at(i, "causale").asString() == "IL" && rs.at(i, "riferimento").asString() == "202600010") r = i;
    ASSERT_GE(r, 0) << rs.rowCount();
    impegni->ApriRiferimento(r);
    // The order window is created by the click on the commitment, so the test finds it through the
    // registry of open windows.
    const QList<QWidget*> aperte = registroFinestre().aperte("TFormOrdiniFornitoreContoLavoro");
    ASSERT_EQ(aperte.size(), 1);
    QPointer<TFormOrdiniFornitoreContoLavoro> ordine = qobject_cast<TFormOrdiniFornitoreContoLavoro*>(aperte.first());
    ASSERT_TRUE(ordine);
    EXPECT_EQ(ordine->editTipologia->currentIndex(), 1);
    EXPECT_EQ(ordine->Dati().id().toInt(), 202600010);
    ASSERT_EQ(ordine->Dati().materiali.rowCount(), 1);
    // This is the stored quantity to send, not the need computed from the bill.
    EXPECT_EQ(ordine->Dati().materiali.at(0, "qta_conto_lavoro").asDecimal(), Decimal(10));
    // Both windows were opened by the registry and not on the stack, so they are deleted here,
    // before TearDown resets the registry and the database.
    delete ordine.data();
    delete articoli.data();
}

// The lines' "Rev" is a pick list of the line's article's revisions, newest
// first, read again when the article is typed.
TEST_F(FormOrdiniContoLavoroTest, RevDelleRigheDalleRevisioniDellArticolo) {
    // A now has bills for revisions 0 and 2. C was just a component until now; bill 92 gives it a
    // revision of its own, 4.
    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (91, 'A', 2),"
              " (92, 'C', 4)");
    TFormOrdiniFornitoreContoLavoro f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.actNuovo->trigger();
    f.ImpostaFornitore("F1");
    f.Dati().testata.setValue(0, "data_consegna_prevista", QDate(2030, 4, 1));
    ASSERT_TRUE(f.rilascioArticoli(distinta(f, "A")));
    f.resize(1200, 800);
    f.show();
    EXPECT_EQ(tendinaLookup::offerti(f.gridRighe, 0, "revisione_articolo"), QStringList({"2", "0"}));
    KvaRowSetModel* m = f.gridRighe->modello();
    // Changing the article through the model is what a typed cell does. The list must then offer
    // C's revision and none of A's.
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("codice_articolo"), "C"));
    EXPECT_EQ(tendinaLookup::offerti(f.gridRighe, 0, "revisione_articolo"), QStringList({"4"}));
    // The order was never saved, so the modified flag is cleared before the window is destroyed.
    f.SetDatiModificati(false);
}

}  // namespace
