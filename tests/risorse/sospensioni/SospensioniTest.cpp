/*
 * Tests groups of suspension causes at two levels: first the functions that load, check and save a
 * group held in memory, then the window that edits and prints it. Both levels compare the database
 * with short text snapshots of groups and causes, so a refused save can be shown to have written
 * nothing. The window tests extend the rule fixture, open the window through the registry and
 * drive it by actions, typed keys and the grid's editor. Dialog answers must be pushed before the
 * action that asks for them, and earlier requests cleared before new ones are counted.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "risorse/RegistrazioniRisorse.h"
#include "risorse/sospensioni/Sospensioni.h"
#include "risorse/sospensioni/TFormAnagraficaSospensioni.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <algorithm>

namespace Dlg = KvaMessageDialog;

namespace {

// Group 5 "Macchina" (S1 in A1 closing by itself, S2 in A1, S3 without
// area), group 6 "Materiale" (S4 in A2), group 7 "Vuoto" without causes.
class SospensioniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Group 1, which holds the system's events, is already in the database, so the test groups
        // start at 5. No barcode is given here, yet a loaded S1 is expected to have SOS1.
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto uno'), ('A2', 'Reparto due');"
            "INSERT INTO gruppi_sospensioni (id_gruppo_sospensione, nome_gruppo) VALUES"
            "  (5, 'Macchina'), (6, 'Materiale'), (7, 'Vuoto');"
            "INSERT INTO sospensioni (codice_sospensione, descrizione_sospensione, id_gruppo_sospensione,"
            "  codice_area, sospendi_conteggio, chiusura_automatica) VALUES"
            "  ('S1', 'Guasto', 5, 'A1', true, true), ('S2', 'Attrezzaggio', 5, 'A1', false, false),"
            "  ('S3', 'Pulizia', 5, NULL, false, false), ('S4', 'Attesa materiale', 6, 'A2', false, false);");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // "S1=5/A1 S2=5/A1 ...": every cause with its group and area.
    QString cause() {
        // Group 1 is left out, so the snapshots list only the tests' own causes. A null area reads
        // "NULL" to set it apart from an empty string: S3 gives "S3=5/NULL", where an empty area
        // would give "S3=5/".
        return db().scalar<QString>(
            "SELECT string_agg(codice_sospensione || '=' || coalesce(id_gruppo_sospensione::text, '') || '/'"
            " || coalesce(codice_area, 'NULL'), ' ' ORDER BY codice_sospensione) FROM sospensioni"
            " WHERE id_gruppo_sospensione <> 1");
    }
    QString gruppi() {
        // Without the coalesce a group with no name would make the whole entry null, and
        // string_agg would skip it unseen.
        return db().scalar<QString>("SELECT string_agg(id_gruppo_sospensione || ':' || coalesce(nome_gruppo, ''), ' '"
                                    " ORDER BY id_gruppo_sospensione) FROM gruppi_sospensioni");
    }
};

// ---- the rules ----------------------------------------------------------------------------------

TEST_F(SospensioniTest, ControlliDelSalvataggio) {
    struct Caso {
        const char* nome;
        QVariant id;
        QVariant codice2, descrizione2;
        QString atteso;
    };
    const QString riga2 = "Errore: Codici o Nome Sospensione non valido nella riga:2";
    const QString zero = "Errore: Inserire ID Gruppo Sospensione (diverso da 0)";
    // The first cause is valid in each case, so a fault in the second must be reported as row 2:
    // rows are counted from 1. A name made of spaces counts as missing. In the last two cases both
    // causes are valid and only the group's id is wrong; null is treated like 0.
    for (const Caso& c : {Caso{"seconda senza nome", 9, "X2", QString(), riga2},
                          Caso{"seconda con nome vuoto", 9, "X2", "  ", riga2},
                          Caso{"seconda senza codice", 9, QVariant(), "Nome", riga2},
                          Caso{"gruppo zero", 0, "X2", "Nome", zero},
                          Caso{"gruppo non indicato", QVariant(), "X2", "Nome", zero}}) {
        DatiGruppoSospensioni d;
        sospensioni::nuovo(db(), d);
        d.gruppo.setValue(0, "id_gruppo_sospensione", c.id);
        for (const auto& [codice, descrizione] : {std::pair<QVariant, QVariant>{"X1", "Primo"},
                                                  std::pair<QVariant, QVariant>{c.codice2, c.descrizione2}}) {
            // Returns the index of the added row, which the two values are then written to.
            const int r = sospensioni::aggiungiCausa(d);
            d.cause.setValue(r, "codice_sospensione", codice);
            d.cause.setValue(r, "descrizione_sospensione", descrizione);
        }
        try {
            sospensioni::salva(db(), d);
            // Reached only if the save went through. An exception of another type isn't caught
            // here and fails the test by itself.
            ADD_FAILURE() << c.nome << ": salvato";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.atteso) << c.nome;
        }
    }
    // Checked once after all five refusals: neither a group nor a cause may have been written by
    // any of them.
    EXPECT_EQ(gruppi(), "1:Eventi di produzione (sistema) 5:Macchina 6:Materiale 7:Vuoto");
    EXPECT_EQ(cause(), "S1=5/A1 S2=5/A1 S3=5/NULL S4=6/A2");
}

TEST_F(SospensioniTest, NuovoGruppoConLaPrimaCausa) {
    DatiGruppoSospensioni d;
    sospensioni::nuovo(db(), d);
    EXPECT_EQ(d.cause.rowCount(), 0);
    const int r = sospensioni::aggiungiCausa(d);
    EXPECT_FALSE(d.cause.at(r, "assegnazione_multipostazione").asBoolean());
    // The cause was added while the group had no id, so the save has to pass 8 on to it; the
    // snapshot below shows Q1=8.
    d.gruppo.setValue(0, "id_gruppo_sospensione", 8);   // typed after the cause was added
    d.gruppo.setValue(0, "nome_gruppo", "Qualità");
    d.cause.setValue(r, "codice_sospensione", "Q1");
    d.cause.setValue(r, "descrizione_sospensione", "Controllo");
    d.cause.setValue(r, "codice_area", "A1");
    // An empty string must be stored as null, or Q1 would read "8/" instead of "8/NULL".
    d.cause.setValue(r, "codice_area", QStringLiteral(""));   // chosen, then cleared
    sospensioni::salva(db(), d);
    EXPECT_EQ(cause(), "Q1=8/NULL S1=5/A1 S2=5/A1 S3=5/NULL S4=6/A2");
    // concat_ws skips nulls, so the "f" proves that per_commessa was stored as false and not left
    // null.
    EXPECT_EQ(db().scalar<QString>("SELECT concat_ws(' ', nome_gruppo, per_commessa) FROM gruppi_sospensioni"
                                   " WHERE id_gruppo_sospensione = 8"),
              "Qualità f");
    // Both flags are stored as false though the test never sets them, and the barcode is built
    // from the code: "SO" + "Q1".
    EXPECT_EQ(db().scalar<QString>("SELECT concat_ws(' ', sospendi_conteggio, assegnazione_multipostazione,"
                                   " codice_a_barre) FROM sospensioni WHERE codice_sospensione = 'Q1'"),
              "f f SOQ1");
    // A finished save leaves nothing pending, so the same data isn't written a second time.
    EXPECT_FALSE(d.cause.hasPendingUpdates());
}

TEST_F(SospensioniTest, CodiceABarreSegueIlCodice) {
    // The prefix is put before the code as it is, inner space included.
    EXPECT_EQ(sospensioni::codiceABarre("X 1"), "SOX 1");
    DatiGruppoSospensioni d;
    sospensioni::carica(db(), d, 5);
    ASSERT_EQ(d.cause.at(0, "codice_a_barre").asString(), "SOS1");
    d.cause.setValue(0, "codice_sospensione", "S9");
    // Changing the code in memory is followed by this call, which brings the barcode in line: S1
    // to S9 turns SOS1 into SOS9. The dataset made from the causes must show the new value before
    // any save.
    sospensioni::aggiornaCodiciABarre(d.cause);
    EXPECT_EQ(d.cause.at(0, "codice_a_barre").asString(), "SOS9");
    EXPECT_EQ(sospensioni::datasetCause(d.cause).at(0, "codice_a_barre").asString(), "SOS9");
    // The group's id changes in the same save: its causes go with it.
    d.gruppo.setValue(0, "id_gruppo_sospensione", 15);
    // One save changes both a cause's code and the group's id. All three causes of group 5 must
    // end in 15, the two untouched ones included, while S4 stays in 6.
    sospensioni::salva(db(), d);
    EXPECT_EQ(cause(), "S2=15/A1 S3=15/NULL S4=6/A2 S9=15/A1");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_a_barre FROM sospensioni WHERE codice_sospensione = 'S9'"), "SOS9");
}

TEST_F(SospensioniTest, CodiceDiUnAltroGruppoRifiutatoSenzaScrivereNiente) {
    DatiGruppoSospensioni d;
    sospensioni::carica(db(), d, 6);
    d.gruppo.setValue(0, "nome_gruppo", "Materiali");
    const int r = sospensioni::aggiungiCausa(d);
    d.cause.setValue(r, "codice_sospensione", "S1");
    d.cause.setValue(r, "descrizione_sospensione", "Doppione");
    // S1 already exists in group 5. The group's id and both causes' names are filled in, so the
    // refusal comes as a database error and not as EKvaValidation.
    EXPECT_THROW(sospensioni::salva(db(), d), EDatabaseError);
    // The group's new name "Materiali" must be undone along with the refused cause: the save is
    // all or nothing.
    EXPECT_EQ(gruppi(), "1:Eventi di produzione (sistema) 5:Macchina 6:Materiale 7:Vuoto");
    // The changes stay pending after the failure, so the user's edits aren't lost and can be saved
    // once the code is corrected.
    EXPECT_TRUE(d.cause.hasPendingUpdates());
    EXPECT_TRUE(d.gruppo.hasPendingUpdates());
}

// ---- the window --------------------------------------------------------------------------------------

class FinestraSospensioniTest : public SospensioniTest {
protected:
    void SetUp() override {
        SospensioniTest::SetUp();
        // The window classes have to be registered first, because apri looks the window up by its
        // class name.
        registraFinestreRisorse();
        f = qobject_cast<TFormAnagraficaSospensioni*>(registroFinestre().apri("TFormAnagraficaSospensioni", nullptr));
        // Null if nothing was opened or the window has another type; the fatal failure then keeps
        // the test body from using it.
        ASSERT_TRUE(f);
        // Drops requests made while opening, so the tests count only their own.
        risposte().azzera();
    }
    void TearDown() override {
        // The window goes before the base class clears the registry and tears down the database.
        delete f.data();
        SospensioniTest::TearDown();
    }
    // An empty string when nothing was asked, so it can also be streamed into a failure text.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    void apri(int gruppo) {
        f->PosizionaSuRecord("id_gruppo_sospensione", gruppo);
        // The title shows the current group, so it proves the move. A failure leaves only this
        // helper, not the test.
        ASSERT_EQ(f->windowTitle(), "Gruppo Sospensione: " + QString::number(gruppo));
    }
    // Looks the column up by field name, so the tests don't depend on the order of the grid's
    // columns.
    int colonna(const char* campo) { return f->gridSospensioni->modello()->colonnaDi(campo); }
    // Called only by the tests that print. The name serves as both file name and report_name.
    void caricaModello(const QString& nome) {
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                  {{"nome", nome}, {"corpo", modello.readAll()}});
    }

    QPointer<TFormAnagraficaSospensioni> f;
};

TEST_F(FinestraSospensioniTest, ApertaSulPrimoGruppoSenzaIlGruppoDiSistema) {
    EXPECT_EQ(f->windowTitle(), "Gruppo Sospensione: 5");
    EXPECT_EQ(f->Stato(), fgIniziale);
    const RowSet& registro = f->frameRegistroGruppi->GetQueryRegistro();
    QStringList ids;
    for (int i = 0; i < registro.rowCount(); ++i) ids << registro.at(i, "id_gruppo_sospensione").asString();
    // Group 1 is in the database but must not be listed.
    EXPECT_EQ(ids, QStringList({"5", "6", "7"}));
    EXPECT_EQ(f->editNomeGruppo->text(), "Macchina");
    EXPECT_EQ(f->Dati().cause.rowCount(), 3);
    // Four causes from the fixture plus three events of the system: AVVIO_PROD, RIAVV_PROD and
    // STOP_PROD.
    EXPECT_EQ(f->frameRegistroSospensioni->GetQueryRegistro().rowCount(), 7);   // the system's events too
    EXPECT_EQ(f->actElimina->text(), "&Elimina Gruppo");
    EXPECT_TRUE(f->actStampaPerGruppo->isEnabled());
}

TEST_F(FinestraSospensioniTest, CausaSenzaNomeFermaIlSalvataggio) {
    f->AggiungiSospensione();
    ASSERT_EQ(f->Stato(), fgInEdit);
    ASSERT_EQ(f->Dati().cause.rowCount(), 4);
    // The new row, index 3 after the three loaded causes, already carries the group's id before
    // any save.
    EXPECT_EQ(f->Dati().cause.at(3, "id_gruppo_sospensione").asInteger(), 5);
    f->Dati().cause.setValue(3, "codice_sospensione", "S5");
    f->actSalva->trigger();
    // Index 3 is reported as row 4. The code is given but the name is missing, which is enough to
    // refuse the save.
    EXPECT_EQ(ultimoMessaggio(), "Errore: Codici o Nome Sospensione non valido nella riga:4");
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(cause(), "S1=5/A1 S2=5/A1 S3=5/NULL S4=6/A2");
}

TEST_F(FinestraSospensioniTest, NuovoGruppoConAreaSceltaPoiTolta) {
    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->windowTitle(), "Gruppo Sospensione: ");
    EXPECT_EQ(f->Dati().cause.rowCount(), 0);
    f->navBarSospensioni->nbiAggiungi->trigger();
    ASSERT_EQ(f->Dati().cause.rowCount(), 1);
    // Adding a cause moves the window from fgAfterInsert to fgInEdit, though no field of the group
    // has been typed yet.
    EXPECT_EQ(f->Stato(), fgInEdit);
    auto* modello = f->gridSospensioni->modello();
    ASSERT_TRUE(modello->impostaValore(0, colonna("codice_sospensione"), "N1"));
    ASSERT_TRUE(modello->impostaValore(0, colonna("descrizione_sospensione"), "Nuova"));
    // The area through its editor: chosen, then the empty entry.
    QTreeView* vista = f->gridSospensioni->vista();
    // The index has to belong to the view's own model, since the delegate is given vista->model()
    // with it below.
    const QModelIndex cella = f->gridSospensioni->indiceVista(0, colonna("codice_area"));
    QAbstractItemDelegate* delegato = vista->itemDelegateForIndex(cella);
    // The editor is a child of the viewport but is owned here; deleting it first also takes it off
    // its parent, so it isn't freed twice.
    std::unique_ptr<QWidget> editor(delegato->createEditor(vista->viewport(), {}, cella));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_TRUE(combo);
    // The empty entry plus A1 and A2.
    ASSERT_EQ(combo->count(), 3);
    combo->setCurrentIndex(combo->findData("A2"));
    // Called by hand because no editing session is open in the view; this is the step that writes
    // the choice into the data.
    delegato->setModelData(combo, vista->model(), cella);
    EXPECT_EQ(f->Dati().cause.at(0, "codice_area").asString(), "A2");
    // The barcode already follows the code typed in the grid, with no explicit refresh by the
    // test.
    EXPECT_EQ(f->Dati().cause.at(0, "codice_a_barre").asString(), "SON1");
    // Index 0 is the empty entry. The snapshot after the save must show N1 with a null area, not
    // an empty one.
    combo->setCurrentIndex(0);
    delegato->setModelData(combo, vista->model(), cella);

    // Typed as a user would. The save is refused, and the window must still accept a corrected id
    // afterwards.
    QTest::keyClicks(f->editIdGruppo, "0");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Inserire ID Gruppo Sospensione (diverso da 0)");
    // Typed keys are added to what the field holds: without clearing, "0" and "12" would make
    // "012".
    f->editIdGruppo->clear();
    QTest::keyClicks(f->editIdGruppo, "12");
    QTest::keyClicks(f->editNomeGruppo, "Energia");
    risposte().azzera();
    f->actSalva->trigger();
    // No request at all means that the save raised neither an error nor a question; the message is
    // shown if it did.
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(cause(), "N1=12/NULL S1=5/A1 S2=5/A1 S3=5/NULL S4=6/A2");
    EXPECT_EQ(f->windowTitle(), "Gruppo Sospensione: 12");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    // The group's register must be reloaded and placed on the new group, not left on the row
    // current before the insert.
    EXPECT_EQ(Campo(f->frameRegistroGruppi->GetQueryRegistro().value(
                        f->frameRegistroGruppi->RigaCorrente(), "id_gruppo_sospensione"))
                  .asInteger(),
              12);
    // The seven causes listed at opening plus N1.
    EXPECT_EQ(f->frameRegistroSospensioni->GetQueryRegistro().rowCount(), 8);
}

TEST_F(FinestraSospensioniTest, EliminaGruppo) {
    // A group that still holds causes is kept, and the refusal is shown.
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // The confirmation, answered with Si, then the error. Group 5 is current from the opening and
    // still has three causes.
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[1].tipo, Dlg::TipoErrore);
    EXPECT_TRUE(ultimoMessaggio().contains("gruppo che contiene ancora sospensioni"))
        << ultimoMessaggio().toStdString();
    EXPECT_EQ(gruppi(), "1:Eventi di produzione (sistema) 5:Macchina 6:Materiale 7:Vuoto");

    // Group 7 has no causes, so the same action now succeeds and the confirmation is the only
    // request.
    apri(7);
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(gruppi(), "1:Eventi di produzione (sistema) 5:Macchina 6:Materiale");
    EXPECT_EQ(f->frameRegistroGruppi->GetQueryRegistro().rowCount(), 2);
    EXPECT_EQ(f->Stato(), fgIniziale);
    // Only the prefix is checked, as the test leaves open which group is shown after the deletion.
    EXPECT_TRUE(f->windowTitle().startsWith("Gruppo Sospensione: "));
}

TEST_F(FinestraSospensioniTest, FogliConICodiciABarre) {
    caricaModello("Sospensioni");
    caricaModello("Sospensioni_x_area");
    const QString perGruppo = cartellaTemporanea() + "/gruppo.pdf";
    // The answer to the preview is the path its PDF is written to, read back below.
    risposte().push(perGruppo);
    f->actStampaPerGruppo->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
    QString testo = testoPdf(perGruppo);
    for (const char* atteso : {"Elenco Sospensioni", "Gruppo: 5 - Macchina", "Guasto", "Attrezzaggio",
                               "Annulla Operazioni", "Chiusura Lavorazione", "Rilavorazione", "Data e ora stampa:",
                               "Pagina: 1"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // Every cause opens; S1 closes by itself.
    EXPECT_EQ(testo.count("APRI"), 3);
    // Three causes less S1, which has chiusura_automatica set and so gets no closing code.
    EXPECT_EQ(testo.count("CHIUDI"), 2);

    const QString perArea = cartellaTemporanea() + "/aree.pdf";
    risposte().azzera();
    risposte().push(perArea);
    f->actStampaPerAree->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    testo = testoPdf(perArea);
    for (const char* atteso : {"Elenco Sospensioni per Area", "Area : Reparto uno", "Area : Reparto due",
                               "Attesa materiale", "Pulizia"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // All seven causes open, the three system events included; all but S1 close, hence six below.
    EXPECT_EQ(testo.count("APRI"), 7);
    EXPECT_EQ(testo.count("CHIUDI"), 6);
    const RowSet& feed = f->DatasetSospensioniArea();
    QStringList codici;
    for (int i = 0; i < feed.rowCount(); ++i) codici << feed.at(i, "codice_a_barre").asString();
    // Areas come first in order of code, the causes without one last. Among those the system's
    // group 1 precedes group 5, so S3 closes the list after STOP_PROD, and S4 of A2 comes before
    // them all.
    EXPECT_EQ(codici, QStringList({"SOS1", "SOS2", "SOS4", "SOAVVIO_PROD", "SORIAVV_PROD", "SOSTOP_PROD", "SOS3"}));
}

// Per area its header across the sheet, then its causes in two even
// columns (ordered by group, then code), the next area under them; every
// cause opens with "SO" + its code, and all but S1 also close.
TEST_F(FinestraSospensioniTest, StampaPerAreeInDueColonneSottoOgniArea) {
    // Brings A1 and A2 to three causes each, an odd number to split over two columns. S6 has a
    // null chiusura_automatica, which must count as not closing by itself.
    db().execScript(
        "INSERT INTO sospensioni (codice_sospensione, descrizione_sospensione, id_gruppo_sospensione,"
        "  codice_area, sospendi_conteggio, chiusura_automatica) VALUES"
        "  ('S5', 'Taratura', 6, 'A1', false, false), ('S6', 'Attesa gru', 6, 'A2', false, NULL),"
        "  ('S7', 'Attesa carrello', 6, 'A2', false, false);");
    caricaModello("Sospensioni_x_area");
    risposte().push(cartellaTemporanea() + "/aree.pdf");
    f->actStampaPerAree->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    const KvaReport& report = f->Report();
    // One page only, so the elements of page 0 are the whole document and positions can be
    // compared directly.
    ASSERT_EQ(report.PaginePreparate(), 1);
    const auto& elementi = report.PagineDelDocumento()[0].elementi;
    // Gives the rectangle of the first element whose type and whole text match. Because the match
    // is exact, "Area : " finds only the header of the causes without an area. A null rectangle
    // means not found.
    auto trova = [&](impaginazione::TipoElemento tipo, const QString& t) {
        for (const auto& e : elementi)
            if (e.tipo == tipo && e.testo == t) return e.rettangolo;
        return QRectF();
    };
    const QStringList aree{"Area : Reparto uno", "Area : Reparto due", "Area : "};
    struct Caso {
        const char* codice;
        const char* nome;
        int area, colonna;
    };
    // Area is an index into aree. The left column takes the extra cause: S1, S2 and S5 split as
    // two and one. The last area has four, so AVVIO_PROD and RIAVV_PROD go left, STOP_PROD and S3
    // right.
    const Caso casi[] = {{"S1", "Guasto", 0, 0},
                         {"S2", "Attrezzaggio", 0, 0},
                         {"S5", "Taratura", 0, 1},
                         {"S4", "Attesa materiale", 1, 0},
                         {"S6", "Attesa gru", 1, 0},
                         {"S7", "Attesa carrello", 1, 1},
                         {"AVVIO_PROD", "Avvio produzione", 2, 0},
                         {"STOP_PROD", "Fine produzione", 2, 1},
                         {"S3", "Pulizia", 2, 1}};
    // S5 is the first cause placed on the right, so its left edge serves as the reference for the
    // right column in all three areas.
    const double xDestra = trova(impaginazione::TipoElemento::Testo, "Taratura").left();
    EXPECT_GE(xDestra, 105);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.codice);
        const QRectF testata = trova(impaginazione::TipoElemento::Testo, aree[c.area]);
        const QRectF nome = trova(impaginazione::TipoElemento::Testo, c.nome);
        const QRectF apri = trova(impaginazione::TipoElemento::CodiceABarre, QStringLiteral("SO") + c.codice);
        // A null rectangle would give meaningless coordinates in the comparisons below, so a
        // missing element stops the test.
        ASSERT_FALSE(testata.isNull() || nome.isNull() || apri.isNull());
        EXPECT_EQ(testata.left(), 10);
        EXPECT_EQ(nome.left(), c.colonna == 0 ? 10 : xDestra);
        EXPECT_GE(nome.top(), testata.bottom());
        // The last area has no header after it. For the others the opening barcode must end above
        // the next header, in both columns, so no area runs into the one below.
        if (c.area + 1 < aree.size()) {
            EXPECT_LT(apri.bottom(), trova(impaginazione::TipoElemento::Testo, aree[c.area + 1]).top());
        }
        // The barcode sits under its cause's name and starts at the same left edge.
        EXPECT_EQ(apri.left(), nome.left());
        EXPECT_GT(apri.top(), nome.top());
    }
    // The closing barcode has the same text for each cause, so it can only be counted: ten causes,
    // three of them the system's, less S1 gives nine. S6 with its null flag is among them.
    EXPECT_EQ(std::count_if(elementi.begin(), elementi.end(),
                            [](const auto& e) {
                                return e.tipo == impaginazione::TipoElemento::CodiceABarre && e.testo == "CHIUSO";
                            }),
              9);
}

}  // namespace
