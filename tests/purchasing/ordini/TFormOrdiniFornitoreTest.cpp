/*
 * Drives the supplier order window as a user or another window would: creating, typing, saving,
 * refusing and opening orders, with the results read from the window's data and from the database.
 * Most tests build the window directly, while those that start from another window reach it
 * through the window registry. Messages are not shown but recorded, and the tests read the last
 * one to learn why an action was refused. Supplier, delivery date, article and quantity are
 * entered in that order, because each step needs the ones before it.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameImpegniArticolo.h"
#include "masterdata/fornitori/TFormFornitori.h"
#include "masterdata/fornitori/TFrameArticoliFornitore.h"
#include "purchasing/RegistrazioniAcquisti.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// The seed is small: article A1, supplied by F1 under brand ND at 3 with a 10% discount from
// quantity 1. Tests needing further breaks, orders or delivery notes add them themselves.
class FormOrdiniFornitoreTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Drops recorded messages and queued answers first, so ultimoMessaggio cannot return a
        // message from an earlier test.
        risposte().azzera();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite M6', 'MP', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca)"
            "  VALUES ('A1', 'F1', 'ND');"
            "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, codice_marca, quantita_da,"
            "  prezzo_fornitore, sconto_fornitore) VALUES ('A1', 'F1', 'ND', 1, 3, 10);");
    }
    // Some tests register window classes, so the registry is cleared after each test, before the
    // base class tears down the database fixture.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Builds the payload of an article dragged from the window's side register. It carries that
    // frame's object name as its source and the article code both as key and as a named column.
    PayloadRegistro articolo(TFormOrdiniFornitore& f, const QString& codice) {
        PayloadRegistro p;
        p.registro = f.FrameRegistroSpallaArticoli->objectName();
        p.campiChiave = {"codice_articolo"};
        p.righe << RigaRegistro{{codice}, {{"codice_articolo", codice}}};
        return p;
    }
    // An empty string stands for "no message yet", which lets it be used in failure output without
    // a check first.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    int conta(const TestoSql& sql) { return db().scalar<int>(sql); }
    // Returns the first open order window, or null when there is none. Callers assert on the
    // result before using it.
    static TFormOrdiniFornitore* ordiniAperti() {
        const QList<QWidget*> aperte = registroFinestre().aperte("TFormOrdiniFornitore");
        return aperte.isEmpty() ? nullptr : qobject_cast<TFormOrdiniFornitore*>(aperte.first());
    }
};

// A new order typed as a user does: refused without lines and without a
// delivery date, then numbered from the order date's year when saved.
TEST_F(FormOrdiniFornitoreTest, NuovoOrdineDallaFinestra) {
    TFormOrdiniFornitore f;
    // The window lives on the stack, so Qt must not delete it when it closes.
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.actNuovo->trigger();
    EXPECT_EQ(f.editTipologia->currentIndex(), 0);
    EXPECT_EQ(f.Stato(), fgAfterInsert);
    f.ImpostaFornitore("F1");
    // The order number takes its year from this date, so it is fixed to keep the expected
    // 202500001 independent of the day the test runs.
    f.Dati().testata.setValue(0, "data_ordine", QDate(2025, 3, 10));
    // A save refused for missing lines must leave no header behind either, hence the count of 0
    // below.
    f.actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Attenzione! Impossibile salvare l'Ordine senza righe");
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori"), 0);

    // The refusal has three signs: a false result, an information message and no line added.
    EXPECT_FALSE(f.rilascioArticoli(articolo(f, "A1")));
    EXPECT_EQ(ultimoMessaggio(), "Inserire la data di consegna Prevista");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoInformazione);
    EXPECT_TRUE(f.Dati().righe.isEmpty());

    f.Dati().testata.setValue(0, "data_consegna_prevista", QDate(2025, 4, 1));
    ASSERT_TRUE(f.rilascioArticoli(articolo(f, "A1")));
    // The single break starts at 1, so 50 pieces are still priced at 3.
    f.quantitaDigitata(0, 50);
    EXPECT_EQ(f.Dati().righe.at(0, "prezzo_unitario").asDecimal(), Decimal(3));
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    // The number is the year 2025 followed by a five-digit counter, here 00001. The line is saved
    // in state 9.
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 202500001"
                    " AND quantita = 50 AND stato_riga = 9"),
              1);
    EXPECT_EQ(f.windowTitle(), "Ordine Fornitore: 202500001");
    // Saving moves the window from type 0, where a new order starts, to type 4, and the saved
    // order stays the current one.
    EXPECT_EQ(f.editTipologia->currentIndex(), 4);
    EXPECT_EQ(f.Dati().id().toInt(), 202500001);
}

// The toolbar in its order; "Conferma Ordine" registered under the right
// code "CICLO_PASSIVO"; with nothing in the registry the initial state closes
// header and lines, while a listed order stays shown.
TEST_F(FormOrdiniFornitoreTest, BarraDirittoEStatoInizialeARegistroVuoto) {
    TFormOrdiniFornitore f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList barra;
    // Separators, actions without text and the "?" entry are skipped, so the comparison covers
    // just the named commands.
    for (QAction* a : f.barraGestione->actions())
        if (!a->isSeparator() && !a->text().isEmpty() && a->text() != "?") barra << a->text();
    // Only the first ten captions are compared; actions after them do not affect the test.
    EXPECT_EQ(barra.mid(0, 10), (QStringList{"&Nuovo", "&Salva", "&Elimina Ordine", "Annulla Modifiche",
                                             "Clona Ordine", "Conferma Ordine", "Modifica Ordine", "&Stampa",
                                             "Stampa Fax", "Invia x e-mail"}))
        << barra.join(", ").toStdString();
    EXPECT_TRUE(f.btnApplicaListino);
    // The action exists as a member but is not placed on the toolbar, so its index is -1.
    EXPECT_EQ(f.barraGestione->actions().indexOf(f.btnApplicaListino), -1);
    // Without this flag the test would pass if the button were not registered at all, since the
    // checks inside the loop would never run.
    bool registrato = false;
    for (const TmanagedObject& c : f.ComponentiRegistrati())
        if (c.Componente == f.btnConfermaOrdine) {
            registrato = true;
            EXPECT_EQ(c.Codice, "CICLO_PASSIVO");
            EXPECT_EQ(c.GruppoFunzionale, "ORDINI FORNITORE");
            EXPECT_EQ(c.Descrizione, "Conferma Ordine Fornitore");
        }
    EXPECT_TRUE(registrato);

    // Nothing listed: closed.
    f.SetStato(fgIniziale);
    EXPECT_TRUE(f.Dati().testata.isEmpty());
    EXPECT_TRUE(f.Dati().righe.isEmpty());
    EXPECT_FALSE(f.actStampa->isEnabled());
    EXPECT_TRUE(f.editIdOrdine->text().isEmpty());

    // The order is added after the window was built, so the window first shows the empty case and
    // then, with the same SetStato call, the case of a listed order.
    db().execScript("INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine)"
                    "  VALUES (300, 'F1', '2025-03-10');"
                    "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
                    "  codice_marca, quantita, stato_riga) VALUES (300, 1, 1, 'A1', 'ND', 2, 9);");
    f.SelezionaTipologia(4);
    f.PosizionaSuRecord("id_ordine_fornitore", 300, 4);
    ASSERT_EQ(f.Dati().righe.rowCount(), 1);
    // Returning to the initial state must not empty the window while an order is listed: its line
    // stays and printing is still possible.
    f.SetStato(fgIniziale);
    EXPECT_EQ(f.Dati().righe.rowCount(), 1);
    EXPECT_TRUE(f.actStampa->isEnabled());
}

// An article typed into a new line's code cell brings the supplier's price
// for the line's quantity, as a receipt's line does; a quantity typed after
// it still takes its own price break.
TEST_F(FormOrdiniFornitoreTest, ArticoloDigitatoPrendeIlPrezzoDelFornitore) {
    // Adds a second break from 100, so the quantity typed later has another price to move to.
    db().exec("INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, codice_marca, quantita_da,"
              " prezzo_fornitore, sconto_fornitore) VALUES ('A1', 'F1', 'ND', 100, 2.5, 12.34567)");
    TFormOrdiniFornitore f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    // The window is shown because the test types into real grid cells.
    f.show();
    f.actNuovo->trigger();
    f.ImpostaFornitore("F1");
    // The delivery date comes before the new line, because a line is refused while it is missing.
    f.Dati().testata.setValue(0, "data_consegna_prevista", QDate(2025, 4, 1));
    f.FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
    ASSERT_EQ(f.Dati().righe.rowCount(), 1);
    ASSERT_TRUE(cellaGriglia::digita(f.gridRighe, 0, "codice_articolo", "A1"));
    // A reference to the window's own rows, so the checks after the second edit see the new values
    // without fetching them again.
    const RowSet& r = f.Dati().righe;
    EXPECT_EQ(r.at(0, "codice_articolo").asString(), "A1");
    // Quantity 1 is filled in along with the article, and it selects the break from 1 with price 3
    // and discount 10.
    EXPECT_EQ(r.at(0, "quantita").asDecimal(), Decimal(1));
    EXPECT_EQ(r.at(0, "prezzo_unitario").asDecimal(), Decimal(3));
    EXPECT_EQ(r.at(0, "sconto1").asDecimal(), Decimal(10));
    // 150 is above both breaks and takes the higher one, from 100. The discount 12.34567 is held
    // as 12.3457.
    ASSERT_TRUE(cellaGriglia::digita(f.gridRighe, 0, "quantita", "150"));
    EXPECT_EQ(r.at(0, "prezzo_unitario").asDecimal(), Decimal("2.5"));
    EXPECT_EQ(r.at(0, "sconto1").asDecimal(), Decimal("12.3457"));
}

TEST_F(FormOrdiniFornitoreTest, OrdineConRigaEvasaNonSiElimina) {
    // One line is fulfilled (state 1) and the other awaits confirmation (state 9), so the order is
    // only partly fulfilled and must still be protected.
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (202500003, 'F1');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita, stato_riga)"
        "  VALUES (202500003, 1, 'A1', 1, 1), (202500003, 2, 'A1', 1, 9);");
    TFormOrdiniFornitore f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.PosizionaSuRecord("id_ordine_fornitore", 202500003, 0);   // "Da Confermare": the fulfilled line is not shown
    ASSERT_EQ(f.Dati().id().toInt(), 202500003);
    // The window has not loaded the fulfilled line, so the refusal cannot rest on the visible
    // lines alone.
    f.actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Impossibile Eliminare Ordini Evasi");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    // Both lines remain: the refusal must not delete the open one on the way.
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori_righe"), 2);
}

// The window's copy, loaded before another station closed a note of 6
// against its line of 10, is refused when saved with a new price: the line
// stays received with its remainder open.
TEST_F(FormOrdiniFornitoreTest, OrdineLettoPrimaDellaChiusuraNonRiapreLeRighe) {
    // Note 41 already refers to the line, but nothing is closed yet: the order line is still 10
    // pieces in state 0 when the window reads it.
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_consegna_prevista)"
        "  VALUES (202500004, 'F1', '2025-06-01');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo, codice_marca,"
        "  quantita, prezzo_unitario, stato_riga, data_consegna_prevista)"
        "  VALUES (202500004, 1, 1, 'A1', 'ND', 10, 3, 0, '2025-06-01');"
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno, codice_soggetto)"
        "  VALUES (41, 'B', '2025-05-03', '2025-05-03 10:00', '2025', 'F1');"
        "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita, id_ordine_fornitore,"
        "  ordine_fornitore_numero_riga) VALUES (41, 1, 'A1', 6, 202500004, 1);");
    TFormOrdiniFornitore f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.PosizionaSuRecord("id_ordine_fornitore", 202500004, 4);
    ASSERT_EQ(f.Dati().righe.rowCount(), 1);

    // A second connection is needed so that the closing is committed outside the window's own
    // connection, as another workstation would do it.
    auto stazione = altraConnessione();
    {
        UnitOfWork chiusura(*stazione);
        // The order row is locked before the closing function runs, and the lock lasts until the
        // commit.
        stazione->exec("SELECT 1 FROM ordini_fornitori WHERE id_ordine_fornitore = 202500004 FOR UPDATE");
        stazione->exec("SELECT evasione_ordini_da_ingresso_materiali(41)");
        chiusura.commit();
    }
    f.Dati().righe.setValue(0, "prezzo_unitario", 4);
    // The price was written straight into the data, past the window's editing, so the window has
    // to be told that there is something to save.
    f.ImpostaDatiModificati();
    f.actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    // Writes each line as number:quantity:state:price, in line order and separated by spaces.
    // trim_scale drops trailing zeros, so the text does not depend on the column's scale.
    const auto righe = [this] {
        return db().scalar<QString>("SELECT string_agg(numero_riga || ':' || trim_scale(quantita) || ':' || stato_riga"
                                    " || ':' || trim_scale(prezzo_unitario), ' ' ORDER BY numero_riga)"
                                    " FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 202500004");
    };
    EXPECT_EQ(righe(), "1:6:1:3 2:4:0:3");

    // Loaded again, the new price saves, and the window's next save too.
    f.AnnullaModifiche();
    f.PosizionaSuRecord("id_ordine_fornitore", 202500004, 4);
    ASSERT_EQ(f.Dati().righe.rowCount(), 2);
    f.Dati().righe.setValue(1, "prezzo_unitario", 4);
    f.ImpostaDatiModificati();
    f.actSalva->trigger();
    EXPECT_EQ(righe(), "1:6:1:3 2:4:0:4");
    // Saved without loading again: the window must not take its own previous save for a change
    // made by another user.
    f.Dati().righe.setValue(1, "prezzo_unitario", 5);
    f.ImpostaDatiModificati();
    f.actSalva->trigger();
    EXPECT_EQ(righe(), "1:6:1:3 2:4:0:5");
}

// Takes the place of the delivery-note window in the registry and records how it is asked to
// position itself, so the test needs no real note window.
class NotaIngressoRegistrata : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // Stores the call as field=value/index, for example "id_ddt_ingresso=32/1".
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        chiamate << QString("%1=%2/%3").arg(Campo, Valore.toString()).arg(Indice);
    }
    // Static because the registry creates the window and the test holds no pointer to it. The list
    // outlives the windows, so it is cleared before use.
    static inline QStringList chiamate;
};

// "Dati Evasione" of a remainder line shows its parent line's receipts too
// (by lot or by the intake movement); "Costi Articolo" every supplier's breaks;
// the note opens in the incoming delivery-note window once it is registered.
TEST_F(FormOrdiniFornitoreTest, DatiEvasioneECostiDellaRigaFocalizzata) {
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (202500007, 'F1');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo, quantita,"
        "  stato_riga) VALUES (202500007, 1, 1, 'A1', 4, 1), (202500007, 2, 1, 'A1', 6, 0),"
        "  (202500007, 3, 3, 'A1', 2, 0);"
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_soggetto, codice_bolla, data_bolla) VALUES"
        "  (31, 'F1', 'B-31', '2025-03-01'), (32, 'F1', 'B-32', '2025-03-05'), (33, 'F1', 'B-33', '2025-03-02');"
        "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, id_ordine_fornitore,"
        "  ordine_fornitore_numero_riga) VALUES (31, 1, 'A1', 202500007, 1), (32, 1, 'A1', 202500007, 2),"
        "  (33, 1, 'A1', 202500007, 3);"
        "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, id_ddt_ingresso, quantita_lotto,"
        "  codice_lotto_fornitore) VALUES (501, 'A1', 31, 4, 'LF-1');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_ddt_ingresso)"
        "  VALUES ('A1', 'AI00', 3, 32), ('A1', 'AI00', -3, 32);");
    NotaIngressoRegistrata::chiamate.clear();
    // The class has to be registered before the window is asked to open a note, because it is
    // looked up by this name.
    registroFinestre().registraFinestra("TFormIngressoDDT",
                                        [](QWidget* owner) { return new NotaIngressoRegistrata(owner); });
    TFormOrdiniFornitore f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.PosizionaSuRecord("id_ordine_fornitore", 202500007, 4);
    ASSERT_EQ(f.Dati().righe.rowCount(), 3);
    f.gridRighe->impostaRigaCorrente(1);   // the remainder line of line 1
    // Calls the timer's handler directly instead of waiting for the delay that follows a change of
    // line.
    f.timerDatiRigaTimer();
    const RowSet& e = f.DatiEvasione();
    ASSERT_EQ(e.rowCount(), 2);
    // The receipts are the panel's one level, captioned as the users have always read it.
    auto* livello = f.findChild<QGroupBox*>("gbDocumentiEvasione");
    ASSERT_TRUE(livello);
    EXPECT_EQ(livello->title(), "Documenti di Evadione");
    EXPECT_TRUE(livello->isAncestorOf(f.gridDatiEvasione));
    EXPECT_TRUE(f.findChild<QDockWidget*>("dpDatiEvasione")->isAncestorOf(livello));
    EXPECT_EQ(e.at(0, "codice_bolla").asString(), "B-31");
    EXPECT_EQ(e.at(0, "quantita").asDecimal(), Decimal(4));
    EXPECT_EQ(e.at(0, "codice_lotto_fornitore").asString(), "LF-1");
    EXPECT_EQ(e.at(1, "codice_bolla").asString(), "B-32");
    // Without a lot the quantity comes from the intake movement alone. Adding both movements would
    // give 0 instead of 3.
    EXPECT_EQ(e.at(1, "quantita").asDecimal(), Decimal(3));
    ASSERT_EQ(f.CostiArticolo().rowCount(), 1);
    EXPECT_EQ(f.CostiArticolo().at(0, "nome_soggetto").asString(), "Fornitore Uno");
    // Row 1 is the second receipt, so note 32 must be requested.
    f.apriDdtIngresso(1);
    EXPECT_EQ(NotaIngressoRegistrata::chiamate, QStringList({"id_ddt_ingresso=32/1"}));
    // The window opened through the registry belongs to no local object, so the test deletes it
    // itself.
    for (QWidget* w : registroFinestre().aperte("TFormIngressoDDT")) delete w;
}

// The supplier window's order history opens the order under "Tutti gli ordini".
TEST_F(FormOrdiniFornitoreTest, StoricoOrdiniDelFornitoreApreLOrdine) {
    // The order's one line is already fulfilled (state 1), so it would not be shown under the type
    // for orders still to be confirmed.
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine) VALUES"
        "  (202400021, 'F1', '2024-01-10');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita, stato_riga)"
        "  VALUES (202400021, 1, 'A1', 2, 1);");
    // Both sets of windows are registered because the supplier window reaches the order window
    // through the registry.
    registraFinestreAnagrafiche();
    registraFinestreAcquisti();
    auto fornitori = std::make_unique<TFormFornitori>();
    // The unique_ptr owns this window, so closing it must not delete it as well.
    fornitori->setAttribute(Qt::WA_DeleteOnClose, false);
    fornitori->ApriPerModifica({QString("F1")});
    TFrameArticoliFornitore* p = fornitori->frameArticoli;
    // The history is filtered by year, so 2024 is set before the button loads it.
    p->editAnnoOrdini->setValue(2024);
    p->btnMostraStoricoOrdini->click();
    ASSERT_EQ(p->StoricoOrdini().rowCount(), 1);
    p->gridStoricoOrdini->impostaRigaCorrente(0);
    // isHidden looks at the button's own state, while isVisible would also need its window to be
    // on screen.
    EXPECT_FALSE(p->btnApriOrdineFornitore->isHidden());
    p->btnApriOrdineFornitore->click();
    QPointer<TFormOrdiniFornitore> ordini = ordiniAperti();
    ASSERT_TRUE(ordini);
    // Type 4 is needed for the fulfilled line to be loaded; the row count below confirms that it
    // is.
    EXPECT_EQ(ordini->editTipologia->currentIndex(), 4);
    EXPECT_EQ(ordini->Dati().id().toInt(), 202400021);
    EXPECT_EQ(ordini->Dati().righe.rowCount(), 1);
    delete ordini.data();
}

// An "AO" commitment of the article opens its order under "Non Evasi".
TEST_F(FormOrdiniFornitoreTest, ImpegnoAOApreLOrdineNonEvaso) {
    // Two open orders for the same article make the test fail if the wrong commitment is opened.
    // Delivery dates relative to now keep both in the future whenever the test runs.
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine) VALUES"
        "  (202600010, 'F1', '2026-01-02'), (202600011, 'F1', '2026-01-03');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita, stato_riga,"
        "  data_consegna_prevista) VALUES (202600010, 1, 'A1', 6, 0, now() + interval '30 days'),"
        "  (202600011, 1, 'A1', 1, 0, now() + interval '40 days');");
    registraFinestreAnagrafiche();
    registraFinestreAcquisti();
    // The registry returns a general widget, so the cast gives null if another class were
    // registered under this name.
    QPointer<TFormArticoli> articoli = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
    ASSERT_TRUE(articoli);
    articoli->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", "A1");
    // The commitments page is made current before its rows are read.
    articoli->tcArticoli->setCurrentWidget(articoli->pagina("Impegni Approvvigionamenti"));
    TFrameImpegniArticolo* impegni = articoli->frameImpegni;
    const RowSet& rs = impegni->Impegni();
    // The row is found by its reason and order number, so the test does not depend on how the
    // commitments are sorted. It stays at -1 when nothing matches, which the assertion below
    // catches before the index is used.
    int riga = -1;
    for (int i = 0; i < rs.rowCount(); ++i)
        if (rs.at(i, "causale").asString() == "AO" && rs.at(i, "riferimento").asString() == "202600010") riga = i;
    ASSERT_GE(riga, 0);
    impegni->ApriRiferimento(riga);
    QPointer<TFormOrdiniFornitore> ordini = ordiniAperti();
    ASSERT_TRUE(ordini);
    EXPECT_EQ(ordini->editTipologia->currentIndex(), 1);
    EXPECT_EQ(ordini->Dati().id().toInt(), 202600010);
    // Both windows came from the registry and are deleted here, before TearDown clears it.
    delete ordini.data();
    delete articoli.data();
}

}  // namespace

// The purchase planning fills a new order by name: supplier, lines priced
// from the supplier's breaks, the earliest line's date on the order.
TEST_F(FormOrdiniFornitoreTest, PrecompilaRigheDallaPianificazione) {
    TFormOrdiniFornitore f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    // The later date comes first, so taking the first line's date instead of the earliest would
    // fail. The two lines share one article and must stay separate.
    const QVariantList righe{QVariantMap{{"codice_articolo", "A1"}, {"data_consegna_prevista", QDate(2025, 5, 20)},
                                         {"quantita", 40}},
                             QVariantMap{{"codice_articolo", "A1"}, {"data_consegna_prevista", QDate(2025, 5, 10)},
                                         {"quantita", 7}}};
    // The call goes by method name, so a renamed or mistyped method makes invokeMethod return
    // false at run time instead of failing to compile. The extra parentheses keep the commas
    // inside the map from splitting the macro's arguments.
    ASSERT_TRUE(QMetaObject::invokeMethod(&f, "PrecompilaRighe",
                                          Q_ARG(QVariantMap, (QVariantMap{{"fornitore", "F1"}, {"righe", righe}}))));
    // The prefilled order is left in the editing state, not in the fgAfterInsert state that
    // "Nuovo" gives.
    EXPECT_EQ(f.Stato(), fgInEdit);
    EXPECT_EQ(f.Dati().testata.at(0, "codice_soggetto").asString(), "F1");
    EXPECT_EQ(f.Dati().testata.at(0, "data_consegna_prevista").asDate(), QDate(2025, 5, 10));
    ASSERT_EQ(f.Dati().righe.rowCount(), 2);
    EXPECT_EQ(f.Dati().righe.at(0, "quantita").asDecimal(), Decimal(40));
    // The order takes the earliest date, 10 May, but the first line keeps its own, 20 May.
    EXPECT_EQ(f.Dati().righe.at(0, "data_consegna_prevista").asDate(), QDate(2025, 5, 20));
    EXPECT_EQ(f.Dati().righe.at(1, "quantita").asDecimal(), Decimal(7));
    EXPECT_EQ(f.Dati().righe.at(0, "prezzo_unitario").asDecimal(), Decimal(3));
    // Saving straight away shows that the prefilled order is complete: nothing else has to be
    // typed for both lines to be stored.
    f.actSalva->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori_righe WHERE codice_articolo = 'A1'"), 2)
        << ultimoMessaggio().toStdString();
}
