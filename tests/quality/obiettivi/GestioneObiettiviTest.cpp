/*
 * Drives the strategic objectives window against a seeded database and checks what saving,
 * printing, deleting and resizing leave behind. The fixture opens the window through the window
 * registry, and the tests trigger its actions as a user would. Dialogs are answered from a queue,
 * risposte(), which also records each request, so replies have to be pushed before the action that
 * asks for them. Results are then read from the window's datasets, from the tables or from the
 * text of the printed PDF.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "quality/RegistrazioniQualita.h"
#include "quality/obiettivi/GestioneObiettivi.h"
#include "quality/obiettivi/TFormGestioneObiettivi.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace ob = gestioneObiettivi;

namespace {

// Seeds two objectives with one activity each, OB1 in 2025 and OB2 in 2024, plus OB3 in 2025 with
// none. The print test relies on OB3 staying without activities.
class FinestraObiettiviTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO qualita_processi_aziendali (codice_processo, descrizione_processo) VALUES ('ACQ', 'Acquisti');"
            "INSERT INTO qualita_obiettivi_strategici (codice_obiettivo, descrizione_obiettivo, anno, codice_processo)"
            "  VALUES ('OB1', 'Ridurre gli scarti', 2025, 'ACQ'), ('OB2', 'Formare i nuovi', 2024, NULL),"
            "         ('OB3', 'Senza attività', 2025, NULL);"
            "INSERT INTO qualita_obiettivi_strategici_attivita (codice_obiettivo, id_attivita,"
            "  attivita_pianificata_per_obiettivo, incaricato) VALUES"
            "  ('OB1', 1, 'Analisi difetti', 'Rossi'), ('OB2', 1, 'Corso base', 'Bianchi');");
        // The window is opened by its class name, so the quality windows have to be registered
        // first.
        registraFinestreQualita();
        f = qobject_cast<TFormGestioneObiettivi*>(registroFinestre().apri("TFormGestioneObiettivi", nullptr));
        ASSERT_TRUE(f);
        // Drops whatever opening the window recorded, since the tests count requests from zero.
        risposte().azzera();
    }
    void TearDown() override {
        if (f) {
            // A test that stops halfway can leave edits behind, so the modified flag is cleared
            // before the window is deleted. The QPointer is already null if the window has gone by
            // itself.
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    QPointer<TFormGestioneObiettivi> f;
};

}  // namespace

TEST_F(FinestraObiettiviTest, ProcessoVuotoNullEAttivitaSottoIlCodiceDelSalvataggio) {
    f->actNuovo->trigger();
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    // An activity added before the code is typed still goes under it.
    const int r = f->gridAttivita->modello()->aggiungiRiga();
    // The row gets only its number and text; the objective code is left out on purpose and has to
    // be supplied by the save.
    f->gridAttivita->modello()->scrivi(r, "id_attivita", 1);
    f->gridAttivita->modello()->scrivi(r, "attivita_pianificata_per_obiettivo", "Audit fornitori");
    QTest::keyClicks(f->editCodice, "OB9");
    QTest::keyClicks(f->editAnno, "2026");
    // Puts an empty text, not NULL, in the dataset; the save has to turn it into NULL.
    f->Obiettivo().setValue(0, "codice_processo", "");
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste()[0].testo.toStdString();
    EXPECT_TRUE(db().scalarValue("SELECT codice_processo FROM qualita_obiettivi_strategici"
                                 " WHERE codice_obiettivo = 'OB9'").isNull());
    EXPECT_EQ(db().scalar<QString>("SELECT attivita_pianificata_per_obiettivo FROM qualita_obiettivi_strategici_attivita"
                                   " WHERE codice_obiettivo = 'OB9' AND id_attivita = 1"),
              "Audit fornitori");
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FinestraObiettiviTest, StampaAnnoSoloObiettiviConAttivita) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/Gestione_Obiettivi.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('Gestione_Obiettivi', :corpo)",
              {{"corpo", modello.readAll()}});
    EXPECT_EQ(ob::anni(db()), (QList<int>{2024, 2025}));
    // No year means every year: OB1 and OB2 come out, while OB3 is left out for want of
    // activities.
    EXPECT_EQ(gestione::valoriColonna(ob::leggiStampa(db(), std::nullopt), "codice_obiettivo"),
              (QVariantList{"OB1", "OB2"}));

    QTemporaryDir cartella;
    const QString pdf = cartella.filePath("obiettivi.pdf");
    // Replies are used in the order pushed: the year first, then the path of the PDF.
    risposte().push(2025);   // "Stampa Anno" 2025
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[0].genere, "stampa_obiettivi");
    EXPECT_EQ(gestione::valoriColonna(f->DatasetStampa(), "codice_obiettivo"), (QVariantList{"OB1"}));
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Obiettivi Strategici", "OB1", "Ridurre gli scarti", "Analisi difetti", "Rossi",
                               "Stampa Obiettivi Strategici", "USER:"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
    // OB2 and its activity belong to 2024, and OB3 has no activity to print.
    for (const char* assente : {"OB2", "OB3", "Corso base"}) EXPECT_FALSE(testo.contains(assente)) << assente;

    // "Annulla" prints nothing.
    risposte().azzera();
    risposte().push(QVariant());
    f->actStampa->trigger();
    // One request only: after the cancelled year no file path is asked for.
    EXPECT_EQ(risposte().richieste().size(), 1);
}

TEST_F(FinestraObiettiviTest, EliminaRifiutataMostraLErrore) {
    f->ApriPerModifica({"OB1"});
    ASSERT_EQ(f->Attivita().rowCount(), 1);
    // Another station changed the objective since it was read: the delete
    // is refused and the error shown; the objective stays.
    db().exec("UPDATE qualita_obiettivi_strategici SET descrizione_obiettivo = 'Altro' WHERE codice_obiettivo = 'OB1'");
    // Answers the confirmation; the second request recorded is the error itself.
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[1].tipo, Dlg::TipoErrore);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_obiettivi_strategici WHERE codice_obiettivo = 'OB1'"), 1);
}

TEST_F(FinestraObiettiviTest, RiquadriNascostiInUnPannelloBasso) {
    // The limit itself still counts as low: the boxes are hidden at exactly this height and come
    // back one pixel above it. isHidden reads the widget's own state, whereas isVisible would also
    // depend on its parents.
    f->gbAttivita->resize(600, TFormGestioneObiettivi::AltezzaMinimaRiquadri);
    EXPECT_TRUE(f->editIncaricato->isHidden());
    EXPECT_TRUE(f->memoIndicatoreRaggiungimento->isHidden());
    f->gbAttivita->resize(600, TFormGestioneObiettivi::AltezzaMinimaRiquadri + 1);
    EXPECT_FALSE(f->editIncaricato->isHidden());
    EXPECT_FALSE(f->memoIndicatoreCosto->isHidden());
}
