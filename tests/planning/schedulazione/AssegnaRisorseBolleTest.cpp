#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "planning/schedulazione/AssegnaRisorseBolle.h"
#include "planning/schedulazione/TFormAssegnaRisorseABolle.h"
#include "support/DbTest.h"
#include <QDate>
#include <QDateEdit>
#include <gtest/gtest.h>

namespace ar = assegnaRisorse;

namespace {

// Tickets of job order C1 (10 pieces) planned Monday 2 to Friday 6 March
// 2026: B1 (activity TOR, 24 minutes a piece at 100 %: 4 h), B2 (TOR, 24
// minutes at 100 %: 4 h), B3 (FRE, 0.6 minutes at 50 %: 0.05 h); a ticket
// of a closed job order on the same days. Rossi may turn and mill, Bianchi
// only turn; Verdi is not in service.
class AssegnaRisorseBolleTest : public DbTest {
protected:
    const QDate Lunedi{2026, 3, 2};
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('A1', 'Staffa');"
            "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('TOR', 'Tornitura'), ('FRE', 'Fresatura');"
            "INSERT INTO profili_professionali (codice_profilo_professionale) VALUES ('P1'), ('P2');"
            "INSERT INTO attivita_x_profili_professionali VALUES ('TOR', 'P1'), ('FRE', 'P1'), ('TOR', 'P2');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio) VALUES"
            "  (1, 'Rossi', 'Mario', true), (2, 'Bianchi', 'Anna', true), (3, 'Verdi', 'Ugo', false);"
            "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio)"
            "  VALUES (1, 'P1', '2020-01-01'), (2, 'P2', '2020-01-01');"
            "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, chiusa) VALUES"
            "  ('C1', 'A1', 10, false), ('C9', 'A1', 10, true);"
            "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, percentuale_uomo) VALUES"
            "  ('C1', 10, 'TOR', 100), ('C1', 20, 'TOR', 100), ('C1', 30, 'FRE', 50), ('C9', 10, 'TOR', 100);"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita, quantita,"
            "  data_inizio_prevista, data_fine_prevista) VALUES"
            "  ('B1', 'C1', 10, 'TOR', 24, '2026-03-02', '2026-03-06'),"
            "  ('B2', 'C1', 20, 'TOR', 24, '2026-03-02', '2026-03-06'),"
            "  ('B3', 'C1', 30, 'FRE', 0.6, '2026-03-02', '2026-03-06'),"
            "  ('B9', 'C9', 10, 'TOR', 24, '2026-03-02', '2026-03-06');");
    }
    QStringList bolle(const QDate& giorno) {
        const RowSet r = ar::leggiBolle(db(), giorno);
        QStringList esito;
        for (int i = 0; i < r.rowCount(); ++i) esito << r.at(i, "codice_bolla_lavoro").asString();
        return esito;
    }
    int assegnazioni() { return db().scalar<int>("SELECT count(*) FROM risorse_x_bolla_di_lavoro"); }
};

TEST_F(AssegnaRisorseBolleTest, UnaBollaDaLunediAVenerdiSoloInQueiGiorni) {
    for (int k = -1; k <= 7; ++k) {
        const bool attesa = k >= 0 && k <= 4;
        const QStringList attese = attesa ? QStringList{"B1", "B2", "B3"} : QStringList{};
        EXPECT_EQ(bolle(Lunedi.addDays(k)), attese) << k;
    }
    const RowSet r = ar::leggiBolle(db(), Lunedi);
    EXPECT_EQ(r.at(0, "articolo").asString(), "A1 Staffa");
    EXPECT_EQ(r.at(0, "impegno_ore").asDecimal(), Decimal(4));
    EXPECT_EQ(r.at(2, "impegno_ore").asDecimal(), Decimal("0.05"));
}

TEST_F(AssegnaRisorseBolleTest, ProfiloEDoppioneControllatiPrimaDiScrivere) {
    // Bianchi may not mill, not even on a ticket that has other operators.
    ar::assegnaOperatore(db(), 1, Lunedi, {{"B3", "FRE"}});
    try {
        ar::assegnaOperatore(db(), 2, Lunedi, {{"B1", "TOR"}, {"B3", "FRE"}});
        FAIL() << "assegnato senza profilo";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "ERRORE: l'Operatore non è abilitato a svolgere l'attività");
    }
    EXPECT_EQ(assegnazioni(), 1);
    // Three tickets, the second already his that day: none added.
    ar::assegnaOperatore(db(), 1, Lunedi, {{"B2", "TOR"}});
    try {
        ar::assegnaOperatore(db(), 1, Lunedi, {{"B1", "TOR"}, {"B2", "TOR"}, {"B3", "FRE"}});
        FAIL() << "doppione accettato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Operatore Già Presente");
    }
    EXPECT_EQ(assegnazioni(), 2);
    // Another day is another assignment.
    ar::assegnaOperatore(db(), 1, Lunedi.addDays(1), {{"B2", "TOR"}});
    EXPECT_EQ(assegnazioni(), 3);
}

TEST_F(AssegnaRisorseBolleTest, OltreOttoOreInRossoGrassetto) {
    // B1 + B2 = 8 h, not red; with B3 at 0.05 h it is 8.05 h.
    ar::assegnaOperatore(db(), 1, Lunedi, {{"B1", "TOR"}, {"B2", "TOR"}});
    RowSet op = ar::leggiOperatori(db(), Lunedi);
    ASSERT_EQ(op.rowCount(), 2);   // Verdi is not in service
    EXPECT_EQ(op.at(1, "cognome_operatore").asString(), "Rossi");
    EXPECT_EQ(op.at(1, "impegno_ore").asDecimal(), Decimal(8));
    EXPECT_FALSE(ar::sovraccarico(op.value(1, "impegno_ore")));
    EXPECT_TRUE(op.value(0, "impegno_ore").isNull());
    EXPECT_FALSE(ar::sovraccarico(op.value(0, "impegno_ore")));
    EXPECT_TRUE(ar::sovraccarico(QVariant::fromValue(Decimal("8.01"))));
    ar::assegnaOperatore(db(), 1, Lunedi, {{"B3", "FRE"}});
    op = ar::leggiOperatori(db(), Lunedi);
    EXPECT_TRUE(ar::sovraccarico(op.value(1, "impegno_ore")));
}

TEST_F(AssegnaRisorseBolleTest, LaFinestraAssegnaDalRilascioEElimina) {
    TFormAssegnaRisorseABolle f;
    f.show();
    f.ImpostaDataAssegnazione(Lunedi);
    ASSERT_EQ(f.Bolle().rowCount(), 3);
    // A payload of another registry is refused.
    PayloadRegistro altro{"Articoli", {"codice_articolo"}, {}};
    EXPECT_FALSE(f.RilascioOperatore(altro));
    f.AssegnaOperatore(1, {0, 1});
    EXPECT_EQ(assegnazioni(), 2);
    f.gridBolle->impostaRigaCorrente(0);
    RowSet* operatori = f.OperatoriBolla();
    ASSERT_NE(operatori, nullptr);
    ASSERT_EQ(operatori->rowCount(), 1);
    EXPECT_EQ(operatori->at(0, "operatore").asString(), "Rossi Mario");
    EXPECT_EQ(f.Operatori().at(1, "impegno_ore").asDecimal(), Decimal(8));
    f.EliminaAssegnazione(0);
    EXPECT_EQ(assegnazioni(), 1);
    EXPECT_EQ(f.Operatori().at(1, "impegno_ore").asDecimal(), Decimal(4));
    // Another day shows nothing of these tickets.
    f.editDataAssegnazione->setDate(Lunedi.addDays(5));
    EXPECT_EQ(f.Bolle().rowCount(), 0);
}

}  // namespace
