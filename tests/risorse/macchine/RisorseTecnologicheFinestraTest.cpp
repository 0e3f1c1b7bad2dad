/*
 * Drives the machine window end to end against a test database: the tests trigger its actions,
 * type in its edits and drop rows between its grids, then check the in-memory row sets, the SQL
 * tables and the dialogs raised. Dialogs go through risposte(): an answer is pushed before the
 * action that asks, and richieste() keeps the questions and messages shown. Edits stay in Dati()
 * until actSalva writes them. The fixture seeds the tables, opens the window and places it on M1,
 * so each test starts from a loaded machine.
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
#include "risorse/macchine/TFormRisorseTecnologiche.h"
#include "risorse/macchine/TFrameTagsRisorsa.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Machines M1 (area A1, class "A'B", tool T1 mounted) and M2 (inactive);
// area A1 keeps its lots in WP: article ART with lot 1 (7 in WP) and lot 2
// (5 in MG).
class FinestraRisorseTest : public DbTest {
protected:
    // The rows must be in place before the window is created, since it loads M1 from them.
    // Interventions are dated relative to now(), which keeps definition 1 overdue and definition 2
    // not yet due on whatever day the tests run. The counter is raised to 2 because the two
    // definitions are inserted with explicit ids; without it the next number drawn would collide
    // with theirs.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('WP', 'Reparto'), ('MG', 'Centrale');"
            "INSERT INTO aree (codice_area, nome_area, magazzino_di_riferimento) VALUES ('A1', 'Reparto uno', 'WP');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            "  codice_area, risorsa_attiva) VALUES ('M1', 'Tornio', 'A1', true), ('M2', 'Fresa', NULL, false);"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa) VALUES"
            "  ('A''B', 'Torni'), ('C2', 'Presse');"
            "INSERT INTO risorse_tecnologiche_x_classi VALUES ('M1', 'A''B');"
            "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('AT1', 'Tornitura'), ('AT3', 'Stampaggio');"
            "INSERT INTO attivita_x_classi_risorse_tecnologiche VALUES ('AT1', 'A''B'), ('AT3', 'C2');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('ART', 'Barra tonda');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto) VALUES"
            "  (1, 'ART', 10), (2, 'ART', 5);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
            "  id_lotto_materiale) VALUES ('ART', 'WP', 10, 1), ('ART', 'WP', -3, 1), ('ART', 'MG', 5, 2);"
            "INSERT INTO attrezzature (codice_attrezzatura, descrizione_attrezzatura) VALUES"
            "  ('T1', 'Mandrino'), ('T2', 'Contropunta');"
            "INSERT INTO attrezzature_in_corso_x_risorsa VALUES ('M1', 'T1');"
            "INSERT INTO manutenzioni_x_risorsa_lite (id_attivita_manutenzioni_x_risorsa_lite,"
            "  codice_risorsa_tecnologica, descrizione_attivita, periodicita, unita_misura_periodicita) VALUES"
            "  (1, 'M1', 'Ingrassaggio', 2, 'GIO'), (2, 'M1', 'Pulizia', 2, 'GIO');"
            "INSERT INTO interventi_x_manutenzioni_x_risorsa_lite VALUES"
            "  (1, now() - interval '3 days', NULL, NULL, NULL, NULL, NULL),"
            "  (2, now() - interval '1 day', NULL, NULL, NULL, NULL, NULL);"
            "UPDATE contatori SET ultimo = 2 WHERE nome = 'id_attivita_manutenzioni_x_risorsa_lite';");
        // The window has no parent, so TearDown owns its deletion. Opening the register comes
        // before positioning: M1 is looked up among the records the window has loaded.
        f = new TFormRisorseTecnologiche(nullptr);
        f->show();
        f->ApriDaRegistro();
        f->PosizionaSuRecord("codice_risorsa_tecnologica", "M1");
    }
    // The window goes first, while the database it works on and the window registry still exist.
    // Deleting through the QPointer is harmless if a test has already destroyed the window,
    // because the pointer is then null. The registry is process-wide state, so it is emptied to
    // keep one test's registrations out of the next.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Reproduces a drag without mouse events: it focuses the source row whose field holds the
    // code, takes that selection's payload and hands it to the target grid. True means the grid
    // took the drop, not that a row was added: dropping a class already present also returns true
    // and merely shows a message.
    bool trascina(TFrameRegistroSpalla* registro, const QString& campo, const QString& codice, KvaGriglia* su) {
        registro->FocalizzaRiga(registroSpalla::trova(registro->GetQueryRegistro(), campo, codice));
        return su->rilascia(registro->gridRegistro->payloadSelezione());
    }
    // Gives an empty string when no dialog was raised, so it can be used in a failure message
    // without checking first.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    int conta(TestoSql sql) { return db().scalar<int>(sql); }

    // QPointer turns null by itself if the window is destroyed, which is what makes the delete in
    // TearDown valid in either case.
    QPointer<TFormRisorseTecnologiche> f;
};

// Fills every kind of detail the window can hold for a new machine, makes the last write fail, and
// checks that neither the header nor the details reached the tables. The same pending rows are
// then saved successfully, proving that a failed save costs the user nothing that was typed.
TEST_F(FinestraRisorseTest, NuovaRisorsaTuttoONiente) {
    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    // The code is typed in lower case on purpose: the later queries look for 'M9', so the window
    // has to turn it into capitals.
    QTest::keyClicks(f->editCodiceRisorsa, "m9");
    QTest::keyClicks(f->editDescrizioneRisorsa, "Pressa");
    ASSERT_TRUE(trascina(f->frameRegistroClassi, "codice_classe_risorsa", "C2", f->gridClassi));
    // The activities follow the dropped class at once, before any save: C2 brings AT3, the single
    // activity linked to it.
    ASSERT_EQ(f->Dati().attivita.rowCount(), 1);
    EXPECT_EQ(f->Dati().attivita.at(0, "codice_attivita").asString(), "AT3");
    ASSERT_TRUE(trascina(f->frameRegistroAttrezzature, "codice_attrezzatura", "T2", f->gridAttrezzature));
    f->AggiungiManutenzione();
    f->Dati().manutenzioni.setValue(0, "descrizione_attivita", "Taratura");
    f->Dati().manutenzioni.setValue(0, "unita_misura_periodicita", "MES");
    f->AggiungiIntervento();
    f->frameTags->aggiungiTag("TEMPERATURA");
    // The state was fgAfterInsert right after actNuovo; entering data moves it on to fgInEdit, the
    // state the failed save must also leave behind.
    EXPECT_EQ(f->Stato(), fgInEdit);

    // The tags are written last: a refused tag leaves nothing of the machine.
    db().execScript("CREATE FUNCTION rifiuta_tag() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$BEGIN RAISE EXCEPTION 'tag rifiutato'; END$$;"
                    "CREATE TRIGGER rifiuta_tag BEFORE INSERT ON dati_processo.configurazione_acquisizione"
                    " FOR EACH ROW EXECUTE FUNCTION rifiuta_tag();");
    f->actSalva->trigger();
    EXPECT_TRUE(ultimoMessaggio().contains("tag rifiutato")) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = 'M9'"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_tecnologiche_x_classi WHERE codice_risorsa_tecnologica = 'M9'"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM attrezzature_in_corso_x_risorsa WHERE codice_risorsa_tecnologica = 'M9'"),
              0);
    EXPECT_EQ(conta("SELECT count(*) FROM manutenzioni_x_risorsa_lite WHERE codice_risorsa_tecnologica = 'M9'"), 0);
    // The 2 are the interventions seeded for M1, so the one added for M9 was rolled back and the
    // old ones were not touched.
    EXPECT_EQ(conta("SELECT count(*) FROM interventi_x_manutenzioni_x_risorsa_lite"), 2);
    // After the refusal the window is still being edited and its row sets still hold the class,
    // tool, definition and tag. The second save depends on them, as nothing is entered again.
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_EQ(f->Dati().classi.rowCount(), 1);
    EXPECT_EQ(f->Dati().attrezzature.rowCount(), 1);
    EXPECT_EQ(f->Dati().manutenzioni.rowCount(), 1);
    EXPECT_EQ(f->frameTags->tags().rowCount(), 1);

    // Removing the trigger takes away the cause of the refusal. The recorded dialogs are cleared
    // too, otherwise the earlier error would still be in richieste() and the check for a silent
    // save would fail.
    db().exec("DROP TRIGGER rifiuta_tag ON dati_processo.configurazione_acquisizione");
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_EQ(f->windowTitle(), "Risorsa Tecnologica: Pressa");
    // Checks the values the user never entered: active, 'T' for piece time, zero beat time, and a
    // group stored as NULL rather than as an empty string, which would not satisfy IS NULL.
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = 'M9'"
                    " AND risorsa_attiva AND lavorazione_tempo_pezzi = 'T' AND tempo_battuta = 0"
                    " AND codice_gruppo_risorse_tecnologiche IS NULL"),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_tecnologiche_x_classi WHERE codice_risorsa_tecnologica = 'M9'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM attrezzature_in_corso_x_risorsa WHERE codice_risorsa_tecnologica = 'M9'"),
              1);
    // The join counts the intervention through its definition's id, so it gives 1 only if the
    // number assigned to the new definition was also carried to its intervention.
    EXPECT_EQ(conta("SELECT count(*) FROM manutenzioni_x_risorsa_lite JOIN interventi_x_manutenzioni_x_risorsa_lite"
                    " USING (id_attivita_manutenzioni_x_risorsa_lite) WHERE codice_risorsa_tecnologica = 'M9'"),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM dati_processo.configurazione_acquisizione"
                    " WHERE risorsa_tecnologica = 'M9' AND nome_acquisizione = 'TEMPERATURA'"),
              1);
}

// The class code contains an apostrophe, so both the duplicate check and the activity lookup have
// to cope with a quote inside the value.
TEST_F(FinestraRisorseTest, ClasseTogliibileEAttivita) {
    ASSERT_EQ(f->Dati().codice(), "M1");
    ASSERT_EQ(f->Dati().attivita.rowCount(), 1);
    EXPECT_EQ(f->Dati().attivita.at(0, "codice_attivita").asString(), "AT1");
    // The same class again only warns.
    ASSERT_TRUE(trascina(f->frameRegistroClassi, "codice_classe_risorsa", "A'B", f->gridClassi));
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Attenzione Classe già Associata alla risorsa Tecnologica");
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoInformazione);
    risposte().azzera();
    // The confirmation is queued before the delete action because the dialog is answered during
    // trigger(). Removing the class empties the activity list straight away, with the deletion
    // still unsaved.
    risposte().push(Dlg::Si);
    f->gridClassi->impostaRigaCorrente(0);
    f->navBarClassi->nbiElimina->trigger();
    EXPECT_EQ(f->Dati().attivita.rowCount(), 0);
    EXPECT_EQ(f->Stato(), fgInEdit);
}

// The set-up lists start empty and are filled by actAggiornaDati. They cover the reference
// warehouse of the machine's area: M1 is in A1, which points to WP, so lot 2, stocked in MG, does
// not appear.
TEST_F(FinestraRisorseTest, AllestimentoDopoF5) {
    EXPECT_EQ(f->ArticoliWp().rowCount(), 0);
    f->actAggiornaDati->trigger();
    ASSERT_EQ(f->ArticoliWp().rowCount(), 1);
    ASSERT_EQ(f->LottiWp().rowCount(), 1);
    EXPECT_EQ(f->LottiWp().at(0, "id_lotto_materiale").asInteger(), 1);
    f->gridLottiWp->impostaRigaCorrente(0);
    ASSERT_TRUE(f->gridLotti->rilascia(f->gridLottiWp->payloadSelezione()));
    ASSERT_EQ(f->Dati().lotti.rowCount(), 1);
    // The quantity carried by the drop is the stock in WP, 10 - 3 = 7, and not the 10 recorded on
    // the lot itself.
    EXPECT_EQ(f->Dati().lotti.at(0, "quantita_lotto").asDecimal(), Decimal(7));
    EXPECT_EQ(f->Dati().lotti.at(0, "codice_articolo").asString(), "ART");

    // T1 is already mounted on M1, so this drop is accepted but adds nothing. Its message must be
    // cleared before saving, as the save is expected to raise none.
    ASSERT_TRUE(trascina(f->frameRegistroAttrezzature, "codice_attrezzatura", "T1", f->gridAttrezzature));
    EXPECT_EQ(ultimoMessaggio(), "Attenzione Attrezzatura già Associata alla risorsa Tecnologica");
    EXPECT_EQ(f->Dati().attrezzature.rowCount(), 1);
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_in_corso_x_risorsa WHERE codice_risorsa_tecnologica = 'M1'"), 1);
}

// Both definitions recur every 2 days. The first was last done 3 days ago, so it fell due
// yesterday and is highlighted; the second was done 1 day ago, is due tomorrow and keeps its
// normal style.
TEST_F(FinestraRisorseTest, ManutenzioniScaduteEvidenziate) {
    ASSERT_EQ(f->Dati().manutenzioni.rowCount(), 2);
    // Reads the style names the model assigns to a row through its own role, so the highlight is
    // checked without painting the grid.
    auto stili = [this](int riga) {
        return f->gridManutenzioni->modello()->data(f->gridManutenzioni->modello()->index(riga, 0),
                                                    KvaRowSetModel::RuoloStili).toStringList();
    };
    EXPECT_TRUE(stili(0).contains("cxStyleManutenzioneScaduta"));
    EXPECT_FALSE(stili(1).contains("cxStyleManutenzioneScaduta"));
    // The interventions grid follows the current definition: with row 1 selected it shows that
    // row's single intervention, not the two of the machine.
    f->gridManutenzioni->impostaRigaCorrente(1);
    EXPECT_EQ(f->gridInterventi->rowSet()->rowCount(), 1);

    // Deleting a definition: confirmed, its interventions go with it.
    risposte().push(Dlg::Si);
    f->EliminaManutenzione();
    EXPECT_EQ(risposte().richieste()[0].testo, "Eliminare la riga selezionata?");
    // Of two definitions with one intervention apiece, one of both must remain, so the deletion
    // reaches the linked row without touching the other definition's.
    f->actSalva->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM manutenzioni_x_risorsa_lite"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM interventi_x_manutenzioni_x_risorsa_lite"), 1);
}

TEST_F(FinestraRisorseTest, StatoRisorsaEStampa) {
    f->cbStatoRisorsa->setCurrentText("RISORSE NON ATTIVE");
    // Completes the pending load before the rows are read; without it the row set might not yet
    // reflect the new filter. righe is a reference to the register's own rows, so it shows the
    // second filter's result without being fetched again.
    f->frameRegistroRisorseTecnologiche->CompletaCaricamento();
    const RowSet& righe = f->frameRegistroRisorseTecnologiche->GetQueryRegistro();
    ASSERT_EQ(righe.rowCount(), 1);
    EXPECT_EQ(righe.at(0, "codice_risorsa_tecnologica").asString(), "M2");
    f->cbStatoRisorsa->setCurrentText("TUTTE LE RISORSE");
    f->frameRegistroRisorseTecnologiche->CompletaCaricamento();
    ASSERT_EQ(righe.rowCount(), 3);   // with the bench every database has
    KvaRowSetModel* m = f->frameRegistroRisorseTecnologiche->gridRegistro->modello();
    // The row is searched by code rather than assumed, since the bench machine shares the list
    // with M1 and M2.
    const int m2 = registroSpalla::trova(righe, "codice_risorsa_tecnologica", "M2");
    EXPECT_TRUE(
        m->data(m->index(m2, 0), KvaRowSetModel::RuoloStili).toStringList().contains("cxStyleRigaDisabilitata"));

    // The report body is read from the template in the source tree and stored in report_standard
    // under the name the print action looks for.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/elenco_risorse_tecnologiche.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('elenco_risorse_tecnologiche', :corpo)",
              {{"corpo", modello.readAll()}});
    const QString pdf = cartellaTemporanea() + "/risorse.pdf";
    risposte().azzera();
    // The pushed path answers the question for the output file. A single request afterwards means
    // that no error dialog followed it.
    risposte().push(pdf);
    f->actElencoRisorseTecnologiche->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    const RowSet& feed = f->DatasetStampa();
    ASSERT_EQ(feed.rowCount(), 3);
    // The barcode text is "RT" followed by the machine code, so M1 gives "RTM1".
    EXPECT_EQ(feed.at(1, "CodiceABarreRisorsaTecnologica").asString(), "RTM1");
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Elenco Risorse Tecnologiche", "Tornio", "Fresa", "Codice Risorsa Tecnologica",
                               "Data e ora stampa:", "Pagina:", "1/1"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
}

// 41 machines fill one A4 sheet in two columns, 21 down the left and 20
// down the right, each barcode with its machine's description beside it.
TEST_F(FinestraRisorseTest, ElencoDi41RisorseSuUnFoglioInDueColonne) {
    // Adds X01 to X38; with M1, M2 and the bench that makes 41. The zero padding keeps the codes
    // in numeric order when they are sorted as text.
    db().exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
              " SELECT 'X' || lpad(i::text, 2, '0'), 'Macchina ' || i FROM generate_series(1, 38) i");
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/elenco_risorse_tecnologiche.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('elenco_risorse_tecnologiche', :corpo)",
              {{"corpo", modello.readAll()}});
    // The machines were inserted after the window had loaded its register, so it is reopened
    // before printing.
    f->frameRegistroRisorseTecnologiche->Apri();
    const QString pdf = cartellaTemporanea() + "/risorse.pdf";
    risposte().azzera();
    risposte().push(pdf);
    f->actElencoRisorseTecnologiche->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();

    const QString testo = testoPdf(pdf);
    // The extracted text has one form feed per page, so a count of 1 confirms the single sheet
    // from the PDF itself, beside the report's own page count.
    EXPECT_EQ(testo.count(u'\f'), 1) << testo.toStdString();
    const KvaReport& report = f->Report();
    ASSERT_EQ(report.PaginePreparate(), 1);
    EXPECT_EQ(report.DimensionePagina(0), QSizeF(210, 297));
    const RowSet& feed = f->DatasetStampa();
    ASSERT_EQ(feed.rowCount(), 41);
    const auto& elementi = report.PagineDelDocumento()[0].elementi;
    // Finds a page element by kind and exact text. Equality matters here: a substring search for
    // "Macchina 1" could return "Macchina 10". It yields null when nothing matches, so callers
    // check before using the result.
    auto trova = [&](impaginazione::TipoElemento tipo, const QString& t) -> const impaginazione::Elemento* {
        for (const auto& e : elementi)
            if (e.tipo == tipo && e.testo == t) return &e;
        return nullptr;
    };
    auto codiceDi = [&](int riga) {
        return trova(impaginazione::TipoElemento::CodiceABarre,
                     "RT" + feed.at(riga, "codice_risorsa_tecnologica").asString());
    };
    // Index 21 is the 22nd machine, the first of the right column. Its left edge becomes the
    // reference for that column and must lie in the right half of the 210 mm page, at 105 or
    // beyond.
    ASSERT_TRUE(codiceDi(21));
    const double xDestra = codiceDi(21)->rettangolo.left();
    EXPECT_GE(xDestra, 105);
    for (int i = 0; i < feed.rowCount(); ++i) {
        const QString descrizione = feed.at(i, "descrizione_risorsa_tecnologica").asString();
        const auto* codice = codiceDi(i);
        const auto* testoRiga = trova(impaginazione::TipoElemento::Testo, descrizione);
        ASSERT_TRUE(codice && testoRiga) << i;
        // Rows 0 to 20 start at 10 mm and rows 21 to 40 at the right column's edge. A description
        // begins after its barcode and ends before the next column, or before 200 mm on the right,
        // which leaves a 10 mm margin.
        EXPECT_DOUBLE_EQ(codice->rettangolo.left(), i < 21 ? 10 : xDestra) << i;
        EXPECT_GT(testoRiga->rettangolo.left(), codice->rettangolo.right()) << i;
        EXPECT_LE(testoRiga->rettangolo.right(), i < 21 ? xDestra : 200) << i;
        // The rectangle spans the full page width, so the intersection tests the vertical position
        // alone: the description must overlap its own barcode's band.
        EXPECT_TRUE(testoRiga->rettangolo.intersects(
            QRectF(0, codice->rettangolo.top(), 210, codice->rettangolo.height()))) << i;
        EXPECT_TRUE(testo.contains(descrizione)) << qPrintable(descrizione);
    }
}

// A running command on M1 makes the database refuse the deletion. Two dialogs are expected in
// order, the confirmation answered by the pushed Si and then the error carrying the refusal, while
// the machine stays in its table.
TEST_F(FinestraRisorseTest, EliminazioneRifiutataMostraLErrore) {
    db().exec("INSERT INTO acq.comandi_per_risorsa_in_corso (codice_comando, codice_risorsa_tecnologica)"
              " VALUES ('START', 'M1')");
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[1].tipo, Dlg::TipoErrore);
    EXPECT_TRUE(risposte().richieste()[1].testo.contains("comandi in corso")) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = 'M1'"), 1);
}

// Registration is an explicit call, made here by the test itself; TearDown empties the registry
// again afterwards.
TEST_F(FinestraRisorseTest, RegistrataPerLeAltreFinestre) {
    registraFinestreRisorse();
    EXPECT_TRUE(registroFinestre().haFinestra("TFormRisorseTecnologiche"));
}

}  // namespace
