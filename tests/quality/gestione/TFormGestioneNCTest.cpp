/*
 * Drives the non-conformity report window the way a user would and checks the result twice, in the
 * row sets the window holds and in the tables read back by SQL. The fixture seeds the database,
 * registers the quality windows and owns the one opened by apri(). Answers to dialogs are queued
 * with risposte().push() before the click that asks, and messaggi() then tells what was asked, so
 * the tests clear that record between steps. Dispositions belong to the focused row of gridNC, so
 * a test sets the current row before it adds, reads or executes one.
 */
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/Immagini.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/RilascioRegistro.h"
#include "core/grid/TendinaLookup.h"
#include "masterdata/fornitori/TFormFornitori.h"
#include "masterdata/fornitori/TFrameQualitaFornitore.h"
#include "quality/RegistrazioniQualita.h"
#include "quality/gestione/DisposizioniNC.h"
#include "quality/gestione/TFormGestioneNC.h"
#include "quality/stampe/StampeNC.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include "support/FusoDelClient.h"
#include "support/ProcessoFiglio.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace gnc = gestioneNC;

namespace {

// Fiscal year 2025. Report 5 (detector Rossi) holds row 50, 10 of A1 (its
// scrap article SF1 at 0.5) segregated into MNC, and row 51; report 6 is
// closed. Row 90 is a serial's repair defect, in no report.
class FinestraGestioneNCTest : public DbTest {
protected:
    // The base set-up comes first because db() is used right after it. The script ends by putting
    // id_nc_seq at 100, so the first row a test adds gets id_nc_rilevata 101 and the next 102;
    // tests compare with these numbers.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2025);"
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('W', 'Stock'), ('MAG1', 'Buoni');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_articolo_sfrido, fattore_conversione_sfrido) VALUES"
            "  ('SF1', 'Sfrido', 'MP', NULL, NULL), ('A1', 'Staffa', 'MP', 'SF1', 0.5);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES"
            "  (1, 'Rossi', 'Mario'), (2, 'Bianchi', 'Anna');"
            "INSERT INTO aree (codice_area, magazzino_di_riferimento, codice_magazzino_nc) VALUES ('AW', 'W', 'MNC');"
            "INSERT INTO classi_codici_non_conformita VALUES ('SEG', 'Segregare', true), ('LIB', 'Libera', false);"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc) VALUES"
            "  ('SEG1', 'Difetto', 'SEG'), ('LIB1', 'Estetico', 'LIB');"
            "INSERT INTO rapporti_nc (id_rnc, responsabile_rilevazione) VALUES (5, 1), (6, 2);"
            "INSERT INTO non_conformita_rilevate (id_nc_rilevata, id_rnc, id_nc, codice_nc, codice_articolo, quantita,"
            "  codice_magazzino, magazzino_destinazione, chiusa) VALUES"
            "  (50, 5, 1, 'SEG1', 'A1', 10, 'W', 'MNC', false), (51, 5, 2, 'LIB1', 'A1', 1, 'W', NULL, false),"
            "  (60, 6, 1, 'LIB1', 'A1', 1, 'W', NULL, true);"
            "INSERT INTO non_conformita_rilevate (id_nc_rilevata, codice_articolo, sn, descrizione_nc) VALUES"
            "  (90, 'A1', 7, 'Riparazione');"
            "SELECT setval('id_nc_seq', 100);");
        // Has to run before apri(), which asks the registry for the window by its class name.
        registraFinestreQualita();
        risposte().azzera();
    }
    void TearDown() override {
        // The window goes first, while the registry and the database still exist. A test that
        // never called apri() leaves f null, and deleting null does nothing.
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // The window as the main window opens it: shown, then the registry's report.
    void apri() {
        // The registry hands back a general widget; the cast gives null if it is not this window,
        // and the assertion then stops the helper.
        f = qobject_cast<TFormGestioneNC*>(registroFinestre().apri("TFormGestioneNC", nullptr));
        ASSERT_TRUE(f);
        // Without this a close would let Qt delete the window; here TearDown deletes it, and a
        // test may go on reading it.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // Texts of the recorded message dialogs in the order they were asked; requests of another kind
    // are left out. An empty list therefore means that no message was shown since the last
    // azzera().
    QStringList messaggi() const {
        QStringList testi;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") testi << r.testo;
        return testi;
    }
    // Picks an entry by its whole text, case included, so a changed label fails here and not
    // later. setCurrentIndex() emits currentIndexChanged but not activated, which Qt keeps for a
    // choice made by the user.
    static void scegli(QComboBox* combo, const char* voce) {
        const int i = combo->findText(QString::fromUtf8(voce));
        ASSERT_GE(i, 0) << voce;
        combo->setCurrentIndex(i);
    }
    // A new report of Rossi with `righe` rows coded `codice` (none: left empty).
    void nuovoRapporto(int righe, const QStringList& codici) {
        f->actNuovo->trigger();
        // The detector is chosen before any row is added; RilascioConESenzaRilevatore shows that a
        // dropped row is refused while there is none.
        scegli(f->editRilevatore, "1 - Rossi Mario");
        for (int i = 0; i < righe; ++i) {
            f->actAggiungiNC->trigger();
            // A list shorter than `righe` leaves the last rows without a code: 2 rows with
            // {"LIB1"} give row 0 coded and row 1 empty, which is what the refused save needs.
            if (i < codici.size() && !codici[i].isEmpty()) {
                ASSERT_TRUE(tendinaLookup::scegli(f->gridNC, i, "codice_nc", codici[i]));
            }
        }
    }
    // Turns each result row into one string with its columns joined by "|", so a whole result
    // compares with a list. A null becomes an empty field, as in "51|", and so looks like an empty
    // text. The order is the query's own: a query with more than one row needs an ORDER BY to be
    // comparable.
    QStringList righe(TestoSql sql) {
        const RowSet rs = db().query(sql);
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i) {
            QStringList campi;
            for (int c = 0; c < rs.columnCount(); ++c) campi << Campo(rs.value(i, c)).asString();
            l << campi.join(u'|');
        }
        return l;
    }
    // One customer row as the registry panel would drag it, with C1 both as key and as field. C1
    // is not among the seeded data; the test that drops it looks only at the rows in memory and
    // does not save them.
    static PayloadRegistro trascinato() {
        PayloadRegistro p;
        p.registro = "FrameRegistroClienti";
        p.campiChiave = {"codice_soggetto"};
        p.righe << RigaRegistro{{QString("C1")}, {{"codice_soggetto", QString("C1")}}};
        return p;
    }

    // Becomes null by itself if the window is destroyed during a test, so TearDown cannot delete
    // it twice.
    QPointer<TFormGestioneNC> f;
};

TEST_F(FinestraGestioneNCTest, RegistrataEApertaSulRegistro) {
    EXPECT_TRUE(registroFinestre().haFinestra("TFormGestioneNC"));
    apri();
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Gestione Non Conformità"));
    // The open reports, one line each; report 6 is all closed.
    TFrameRegistroSpalla* r = f->FrameRegistroNC;
    // The list is read only after this call, here and after each change of filter, so that the
    // counts below refer to the finished load.
    r->CompletaCaricamento();
    ASSERT_EQ(r->GetQueryRegistro().rowCount(), 1);
    EXPECT_EQ(f->IdRnc(), 5);
    // Rows 50 and 51, numbered 1 and 2 inside the report; the last number in use is therefore 2.
    EXPECT_EQ(f->NonConformita().rowCount(), 2);
    EXPECT_EQ(f->UltimoIdNc(), 2);
    EXPECT_EQ(f->editRilevatore->currentText(), "1 - Rossi Mario");
    EXPECT_EQ(f->labelRilevatore->text(), "Rossi Mario");
    EXPECT_EQ(f->editIdRnc->text(), "5");
    EXPECT_EQ(f->editNCRilevata->text(), "50");
    EXPECT_EQ(f->Stato(), fgIniziale);
    // Every report, and still no line without a report.
    f->cbFiltroNC->setCurrentIndex(2);
    r->CompletaCaricamento();
    QStringList rapporti;
    for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i) rapporti << r->GetQueryRegistro().at(i, "id_rnc").asString();
    EXPECT_EQ(rapporti, (QStringList{"6", "5"}));
    // Index 1 lists the closed reports: report 6 has the single row 60, which is closed, while
    // both rows of report 5 are open.
    f->cbFiltroNC->setCurrentIndex(1);
    r->CompletaCaricamento();
    ASSERT_EQ(r->GetQueryRegistro().rowCount(), 1);
    EXPECT_EQ(r->GetQueryRegistro().at(0, "id_rnc").asInteger(), 6);
}

// 90 % of the screen's width and height on first show, truncated. The test
// screen is smaller than the window's least size: FinestraGestioneNCSchermo
// runs this on a screen large enough.
TEST_F(FinestraGestioneNCTest, NovantaPercentoDelloSchermo) {
    apri();
    const QSize area = f->screen()->availableGeometry().size();
    // On a narrow screen the least size wins over the 90 %, so the comparison would say nothing;
    // the test is skipped there.
    if (area.width() < 1200) GTEST_SKIP() << "schermo di " << area.width() << " pixel";
    EXPECT_EQ(f->size(), QSize(int(area.width() * 0.9), int(area.height() * 0.9)));
}

// A plain TEST, since the parent process needs neither the seeded data nor a window of its own.
TEST(FinestraGestioneNCSchermo, NovantaPercentoDelloSchermo) {
    // The odd sizes make truncation visible: with the whole screen available, 1921 * 0.9 = 1728.9
    // gives 1728 and 1201 * 0.9 = 1080.9 gives 1080, where rounding would give 1729 and 1081. The
    // child's output is shown if it fails.
    const EsitoProcessoFiglio esito =
        eseguiTestSuSchermo("FinestraGestioneNCTest.NovantaPercentoDelloSchermo", 1921, 1201);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}

// A new report takes the fiscal year's number at the save; its rows 1 and 2,
// and the disposition of the first, take it too.
TEST_F(FinestraGestioneNCTest, NuovoRapportoConDueRighe) {
    apri();
    nuovoRapporto(2, {"LIB1", "LIB1"});
    EXPECT_EQ(f->NonConformita().at(0, "descrizione_nc").asString(), "Estetico");
    // The row's own id is already drawn from the sequence when the row is added, before any save:
    // 101 for the first, 102 for the second.
    EXPECT_EQ(f->NonConformita().at(1, "id_nc_rilevata").asInteger(), 102);
    f->gridNC->impostaRigaCorrente(0);
    // The returned value is the position of the new disposition in the focused row's set, 0 for
    // the first.
    ASSERT_EQ(f->AggiungiDisposizione(), 0);
    EXPECT_TRUE(f->DatiModificati());
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    // The fiscal year 2025 followed by a five-digit counter. The seeded reports 5 and 6 lie
    // outside that year's range, so the counter starts at 00001.
    EXPECT_EQ(f->IdRnc(), 202500001);
    EXPECT_EQ(righe("SELECT id_rnc, responsabile_rilevazione FROM rapporti_nc WHERE id_rnc > 6"),
              QStringList{"202500001|1"});
    EXPECT_EQ(righe("SELECT id_nc_rilevata, id_nc, codice_nc, chiusa FROM non_conformita_rilevate"
                    " WHERE id_rnc = 202500001 ORDER BY id_nc"),
              (QStringList{"101|1|LIB1|false", "102|2|LIB1|false"}));
    // The disposition was added while the report still had its provisional number; the stored line
    // must carry the final one and point to row 101.
    EXPECT_EQ(righe("SELECT id_rnc, id_nc, id_nc_rilevata, id_disposizione, effettuata FROM rapporti_nc_disposizioni"),
              QStringList{"202500001|1|101|1|false"});
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->editIdRnc->text(), "202500001");
}

TEST_F(FinestraGestioneNCTest, RigaSenzaCodiceNonScriveNulla) {
    apri();
    // Row 0 is complete and has a disposition, row 1 has no code. The save must be all or nothing,
    // so the valid row may not be written either.
    nuovoRapporto(2, {"LIB1"});
    f->gridNC->impostaRigaCorrente(0);
    f->AggiungiDisposizione();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{gnc::MessaggioCodiceMancante});
    // Just the seeded data: reports 5 and 6, rows 50, 51, 60 and 90, and no disposition.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM rapporti_nc"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM non_conformita_rilevate"), 4);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM rapporti_nc_disposizioni"), 0);
    // Every edit is kept, the refused row focused.
    ASSERT_EQ(f->NonConformita().rowCount(), 2);
    // The row must still count as inserted, or the next save would not write it as a new one.
    EXPECT_EQ(f->NonConformita().stato(1), RowSet::Stato::Inserita);
    EXPECT_TRUE(gnc::vuoto(f->NonConformita().value(1, "codice_nc")));
    EXPECT_EQ(f->RigaNCCorrente(), 1);
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->IdRnc(), gnc::RapportoProvvisorio);
    f->gridNC->impostaRigaCorrente(0);
    ASSERT_NE(f->Disposizioni(), nullptr);
    EXPECT_EQ(f->Disposizioni()->rowCount(), 1);
    // Completed, it saves under the number the refused save did not use.
    risposte().azzera();
    ASSERT_TRUE(tendinaLookup::scegli(f->gridNC, 1, "codice_nc", "LIB1"));
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    EXPECT_EQ(f->IdRnc(), 202500001);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM rapporti_nc_disposizioni WHERE id_rnc = 202500001"), 1);
}

// Each row keeps its own pending dispositions while the focus moves, also
// through a refused save.
TEST_F(FinestraGestioneNCTest, DisposizioniInSospesoPerRiga) {
    apri();
    f->gridNC->impostaRigaCorrente(0);
    f->AggiungiDisposizione();
    // A different text in each row's disposition shows later whether one row's set was mixed up
    // with the other's.
    ASSERT_TRUE(cellaGriglia::digita(f->gridDisposizioni, 0, "descrizione_azione", "Prima"));
    f->gridNC->impostaRigaCorrente(1);
    EXPECT_EQ(f->Disposizioni()->rowCount(), 0);
    f->AggiungiDisposizione();
    ASSERT_TRUE(cellaGriglia::digita(f->gridDisposizioni, 0, "descrizione_azione", "Seconda"));
    // Emptying the code of a stored row makes the save fail on row 1 while both rows have a
    // disposition pending.
    f->gridNC->modello()->scrivi(1, "codice_nc", QVariant());
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{gnc::MessaggioCodiceMancante});
    f->gridNC->impostaRigaCorrente(0);
    ASSERT_EQ(f->Disposizioni()->rowCount(), 1);
    EXPECT_EQ(f->Disposizioni()->at(0, "descrizione_azione").asString(), "Prima");
    risposte().azzera();
    f->gridNC->modello()->scrivi(1, "codice_nc", QString("LIB1"));
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    // Dispositions are numbered within their row, so both have id_disposizione 1; id_nc_rilevata
    // and id_nc tell them apart.
    EXPECT_EQ(righe("SELECT id_nc_rilevata, id_disposizione, id_rnc, id_nc, descrizione_azione"
                    " FROM rapporti_nc_disposizioni ORDER BY id_nc_rilevata"),
              (QStringList{"50|1|5|1|Prima", "51|1|5|2|Seconda"}));
    // The check completed the stored rows: row 51 does not segregate.
    EXPECT_EQ(righe("SELECT id_nc_rilevata, magazzino_destinazione FROM non_conformita_rilevate WHERE id_rnc = 5"
                    " ORDER BY 1"),
              (QStringList{"50|MNC", "51|"}));
}

TEST_F(FinestraGestioneNCTest, EliminaSoloConSiELasciaIDifettiDeiSeriali) {
    apri();
    // The refusal is tried first on the same report: the question must be asked and report 5 must
    // still be there for the second attempt.
    risposte().push(Dlg::No);
    f->actElimina->trigger();
    EXPECT_EQ(messaggi(), QStringList{QString::fromUtf8("Si Desidera Eliminare il Rapporto NC N° 5")});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM rapporti_nc WHERE id_rnc = 5"), 1);
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM rapporti_nc WHERE id_rnc = 5"), 0);
    // Rows 50 and 51 go with their report. Row 60 belongs to report 6, and row 90, which has no
    // report, must not be caught by the delete.
    EXPECT_EQ(righe("SELECT id_nc_rilevata FROM non_conformita_rilevate ORDER BY 1"), (QStringList{"60", "90"}));
    EXPECT_EQ(righe("SELECT descrizione_nc, sn FROM non_conformita_rilevate WHERE id_rnc IS NULL"),
              QStringList{"Riparazione|7"});
    // Report 5 was the only open one, so the list has nothing else to offer and the window is left
    // without a report, which reads as 0.
    EXPECT_EQ(f->IdRnc(), 0);
    EXPECT_FALSE(f->DatiModificati());
}

// A report changed by another station since it was read is not written over.
TEST_F(FinestraGestioneNCTest, RapportoModificatoAltroveRifiutato) {
    apri();
    // The second connection changes the header after the window has read it. The window's own edit
    // is on a row, so the save has to notice the header's change even though the two do not touch
    // the same field.
    altraConnessione()->exec("UPDATE rapporti_nc SET responsabile_rilevazione = 2 WHERE id_rnc = 5");
    f->gridNC->modello()->scrivi(0, "quantita", 7);
    f->actSalva->trigger();
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi()[0].contains("modificato o eliminato da un altro utente")) << messaggi()[0].toStdString();
    EXPECT_EQ(righe("SELECT responsabile_rilevazione FROM rapporti_nc WHERE id_rnc = 5"), QStringList{"2"});
    // The quantity is still 10 and not 7: the refusal comes before anything is stored, and the
    // edit stays pending in the window.
    EXPECT_EQ(righe("SELECT quantita FROM non_conformita_rilevate WHERE id_nc_rilevata = 50"), QStringList{"10"});
    EXPECT_TRUE(f->DatiModificati());
}

TEST_F(FinestraGestioneNCTest, DisposizioneDiSfridoEseguitaConDueMovimenti) {
    apri();
    f->gridNC->impostaRigaCorrente(0);
    // The answer is queued before the click, because the question is asked inside the click's own
    // handling.
    risposte().push(Dlg::Si);
    f->btnNuovaDisposizione->click();
    EXPECT_EQ(messaggi(),
              QStringList{QString::fromUtf8("Si Stà per Inserire una Nuova Disposizione per IL Rapporto di NC nr. 5. "
                                            "Continuare ?")});
    RowSet* d = f->Disposizioni();
    ASSERT_EQ(d->rowCount(), 1);
    // The proposal comes from row 50: 10 of A1 at the scrap factor 0.5 make 5 of SF1, taken from
    // MNC, the warehouse the row was segregated into.
    EXPECT_EQ(d->at(0, "id_disposizione").asInteger(), 1);
    EXPECT_EQ(d->at(0, "codice_articolo_destinazione").asString(), "SF1");
    EXPECT_EQ(d->at(0, "revisione_articolo_destinazione").asString(), "0");
    EXPECT_EQ(d->at(0, "quantita").asDecimal(), Decimal(5));
    EXPECT_EQ(d->at(0, "codice_magazzino_provenienza").asString(), "MNC");
    // Text and icon of this column are computed by its delegate for a given row, so they can be
    // asked for directly without painting the grid.
    auto* eseguita = dynamic_cast<DelegatoCalcolato*>(f->gridDisposizioni->vista()->itemDelegateForColumn(
        f->gridDisposizioni->modello()->colonnaDi("effettuata")));
    ASSERT_TRUE(eseguita);
    EXPECT_EQ(eseguita->Testo(0), "Non Eseguita");
    EXPECT_FALSE(eseguita->Icona(0).isNull());
    // Operator 2 is the person charged and must come back as id_operatore on both movements below.
    ASSERT_TRUE(cellaGriglia::digita(f->gridDisposizioni, 0, "incaricato", "2"));
    ASSERT_TRUE(tendinaLookup::scegli(f->gridDisposizioni, 0, "codice_magazzino_destinazione", "MAG1"));
    scegli(f->editRespDisposizioni, "1 - Rossi Mario");
    EXPECT_EQ(f->labelRespDisposizioni->text(), "Rossi Mario");

    risposte().azzera();
    risposte().push(Dlg::Si);
    // The disposition has not been saved yet. Executing it stores it as well, which is why nothing
    // is pending afterwards.
    f->btnEseguiDisposizione->click();
    EXPECT_EQ(messaggi(), QStringList{"Viene eseguita la Disposizione per il RNC nr. 5. Continuare ?"});
    // The load comes first, 5 of SF1 into MAG1, then the unload with the opposite sign, -5 of A1
    // from MNC. Both name row 50, so the goods can be followed back to the defect.
    EXPECT_EQ(righe("SELECT codice_articolo, revisione_articolo, codice_magazzino, quantita_movimento,"
                    " codice_commessa, id_operatore, id_nc_rilevata, codice_causale FROM movimenti_magazzino"
                    " ORDER BY id_movimento_magazzino"),
              (QStringList{"SF1|0|MAG1|5||2|50|702", "A1||MNC|-5||2|50|702"}));
    // Both movements share one id_movimento_interno, and the disposition keeps it too; deleting a
    // disposition later relies on this link.
    EXPECT_EQ(righe("SELECT count(DISTINCT m.id_movimento_interno) FROM movimenti_magazzino m"
                    " JOIN rapporti_nc_disposizioni d USING (id_movimento_interno) WHERE d.effettuata"),
              QStringList{"1"});
    // The pointer is asked for again after a step that may have put another row set in place of
    // the old one.
    d = f->Disposizioni();
    ASSERT_EQ(d->rowCount(), 1);
    EXPECT_TRUE(d->at(0, "effettuata").asBoolean());
    EXPECT_EQ(eseguita->Testo(0), "Eseguita");
    // QIcon has no comparison of its own, so both icons are drawn at the same size and their
    // pixels compared.
    EXPECT_EQ(eseguita->Icona(0).pixmap(16).toImage(), immagini::Condivisa(immagini::Completato).pixmap(16).toImage());
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgIniziale);

    risposte().azzera();
    // No answer is queued: an executed disposition must be turned down at once, without the
    // confirmation, and the movements stay at 2.
    f->btnEseguiDisposizione->click();
    EXPECT_EQ(messaggi(), QStringList{gnc::MessaggioGiaEffettuata});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 2);

    // Where the report's goods are now.
    f->btnCalcolaGiacenza->click();
    ASSERT_EQ(f->Giacenza().rowCount(), 1);
    EXPECT_EQ(f->Giacenza().at(0, "codice_articolo").asString(), "SF1");
    EXPECT_EQ(f->Giacenza().at(0, "nome_magazzino").asString(), "Buoni");
    EXPECT_EQ(f->Giacenza().at(0, "giacenza").asDecimal(), Decimal(5));

    // A second one with nothing to move: the person charged and the
    // responsible come from the first.
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->btnNuovaDisposizione->click();
    d = f->Disposizioni();
    ASSERT_EQ(d->rowCount(), 2);
    EXPECT_EQ(d->at(1, "id_disposizione").asInteger(), 2);
    EXPECT_EQ(d->at(1, "incaricato").asInteger(), 2);
    // With neither quantity nor source warehouse there is nothing to move. The disposition is
    // still marked as executed, with a notice after the confirmation, and no movement is added.
    f->gridDisposizioni->modello()->scrivi(1, "quantita", QVariant());
    f->gridDisposizioni->modello()->scrivi(1, "codice_magazzino_provenienza", QVariant());
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->btnEseguiDisposizione->click();
    EXPECT_EQ(messaggi(), (QStringList{"Viene eseguita la Disposizione per il RNC nr. 5. Continuare ?",
                                       gnc::MessaggioSenzaMovimenti}));
    EXPECT_EQ(righe("SELECT id_disposizione, effettuata FROM rapporti_nc_disposizioni ORDER BY 1"),
              (QStringList{"1|true", "2|true"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 2);
}

TEST_F(FinestraGestioneNCTest, EliminareUnaDisposizioneEseguitaTieneLAltra) {
    // Two dispositions of the same row 50, one of 2 and one of 3 pieces, both from MNC to MAG1, so
    // that only their movement group tells their movements apart.
    db().execScript(
        "INSERT INTO rapporti_nc_disposizioni (id_nc_rilevata, id_disposizione, id_rnc, id_nc, incaricato,"
        "  responsabile_disposizione, codice_magazzino_provenienza, codice_magazzino_destinazione, quantita,"
        "  codice_articolo_destinazione) VALUES"
        "  (50, 1, 5, 1, 2, 1, 'MNC', 'MAG1', 2, 'A1'), (50, 2, 5, 1, 2, 1, 'MNC', 'MAG1', 3, 'A1');");
    // The header is read again at each turn, because the call is given the report's version and
    // the execution before may have changed it.
    for (int id : {1, 2})
        gnc::EseguiDisposizione(db(), {5, gnc::LeggiTestata(db(), 5).value(0, "versione"), 50, id},
                                QDateTime::currentDateTime());
    // Remembered before the deletion, to prove afterwards that the surviving movements are those
    // of disposition 2.
    const int gruppo2 = db().scalar<int>("SELECT id_movimento_interno FROM rapporti_nc_disposizioni"
                                         " WHERE id_disposizione = 2");
    apri();
    f->gridNC->impostaRigaCorrente(0);
    f->gridDisposizioni->impostaRigaCorrente(0);
    risposte().push(Dlg::No);
    f->btnEliminaDisposizione->click();
    EXPECT_EQ(messaggi(), QStringList{QString::fromUtf8("Si Desidera Eliminare la disposizione N° 1")});
    // Two movements for each executed disposition, all four still there after the "No".
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 4);
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->btnEliminaDisposizione->click();
    EXPECT_EQ(righe("SELECT id_disposizione FROM rapporti_nc_disposizioni"), QStringList{"2"});
    // Deleting an executed disposition takes its own pair of movements with it and leaves the
    // other group whole.
    EXPECT_EQ(righe("SELECT DISTINCT id_movimento_interno FROM movimenti_magazzino"),
              QStringList{QString::number(gruppo2)});
    EXPECT_EQ(f->Disposizioni()->rowCount(), 1);
}

TEST_F(FinestraGestioneNCTest, ChiudiNCRichiedeLaValutazione) {
    apri();
    f->gridNC->impostaRigaCorrente(0);
    // With no evaluator chosen the closing stops at a message; the test then fills in responsible,
    // date and outcome and tries again.
    f->btnChiudiNC->click();
    EXPECT_EQ(messaggi(), QStringList{"Indicare il responsabile valutazione"});
    scegli(f->editRespValutazioni, "2 - Bianchi Anna");
    EXPECT_EQ(f->labelRespValutazioni->text(), "Bianchi Anna");
    f->editDataValutazione->impostaData(QDate(2025, 4, 2));
    f->cbValutazione->setCurrentIndex(1);
    // Emitted by hand because setCurrentIndex() does not send activated, as a choice made with the
    // mouse would.
    emit f->cbValutazione->activated(1);
    risposte().azzera();
    f->btnChiudiNC->click();
    EXPECT_EQ(messaggi(), QStringList{});
    // Closing only changes the row in memory: it is pending until actSalva, yet it already blocks
    // a new disposition.
    EXPECT_TRUE(f->NonConformita().at(0, "chiusa").asBoolean());
    EXPECT_TRUE(f->DatiModificati());
    f->btnNuovaDisposizione->click();
    EXPECT_EQ(messaggi(), QStringList{gnc::MessaggioNCChiusa});
    EXPECT_EQ(f->Disposizioni()->rowCount(), 0);
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    // The outcome is stored as its text, not as the index 1, and the cast to date leaves any time
    // of day out of the comparison.
    EXPECT_EQ(righe("SELECT chiusa, responsabile_valutazione, valutazione, data_valutazione::date"
                    " FROM non_conformita_rilevate WHERE id_nc_rilevata = 50"),
              QStringList{"true|2|Soddisfacente|2025-04-02"});
}

TEST_F(FinestraGestioneNCTest, RilascioConESenzaRilevatore) {
    apri();
    f->actNuovo->trigger();
    EXPECT_FALSE(f->NCDragDrop(trascinato()));
    EXPECT_EQ(messaggi(), QStringList{"Inserire Responsabile Rilevazione"});
    EXPECT_EQ(f->NonConformita().rowCount(), 0);
    // The window's focusWidget() gives the child that last received the focus, so this does not
    // depend on the window being the active one.
    EXPECT_EQ(f->focusWidget(), f->editRilevatore);
    risposte().azzera();
    scegli(f->editRilevatore, "1 - Rossi Mario");
    // One second back, so that a detection time cut to whole seconds still passes the check.
    const QDateTime prima = QDateTime::currentDateTime().addSecs(-1);
    // The same payload goes in by two ways, the grid and then a caption, and each must add exactly
    // one row.
    EXPECT_TRUE(f->gridNC->rilascia(trascinato()));
    // A caption of the references takes the drop as well.
    RilascioRegistro* didascalia = f->didascalieRiferimenti.value(0)->findChild<RilascioRegistro*>();
    ASSERT_TRUE(didascalia);
    EXPECT_TRUE(didascalia->rilascia(trascinato()));
    EXPECT_EQ(messaggi(), QStringList{});
    const RowSet& nc = f->NonConformita();
    ASSERT_EQ(nc.rowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(nc.at(i, "id_nc").asInteger(), i + 1);
        EXPECT_EQ(nc.at(i, "id_rnc").asInteger(), gnc::RapportoProvvisorio);
        EXPECT_FALSE(nc.at(i, "chiusa").asBoolean());
        EXPECT_GE(nc.at(i, "data_ora_rilevazione").asDateTime(), prima);
    }
    // The ids already differ before the save, although both rows still carry the same provisional
    // report number.
    EXPECT_NE(nc.at(0, "id_nc_rilevata").asInteger(), nc.at(1, "id_nc_rilevata").asInteger());
    EXPECT_EQ(f->Stato(), fgInEdit);
}

TEST_F(FinestraGestioneNCTest, AltreFinestreAproNoIlRapporto) {
    apri();
    // The receipt panel's report, closed and so out of the registry's list.
    f->PosizionaSuRecord("id_rnc", 6, 1);
    EXPECT_EQ(f->IdRnc(), 6);
    EXPECT_EQ(f->NonConformita().at(0, "id_nc_rilevata").asInteger(), 60);
    f->ApriPerModifica({5});
    EXPECT_EQ(f->IdRnc(), 5);
    f->ApriPerInserimento({QString()});
    const QDateTime ora = QDateTime::currentDateTime();
    // Called by name, as a window that does not know this class would do. It works only while the
    // method is known to Qt's meta-object system and takes exactly a QVariantMap; otherwise
    // invokeMethod() returns false. The direct connection runs it before the call returns, so the
    // row can be checked at once.
    ASSERT_TRUE(QMetaObject::invokeMethod(f.data(), "AccodaNonConformita", Qt::DirectConnection,
                                          Q_ARG(QVariantMap, (QVariantMap{{"codice_soggetto", "F1"},
                                                                          {"data_ora_rilevazione", ora}}))));
    ASSERT_EQ(f->NonConformita().rowCount(), 1);
    EXPECT_EQ(f->NonConformita().at(0, "codice_soggetto").asString(), "F1");
    EXPECT_EQ(f->NonConformita().at(0, "id_nc").asInteger(), 1);
    EXPECT_EQ(f->Stato(), fgInEdit);
}

// "Annulla" drops every pending change, dispositions included; a new report
// gives way to the registry's.
TEST_F(FinestraGestioneNCTest, AnnullaScartaLeModifiche) {
    apri();
    f->gridNC->impostaRigaCorrente(1);
    // A disposition on row 51 and a quantity on row 50: two kinds of change on different rows, and
    // one cancel must undo both.
    f->AggiungiDisposizione();
    f->gridNC->modello()->scrivi(0, "quantita", 3);
    f->actAnnulla->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->NonConformita().at(0, "quantita").asDecimal(), Decimal(10));
    f->gridNC->impostaRigaCorrente(1);
    EXPECT_EQ(f->Disposizioni()->rowCount(), 0);
    // The new report was never stored, so cancelling it leaves the four seeded rows as they were
    // and brings report 5 back.
    f->actNuovo->trigger();
    f->actAggiungiNC->trigger();
    f->actAnnulla->trigger();
    EXPECT_EQ(f->IdRnc(), 5);
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM non_conformita_rilevate"), 4);
}

// The toolbar's print menu and what its prints are given.
TEST_F(FinestraGestioneNCTest, MenuStampaEDatiDellaRiga) {
    apri();
    EXPECT_FALSE(f->actStampa->isVisible());
    QStringList voci;
    for (QAction* a : f->menuStampaNC->actions()) voci << a->text();
    EXPECT_EQ(voci, (QStringList{"Rapporto NC", "Disposizioni NC", "Bolle di Lavoro Disposizioni", "Dati Singla NC",
                                 "Lettera NC", "New Item"}));
    // The second row is made current, so the saved evaluator and the print data must both refer to
    // row 51 and not to 50.
    f->gridNC->impostaRigaCorrente(1);
    f->editRespValutazioni->setCurrentIndex(f->editRespValutazioni->findText("2 - Bianchi Anna"));
    // Pending changes are saved before a print reads the report.
    risposte().push(Dlg::Si);
    f->actLetteraNC->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Applicare le modifiche?"});
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(righe("SELECT responsabile_valutazione FROM non_conformita_rilevate WHERE id_nc_rilevata = 51"),
              QStringList{"2"});
    // The print gets the names without the leading number of the combo entries. Row 51 has no
    // disposition, hence the empty name for their responsible.
    const stampeNC::DatiStampa dati = f->DatiStampa();
    EXPECT_EQ(dati.idRnc, 5);
    EXPECT_EQ(dati.idNcRilevata, 51);
    EXPECT_EQ(dati.rilevazione, "Rossi Mario");
    EXPECT_EQ(dati.responsabileValutazioni, "Bianchi Anna");
    EXPECT_EQ(dati.responsabileDisposizioni, "");
}

// On a client whose clock is on another day than Rome's, a new disposition
// and a new report are dated with the database's today.
TEST_F(FinestraGestioneNCTest, DisposizioneERapportoDatatiOggiDelDatabase) {
    // Set up before the window is opened and kept until the test ends, so everything the window
    // dates falls under the shifted clock.
    const FusoDelClient client;
    // If both dates were equal, the checks below would pass whichever clock was used.
    ASSERT_NE(QDate::currentDate(), client.oggiARoma());
    apri();
    f->gridNC->impostaRigaCorrente(0);
    risposte().push(Dlg::Si);
    f->btnNuovaDisposizione->click();
    ASSERT_EQ(f->Disposizioni()->rowCount(), 1);
    EXPECT_EQ(f->Disposizioni()->at(0, "data_disposizione").asDateTime().date(), client.oggiARoma());
    // Drops the pending mark of the disposition, so that actNuovo does not start with changes
    // still open.
    f->SetDatiModificati(false);
    f->actNuovo->trigger();
    ASSERT_EQ(f->Testata().rowCount(), 1);
    EXPECT_EQ(f->Testata().at(0, "data_rapporto").asDateTime().date(), client.oggiARoma());
}

// The supplier window's quality tab shows "Nuova Non Conformità" now that the
// window is registered, and opens it on a new report with one row of its own.
TEST_F(FinestraGestioneNCTest, NuovaNonConformitaDalFornitore) {
    db().exec("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore, soggetto_attivo)"
              " VALUES ('F1', 'Alfa', false, true, true)");
    auto fornitori = std::make_unique<TFormFornitori>();
    // The unique_ptr owns the window; if closing deleted it too, it would be destroyed twice.
    fornitori->setAttribute(Qt::WA_DeleteOnClose, false);
    fornitori->ApriPerModifica({QString("F1")});
    QPushButton* nuova = fornitori->frameQualita->btnNuovaNonConformita;
    // isHidden() looks at the button's own state; isVisible() would also be false when its tab or
    // window is not on screen.
    EXPECT_FALSE(nuova->isHidden());
    nuova->click();
    // This window was opened by the button and not by apri(), so it is looked up in the registry
    // and f stays null.
    const QList<QWidget*> aperte = registroFinestre().aperte("TFormGestioneNC");
    ASSERT_EQ(aperte.size(), 1);
    auto* nc = qobject_cast<TFormGestioneNC*>(aperte[0]);
    ASSERT_TRUE(nc);
    EXPECT_EQ(nc->IdRnc(), gnc::RapportoProvvisorio);
    ASSERT_EQ(nc->NonConformita().rowCount(), 1);
    EXPECT_EQ(nc->NonConformita().at(0, "codice_soggetto").asString(), "F1");
    EXPECT_FALSE(nc->NonConformita().at(0, "data_ora_rilevazione").isNull());
    nc->setAttribute(Qt::WA_DeleteOnClose, false);
    // The new row was never saved; without this the window would be left with pending changes at
    // the end of the test.
    nc->SetDatiModificati(false);
    // The supplier window is destroyed here, before TearDown empties the registry and ends the
    // database set-up.
    fornitori.reset();
}

}  // namespace
