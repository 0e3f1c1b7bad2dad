// The requirements and supplies window driven as a planner would: the
// background recalculation with "Annulla" and errors, the article list and
// its shortage figures, the job-order selection, the pre-filled job order,
// the references and the shortage print.
#include "ApprovvigionamentiTestComune.h"
#include "core/RegistroFinestre.h"
#include "core/Dialoghi.h"
#include "core/EsecuzioneAttesa.h"
#include "core/KvaEditData.h"
#include "core/TFormAttesa.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/TFrameRegistroSpalla.h"
#include "planning/approvvigionamenti/PianificazioneApprovvigionamenti.h"
#include "planning/approvvigionamenti/TFormPianificazioneApprovvigionamenti.h"
#include "planning/impegni/TFrameImpegniApprovvigionamenti.h"
#include "production/commesse/TFormCommesse.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pa = pianificazioneApprovvigionamenti;

namespace {

// Runs the window against the test database, with the dialogs replaced by recorded answers. Most
// tests insert stock and demands, call apri() and read the lists, while the two recalculation
// tests build the window themselves and start the background thread.
class TFormPianificazioneApprovvigionamentiTest : public ApprovvigionamentiDbTest {
protected:
    void SetUp() override {
        ApprovvigionamentiDbTest::SetUp();
        risposte().azzera();
    }
    // The windows go first, while the database and the registry they may use still exist.
    // Job-order windows opened by "Crea Commessa" are separate top-level widgets that deleting f
    // does not reach, so they are looked up and deleted here. The registrations and remembered
    // operations are global and would otherwise pass into the next test.
    void TearDown() override {
        delete f.data();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormCommesse*>(w)) delete w;
        registroFinestre().azzera();
        pa::dimenticaOperazioni();
        ApprovvigionamentiDbTest::TearDown();
    }
    // The window computed as its showing does, without the wait window.
    void apri() {
        // The computation has finished when this returns, so the tests read the lists straight
        // away. Rows must be inserted before the call to be counted.
        f = new TFormPianificazioneApprovvigionamenti(nullptr);
        f->externOperation();
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Returns -1 when the article is not listed, and some tests rely on that to check that an
    // article is left out. The row is valid only until the list is loaded again.
    int rigaArticolo(const QString& codice) const {
        for (int i = 0; i < f->Articoli().rowCount(); ++i)
            if (f->Articoli().at(i, "codice_articolo").asString() == codice) return i;
        return -1;
    }
    // Swaps the body of the server function that the recalculation runs, so a test can make it
    // slow or failing without touching the window. The body may contain single quotes, because it
    // sits between $$ marks, but not $$ itself. Call it before the recalculation starts.
    void sostituisciRicalcolo(const char* corpo) {
        db().exec(SqlDinamico(QStringLiteral("CREATE OR REPLACE FUNCTION calcola_saldo_magazzino() RETURNS void"
                                             " LANGUAGE plpgsql AS $$ BEGIN %1 END; $$")
                                  .arg(QString::fromLatin1(corpo))));
    }
    // Waits up to five seconds with the event loop running, which the wait window needs in order
    // to appear. The result is null when the time runs out, so callers must check it before use.
    TFormAttesa* attesaMostrata() {
        TFormAttesa* attesa = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* a = qobject_cast<TFormAttesa*>(w); a && a->isVisible()) attesa = a;
                return attesa != nullptr;
            },
            5000);
        return attesa;
    }
    QPointer<TFormPianificazioneApprovvigionamenti> f;
};

}  // namespace

// A slow recalculation is stopped by "Annulla": no message, the lists load
// once and the window is enabled again.
TEST_F(TFormPianificazioneApprovvigionamentiTest, RicalcoloAnnullato) {
    // One open demand, so that the list loaded after the cancellation has exactly one row to show.
    rigaOrdine(1, "VITE", -1, 5, 3);
    // The sleep is far longer than the 15 seconds allowed below, so an end within that time can
    // only come from the cancellation.
    sostituisciRicalcolo("PERFORM pg_sleep(60);");
    f = new TFormPianificazioneApprovvigionamenti(nullptr);
    // The pointer turns null when the thread object is destroyed, and the test takes that as the
    // end of the whole operation.
    QPointer<TThExecWait> th = f->AvviaRicalcolo();
    TFormAttesa* attesa = attesaMostrata();
    ASSERT_TRUE(attesa);
    EXPECT_FALSE(f->isEnabled());
    // A second connection watches the server until the function is really running, so that
    // "Annulla" interrupts a query in progress and not one still to be sent. The pid condition
    // leaves out the watching query, whose own text also contains the name searched for.
    auto altra = altraConnessione();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return altra->scalar<int>("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%calcola_saldo%'"
                                      " AND state = 'active' AND pid <> pg_backend_pid()") > 0;
        },
        5000));
    attesa->btnAnnulla->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return th.isNull(); }, 15000));
    EXPECT_TRUE(f->isEnabled());
    // One load, even though the recalculation was cut short: cancelling gives up the new balances,
    // not the lists.
    EXPECT_EQ(f->Caricamenti(), 1);
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->Articoli().rowCount(), 1);
    EXPECT_FALSE(f->ModalitaCommesse());
}

// A failing recalculation is shown after the lists are loaded.
TEST_F(TFormPianificazioneApprovvigionamentiTest, RicalcoloFallitoMostrato) {
    // The body fails at once, so this test needs neither the wait window nor the second
    // connection.
    sostituisciRicalcolo("RAISE EXCEPTION 'saldo non ricalcolabile';");
    f = new TFormPianificazioneApprovvigionamenti(nullptr);
    QPointer<TThExecWait> th = f->AvviaRicalcolo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return th.isNull(); }, 15000));
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(f->Caricamenti(), 1);
    // Exactly one message: the failure is reported once, and loading the lists adds none of its
    // own.
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_TRUE(ultimoMessaggio().contains("saldo non ricalcolabile")) << ultimoMessaggio().toStdString();
}

// The lowest daily balance is the shortage; its first negative day the due
// date. The coverage radio widens the list to covered articles.
TEST_F(TFormPianificazioneApprovvigionamentiTest, FabbisognoEPrimoImpegnoScoperto) {
    // Three situations in one data set: PF short in the future, 8 - 20 = -12; LAMA short in the
    // past, 3 - 7 = -4; VITE covered, 50 - 5 = 45. The last one must stay out until the coverage
    // radio is changed.
    giacenza("PF", 0, 8);
    rigaOrdine(1, "PF", 0, 20, 10);        // -12 in ten days
    giacenza("LAMA", -1, 3);
    rigaOrdine(2, "LAMA", -1, 7, -3);      // -4 three days ago
    giacenza("VITE", -1, 50);
    rigaOrdine(3, "VITE", -1, 5, 2);       // covered
    apri();
    const QDate oggi = QDate::currentDate();
    struct Caso { const char* articolo; int fabbisogno; QDate primo; bool scaduto; };
    for (const Caso& c : {Caso{"PF", -12, oggi.addDays(10), false}, Caso{"LAMA", -4, oggi.addDays(-3), true}}) {
        const int r = rigaArticolo(c.articolo);
        ASSERT_GE(r, 0) << c.articolo;
        EXPECT_EQ(f->Articoli().at(r, "impegno").asDecimal(), Decimal(c.fabbisogno)) << c.articolo;
        EXPECT_EQ(f->Articoli().at(r, "primo_impegno").asDate(), c.primo) << c.articolo;
        // The flag marks a shortage whose first uncovered day is already past, so it is true for
        // LAMA, three days late, and false for PF, due in ten days.
        EXPECT_EQ(f->Articoli().at(r, "anomalia").asBoolean(), c.scaduto) << c.articolo;
        EXPECT_EQ(pa::stileArticolo(f->Articoli(), r), "cxStyleMovimentiMagazzinoNegativi");
        // Shown as a quantity, not with the computation's sixteen decimals.
        const QAbstractItemModel* m = f->gridArticoli->modello();
        // Read through the grid model, because the formatting under test is applied there and not
        // in the row set.
        EXPECT_EQ(m->data(m->index(r, f->gridArticoli->modello()->colonnaDi("impegno"))).toString(),
                  QString::number(c.fabbisogno))
            << c.articolo;
        // No revision: an empty "Rev.", not "-1".
        EXPECT_EQ(m->data(m->index(r, f->gridArticoli->modello()->colonnaDi("revisione_articolo"))).toString(),
                  QString(c.articolo) == "PF" ? "0" : "")
            << c.articolo;
    }
    EXPECT_LT(rigaArticolo("VITE"), 0);
    // Ticking the radio is enough to bring VITE into the list; no new calculation is asked for.
    f->rbTutti->setChecked(true);
    ASSERT_GE(rigaArticolo("VITE"), 0);
    EXPECT_EQ(pa::stileArticolo(f->Articoli(), rigaArticolo("VITE")), "cxStyleDisponibilitaMagazzino");
    // The overdue row: today as date, its own date as overdue, warning style.
    f->gridArticoli->impostaRigaCorrente(rigaArticolo("LAMA"));
    const RowSet& d = f->Dettaglio();
    // Stock, availability, then the demand.
    ASSERT_EQ(d.rowCount(), 3);
    EXPECT_EQ(d.at(0, "causale").asString(), "SM");
    // An overdue demand is placed on today, while its real date moves to the overdue column. Both
    // must be checked, or the original date could be lost unnoticed.
    EXPECT_EQ(d.at(2, "data_visual").asDate(), oggi);
    EXPECT_EQ(d.at(2, "stimascaduto").asDate(), oggi.addDays(-3));
    EXPECT_EQ(d.at(2, "descrizione_causale").asString(), "Impegno per Ordine Cliente");
    EXPECT_EQ(pa::stileDettaglio(d, 2, oggi), "cxStyleRigaWarning");
    EXPECT_EQ(pa::stileDettaglio(d, 0, oggi), "cxStyleMovimentiMagazzinoPositivi");
    // Movement and availability read as quantities alike: "-7" beside "-4",
    // never a stored scale such as "-7,0000".
    const KvaRowSetModel* dm = f->gridDettaglio->modello();
    // Returns the text a user reads in the cell, looked up by field name so that moving the
    // columns does not break the checks.
    const auto cella = [dm](int r, const char* campo) { return dm->data(dm->index(r, dm->colonnaDi(campo))).toString(); };
    EXPECT_EQ(cella(2, "quantita"), "-7");
    // Applies the same rule to the three rows: the displayed text must equal the shortest form of
    // the number, without trailing zeros.
    for (int r = 0; r < d.rowCount(); ++r)
        for (const char* campo : {"quantita", "saldo"})
            EXPECT_EQ(cella(r, campo), QString::number(d.at(r, campo).asDecimal().toDouble())) << r << campo;
    // An article without revisions: no "Rev." left hanging in the caption.
    EXPECT_FALSE(f->dockDettaglio->windowTitle().contains("Rev.")) << f->dockDettaglio->windowTitle().toStdString();
    EXPECT_TRUE(f->dockDettaglio->windowTitle().startsWith("Dettagli di Impegni e Approvvigionamenti di LAMA - "));
}

// The warehouse availability of an article is a balance dated the day before
// the period, as the stock is: it is not shown as expired, with no date
// under "Imp.gno/Appr.to Scaduto Il".
TEST_F(TFormPianificazioneApprovvigionamentiTest, DisponibilitaDiMagazzinoNonScaduta) {
    giacenza("PF", 0, 8);
    rigaOrdine(1, "PF", 0, 20, 10);
    giacenza("LAMA", -1, 3);
    rigaOrdine(2, "LAMA", -1, 7, -3);
    apri();
    // As a period from today dates them.
    db().exec("UPDATE impegni_e_approvvigionamenti SET data = current_date - 1"
              " WHERE causale IN ('SM', 'DM') AND id_sessione = pg_backend_pid()");
    // Passing through PF guarantees a change of row whichever article was current, so that the
    // detail of LAMA is read after the UPDATE above.
    f->gridArticoli->impostaRigaCorrente(rigaArticolo("PF"));
    f->gridArticoli->impostaRigaCorrente(rigaArticolo("LAMA"));
    const RowSet& d = f->Dettaglio();
    int r = 0;
    while (r < d.rowCount() && d.at(r, "causale").asString() != "DM") ++r;
    ASSERT_LT(r, d.rowCount());
    // Checks the premise: only with a date before today does an empty overdue date prove that the
    // balance row is treated differently from a demand.
    ASSERT_LT(d.at(r, "data").asDate(), QDate::currentDate());
    EXPECT_TRUE(d.value(r, "stimascaduto").isNull());
    // The styles are asked of the view, where the grid has applied them; a row may carry several,
    // so the test looks for the warning one in the list.
    const QStringList stili = f->gridDettaglio->indiceVista(r, 0).data(KvaRowSetModel::RuoloStili).toStringList();
    EXPECT_FALSE(stili.contains("cxStyleRigaWarning")) << stili.join(' ').toStdString();
}

// Both side bars carry their legends; an overdue article shows the warning
// picture in "Imp.ni/Appr.ti Scaduti".
TEST_F(TFormPianificazioneApprovvigionamentiTest, LegendeEAvvisoDegliScaduti) {
    giacenza("PF", 0, 8);
    rigaOrdine(1, "PF", 0, 20, 10);
    giacenza("LAMA", -1, 3);
    rigaOrdine(2, "LAMA", -1, 7, -3);
    apri();
    // Turns a legend into lines of colour and caption, skipping the hidden entries, so that
    // colours, texts and order are compared together.
    auto legenda = [](TFrameNavBarGriglia* b) {
        QStringList voci;
        for (size_t i = 0; i < b->shapeLegenda.size(); ++i)
            if (!b->shapeLegenda[i]->isHidden())
                voci << b->shapeLegenda[i]->palette().color(QPalette::Window).name() + " " + b->labelLegenda[i]->text();
        return voci;
    };
    EXPECT_FALSE(f->navBarArticoli->nbgLegenda->isHidden());
    EXPECT_EQ(legenda(f->navBarArticoli), (QStringList{"#ff0000 Impegno Scoperto", "#008000 Approvvigionato"}));
    EXPECT_EQ(legenda(f->navBarDettaglio), (QStringList{"#000000 Saldo Mag.", "#ff0000 Impegno Scoperto",
                                                         "#008000 Approvvigionato", "#ff8000 Scaduto"}));
    const int colonna = f->gridArticoli->modello()->colonnaDi("anomalia");
    // LAMA is overdue and expects picture 20; PF is short but still in time and expects -1, which
    // stands for no picture.
    for (const auto& [articolo, immagine] : {std::pair{"LAMA", 20}, {"PF", -1}}) {
        const QModelIndex cella = f->gridArticoli->indiceVista(rigaArticolo(articolo), colonna);
        EXPECT_EQ(cella.data(KvaRowSetModel::RuoloImmagine).toInt(), immagine) << articolo;
        EXPECT_EQ(cella.data(Qt::DecorationRole).value<QIcon>().isNull(), immagine < 0) << articolo;
        // The cell shows the picture alone: the boolean behind it must not appear as text, for
        // LAMA or for PF.
        EXPECT_TRUE(cella.data(Qt::DisplayRole).toString().isEmpty());
    }
}

// Days 15 to 20 hand the 14th and the 20th to the netting: the stock row is
// dated the 14th, a demand of the 21st is left out.
TEST_F(TFormPianificazioneApprovvigionamentiTest, PeriodoPassaGiornoPrimaEUltimo) {
    const QDate primo(2031, 5, 15), ultimo(2031, 5, 20);
    // The start is moved one day back to give the opening stock a date just before the period,
    // while the end is passed unchanged. A missing start stays null and does not become a date.
    EXPECT_EQ(pa::limiteInizio(primo).toDate(), QDate(2031, 5, 14));
    EXPECT_EQ(pa::limiteFine(ultimo).toDate(), ultimo);
    EXPECT_TRUE(pa::limiteInizio(QDate()).isNull());
    // Two demands on either side of the last day: the 20th belongs to the period and the 21st does
    // not.
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita, stato_riga,"
              " data_consegna_prevista) VALUES (500, 1, 'VITE', 1, 0, '2031-05-20'), (500, 2, 'VITE', 1, 0, '2031-05-21')");
    pa::calcolaPerData(db(), primo, ultimo);
    // Results are stored per database session, hence the filter on the backend pid. Ordering by
    // date puts the stock row first.
    EXPECT_EQ(righe("SELECT causale || ' ' || to_char(data, 'YYYY-MM-DD') FROM impegni_e_approvvigionamenti"
                    " WHERE id_sessione = pg_backend_pid() ORDER BY data"),
              QStringList({"SM 2031-05-14", "IO 2031-05-20"}));
}

// Job orders: dropping one twice is refused; nothing ticked empties the lists;
// the ticked job order nets only its BOM's articles.
TEST_F(TFormPianificazioneApprovvigionamentiTest, SelezioneCommesse) {
    // Job order C1 makes SEMI and consumes LAMA. The demand for VITE belongs to no job order, so
    // it shows whether the calculation is really limited to C1.
    db().execScript(
        "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
        "  data_avvio_previsto, data_chiusura_prevista) VALUES"
        "  ('C1', 'SEMI', 0, 10, current_date, current_date + 20);"
        "INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, revisione_articolo, quantita)"
        "  VALUES ('C1', 10, 'LAMA', -1, 4);");
    rigaOrdine(1, "VITE", -1, 5, 3);
    apri();
    ASSERT_EQ(f->Commesse().rowCount(), 1);
    // Switching to selection empties the list that held C1, and from then on job orders enter by
    // dropping them from the registry.
    f->rbSeleziona->setChecked(true);
    EXPECT_TRUE(f->ModalitaCommesse());
    EXPECT_EQ(f->Commesse().rowCount(), 0);
    // Built by hand as a drag would deliver it: the name of the source frame, the key field, then
    // the key and the fields of the row.
    PayloadRegistro p{f->frameRegistroCommesse->objectName(), {"codice_commessa"}, {}};
    p.righe.append(RigaRegistro{{"C1"},
                                {{"codice_commessa", "C1"}, {"codice_articolo", "SEMI"}, {"revisione_articolo", 0},
                                 {"quantita_totale", 10}, {"quantita_prodotta", 0},
                                 {"data_chiusura_prevista", QDateTime(QDate::currentDate().addDays(20), QTime())}}});
    EXPECT_TRUE(f->gridCommesse->rilascia(p));
    // The repeated drop returns true as well; the refusal shows only in the row count and in the
    // message.
    EXPECT_TRUE(f->gridCommesse->rilascia(p));
    EXPECT_EQ(f->Commesse().rowCount(), 1);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione: Commessa già selezionata!");
    // Coverage is set to all articles, so the list below is narrowed by the job order and by the
    // raw-material view, not by the shortage filter. VITE is missing from it despite its open
    // demand.
    f->ImpostaCopertura(pa::Copertura::Tutti);
    f->ImpostaVisualizzazione(pa::Visualizzazione::MateriePrime);
    f->btnCalcola->click();
    QStringList articoli;
    for (int i = 0; i < f->Articoli().rowCount(); ++i) articoli << f->Articoli().at(i, "codice_articolo").asString();
    EXPECT_EQ(articoli, QStringList({"LAMA"}));
    // With C1 still listed but unticked the result is empty: no selection means no articles, not
    // all of them.
    f->SelezionaTutto(false);
    f->btnCalcola->click();
    EXPECT_EQ(f->Articoli().rowCount(), 0);
}

// "Crea Commessa" opens the job-order window pre-filled with the shortage;
// an article without revision is refused.
TEST_F(TFormPianificazioneApprovvigionamentiTest, CreaCommessaPrecompilata) {
    // The window and the frame inside it are created through the registry by class name, so both
    // must be registered before the button is clicked.
    registroFinestre().registraFinestra("TFormCommesse", [](QWidget* o) { return new TFormCommesse(o); });
    registroFinestre().registraFrame("TFrameImpegniApprovvigionamenti",
                                     [](QWidget* p) { return new TFrameImpegniApprovvigionamenti(p); });
    giacenza("PF", 0, 8);
    rigaOrdine(1, "PF", 0, 20, 10);
    giacenza("LAMA", -1, 1);
    rigaOrdine(2, "LAMA", -1, 3, 4);
    apri();
    f->frameIntervallo->edFine->impostaData(QDate::currentDate().addDays(40));
    f->gridArticoli->impostaRigaCorrente(rigaArticolo("PF"));
    EXPECT_FALSE(f->btnCommessa->isHidden());
    f->btnCommessa->click();
    // The click returns nothing, so the new window is searched for among the top-level widgets.
    TFormCommesse* c = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* x = qobject_cast<TFormCommesse*>(w)) c = x;
    ASSERT_TRUE(c);
    const RowSet& r = c->Commessa();
    EXPECT_EQ(r.at(0, "codice_articolo").asString(), "PF");
    EXPECT_EQ(r.at(0, "revisione_articolo").asInteger(), 0);
    // The shortage changes sign to become the quantity to make: 8 - 20 = -12 gives 12. The closing
    // date is the day of the first uncovered demand, ten days ahead.
    EXPECT_EQ(r.at(0, "quantita_totale").asDecimal(), Decimal(12));
    EXPECT_EQ(r.at(0, "data_chiusura_prevista").asDate(), QDate::currentDate().addDays(10));
    EXPECT_EQ(r.at(0, "codice_magazzino").asString(), "WP03");
    // The pre-filled values count as unsaved changes, so nothing is taken as stored until the user
    // saves.
    EXPECT_TRUE(c->DatiModificati());
    auto* frame = c->findChild<TFrameImpegniApprovvigionamenti*>();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->ListaAperta());
    EXPECT_EQ(frame->edCodArticolo->text(), "PF");

    risposte().azzera();
    f->gridArticoli->impostaRigaCorrente(rigaArticolo("LAMA"));
    EXPECT_TRUE(f->btnCommessa->isHidden());
    // The handler is called directly because the button is hidden for this article: the refusal
    // must hold in the handler too, not only in the button's visibility.
    f->btnCommessaClick();
    EXPECT_EQ(ultimoMessaggio(), "Impossibile Creare una Commessa per un Articolo senza Revisione");
    // No subcontracting window offers the pre-fill yet: its button stays hidden.
    f->gridArticoli->impostaRigaCorrente(rigaArticolo("PF"));
    EXPECT_TRUE(f->btnCreaOrdineCL->isHidden());
}

// The window a reference opens: a supply of a subcontracting order the
// subcontracting window, of a plain order the purchase window.
TEST_F(TFormPianificazioneApprovvigionamentiTest, RiferimentiDelleRighe) {
    // Orders 70 and 71 differ only in the subcontracting row of 71. That row decides which window
    // a supply opens, so the lookup needs the database and not the cause code alone.
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine) VALUES"
        "  (70, 'FO', current_date), (71, 'FO', current_date);"
        "INSERT INTO articoli_x_conto_lavoro (id_ordine_fornitore, codice_articolo, qta_conto_lavoro,"
        "  quantita_scaricata, evasa) VALUES (71, 'LAMA', 1, 0, false);");
    struct Caso { const char* causale; const char* rif; const char* classe; int indice; };
    for (const Caso& c : {Caso{"AO", "70", "TFormOrdiniFornitore", 1}, Caso{"AO", "71", "TFormOrdiniFornitoreContoLavoro", 1},
                          Caso{"IL", "71", "TFormOrdiniFornitoreContoLavoro", 1}, Caso{"IC", "C1", "TFormCommesse", 1},
                          Caso{"IO", "500", "TFormOrdiniCliente", 0}, Caso{"II", "3", "TFormOrdiniInterni", 0}}) {
        const auto r = pa::riferimento(db(), c.causale, c.rif);
        ASSERT_TRUE(r) << c.causale << c.rif;
        EXPECT_EQ(r->classe, c.classe) << c.causale << c.rif;
        EXPECT_EQ(r->indice, c.indice) << c.causale << c.rif;
    }
    // Stock rows and the AP cause have no document to open. A reference that is not a number gives
    // an empty result for an order, not a database error.
    EXPECT_FALSE(pa::riferimento(db(), "SM", "1"));
    EXPECT_FALSE(pa::riferimento(db(), "AP", "1"));
    EXPECT_FALSE(pa::riferimento(db(), "AO", "x"));
}

// The shortage print: the three lists under their headings and the period.
TEST_F(TFormPianificazioneApprovvigionamentiTest, StampaMancanti) {
    // Four pieces asked for with no stock make PF a missing article, which is why its description
    // is expected in the print.
    rigaOrdine(1, "PF", 0, 4, 3);
    // The real template is read from the source tree and stored in the table the print loads it
    // from, so a change to the template is tested as well.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/elenco_approvvigionamenti.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('elenco_approvvigionamenti', :corpo)",
              {{"corpo", modello.readAll()}});
    apri();
    QTemporaryDir cartella;
    const QString pdf = cartella.filePath("mancanti.pdf");
    // The path is queued before the print starts, because the answer must be ready when the print
    // asks where to save.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Situazione Articoli Mancanti per Data")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Elenco Articoli Ordinati Mancanti:")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Periodo Considerato: ")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Prodotto finito")) << testo.toStdString();
    // The heading for job orders lists the codes in quotes and doubles an apostrophe inside a
    // code, so O'K becomes 'O''K'. It needs no dates, and both are passed empty.
    EXPECT_EQ(pa::testataStampa(true, {"C1", "O'K"}, {}, {}), "Commesse Considerate: 'C1','O''K'");
}
