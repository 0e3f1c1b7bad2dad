/*
 * Checks the maintenance schedule: how a state is chosen, how periods become time limits, which
 * job orders the list returns, and how the window shows them. The pure functions are tested with
 * fixed dates, while the window tests insert orders relative to the database's current_date,
 * because the window takes its own today. Those tests register the maintenance windows, open the
 * form by name through the registry, and finish by deleting the form and resetting the registry.
 * The last test repeats the layout check in a child process with a given screen size.
 */
#include "core/RegistroFinestre.h"
#include "maintenance/RegistrazioniManutenzione.h"
#include "maintenance/scadenze/ScadenzeManutenzioni.h"
#include "maintenance/scadenze/TFormGestioneScadenzeManutenzioni.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "support/DbTest.h"
#include "support/FusoDelClient.h"
#include "support/ProcessoFiglio.h"
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace sm = scadenzeManutenzioni;

namespace {

// Text without an offset is read as local time. Text that is not ISO gives an invalid QDateTime
// rather than an error, so a typing slip shows up only in the results.
QDateTime smtT(const char* testo) { return QDateTime::fromString(testo, Qt::ISODate); }

// "MAN01" on M1 (area A1) with responsible Rossi, "MAN02" on M2 without one.
class ScadenzeManutenzioniTest : public DbTest {
protected:
    // The fixed day and hour given to sm::leggi through codici, so overdue and upcoming orders
    // stay the same whenever the tests run.
    const QDate oggi{2026, 5, 15};
    const QDateTime adesso = smtT("2026-05-15T10:00:00");

    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto 1');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            "  codice_area) VALUES ('M1', 'Tornio', 'A1'), ('M2', 'Fresa', NULL);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (1, 'Rossi', 'Mario');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, fittizio) VALUES"
            "  ('MAN01', 'Lubrificazione', 'MAN', true), ('MAN02', 'Pulizia', 'MAN', true);"
            "INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
            "  codice_unita_misura, valore, giorni_preavviso, id_operatore) VALUES"
            "  ('MAN01', 'M1', 'MES', 1, 5, 1), ('MAN02', 'M2', 'MES', 1, 5, NULL);");
    }
    // Sets the planned start, not an actual one, so orders made here are not launched; chiusa
    // marks them closed.
    void commessa(const char* codice, const char* articolo, const char* avvio, bool chiusa = false) {
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                  " data_avvio_previsto, chiusa) VALUES (:c, :a, 0, 1, :d, :chiusa)",
                  {{"c", codice}, {"a", articolo}, {"d", smtT(avvio)}, {"chiusa", chiusa}});
    }
    // Keeps the order in which the query returns the rows, so the comparisons check the sorting
    // too: C4 starts first but is expected last, after C1 and C2, because the list goes by code.
    QStringList codici(const sm::Filtri& f) {
        const RowSet r = sm::leggi(db(), f, oggi, adesso);
        QStringList l;
        for (int i = 0; i < r.rowCount(); ++i) l << r.at(i, "codice_commessa").asString();
        return l;
    }
};

}  // namespace

TEST(ScadenzeManutenzioni, StatiInOrdine) {
    const QDateTime adesso = smtT("2026-05-15T10:00:00");
    const QDateTime fra10 = adesso.addDays(10), ieri = adesso.addDays(-1);
    struct Caso {
        bool chiusa, lanciata;
        QDateTime avvio;
        int preavviso;
        const char* atteso;
    };
    // The cases show which condition wins. With the start ten days away, a notice of 15 days gives
    // "in Scadenza" and one of 5 gives "in Programma". A launched order is not overdue even if it
    // was due yesterday, and closed prevails over all the rest, launched or not.
    const QList<Caso> casi = {{false, false, fra10, 15, "Manut.in Scadenza"},
                              {false, false, fra10, 5, "Manut. in Programma"},
                              {false, false, ieri, 5, "Manut. Scaduta"},
                              {false, true, ieri, 5, "Manut. Lanciata"},
                              {true, true, ieri, 5, "Manut. Chiusa"},
                              {true, false, fra10, 5, "Manut. Chiusa"}};
    for (const Caso& c : casi)
        EXPECT_EQ(sm::legenda(sm::stato(c.chiusa, c.lanciata, c.avvio, c.preavviso, adesso)), c.atteso) << c.atteso;
}

TEST(ScadenzeManutenzioni, PeriodiELimiti) {
    const QDate oggi(2026, 5, 15);
    // The month ends on the first day of the next one, 1 June, while the quarter below ends on its
    // own last day, 30 June.
    EXPECT_EQ(sm::meseAttuale(oggi).dal, QDate(2026, 5, 1));
    EXPECT_EQ(sm::meseAttuale(oggi).al, QDate(2026, 6, 1));
    EXPECT_EQ(sm::trimestreAttuale(oggi).dal, QDate(2026, 4, 1));
    EXPECT_EQ(sm::trimestreAttuale(oggi).al, QDate(2026, 6, 30));
    // The last day of the year must still fall in the quarter starting in October.
    EXPECT_EQ(sm::trimestreAttuale(QDate(2026, 12, 31)).dal, QDate(2026, 10, 1));
    // The end day is included: a period of 15 May alone runs from its midnight to the midnight of
    // 16 May, so an order at 08:00 that day is found.
    const sm::Limiti giorno = sm::limiti({oggi, oggi}, oggi);
    EXPECT_EQ(giorno.da, QDateTime(oggi, QTime(0, 0)));
    EXPECT_EQ(giorno.a, QDateTime(oggi.addDays(1), QTime(0, 0)));
    // With an end but no start the lower limit stays open. With neither, the limits below start
    // from today and have no end.
    EXPECT_FALSE(sm::limiti({{}, oggi}, oggi).da.isValid());
    const sm::Limiti nessuno = sm::limiti({}, oggi);
    EXPECT_EQ(nessuno.da, QDateTime(oggi, QTime(0, 0)));
    EXPECT_FALSE(nessuno.a.isValid());
}

TEST_F(ScadenzeManutenzioniTest, ElencoConPeriodoFiltriEResponsabile) {
    commessa("C1", "MAN01", "2026-05-20T08:00:00");
    commessa("C2", "MAN01", "2026-05-25T08:00:00", true);
    // Shares its day with C1 but belongs to MAN02, which has no responsible, so it must not appear
    // in any of the lists below.
    commessa("C3", "MAN02", "2026-05-20T08:00:00");
    commessa("C4", "MAN01", "2026-05-10T08:00:00");
    db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES ('B1', 'C2', 10)");
    sm::Filtri f;
    // A one-day period finds C1 at 08:00, which shows that the end day counts in full.
    f.periodo = {QDate(2026, 5, 20), QDate(2026, 5, 20)};
    EXPECT_EQ(codici(f), QStringList{"C1"});
    f.periodo = {QDate(2026, 5, 1), QDate(2026, 6, 1)};
    EXPECT_EQ(codici(f), (QStringList{"C1", "C2", "C4"}));
    f.chiuse = true;
    EXPECT_EQ(codici(f), QStringList{"C2"});
    f.chiuse = false;
    f.scadute = true;
    // Only C4, planned for 10 May, is before the fixed now and still open; C1 and C2 start after
    // it.
    EXPECT_EQ(codici(f), QStringList{"C4"});
    f.scadute = false;
    // Both conditions hold for all three orders, since MAN01 is assigned to M1 and M1 lies in A1.
    f.area = "A1";
    f.risorsa = "M1";
    EXPECT_EQ(codici(f).size(), 3);
    RowSet r = sm::leggi(db(), f, oggi, adesso);
    ASSERT_TRUE(r.locate("codice_commessa", "C2"));
    // The closed order shows the surname of the responsible, while the open C4 below has no
    // closing operator.
    EXPECT_EQ(r.field("operatore_chiusura").asString(), "Rossi");
    EXPECT_EQ(r.field("stato").asString(), "Manut. Chiusa");
    ASSERT_TRUE(r.locate("codice_commessa", "C4"));
    EXPECT_EQ(r.field("stato").asString(), "Manut. Scaduta");
    EXPECT_TRUE(r.field("operatore_chiusura").isNull());
}

TEST_F(ScadenzeManutenzioniTest, FinestraApreLaSettimana) {
    // Two days from the database's today falls inside the week the window opens on, whatever the
    // date of the run.
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
              " data_avvio_previsto) VALUES ('C9', 'MAN01', 0, 1, current_date + 2)");
    registraFinestreManutenzione();
    // The QPointer turns null if the form is destroyed elsewhere, so the later delete cannot touch
    // a form that is already gone.
    QPointer<TFormGestioneScadenzeManutenzioni> f = qobject_cast<TFormGestioneScadenzeManutenzioni*>(
        registroFinestre().apri("TFormGestioneScadenzeManutenzioni", nullptr));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->Scadenzario().rowCount(), 1);
    EXPECT_EQ(f->Risorse().rowCount(), 1);
    delete f.data();
    registroFinestre().azzera();
}

// On a client whose clock is on another day than Rome's, the calendar opens
// on the database's week, and the states and "Scadute" follow the
// database's today: of yesterday's, today's and next Monday's maintenances
// (08:00, five days' notice) only yesterday's is overdue.
TEST_F(ScadenzeManutenzioniTest, SettimanaEScadenzeDallOggiDelDatabase) {
    // Day offsets from the database's today, at 08:00: with five days' notice, 6 is still outside
    // it and 0 is inside.
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
              " data_avvio_previsto) SELECT c, 'MAN01', 0, 1, current_date + g + time '08:00'"
              " FROM (VALUES ('IERI', -1), ('OGGI', 0), ('FRA6', 6)) AS v (c, g)");
    const FusoDelClient client;
    // If the client were on the same day as Rome, using the wrong today would go unnoticed and the
    // checks below would prove nothing.
    ASSERT_NE(QDate::currentDate(), client.oggiARoma());
    registraFinestreManutenzione();
    QPointer<TFormGestioneScadenzeManutenzioni> f = qobject_cast<TFormGestioneScadenzeManutenzioni*>(
        registroFinestre().apri("TFormGestioneScadenzeManutenzioni", nullptr));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->editDal->date(), client.oggiARoma());
    EXPECT_EQ(f->editAl->date(), client.oggiARoma().addDays(7));
    // Reads the form's rows at each call, so it can be used again after a second search.
    const auto elenco = [&] {
        QStringList righe;
        for (int i = 0; i < f->Scadenzario().rowCount(); ++i)
            righe << f->Scadenzario().at(i, "codice_commessa").asString() + " " +
                         f->Scadenzario().at(i, "stato").asString();
        return righe;
    };
    // A period well around the three, whatever zone the client's midnights are in.
    f->editDal->setDate(client.oggiARoma().addDays(-3));
    f->editAl->setDate(client.oggiARoma().addDays(10));
    f->Cerca();
    // The rows come by code, not by date. OGGI is not overdue even when the test runs after 08:00:
    // an order becomes overdue from the next day.
    EXPECT_EQ(elenco(), (QStringList{"FRA6 Manut. in Programma", "IERI Manut. Scaduta", "OGGI Manut.in Scadenza"}));
    f->rbScadute->setChecked(true);
    // The search is run again after choosing the option, so that the rows are read with the new
    // filter.
    f->Cerca();
    EXPECT_EQ(elenco(), QStringList{"IERI Manut. Scaduta"});
    delete f.data();
    registroFinestre().azzera();
}

// "Ricambi": the job order's spare parts, and for the focused one its stock
// in "Dettagli di Magazzino", "Saldo Al" captioned with the planned start.
TEST_F(ScadenzeManutenzioniTest, RicambiConIDettagliDiMagazzino) {
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
        "  ('RIC1', 'Cinghia', 'MP');"
        "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
        "  data_avvio_previsto) VALUES ('C9', 'MAN01', 0, 1, current_date + 2);"
        "INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, quantita) VALUES ('C9', 10, 'RIC1', 3);");
    registraFinestreManutenzione();
    QPointer<TFormGestioneScadenzeManutenzioni> f = qobject_cast<TFormGestioneScadenzeManutenzioni*>(
        registroFinestre().apri("TFormGestioneScadenzeManutenzioni", nullptr));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->Scadenzario().rowCount(), 1);
    // The details belong to the focused order, so the row is chosen before they are loaded.
    f->gridScadenzario->impostaRigaCorrente(0);
    f->CaricaDettagli();
    QStringList colonne;
    for (const auto& c : f->gridRicambi->modello()->colonne()) colonne << c.didascalia;
    EXPECT_EQ(colonne, (QStringList{"Cod. Articolo", "Descrizione", "Rev", QString::fromUtf8("Q.tà")}));
    // The caption must carry the order's planned start, written above as current_date + 2.
    EXPECT_EQ(f->lblDidascaliaSaldoAl->text(),
              "Saldo Al " + QDate::currentDate().addDays(2).toString("dd/MM/yyyy"));
    ASSERT_GT(f->gridRicambi->modello()->rowCount(), 0) << "nessun ricambio";
    // Focusing a spare part is what fills the stock figures, so the balance is checked only after
    // this.
    f->gridRicambi->impostaRigaCorrente(0);
    EXPECT_FALSE(f->lblSaldoAl->text().isEmpty());
    delete f.data();
    registroFinestre().azzera();
}

// The list shows its six columns, the states only by colour; the legend
// beside it shows every state's caption whole, also on a 1366×768 screen.
TEST_F(ScadenzeManutenzioniTest, ElencoColonneELegendaIntera) {
    registraFinestreManutenzione();
    QPointer<TFormGestioneScadenzeManutenzioni> f = qobject_cast<TFormGestioneScadenzeManutenzioni*>(
        registroFinestre().apri("TFormGestioneScadenzeManutenzioni", nullptr));
    ASSERT_TRUE(f);
    f->showMaximized();
    // Lets the pending show and resize events run; before that, visibility and label sizes would
    // not be those of the maximized window.
    QApplication::processEvents();
    QStringList visibili;
    // Walks the columns by their logical index, which is also the index of the model's columns,
    // and skips the hidden ones.
    const QHeaderView* h = f->gridScadenzario->vista()->header();
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c)) visibili << f->gridScadenzario->modello()->colonna(c).didascalia;
    EXPECT_EQ(visibili.join(", ").toStdString(), "Commessa n°, Descrizione Manutenzione, Chiusura Prevista,"
                                                 " Data Chiusura Effettiva, Responsabile Manutenzione, Operatore Chiusura");

    TFrameNavBarGriglia* barra = f->navBarScadenzario;
    QStringList legenda;
    for (QLabel* l : barra->labelLegenda) {
        // Labels not in use for this legend are hidden and must not count.
        if (!l->isVisible()) continue;
        legenda << l->text();
        const QFontMetrics fm(l->font());
        // Measures the text wrapped to the label's width, with a height of 1000 that does not
        // limit it. A word too long to wrap shows up as excess width, and too many lines as excess
        // height.
        const QRect testo = fm.boundingRect(QRect(0, 0, l->width(), 1000), Qt::TextWordWrap, l->text());
        EXPECT_LE(testo.width(), l->width()) << l->text().toStdString();
        EXPECT_LE(testo.height(), l->height()) << l->text().toStdString();
        // Not cut by the bar's own edge either.
        EXPECT_LE(l->mapTo(barra, QPoint(l->width(), 0)).x(), barra->width()) << l->text().toStdString();
    }
    EXPECT_EQ(legenda.join(", ").toStdString(),
              "Manut. in Programma, Manut.in Scadenza, Manut. Scaduta, Manut. Lanciata, Manut. Chiusa");
    delete f.data();
    registroFinestre().azzera();
}

// Runs the test above in a child process, so the small screen applies there and not to this
// process. The test is named by a string, which must follow any renaming; the child's output is
// printed on failure.
TEST(ScadenzeManutenzioniSchermo, ElencoColonneELegendaInteraSu1366x768) {
    const EsitoProcessoFiglio esito =
        eseguiTestSuSchermo("ScadenzeManutenzioniTest.ElencoColonneELegendaIntera", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}
