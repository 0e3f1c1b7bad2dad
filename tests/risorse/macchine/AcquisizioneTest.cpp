/*
 * Tests the configuration of acquisition tags and of the commands attached to each machine, at
 * three levels: the load and save functions, the panel shown for a single machine, and the full
 * configuration window. Edits collect in row sets in memory and reach the database together in one
 * save, which either writes them all or leaves them pending. The values a running service writes
 * to the same tag rows must survive that save, so a second connection plays the service in one of
 * the tests.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "risorse/RegistrazioniRisorse.h"
#include "risorse/macchine/AcquisizioneDati.h"
#include "risorse/macchine/TFormConfigurazioneAcquisizione.h"
#include "risorse/macchine/TFrameTagsRisorsa.h"
#include "support/DbTest.h"
#include <QAction>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Machines M1 (tags T1, T2; command START) and M2; tag T3 without machine;
// procedures P1, P2.
class AcquisizioneTest : public DbTest {
protected:
    // T2 has an empty procedure and T3 an empty machine, stored as empty strings and not as NULL.
    // The text helpers below show the two differently.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('M1', 'Tornio'), ('M2', 'Fresa');"
            "INSERT INTO dati_processo.procedure_per_acquisizione VALUES ('P1', 'proc_uno'), ('P2', 'proc_due');"
            "INSERT INTO dati_processo.configurazione_acquisizione (nome_acquisizione, tipo_acquisizione,"
            "  id_sorgente, risorsa_tecnologica, nome_procedura, allarme, visibile, ultimo_valore) VALUES"
            "  ('T1', 'MODBUS', 1, 'M1', 'P1', false, true, 3.5), ('T2', 'MODBUS', 2, 'M1', '', true, true, NULL),"
            "  ('T3', 'OPC', 3, '', '', false, false, NULL);"
            "INSERT INTO acq.comandi_per_risorsa VALUES ('START', 'M1', '', 'Avvio', true);");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Puts a tag on one line. concat_ws skips NULLs but keeps empty strings, so T3 reads
    // "||OPC|f|f": empty machine, empty procedure, and no last value at the end. A name that is
    // not in the table gives an empty text.
    QString tag(const QString& nome) {
        return db().scalar<QString>(
            "SELECT concat_ws('|', risorsa_tecnologica, nome_procedura, tipo_acquisizione, allarme, visibile,"
            " ultimo_valore) FROM dati_processo.configurazione_acquisizione WHERE nome_acquisizione = :n",
            {{"n", nome}});
    }
    // The brackets make an empty default value visible as "[]". A NULL one would make the whole
    // bracketed piece NULL and drop it from the line, so the tests can tell the two apart. A
    // machine without commands gives an empty text.
    QString comandiDb(const QString& risorsa) {
        return db().scalar<QString>(
            "SELECT coalesce(string_agg(concat_ws('|', codice_comando, '[' || valore_comando_default || ']',"
            " descrizione_comando, invio_diretto), ' ' ORDER BY codice_comando), '')"
            " FROM acq.comandi_per_risorsa WHERE codice_risorsa_tecnologica = :r",
            {{"r", risorsa}});
    }
    QStringList nomi(const RowSet& tags) {
        QStringList l;
        for (int i = 0; i < tags.rowCount(); ++i) l << tags.at(i, "nome_acquisizione").asString();
        return l;
    }
};

// ---- the rules ------------------------------------------------------------------------------

TEST_F(AcquisizioneTest, TagRinominatoAggiornatoSulNomeLetto) {
    RowSet tags = acquisizione::leggiTags(db());
    ASSERT_EQ(nomi(tags), QStringList({"T3", "T1", "T2"}));   // by machine, then name
    const int r = acquisizione::rigaTag(tags, "T1");
    tags.setValue(r, "nome_acquisizione", "T1B");
    tags.setValue(r, "tipo_acquisizione", "OPC");
    acquisizione::ComandiPerRisorsa nessuno;
    acquisizione::salva(db(), tags, nessuno);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM dati_processo.configurazione_acquisizione"), 3);
    EXPECT_EQ(tag("T1"), "");
    // The service's last value stays as it wrote it.
    EXPECT_EQ(tag("T1B"), "M1|P1|OPC|f|t|3.5");
    EXPECT_FALSE(tags.hasPendingUpdates());
}

TEST_F(AcquisizioneTest, ComandoSenzaValoreDefault) {
    acquisizione::ComandiPerRisorsa comandi;
    // The rows belong to the collection, which hands out a pointer to them; changes made through
    // it are what the later save of that collection writes.
    RowSet* m1 = comandi.di(db(), "M1");
    ASSERT_EQ(m1->rowCount(), 1);
    const int r = acquisizione::aggiungiComando(*m1, "M1");
    m1->setValue(r, "codice_comando", "STOP");
    // The grid leaves NULL when a cell is emptied, but the saved command must hold an empty
    // string, the "[]" expected below.
    m1->setValue(r, "valore_comando_default", QVariant());   // emptied in the grid
    RowSet tags = acquisizione::leggiTags(db());
    acquisizione::salva(db(), tags, comandi);
    EXPECT_EQ(comandiDb("M1"), "START|[]|Avvio|t STOP|[]|f");

    // Its key holds no NULL: it is found again to change it and to delete it.
    acquisizione::ComandiPerRisorsa riletti;
    RowSet* righe = riletti.di(db(), "M1");
    // Finds STOP by its code, so the test does not depend on the order in which the commands are
    // read.
    const int stop = righe->at(0, "codice_comando").asString() == "STOP" ? 0 : 1;
    righe->setValue(stop, "valore_comando_default", "5");
    righe->setValue(stop, "descrizione_comando", "Arresto");
    acquisizione::salva(db(), tags, riletti);
    EXPECT_EQ(comandiDb("M1"), "START|[]|Avvio|t STOP|[5]|Arresto|f");
    // The default value has just gone from empty to 5 in this same row set. The deletion works
    // only if the save also refreshed the values by which the row is found.
    righe->deleteRow(stop);
    acquisizione::salva(db(), tags, riletti);
    EXPECT_EQ(comandiDb("M1"), "START|[]|Avvio|t");
}

// Tags and commands are saved in one transaction. The doubled tag name must also keep the valid
// new command of M2 out of the database, and both sets of changes must stay pending for a second
// attempt.
TEST_F(AcquisizioneTest, SalvataggioRifiutatoNonScriveNienteETieneLeModifiche) {
    RowSet tags = acquisizione::leggiTags(db());
    tags.setValue(acquisizione::rigaTag(tags, "T1"), "nome_acquisizione", "T2");   // already taken
    acquisizione::ComandiPerRisorsa comandi;
    RowSet* m2 = comandi.di(db(), "M2");
    m2->setValue(acquisizione::aggiungiComando(*m2, "M2"), "codice_comando", "RESET");
    try {
        acquisizione::salva(db(), tags, comandi);
        FAIL() << "salvato un nome doppio";
    } catch (const EDatabaseError& e) {
        // 23505 is PostgreSQL's code for a unique violation.
        EXPECT_EQ(e.sqlState(), "23505");
    }
    EXPECT_EQ(tag("T1"), "M1|P1|MODBUS|f|t|3.5");
    EXPECT_EQ(comandiDb("M2"), "");
    ASSERT_TRUE(tags.hasPendingUpdates());
    ASSERT_TRUE(comandi.modificati());

    // Two rows are now called T2. The first in order is the renamed T1, so that is the row which
    // becomes T9, as its procedure P1 and value 3.5 confirm below.
    tags.setValue(acquisizione::rigaTag(tags, "T2"), "nome_acquisizione", "T9");
    acquisizione::salva(db(), tags, comandi);
    EXPECT_EQ(tag("T9"), "M1|P1|MODBUS|f|t|3.5");
    EXPECT_EQ(comandiDb("M2"), "RESET|[]|f");
}

// Here the database itself keeps the links. Renaming a machine carries its tags and commands
// along, while deleting it keeps the tags and only empties their machine.
TEST_F(AcquisizioneTest, ITagSeguonoLaRisorsa) {
    db().exec(
        "UPDATE risorse_tecnologiche SET codice_risorsa_tecnologica = 'M1X' WHERE codice_risorsa_tecnologica = 'M1'");
    EXPECT_EQ(tag("T1"), "M1X|P1|MODBUS|f|t|3.5");
    EXPECT_EQ(tag("T2").section('|', 0, 0), "M1X");
    EXPECT_EQ(comandiDb("M1X"), "START|[]|Avvio|t");
    db().exec("DELETE FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = 'M1X'");
    // The leading bar shows an empty string in the machine column; with NULL the line would begin
    // at P1.
    EXPECT_EQ(tag("T1"), "|P1|MODBUS|f|t|3.5");
    EXPECT_EQ(tag("T3"), "||OPC|f|f");
}

// ---- the machine window's panel ------------------------------------------------------------------

TEST_F(AcquisizioneTest, PannelloTagsDellaRisorsa) {
    TFrameTagsRisorsa frame;
    int avvisi = 0;
    frame.impostaAvvisoModifica([&avvisi] { ++avvisi; });
    frame.caricaPer({{"codice_risorsa_tecnologica", "M1"}});
    EXPECT_EQ(nomi(frame.tags()), QStringList({"T1", "T2"}));
    // A new machine lists no tag, not even those without a machine.
    frame.nuovoRecord({{"codice_risorsa_tecnologica", "999999999"}});
    EXPECT_TRUE(nomi(frame.tags()).isEmpty());
    EXPECT_FALSE(frame.modificato());
    EXPECT_EQ(frame.gridTags->testoVuoto(), "<Nessun tag inserito per la risorsa>");

    frame.aggiungiTag("PRESSIONE");
    EXPECT_EQ(avvisi, 1);
    EXPECT_TRUE(frame.modificato());
    gestione::ParteSalvataggio parte = frame.parteSalvataggio();
    // The key is passed at writing time, so the tag added under the provisional code is stored
    // with the machine's final code, M2.
    gestione::ChiaviRecord chiavi{{"codice_risorsa_tecnologica", "M2"}};
    {
        UnitOfWork uow(db());
        parte.scrivi(uow, chiavi);
        uow.commit();
    }
    // Called after the commit, because clearing the changes earlier would lose them if the
    // transaction failed.
    parte.conferma();
    // Procedure, type and last value are NULL for this new tag, so they leave no empty fields in
    // the line.
    EXPECT_EQ(tag("PRESSIONE"), "M2|f|t");
    EXPECT_FALSE(frame.modificato());
    frame.caricaPer(chiavi);
    EXPECT_EQ(nomi(frame.tags()), QStringList({"PRESSIONE"}));
}

// ---- the configuration window -----------------------------------------------------------------------

class FinestraAcquisizioneTest : public AcquisizioneTest {
protected:
    // Opens the window by name through the registry, which also tests its registration. The cast
    // gives null for a window of another type. Requests raised while opening are cleared, so that
    // the tests count from zero.
    void SetUp() override {
        AcquisizioneTest::SetUp();
        registraFinestreRisorse();
        f = qobject_cast<TFormConfigurazioneAcquisizione*>(
            registroFinestre().apri("TFormConfigurazioneAcquisizione", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // The window is destroyed before the base class resets the registry and the database.
    void TearDown() override {
        delete f.data();
        AcquisizioneTest::TearDown();
    }
    void focalizzaTag(const QString& nome) { f->gridTags->impostaRigaCorrente(acquisizione::rigaTag(f->Tags(), nome)); }
    // Moves the focus in the machine grid, then makes sure the command list has followed; without
    // that check a test could edit the commands of another machine.
    void focalizzaRisorsa(const QString& codice) {
        const RowSet* risorse = f->gridRisorse->rowSet();
        for (int i = 0; i < risorse->rowCount(); ++i)
            if (risorse->at(i, "codice_risorsa_tecnologica").asString() == codice)
                f->gridRisorse->impostaRigaCorrente(i);
        ASSERT_EQ(f->RisorsaComandi(), codice);
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    QPointer<TFormConfigurazioneAcquisizione> f;
};

// The window opens with the tags of all machines, including T3 which has none. New, delete and
// print are hidden because it edits a whole list and not one record.
TEST_F(FinestraAcquisizioneTest, ApertaSuTuttiITag) {
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "Configurazione Acquisizione");
    EXPECT_EQ(f->gridTags->testoVuoto(), "<Nessun dato da mostrare>");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_EQ(nomi(f->Tags()), QStringList({"T3", "T1", "T2"}));
    EXPECT_FALSE(f->actNuovo->isVisible());
    EXPECT_FALSE(f->actElimina->isVisible());
    EXPECT_FALSE(f->actStampa->isVisible());
    // This machine is not inserted by the fixture; it is already in the test database and sorts
    // before M1.
    EXPECT_EQ(f->RisorsaComandi(), "BANCO01");   // the first machine
    ASSERT_TRUE(f->Comandi());
    EXPECT_EQ(f->Comandi()->rowCount(), 0);
    focalizzaRisorsa("M1");
    EXPECT_EQ(f->Comandi()->rowCount(), 1);
    const int colonna = f->gridTags->modello()->colonnaDi("ultimo_valore");
    // Row 1 is T1, after T3. Its 3.5 is shown with four decimals and a comma.
    EXPECT_EQ(f->gridTags->modello()->data(f->gridTags->modello()->index(1, colonna)).toString(), "3,5000");
}

// Refreshing reads all rows again, so the focus must be found by tag name. T0 enters before T1 and
// pushes T2 from row 2 to row 3; keeping the old row number would focus T1.
TEST_F(FinestraAcquisizioneTest, AggiornaMostraIlValoreDelServizioSullaStessaRiga) {
    focalizzaTag("T2");
    altraConnessione()->exec("UPDATE dati_processo.configurazione_acquisizione SET ultimo_valore = 12.25,"
                             " ultimo_valore_stringa = 'ALTO', data_ora_ultimo_valore = now()"
                             " WHERE nome_acquisizione = 'T2'");
    // A tag added meanwhile sorts before the focused one.
    altraConnessione()->exec("INSERT INTO dati_processo.configurazione_acquisizione (nome_acquisizione,"
                             " risorsa_tecnologica) VALUES ('T0', 'M1')");
    f->actAggiorna->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    const int riga = f->gridTags->rigaCorrente();
    EXPECT_EQ(f->Tags().at(riga, "nome_acquisizione").asString(), "T2");
    EXPECT_EQ(f->Tags().at(riga, "ultimo_valore").asDecimal(), Decimal("12.25"));
    EXPECT_EQ(f->Tags().at(riga, "ultimo_valore_stringa").asString(), "ALTO");
    EXPECT_FALSE(f->Tags().at(riga, "data_ora_ultimo_valore").isNull());
}

TEST_F(FinestraAcquisizioneTest, AggiornaConModificheChiedePrima) {
    f->Tags().setValue(acquisizione::rigaTag(f->Tags(), "T3"), "tipo_acquisizione", "S7");
    // The value was set directly in the row set, past the grid, so the window has to be told that
    // there are changes.
    f->ImpostaDatiModificati();
    risposte().push(Dlg::Annulla);
    f->actAggiorna->trigger();
    // After "Annulla" nothing is read again, so the unsaved type is still there.
    EXPECT_EQ(f->Tags().at(acquisizione::rigaTag(f->Tags(), "T3"), "tipo_acquisizione").asString(), "S7");
    risposte().push(Dlg::Si);
    f->actAggiorna->trigger();
    EXPECT_EQ(tag("T3"), "||S7|f|f");   // saved, then read again
    EXPECT_FALSE(f->DatiModificati());
}

// Removing a link only edits the row in memory, and the save is what writes it. The three requests
// counted afterwards are the three questions, so the save raised none.
TEST_F(FinestraAcquisizioneTest, TogliRisorsaEProcedura) {
    focalizzaTag("T1");
    risposte().push(Dlg::No);
    f->nbiTogliRisorsa->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Sicuro di voler togliere l'associazione alla risorsa?");
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoInformazione);
    EXPECT_EQ(f->Stato(), fgIniziale);

    risposte().push(Dlg::Si);
    f->nbiTogliRisorsa->trigger();
    risposte().push(Dlg::Si);
    f->nbiTogliProcedura->trigger();
    EXPECT_EQ(risposte().richieste().last().testo, "Sicuro di voler togliere l'associazione alla procedura?");
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(f->DatiModificati());
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 3) << ultimoMessaggio().toStdString();
    // Both links end up as empty strings, the same form T3 has from the start.
    EXPECT_EQ(tag("T1"), "||MODBUS|f|t|3.5");
    EXPECT_EQ(f->Stato(), fgIniziale);

    TFrameTagsRisorsa pannello;
    pannello.caricaPer({{"codice_risorsa_tecnologica", "M1"}});
    EXPECT_EQ(nomi(pannello.tags()), QStringList({"T2"}));
}

TEST_F(FinestraAcquisizioneTest, RisorsaEProceduraTrascinateSulTag) {
    // Imitates a drag: focuses the row in the side registry, takes the data that row would carry,
    // and drops it on a row of the tag grid. The result tells whether the grid accepted it.
    auto trascina = [this](TFrameRegistroSpalla* registro, const QString& campo, const QString& valore, int riga) {
        registro->FocalizzaRiga(registroSpalla::trova(registro->GetQueryRegistro(), campo, valore));
        return f->gridTags->rilascia(registro->gridRegistro->payloadSelezione(), riga);
    };
    ASSERT_TRUE(trascina(f->frameRegistroRisorse, "codice_risorsa_tecnologica", "M2",
                         acquisizione::rigaTag(f->Tags(), "T3")));
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // The registries are main ones: moving in them with changes pending asks first.
    risposte().push(Dlg::Si);
    ASSERT_TRUE(trascina(f->frameRegistroProcedure, "nome_procedura", "P2", -1));   // on the focused tag
    ASSERT_EQ(risposte().richieste().size(), 1);
    // The machine is already stored because "Si" saved it before the registry moved, while the
    // procedure just dropped is still pending.
    EXPECT_EQ(tag("T3"), "M2||OPC|f|f");
    f->actSalva->trigger();
    EXPECT_EQ(tag("T3"), "M2|P2|OPC|f|f");
    EXPECT_EQ(f->Stato(), fgIniziale);
    // Same content under the name of another registry: the grid must judge the drop by where it
    // comes from, refuse it and mark nothing as changed.
    PayloadRegistro estraneo = f->frameRegistroRisorse->gridRegistro->payloadSelezione();
    estraneo.registro = "FrameRegistroArticoli";
    EXPECT_FALSE(f->gridTags->rilascia(estraneo, 0));
    EXPECT_FALSE(f->DatiModificati());

    TFrameTagsRisorsa pannello;
    pannello.caricaPer({{"codice_risorsa_tecnologica", "M2"}});
    EXPECT_EQ(nomi(pannello.tags()), QStringList({"T3"}));
}

// Commands are kept per machine while the focus moves between machines, so one save writes those
// of M1 and M2 together.
TEST_F(FinestraAcquisizioneTest, ComandiDiPiuRisorseSalvatiInsieme) {
    focalizzaRisorsa("M1");
    f->AggiungiComando();
    // Row 1 is the one just added, after the existing START.
    f->Comandi()->setValue(1, "codice_comando", "STOP");
    EXPECT_EQ(f->Stato(), fgInEdit);
    focalizzaRisorsa("M2");
    EXPECT_EQ(f->Comandi()->rowCount(), 0);
    f->navBarComandi->nbiAggiungi->trigger();
    f->Comandi()->setValue(0, "codice_comando", "RESET");
    f->Comandi()->setValue(0, "valore_comando_default", QVariant());
    focalizzaRisorsa("M1");
    EXPECT_EQ(f->Comandi()->rowCount(), 2);   // kept while looking at another machine
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(comandiDb("M1"), "START|[]|Avvio|t STOP|[]|f");
    EXPECT_EQ(comandiDb("M2"), "RESET|[]|f");

    // Cancelling drops the row added since the last save and keeps the two commands stored by it.
    f->AggiungiComando();
    f->actAnnulla->trigger();
    EXPECT_EQ(f->Comandi()->rowCount(), 2);
    EXPECT_FALSE(f->DatiModificati());
}

// The same refusal as in the function test, seen from the window: it shows an error box with a
// readable message and stays in edit mode with the change still pending.
TEST_F(FinestraAcquisizioneTest, SalvataggioRifiutatoTieneLeModifiche) {
    const int t1 = acquisizione::rigaTag(f->Tags(), "T1");
    const int colonna = f->gridTags->modello()->colonnaDi("nome_acquisizione");
    // Going through the grid's model is what puts the window in edit mode, with no call by hand.
    ASSERT_TRUE(f->gridTags->modello()->impostaValore(t1, colonna, "T2"));
    EXPECT_EQ(f->Stato(), fgInEdit);
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoErrore);
    EXPECT_TRUE(ultimoMessaggio().contains("Nome acquisizione (tag) già esistente")) << ultimoMessaggio().toStdString();
    EXPECT_EQ(tag("T1"), "M1|P1|MODBUS|f|t|3.5");
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(f->Tags().hasPendingUpdates());

    // The failed save did not read the rows again, so the position found at the start still points
    // to the same tag.
    ASSERT_TRUE(f->gridTags->modello()->impostaValore(t1, colonna, "T4"));
    f->actSalva->trigger();
    EXPECT_EQ(tag("T4"), "M1|P1|MODBUS|f|t|3.5");
    EXPECT_EQ(f->Stato(), fgIniziale);
}

}  // namespace
