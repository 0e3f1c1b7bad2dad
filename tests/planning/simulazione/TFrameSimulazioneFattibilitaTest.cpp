#include "planning/simulazione/SimulazioneTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "planning/simulazione/TFrameSimulazioneFattibilita.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class FrameSimulazioneTest : public SimulazioneDbTest {
protected:
    void TearDown() override {
        registroFinestre().azzera();
        SimulazioneDbTest::TearDown();
    }
    // A row of the planning window's open-order list, as its grid drags it.
    static RigaRegistro rigaOrdine(const QString& articolo, int riga, const char* quantita, const QDate& data) {
        return {{QStringLiteral("500"), riga},
                {{"codice_articolo", articolo},
                 {"revisione_articolo", 0},
                 {"riferimento", QStringLiteral("500")},
                 {"numero_riga", riga},
                 {"quantita", QVariant::fromValue(Decimal(quantita))},
                 {"data", QDateTime(data, QTime(0, 0))}}};
    }
    static PayloadRegistro payload(QList<RigaRegistro> righe) {
        return {"gridOrdiniInevasi", {"riferimento", "numero_riga"}, std::move(righe)};
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    int simulate() { return db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa LIKE 'F%'"); }
};

}  // namespace

// Dropped lines set the header: first line's article, latest date, planned
// quantities rounded halves to even and summed; another article is refused
// and leaves the list as it was; "Pulisci" empties both.
TEST_F(FrameSimulazioneTest, RigheRilasciateETestata) {
    TFrameSimulazioneFattibilita f;
    const QDate d1 = chiusura(), d2 = chiusura().addDays(5);
    ASSERT_TRUE(f.RilasciaRighe(payload({rigaOrdine("ASS", 1, "-2.5", d1), rigaOrdine("ASS", 2, "-3.5", d2)})));
    EXPECT_EQ(f.editCodiceArticolo->text(), "ASS");
    EXPECT_EQ(f.editRevisioneArticolo->text(), "0");
    EXPECT_EQ(f.editQuantita->text(), "6");
    EXPECT_EQ(f.editData->data(), d2);
    EXPECT_EQ(f.RigheSelezionate().at(1).quantitaPianificata, Decimal("3.5"));

    EXPECT_FALSE(f.RilasciaRighe(payload({rigaOrdine("ASS", 3, "-1", d1), rigaOrdine("SUB", 4, "-1", d1)})));
    EXPECT_EQ(ultimoMessaggio(), "Non possono essere pianificati articoli diversi");
    EXPECT_EQ(f.RigheSelezionate().size(), 2);

    f.btnPulisci->click();
    EXPECT_TRUE(f.RigheSelezionate().isEmpty());
    EXPECT_EQ(f.editCodiceArticolo->text(), "");
    EXPECT_EQ(f.editQuantita->text(), "0");
    EXPECT_FALSE(f.editData->data().isValid());
}

// "Simula Creazione Commesse" through the frame: verdict, log, the list of
// simulated job orders newest first with "Disp." (empty when negative) and
// the tickets' "Ore Occupazione" in hours of the stored minutes. A date before
// today warns and deletes nothing.
TEST_F(FrameSimulazioneTest, SimulaDalPulsante) {
    db().execScript("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                    "  revisione_articolo, quantita, data_consegna_prevista)"
                    "  VALUES (500, 9, 9, 'SUB', 0, 3, current_date - 5);"
                    "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                    "  data_chiusura_prevista) VALUES ('202600030', 'ASS', 0, 4, current_date - 10);");
    TFrameSimulazioneFattibilita f;
    f.RilasciaRighe(payload({rigaOrdine("ASS", 1, "-10", chiusura())}));
    f.btnSimula->click();
    EXPECT_EQ(f.editEsito->text(), "FATTIBILE!");
    EXPECT_TRUE(f.btnConfermaCommesse->isEnabled());
    EXPECT_EQ(f.Log().at(0, "descrizione").asString(),
              "- Simulazione Pianificazione Commessa per Cod. Articolo ASS - Rev. 0 Quanità :10");
    const RowSet& c = f.Commesse();
    ASSERT_EQ(c.rowCount(), 2);
    EXPECT_EQ(c.at(0, "codice_commessa").asString(), "F900002");
    EXPECT_TRUE(c.at(0, "disponibilita").isNull());          // SUB is short by 3
    EXPECT_EQ(c.at(1, "disponibilita").asDecimal(), Decimal(4));   // the running job order's 4 ASS
    RowSet* bolle = f.gridCommesse->rowSetDettaglio(1);
    ASSERT_EQ(bolle->rowCount(), 2);
    EXPECT_EQ(bolle->at(0, "fase").asInteger(), 10);
    EXPECT_EQ(bolle->at(0, "ore_occupazione").asDecimal(), Decimal("0.83"));   // 10 pieces x 5 minutes

    f.editData->impostaData(QDate::currentDate().addDays(-1));
    risposte().azzera();
    f.btnSimula->click();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(ultimoMessaggio(), "Data fine produzione precedente alla data attuale");
    EXPECT_EQ(risposte().richieste().last().tipo, KvaMessageDialog::TipoAttenzione);
    EXPECT_EQ(simulate(), 2);
}

// Grid edits stay in memory until "Salva": a quantity change is added to the
// job orders listed after the edited one; a start after the end becomes the
// end and reaches the job order's tickets.
TEST_F(FrameSimulazioneTest, ModificheESalva) {
    TFrameSimulazioneFattibilita f;
    f.RilasciaRighe(payload({rigaOrdine("ASS", 1, "-10", chiusura())}));
    f.btnSimula->click();
    ASSERT_EQ(f.editEsito->text(), "FATTIBILE!");
    KvaRowSetModel* m = f.gridCommesse->modello();
    f.gridCommesse->rowSetDettaglio(1);
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("quantita_totale"), QVariant::fromValue(Decimal(25))));
    EXPECT_EQ(f.Commesse().at(1, "quantita_totale").asDecimal(), Decimal(15));   // F900001: 10 + 5
    const QDate fine = chiusura();
    ASSERT_TRUE(m->impostaValore(1, m->colonnaDi("data_avvio_previsto"), fine.addDays(3)));
    EXPECT_EQ(f.Commesse().at(1, "data_avvio_previsto").asDate(), fine);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE quantita_totale = 15"), 0);

    f.btnSalva->click();
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || trim_scale(quantita_totale) || ' '"
                    " || CAST(data_avvio_previsto AS date) FROM commesse ORDER BY 1"),
              QStringList({"F900001 15 " + fine.toString(Qt::ISODate),
                           "F900002 25 " + QDate::currentDate().toString(Qt::ISODate)}));
    EXPECT_EQ(righe("SELECT DISTINCT CAST(data_inizio_prevista AS text) FROM bolle_di_lavoro_temp"
                    " WHERE codice_commessa = 'F900001'"),
              QStringList({fine.toString(Qt::ISODate)}));
    EXPECT_FALSE(f.Commesse().hasPendingUpdates());
}

// A frame that never simulated deletes nothing when let go; the one that
// holds the simulation deletes it.
TEST_F(FrameSimulazioneTest, SoloChiDetieneLaSimulazioneCancella) {
    TFrameSimulazioneFattibilita primo;
    primo.RilasciaRighe(payload({rigaOrdine("ASS", 1, "-1", chiusura())}));
    primo.btnSimula->click();
    ASSERT_EQ(simulate(), 2);
    {
        TFrameSimulazioneFattibilita secondo;
        secondo.EliminaCommesseSimulate();
    }
    EXPECT_EQ(simulate(), 2);
    primo.EliminaCommesseSimulate();
    EXPECT_EQ(simulate(), 0);
    EXPECT_FALSE(primo.motore().detieneSimulazione());
}

// The chart and scheduler buttons show only when registered; the chart is
// asked for the ISO week of the focused job order's closing; "Modifica
// Distinta" shows the out-of-standard label.
TEST_F(FrameSimulazioneTest, PulsantiDelRegistro) {
    {
        TFrameSimulazioneFattibilita f;
        EXPECT_FALSE(f.btnMostraOccupazione->isVisibleTo(&f));
        EXPECT_FALSE(f.btnSchedulazione->isVisibleTo(&f));
    }
    QList<std::pair<int, int>> settimane;
    registroFinestre().registraServizio<TFrameSimulazioneFattibilita::FirmaCaricaSettimana>(
        TFrameSimulazioneFattibilita::ServizioCaricaSettimana,
        [&](QWidget*, int settimana, int anno) { settimane.append({settimana, anno}); });
    int schedulatori = 0;
    registroFinestre().registraFinestra("TFormSchedulatoreRisorseTecnologiche", [&](QWidget* owner) {
        ++schedulatori;
        return new QWidget(owner, Qt::Window);
    });
    TFrameSimulazioneFattibilita f;
    EXPECT_TRUE(f.btnMostraOccupazione->isVisibleTo(&f));
    EXPECT_TRUE(f.btnSchedulazione->isVisibleTo(&f));
    f.btnMostraOccupazione->click();
    const QDate oggi = QDate::currentDate();
    f.RilasciaRighe(payload({rigaOrdine("SUB", 1, "-1", QDate(2099, 12, 31))}));
    f.btnSimula->click();
    f.gridCommesse->impostaRigaCorrente(0);
    f.btnMostraOccupazione->click();
    auto iso = [](const QDate& d) {
        int anno = 0;
        const int settimana = d.weekNumber(&anno);
        return std::pair{settimana, anno};
    };
    EXPECT_EQ(settimane, (QList<std::pair<int, int>>{iso(oggi), iso(QDate(2099, 12, 31))}));
    f.btnSchedulazione->click();
    EXPECT_EQ(schedulatori, 1);

    struct Articoli : TFormGestione {
        using TFormGestione::TFormGestione;
        QVariant valore;
        void PosizionaSuRecord(const QString& campo, const QVariant& v, int) override {
            if (campo == "codice_articolo") valore = v;
        }
    };
    registroFinestre().registraFinestra("TFormArticoli", [](QWidget* owner) { return new Articoli(owner); });
    f.ApriArticolo(0);
    const QList<QWidget*> articoli = registroFinestre().aperte("TFormArticoli");
    ASSERT_EQ(articoli.size(), 1);
    EXPECT_EQ(static_cast<Articoli*>(articoli[0])->valore.toString(), "SUB");
    EXPECT_FALSE(f.lblFuoriStandard->isVisibleTo(&f));
    f.cbModificaDistinta->setChecked(true);
    EXPECT_TRUE(f.lblFuoriStandard->isVisibleTo(&f));
}
