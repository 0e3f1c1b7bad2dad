/*
 * Exercises the addition of phases and components to a job order that has already been launched.
 * First the check on a new phase number is called directly; then the window is driven from drop to
 * confirmation. Dropped activities and articles gather in two in-memory row sets, `Fasi` and
 * `Componenti`, and only `Conferma` writes them, together with a work ticket for each new phase.
 * The order matters: a phase must be numbered and selected before an article can be dropped on it,
 * and each component needs a quantity before the confirmation.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/MimeRegistro.h"
#include "db/Errors.h"
#include "production/commesse/CommesseTestComune.h"
#include "production/commesse/DistintaCommessaAvviata.h"
#include "production/commesse/Staccati.h"
#include "production/commesse/TFormModificaDistintaCommessaAvviata.h"
#include <QPointer>
#include <gtest/gtest.h>

namespace {

namespace Dlg = KvaMessageDialog;

class DistintaAvviataTest : public CommesseDbTest {
protected:
    void SetUp() override {
        CommesseDbTest::SetUp();
        creaCommessa("C1");
        // Phase 30 exists and has work: later phases only.
        db().exec("INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, codice_magazzino, quantita,"
                  " codice_classe_risorsa) VALUES ('C1', 30, 'IMB', 'WP03', 1, 'CL1')");
        // Raises the last component sequence to 4, so that new components have to start from 5.
        db().exec("UPDATE articoli_x_commessa SET id_sequenza_articolo = 4 WHERE codice_articolo = 'SUB'");
        // The launch comes last, so phase 30 is already part of the job order when it runs.
        staccati::lancia(db(), "C1");
    }
    // Imitates a drag of a single row. The source name decides whether the window takes the drop;
    // the values are addressed by column name, and the row keys are not set.
    PayloadRegistro payload(const QString& registro, const QVariantMap& valori) {
        PayloadRegistro p;
        p.registro = registro;
        RigaRegistro r;
        r.valori = valori;
        p.righe << r;
        return p;
    }
    QString ultimo() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
};

// Phase 0 and a number already in use are refused before any work exists. Once work is recorded, a
// free number below the furthest worked phase is refused as well.
TEST_F(DistintaAvviataTest, NumeroDiFaseControllatoControLeFasiELeLavorazioni) {
    struct Caso {
        int fase;
        const char* rifiuto;
    };
    const Caso casi[] = {
        {0, "Impossibile impostare numero di fase a zero"},
        {20, "Numero fase 20 è già inserita in distinta con l'attività COLL"},
        {35, ""},
    };
    for (const Caso& c : casi) {
        // Stays empty when nothing is thrown, so an empty expected text means that the number is
        // accepted.
        QString testo;
        try {
            distintaAvviata::verificaFase(db(), "C1", c.fase);
        } catch (const EKvaValidation& e) {
            testo = e.messaggio();
        }
        EXPECT_EQ(testo, c.rifiuto) << c.fase;
    }
    // Phase 30 is recorded before phase 10 on purpose: the limit is the highest worked phase, not
    // the last one recorded. 25 is above 10 but below 30, so it is refused; 35 passes.
    registraLavorazione("C1", 30);
    registraLavorazione("C1", 10);
    // Needed beside the block below, which would pass silently if no exception were thrown.
    EXPECT_THROW(distintaAvviata::verificaFase(db(), "C1", 25), EKvaValidation);
    try {
        distintaAvviata::verificaFase(db(), "C1", 25);
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(),
                  "Risultano lavorazioni alla fase 30 non è possibile inserire attività precedenti a tale"
                  " fase");
    }
    EXPECT_NO_THROW(distintaAvviata::verificaFase(db(), "C1", 35));
}

TEST_F(DistintaAvviataTest, ConfermaScriveFasiComponentiEBolleInUnaTransazione) {
    // The window may destroy itself after a successful confirmation; the `QPointer` then becomes
    // null instead of dangling.
    QPointer<TFormModificaDistintaCommessaAvviata> w = new TFormModificaDistintaCommessaAvviata;
    w->Apri("C1", nullptr);
    const QString attivita = w->frameRegistroAttivita->objectName();
    const QString articoli = w->frameRegistroArticoli->objectName();
    // Only the activity registry adds phases; a component needs a numbered phase first.
    EXPECT_FALSE(w->rilascioAttivita(payload(articoli, {})));
    w->rilascioAttivita(payload(attivita, {{"codice_attivita", "COLL"}, {"nome_attivita", "Collaudo"},
                                           {"quantita_default_attivita", 2}, {"codice_unita_misura", "ORE"},
                                           {"magazzino_di_riferimento", "WP03"},
                                           {"classe_risorsa_di_default", "CL1"}}));
    w->rilascioAttivita(payload(attivita, {{"codice_attivita", "MONT"}, {"nome_attivita", "Montaggio"},
                                           {"quantita_default_attivita", 3}, {"codice_unita_misura", "MIN"},
                                           {"magazzino_di_riferimento", "WP03"},
                                           {"classe_risorsa_di_default", "CL2"}}));
    ASSERT_EQ(w->Fasi().rowCount(), 2);
    EXPECT_EQ(w->Fasi().at(0, "percentuale_uomo_setup").asInteger(), 100);
    const QVariantMap vite{
        {"codice_articolo", "VITE"}, {"descrizione_articolo", "Vite"}, {"codice_unita_misura", "PZ"}};
    const QVariantMap sub{{"codice_articolo", "SUB"}, {"revisione_articolo", 0}, {"codice_unita_misura", "PZ"}};
    risposte().azzera();
    w->SelezionaFase(0);
    w->rilascioArticolo(payload(articoli, vite));
    EXPECT_EQ(ultimo(), "Attenzione definire prima la fase per l'attività selezionata");
    EXPECT_EQ(w->Componenti().rowCount(), 0);

    // Two phases with the same number pass the window; the database refuses the second.
    w->Fasi().setValue(0, "fase", 40);
    w->Fasi().setValue(1, "fase", 40);
    // A dropped component goes to the selected phase. The first two rows belong to the first phase
    // and the last two to the second, but with both phases numbered 40 only their position tells
    // them apart.
    w->SelezionaFase(0);
    w->rilascioArticolo(payload(articoli, vite));
    w->rilascioArticolo(payload(articoli, sub));
    w->SelezionaFase(1);
    w->rilascioArticolo(payload(articoli, vite));
    w->rilascioArticolo(payload(articoli, sub));
    ASSERT_EQ(w->Componenti().rowCount(), 4);
    risposte().azzera();
    // Dropped components start with quantity zero, and the window refuses them before anything
    // reaches the database.
    EXPECT_FALSE(w->Conferma());
    EXPECT_EQ(ultimo(), "Ci sono articoli con quantita a zero! Impossibile salvare");
    for (int i = 0; i < 4; ++i) w->Componenti().setValue(i, "quantita", QVariant::fromValue(Decimal(i + 1)));
    risposte().azzera();
    EXPECT_FALSE(w->Conferma());
    EXPECT_TRUE(ultimo().startsWith("Errore: ")) << ultimo().toStdString();
    EXPECT_TRUE(ultimo().contains("pk_attivita_x_commessa")) << ultimo().toStdString();
    // The first phase 40 was valid on its own, yet it must not remain: the failure on the second
    // undoes both. The four tickets are those of the launch.
    EXPECT_EQ(conta("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = :c AND fase = 40", "C1"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", "C1"), 4);

    // Numbered apart, they go in: 2 phases, 4 components after sequence 4, 2 tickets with the planned dates.
    for (int i = 0; i < 4; ++i)
        if (w->Componenti().at(i, "fase").asInteger() == 40 && i >= 2) w->Componenti().setValue(i, "fase", 50);
    // The second phase gets the same 50 just given to its two components. The window still holds
    // all the rows after the failed save, so nothing has to be dropped again.
    w->Fasi().setValue(1, "fase", 50);
    risposte().azzera();
    ASSERT_TRUE(w->Conferma()) << ultimo().toStdString();
    RowSet fasi = db().query("SELECT fase, codice_attivita, quantita FROM attivita_x_commessa"
                             " WHERE codice_commessa = 'C1' AND fase >= 40 ORDER BY fase");
    ASSERT_EQ(fasi.rowCount(), 2);
    // Hours are stored as minutes, as the BOM save stores them.
    EXPECT_EQ(fasi.at(0, "quantita").asDecimal(), Decimal(120));
    // The activity in hours went from 2 to 2 x 60 = 120; this one was dropped in minutes, so its 3
    // is stored unchanged.
    EXPECT_EQ(fasi.at(1, "quantita").asDecimal(), Decimal(3));
    // The sequence runs on across the phases, 5 and 6 for phase 40, then 7 and 8 for phase 50,
    // instead of restarting in each.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(fase || ':' || codice_articolo || ':' || id_sequenza_articolo,"
                                   " ',' ORDER BY id_sequenza_articolo) FROM articoli_x_commessa"
                                   " WHERE codice_commessa = 'C1' AND fase >= 40"),
              "40:VITE:5,40:SUB:6,50:VITE:7,50:SUB:8");
    RowSet bolle = db().query("SELECT fase, quantita, data_inizio_prevista::text AS i, data_fine_prevista::text AS f,"
                              " codice_risorsa_tecnologica_associata AS m FROM bolle_di_lavoro"
                              " WHERE codice_commessa = 'C1' AND fase >= 40 ORDER BY fase");
    ASSERT_EQ(bolle.rowCount(), 2);
    EXPECT_EQ(bolle.at(0, "i").asString(), "2026-03-02");
    EXPECT_EQ(bolle.at(0, "f").asString(), "2026-03-20");
    // The ticket carries the converted quantity of its phase, in minutes. The phase of class CL1
    // gets resource M1, the one of class CL2 has none.
    EXPECT_EQ(bolle.at(0, "quantita").asDecimal(), Decimal(120));
    EXPECT_EQ(bolle.at(0, "m").asString(), "M1");
    EXPECT_TRUE(bolle.at(1, "m").isNull());
    QCoreApplication::processEvents();
    // Either outcome is accepted, window destroyed or only hidden. Deleting a null pointer does
    // nothing, so the cleanup below covers both.
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    delete w.data();
}

}  // namespace
