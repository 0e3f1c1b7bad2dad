#include "core/RegistroFinestre.h"
#include "planning/ordini/RegistrazioniOrdini.h"
#include "planning/ordini/TFormGraficoOccupazione.h"
#include "planning/ordini/occupazione.h"
#include "support/DbTest.h"
#include <QBarSet>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Activities MONT (machines M1, M2; operator 1), COLL (machine M2, shared
// with MONT) and SOLO (machine M3 alone). The company week: Monday to
// Friday, 8 hours. Job order C1 of 10 pieces: phase 10 MONT 6 minutes a
// piece at 50 % of a person, planned from Monday 2 to Friday 13 March 2026
// (10 working days); the simulated F900001 of 4 pieces: phase 10 COLL 5
// minutes on a provisional ticket of Wednesday 4 March alone.
class GraficoOccupazioneTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('MONT', 'Montaggio'), ('COLL', 'Collaudo'),"
            "  ('SOLO', 'Solitaria');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica) VALUES ('M1'), ('M2'), ('M3');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa)"
            "  VALUES ('K1', 'Uno'), ('K2', 'Due'), ('K3', 'Tre');"
            "INSERT INTO risorse_tecnologiche_x_classi (codice_risorsa_tecnologica, codice_classe_risorsa)"
            "  VALUES ('M1', 'K1'), ('M2', 'K2'), ('M3', 'K3');"
            "INSERT INTO attivita_x_classi_risorse_tecnologiche (codice_attivita, codice_classe_risorsa)"
            "  VALUES ('MONT', 'K1'), ('MONT', 'K2'), ('COLL', 'K2'), ('SOLO', 'K3');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A', 'Articolo A', 'SL', 'PZ');"
            "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
            "  data_avvio_previsto, data_chiusura_prevista) VALUES ('C1', 'A', 0, 10, '2026-03-02', '2026-03-13'),"
            "  ('F900001', 'A', 0, 4, '2026-03-04', '2026-03-18'), ('C2', 'A', 0, 2, '2026-03-07', '2026-03-08');"
            "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, quantita, percentuale_uomo)"
            "  VALUES ('C1', 10, 'MONT', 6, 50), ('F900001', 10, 'COLL', 5, 100), ('C2', 10, 'SOLO', 30, 100);"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita,"
            "  data_inizio_prevista, data_fine_prevista) VALUES ('202600001', 'C1', 10, 'MONT', '2026-03-02',"
            "  '2026-03-13'), ('202600002', 'C2', 10, 'SOLO', '2026-03-07', '2026-03-08');"
            "INSERT INTO bolle_di_lavoro_temp (codice_bolla_lavoro, codice_commessa, fase, codice_attivita,"
            "  data_inizio_prevista, data_fine_prevista) VALUES ('P1', 'F900001', 10, 'COLL', '2026-03-04',"
            "  '2026-03-04');");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    QStringList leggi(int settimana, int anno) {
        const RowSet r = occupazione::LeggiOccupazione(db(), settimana, anno);
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i)
            t << r.at(i, "codice_attivita").asString() + " " +
                     r.at(i, "occupazione_risorse_tecnologiche").asDecimal().normalized().toString() + " " +
                     r.at(i, "occupazione_operatori").asDecimal().normalized().toString() + " " +
                     r.at(i, "disponibilita_settimanale_risorse").asDecimal().normalized().toString() + " " +
                     r.at(i, "disponibilita_condivisa_settimanale_risorse").asDecimal().normalized().toString();
        return t;
    }
};

}  // namespace

// Week 10 (2 to 8 March): half of C1's 60 minutes (one tenth a working day),
// the provisional ticket whole, and C2, planned over a weekend only, all on
// its start day. Week 11 holds C1's other half; week 12 nothing.
TEST_F(GraficoOccupazioneTest, CaricoPerGiornoLavorativo) {
    EXPECT_EQ(leggi(10, 2026), QStringList({"COLL 20 20 0 2400", "MONT 30 15 2400 2400", "SOLO 60 60 2400 0"}));
    EXPECT_EQ(leggi(11, 2026), QStringList({"MONT 30 15 2400 2400"}));
    EXPECT_EQ(leggi(12, 2026), QStringList());
}

TEST_F(GraficoOccupazioneTest, SettimaneDellaStriscia) {
    EXPECT_EQ(occupazione::SettimaneDaA(QDate(2026, 12, 28), QDate(2027, 1, 12)), QList<int>({53, 1, 2, 3}));
    EXPECT_EQ(occupazione::SettimaneDaA(QDate(2026, 3, 4), QDate(2026, 3, 4)), QList<int>({10}));
    EXPECT_EQ(occupazione::SettimaneDaA(QDate(), QDate()), QList<int>());
    EXPECT_EQ(occupazione::SettimaneSimulazione(db()), QList<int>({10, 11, 12}));
}

TEST_F(GraficoOccupazioneTest, FinestraNavigaEDipinge) {
    registraFinestrePianificazioneOrdini();
    auto apri = registroFinestre().servizio<TFormGraficoOccupazione::FirmaCaricaSettimana>(
        TFormGraficoOccupazione::ServizioCaricaSettimana);
    ASSERT_TRUE(apri);
    QWidget padre;
    apri(&padre, 10, 2026);
    auto* f = padre.findChild<TFormGraficoOccupazione*>();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->lblSettimana->text(), "10/2026");
    ASSERT_EQ(f->Righe().rowCount(), 3);
    EXPECT_EQ(f->SettimaneStriscia(), QList<int>({10, 11, 12}));
    // "Operatori" at start: the machine series are hidden.
    EXPECT_TRUE(f->Serie(0) && f->Serie(1) && f->Serie(2));
    EXPECT_FALSE(f->Serie(3) || f->Serie(4) || f->Serie(5));
    f->ImpostaMostra(TFormGraficoOccupazione::Entrambi);
    ASSERT_TRUE(f->Serie(4));
    // Only the loads carry their values, as "#,##0", and a zero none.
    QStringList attese;
    for (const char* campo : {"occupazione_operatori", "occupazione_risorse_tecnologiche"})
        for (int r = 0; r < f->Righe().rowCount(); ++r) {
            const double v = f->Righe().at(r, campo).asDecimal().toDouble();
            if (v != 0) attese << QString::number(qRound64(v));
        }
    EXPECT_FALSE(attese.isEmpty());
    EXPECT_EQ(f->EtichetteMostrate(), attese);

    // MONT shares M2 with COLL: both shared machine bars turn red; SOLO's own
    // machine serves no other activity, yet its bar turns red when hovered.
    f->EvidenziaAttivita(1);
    EXPECT_TRUE(f->BarraEvidenziata(4, 0));
    EXPECT_TRUE(f->BarraEvidenziata(4, 1));
    EXPECT_FALSE(f->BarraEvidenziata(4, 2));
    EXPECT_EQ(f->Serie(4)->selectedColor(), QColor(0xFF, 0x00, 0x00));
    f->EvidenziaAttivita(2);
    EXPECT_FALSE(f->BarraEvidenziata(4, 0));
    EXPECT_TRUE(f->BarraEvidenziata(4, 2));
    f->EvidenziaAttivita(-1);
    EXPECT_FALSE(f->BarraEvidenziata(4, 2));

    f->CaricaSettimana(1, 2027);
    f->btnPrecedente->click();
    EXPECT_EQ(f->Settimana(), 53);
    EXPECT_EQ(f->Anno(), 2026);
    f->btnSuccessiva->click();
    EXPECT_EQ(f->lblSettimana->text(), "1/2027");
    f->CaricaSettimana(1, 2026);
    f->btnPrecedente->click();
    EXPECT_EQ(f->lblSettimana->text(), "52/2025");
}
