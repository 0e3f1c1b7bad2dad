// Work recorded on the demonstration data reaches its ticket: the recording
// window's own save, then every view that reads the ticket's progress.
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "db/Migrazioni.h"
#include "planning/gantt/GanttCommesse.h"
#include "production/commesse/Staccati.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include "shopfloor/RegistrazioniReparto.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "shopfloor/grafici/avanzamentoCommessa.h"
#include "shopfloor/lavorazioni/lavorazioniCommessa.h"
#include "shopfloor/stato/statoProduzione.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString Commessa = QStringLiteral("CVS20");

// A job order of ten valves from the demonstration bill of materials,
// launched, and its ticket of the first phase (the second ticket: the
// launch's own comes first).
class LavorazioneSullaBolla : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        migrazioni::caricaCartella(db(), migrazioni::cartellaDemo());
        registraFinestreReparto();
        risposte().azzera();
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                  " data_avvio_previsto, data_chiusura_prevista, codice_magazzino)"
                  " VALUES (:c, 'VS-DN20', 0, 10, :avvio, :chiusura, 'WP03')",
                  {{"c", Commessa}, {"avvio", giorno}, {"chiusura", giorno.addDays(10)}});
        KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), Commessa, "VS-DN20", 0);
        staccati::lancia(db(), Commessa);
        bolla = db().scalar<QString>("SELECT codice_bolla_lavoro FROM bolle_di_lavoro"
                                     " WHERE codice_commessa = :c AND fase = 10",
                                     {{"c", Commessa}});
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // The supervisor's recording, new (`id` < 0) or reopened: the demo
    // operator on a new one, the ticket's machine, the times and the pieces
    // typed, the raw materials computed again.
    void registra(int id, const QString& pezzi, const QDateTime& inizio, const QDateTime& fine) {
        auto f = std::make_unique<TFormAvanzamentoProduzioneManuale>();
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        if (id < 0) f->ApriPerInserimentoDaBolla({bolla, "999999999", 1, 0, false});
        else f->ApriPerModificaLavorazione({bolla, id, 1, 0, false});
        EXPECT_EQ(f->cbRisorsa->currentText(), "BANCO01");
        f->editDataOraAvvio->setDateTime(inizio);
        f->editDataOraFine->setDateTime(fine);
        if (id < 0) {
            const int operatore =
                db().scalar<int>("SELECT id_operatore FROM operatori WHERE codice_operatore = '001'");
            ASSERT_TRUE(f->gridOperatori->rilascia(
                PayloadRegistro{"FrameRegistroOperatori", {"id_operatore"},
                                {RigaRegistro{{operatore},
                                              {{"id_operatore", operatore}, {"cognome_operatore", "Rossi"},
                                               {"nome_operatore", "Marco"}, {"codice_operatore", "001"},
                                               {"id_carta_chip", QVariant()}}}}}));
        }
        f->editQtaBuoni->clear();
        QTest::keyClicks(f->editQtaBuoni, pezzi);
        risposte().push(KvaMessageDialog::Si);
        f->actCalcolaMateriePrime->trigger();
        EXPECT_GT(f->MateriePrime().rowCount(), 0);
        f->actCreaMovimenti->trigger();
        EXPECT_FALSE(f->isVisible()) << risposte().richieste().size();
    }
    QDateTime alle(int ore, int giorni = 0) const { return QDateTime(giorno.addDays(giorni), QTime(ore, 0)); }
    RowSet leggiBolla() {
        return db().query("SELECT quantita_prodotta_bolla, data_inizio FROM bolle_di_lavoro"
                          " WHERE codice_bolla_lavoro = :b",
                          {{"b", bolla}});
    }

    const QDate giorno = QDate::currentDate();
    QString bolla;
};

}  // namespace

TEST_F(LavorazioneSullaBolla, PezziEInizioSullaBollaENelleViste) {
    registra(-1, "10", alle(8), alle(9));
    const RowSet b = leggiBolla();
    EXPECT_EQ(b.at(0, "quantita_prodotta_bolla").asDecimal(), Decimal(10));
    EXPECT_EQ(b.at(0, "data_inizio").asDate(), giorno);

    // the Gantt's "Prodotta"
    const gantt::DatiGantt g = gantt::carica(db(), giorno);
    const auto riga = std::find_if(g.righe.begin(), g.righe.end(),
                                   [&](const gantt::RigaGantt& r) { return r.codiceBolla == bolla; });
    ASSERT_NE(riga, g.righe.end());
    EXPECT_EQ(riga->prodotta, Decimal(10));

    // "Dettagli bolle di lavoro" of the production status
    statoProduzione::Selezione s;
    s.commessa = Commessa;
    RowSet dettagli = statoProduzione::queryDettagliBolle(db(), s, {});
    ASSERT_TRUE(dettagli.locate("codice_bolla_lavoro", bolla));
    const int d = dettagli.cursore();
    EXPECT_EQ(dettagli.at(d, "quantita_buoni").asDecimal(), Decimal(10));
    EXPECT_EQ(dettagli.at(d, "data_inizio").asDate(), giorno);
    EXPECT_EQ(dettagli.at(d, "ore_lavorate").asDecimal(), Decimal(1));

    // the production chart: the ten pieces stand at the phase
    RowSet grafico = avanzamentoCommessa::leggiAvanzamento(db(), {Commessa});
    ASSERT_TRUE(grafico.locate("fase", 10));
    EXPECT_EQ(grafico.at(grafico.cursore(), "quantita_giacente_buoni").asDecimal(), Decimal(10));
}

// Reopened and corrected, the record counts once with what it says now;
// deleted from the work list, it takes its pieces back and the ticket keeps
// its start.
TEST_F(LavorazioneSullaBolla, CorrezioneEdEliminazioneRiportanoLaBolla) {
    registra(-1, "10", alle(8), alle(9));
    const int id = db().scalar<int>("SELECT id_lavorazione FROM lavorazioni WHERE codice_bolla_lavoro = :b",
                                    {{"b", bolla}});
    registra(id, "8", alle(14, -1), alle(15, -1));
    RowSet b = leggiBolla();
    EXPECT_EQ(b.at(0, "quantita_prodotta_bolla").asDecimal(), Decimal(8));
    EXPECT_EQ(b.at(0, "data_inizio").asDate(), giorno.addDays(-1));
    // not the last phase: nothing of the job order is finished yet
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_prodotta FROM commesse WHERE codice_commessa = :c",
                                   {{"c", Commessa}}),
              Decimal(0));
    lavorazioniCommessa::eliminaLavorazione(db(), id);
    b = leggiBolla();
    EXPECT_EQ(b.at(0, "quantita_prodotta_bolla").asDecimal(), Decimal(0));
    EXPECT_EQ(b.at(0, "data_inizio").asDate(), giorno.addDays(-1));
}
