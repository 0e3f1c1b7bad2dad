/*
 * Drives the personnel form end to end against a test database: a test opens it on a record, edits
 * through widgets, grid cells or simulated drops, triggers the form's own actions and reads the
 * result back with SQL. Message boxes and file dialogs are answered from the queue behind
 * risposte(), so an answer has to be pushed before the action that asks for it, and the recorded
 * requests show what the user would have seen. Terminal commands end up in a string list unless a
 * test asks for the real dialog. The last test calls the rules of the operatori namespace without
 * a window.
 */
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "risorse/accessi/TFormConfermaProgrammazioneTerminaleAccessi.h"
#include "risorse/persone/Operatori.h"
#include "risorse/persone/TFormOperatori.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Area A1 and B2, cost centres CC1 and CC2, profile P1, access groups 3 and
// 7; person 10 (Bianchi, in service, area A1, centre CC1) with group 3 main
// since 2024; person 11 (Neri, a visitor not in service, area B2); person 12
// (Verdi, retired, area A1) holding card 500.
class OperatoriTest : public DbTest {
protected:
    // The rows are chosen to tell cases apart. Person 10 has a cost centre and a main group, so
    // the record passes the save checks as loaded; 12 shares area A1 with 10 but is out of
    // service, so filtering by area and by service gives different lists. Group 7 and profile P1
    // start unassigned, free to be dropped on a grid.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto uno'), ('B2', 'Magazzino');"
            "INSERT INTO centri_di_costo (codice_centro_di_costo, descrizione_centro_di_costo) VALUES"
            "  ('CC1', 'Produzione'), ('CC2', 'Logistica');"
            "INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo,"
            "  mansioni_assegnate) VALUES ('P1', 'Saldatore', 'Salda');"
            "INSERT INTO gruppi_accessi (id_gruppo_accessi, descrizione_gruppo_accessi, id_tipo_gruppi_accessi)"
            "  VALUES (3, 'Ingresso', 1), (7, 'Officina', 2);"
            "INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore,"
            "  in_servizio, codice_area) VALUES (10, 'M10', 'Bianchi', 'Anna', true, 'A1');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, in_servizio, flag_operatore_esterno,"
            "  codice_area) VALUES (11, 'Neri', false, true, 'B2');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, in_servizio, codice_area, id_carta_chip)"
            "  VALUES (12, 'Verdi', false, 'A1', 500);"
            "INSERT INTO operatori_x_centri_di_costo VALUES (10, 'CC1');"
            "INSERT INTO operatori_x_gruppi_accessi (id_operatore, id_gruppo_accessi, data_ora_assegnazione,"
            "  gruppo_principale) VALUES (10, 3, '2024-01-01 08:00', true);");
    }
    // The form goes first, while its database is still up. The QPointer turns null by itself if
    // the window has already been destroyed, and the delete then does nothing. Emptying the window
    // registry keeps one test's entries from reaching the next.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
public:
    // `dialogo`: the commands go to the real terminal command dialog.
    void apri(int id = 10, bool dialogo = false) {
        f = new TFormOperatori(nullptr);
        // Stands in for the terminal: notes the call as terminal|command|parameter 1|parameter
        // 2|flag and returns esitoComando as the outcome. The two strings go through a single
        // arg(p1, p2), so a percent sign inside the first is not taken for the place of the
        // second.
        auto registra = [this](int t, int c, const QString& p1, const QString& p2, bool a) {
            comandi << QString("%1|%2|%3|%4|%5").arg(t).arg(c).arg(p1, p2).arg(a);
            return esitoComando;
        };
        if (!dialogo) f->impostaEsecutoreComando(registra);
        f->show();
        // Widened before the registry is opened, because persons 11 and 12 are not in service and
        // PosizionaSuRecord has to find them too.
        f->cbOperatoriVisitatori->setCurrentText("<TUTTI>");
        f->ApriDaRegistro();
        f->PosizionaSuRecord("id_operatore", id);
        // A fatal assertion leaves only this helper, not the calling test; the failure is still
        // reported, but the test goes on with the wrong record.
        ASSERT_EQ(f->editIdOperatore->text(), QString::number(id));
    }
    // Imitates a drag from a side registry: finishes its loading so that the row can be found,
    // focuses the row whose `campo` equals `codice`, and hands that selection to the target grid.
    // The result is what rilascia returns, which is true even for a group refused as already held,
    // so a test that needs the row must also look at the data.
    bool trascina(TFrameRegistroSpalla* registro, const QString& campo, const QVariant& codice, KvaGriglia* su) {
        registro->CompletaCaricamento();
        registro->FocalizzaRiga(registroSpalla::trova(registro->GetQueryRegistro(), campo, codice));
        return su->rilascia(registro->gridRegistro->payloadSelezione());
    }
    // Writes through the grid's model, as an edited cell would, with the column looked up by field
    // name so that the order of columns does not matter.
    void cella(KvaGriglia* g, int riga, const QString& campo, const QVariant& valore) {
        ASSERT_TRUE(g->modello()->impostaValore(riga, g->modello()->colonnaDi(campo), valore)) << campo.toStdString();
    }
    // Selects by the stored code, not by the text shown. An unknown code gives index -1, which
    // leaves the combo without a selection.
    void scegli(QComboBox* c, const QString& codice) { c->setCurrentIndex(c->findData(codice)); }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // A JPEG of that size: a noisy picture, padded after its end marker.
    QString jpeg(qint64 byte, int larghezza = 120, int altezza = 90) {
        // Size matters here, not content: the noise is encoded first and zero bytes then fill the
        // file up to exactly `byte`. Padding can only add, so the encoded picture must not already
        // be larger, hence the check before the append. A decoder stops at the end marker, so the
        // padded file still loads as a picture.
        QImage immagine(larghezza, altezza, QImage::Format_RGB32);
        for (int y = 0; y < altezza; ++y)
            for (int x = 0; x < larghezza; ++x) immagine.setPixel(x, y, QRandomGenerator::global()->generate());
        QByteArray dati;
        QBuffer buffer(&dati);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(immagine.save(&buffer, "JPEG", 90));
        EXPECT_LE(dati.size(), byte);
        dati.append(QByteArray(int(byte - dati.size()), '\0'));
        // The byte count is part of the name, so a second picture of the same size overwrites the
        // first.
        const QString nome = cartellaTemporanea() + QString("/foto%1.jpg").arg(byte);
        QFile file(nome);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(dati);
        // Leaving the function closes the file, so its content is complete on disk before the form
        // is given the name.
        return nome;
    }

    // Public, like the helpers, because the lambdas in the table of cases reach it through an
    // OperatoriTest reference, which protected access from the derived test class would not allow.
    QPointer<TFormOperatori> f;
    // One entry for each command sent through the recorder, oldest first; it stays empty when apri
    // is called with `dialogo`.
    QStringList comandi;
    // Outcome the recorder reports to the form: 1 lets the form carry on after the command, 2
    // stands for a dialog closed without OK.
    int esitoComando = 1;
};

// Covers the path from an empty record to saved rows in four tables. The profile, group and cost
// centre are attached while the person has only a placeholder key, so the save has to draw the
// real key and carry it into the linked rows.
TEST_F(OperatoriTest, NuovaPersonaConSequenzaPerProfiliEGruppi) {
    apri();
    // The new person is not in service: the registry will not list it.
    f->cbOperatoriVisitatori->setCurrentText("OPERATORI IN SERVIZIO");
    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->editIdOperatore->text(), "");   // the placeholder key is not shown
    EXPECT_TRUE(f->ckCardIllimitata->isChecked());
    EXPECT_FALSE(f->cbInServizio->isChecked());
    QTest::keyClicks(f->editMatricola, "M99");
    QTest::keyClicks(f->editCognome, "Rossi");
    QTest::keyClicks(f->editEmail, "mailto:a@b.it");
    // The cost centre, the profile's start date and the main group flag set below are what the
    // save insists on; without one of them it stops with a message, as ControlliDelSalvataggio
    // shows.
    scegli(f->comboCentroDiCosto, "CC2");
    ASSERT_TRUE(trascina(f->frameRegistroProfili, "codice_profilo_professionale", "P1", f->gridProfili));
    cella(f->gridProfili, 0, "data_inizio", QDate(2025, 3, 1));
    ASSERT_TRUE(trascina(f->frameRegistroGruppi, "id_gruppo_accessi", 7, f->gridGruppi));
    cella(f->gridGruppi, 0, "gruppo_principale", true);
    // Dropped on the wrong list, nothing happens.
    EXPECT_FALSE(f->gridGruppi->rilascia(f->frameRegistroProfili->gridRegistro->payloadSelezione()));

    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // currval answers only in a session that has already drawn from the sequence, so this also
    // depends on the form having saved through the same connection.
    const int id = db().scalar<int>("SELECT currval('id_operatore_seq')");
    EXPECT_EQ(db().scalar<int>("SELECT id_operatore FROM operatori WHERE codice_operatore = 'M99'"), id);
    EXPECT_EQ(db().scalar<QString>("SELECT email FROM operatori WHERE id_operatore = :id", {{"id", id}}), "a@b.it");
    EXPECT_EQ(db().scalar<int>("SELECT id_operatore FROM operatori_x_profili_professionali"
                               " WHERE codice_profilo_professionale = 'P1'"),
              id);
    EXPECT_EQ(db().scalar<int>("SELECT id_operatore FROM operatori_x_gruppi_accessi WHERE id_gruppo_accessi = 7"),
              id);
    EXPECT_EQ(db().scalar<QString>("SELECT codice_centro_di_costo FROM operatori_x_centri_di_costo"
                                   " WHERE id_operatore = :id",
                                   {{"id", id}}),
              "CC2");
    // The placeholder key must not survive in the table once the real one has been assigned.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM operatori WHERE id_operatore = 999999999"), 0);
    EXPECT_EQ(f->editIdOperatore->text(), QString::number(id));
    EXPECT_EQ(f->Stato(), fgIniziale);
    // The blank at the end belongs to the expected title: no first name was typed after the
    // surname.
    EXPECT_EQ(f->windowTitle(), QString("Risorsa Umana: %1 - Rossi ").arg(id));
    // The profile's activities follow from the saved profile.
    EXPECT_EQ(f->gridProfili->modello()->rowCount(), 1);
}

// Runs each refusal from the same starting point: edit, break one rule, save, compare the message,
// check that the database is untouched, then undo. The undo is what lets the next case start from
// the loaded record instead of piling up errors.
TEST_F(OperatoriTest, ControlliDelSalvataggio) {
    struct Caso {
        const char* nome;
        std::function<void(OperatoriTest&)> prepara;
        QString messaggio;
    };
    const Caso casi[] = {
        {"due principali",
         [](OperatoriTest& t) {
             ASSERT_TRUE(t.trascina(t.f->frameRegistroGruppi, "id_gruppo_accessi", 7, t.f->gridGruppi));
             // Row 0 is group 3, already main from the fixture, so flagging the dropped row 1
             // makes two main groups.
             t.cella(t.f->gridGruppi, 1, "gruppo_principale", true);
         },
         operatori::MessaggioUnGruppoPrincipale},
        {"nessun principale", [](OperatoriTest& t) { t.cella(t.f->gridGruppi, 0, "gruppo_principale", false); },
         operatori::MessaggioGruppoPrincipale},
        {"senza centro di costo",
         [](OperatoriTest& t) { t.f->comboCentroDiCosto->findChild<QAction*>("comboCentroDiCostoSvuota")->trigger(); },
         operatori::MessaggioCentroDiCosto},
        {"profilo senza inizio",
         [](OperatoriTest& t) {
             // The dropped profile arrives without a start date, and that alone makes the save
             // fail.
             ASSERT_TRUE(t.trascina(t.f->frameRegistroProfili, "codice_profilo_professionale", "P1", t.f->gridProfili));
         },
         operatori::MessaggioDataProfilo},
        {"cap di quattro cifre",
         [](OperatoriTest& t) {
             t.f->editCap->clear();
             QTest::keyClicks(t.f->editCap, "1234");
         },
         operatori::MessaggioCap},
    };
    apri();
    for (const Caso& c : casi) {
        // Typed after "Anna", so a save that wrongly went through would leave "Annax" and fail the
        // comparison with "Anna" below.
        QTest::keyClicks(f->editNome, "x");   // a change written if the save went through
        c.prepara(*this);
        // Cleared after the preparation, so that the first request found is the one raised by the
        // save.
        risposte().azzera();
        f->actSalva->trigger();
        ASSERT_FALSE(risposte().richieste().isEmpty()) << c.nome;
        EXPECT_EQ(risposte().richieste().first().testo, c.messaggio) << c.nome;
        // A refused save must keep the edits in the form, for the user to correct and retry.
        EXPECT_TRUE(f->DatiModificati()) << c.nome;
        EXPECT_EQ(db().scalar<QString>("SELECT coalesce(nome_operatore, '') FROM operatori WHERE id_operatore = 10"),
                  "Anna")
            << c.nome;
        // Counts the whole table: the fixture's single row must be alone, even in the case that
        // dropped group 7.
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM operatori_x_gruppi_accessi"), 1) << c.nome;
        f->AnnullaModifiche();
    }
    // Without any group there is nothing to flag.
    db().exec("DELETE FROM operatori_x_gruppi_accessi");
    // The group was deleted directly in the database, so the record is reopened; the copy in the
    // form would otherwise still hold group 3.
    f->ApriPerModifica({10});
    QTest::keyClicks(f->editNome, "na");
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT nome_operatore FROM operatori WHERE id_operatore = 10"), "Annana");
}

// Follows one group through assignment, refused repetition, revocation and new assignment, and
// checks along the way that choosing another cost centre replaces the old one.
TEST_F(OperatoriTest, CentroDiCostoERevocaGruppo) {
    apri();
    scegli(f->comboCentroDiCosto, "CC2");
    // Not flagged as main: group 3 still is, so the save finds exactly one main group and passes.
    ASSERT_TRUE(trascina(f->frameRegistroGruppi, "id_gruppo_accessi", 7, f->gridGruppi));
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // The aggregate would read "CC1,CC2" in some order if the old link had been left beside the
    // new one.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_centro_di_costo, ',') FROM operatori_x_centri_di_costo"),
              "CC2");
    // A group still held is refused; once revoked it may be assigned again.
    EXPECT_TRUE(trascina(f->frameRegistroGruppi, "id_gruppo_accessi", 7, f->gridGruppi));
    EXPECT_EQ(ultimoMessaggio(), "Gruppo Officina precedentemente associato");
    EXPECT_FALSE(f->DatiModificati());
    // Group 7 was added last and is expected in the last row; the query on group 3 further down
    // would reveal a revocation written to the wrong one.
    const int riga = f->Dati().gruppi.rowCount() - 1;
    cella(f->gridGruppi, riga, "data_ora_revoca", QDateTime(QDate(2026, 1, 31), QTime(18, 0)));
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM operatori_x_gruppi_accessi WHERE data_ora_revoca IS NOT NULL"),
              1);
    EXPECT_TRUE(db().query("SELECT data_ora_revoca FROM operatori_x_gruppi_accessi WHERE id_gruppo_accessi = 3")
                    .value(0, 0)
                    .isNull());
    EXPECT_TRUE(trascina(f->frameRegistroGruppi, "id_gruppo_accessi", 7, f->gridGruppi));
    // Group 3, the revoked assignment of group 7 and the new one not yet saved: a revoked row
    // stays as history and is not reused.
    EXPECT_EQ(f->Dati().gruppi.rowCount(), 3);
}

TEST_F(OperatoriTest, FiltroDelRegistro) {
    apri();
    // Applies the two filters and returns the listed ids as one string. Loading is completed
    // before reading, or rows still to come would be missed, and the ids are sorted so that the
    // registry's own order plays no part.
    auto elencati = [this](const QString& scelta, const QString& area) {
        f->cbOperatoriVisitatori->setCurrentText(scelta);
        f->cbArea->setCurrentIndex(f->cbArea->findData(area));
        f->ApplicaFiltro();
        f->frameRegistroOperatori->CompletaCaricamento();
        QStringList id;
        const RowSet& r = f->frameRegistroOperatori->GetQueryRegistro();
        for (int i = 0; i < r.rowCount(); ++i) id << r.at(i, "id_operatore").asString();
        id.sort();
        return id.join(',').toStdString();
    };
    EXPECT_EQ(elencati("VISITATORI", "*"), "11");
    // The visitor 11 is out of service too and so appears beside 12; "*" sets no limit on the
    // area, as 11 is in B2 and 12 in A1.
    EXPECT_EQ(elencati("OPERATORI NON IN SERVIZIO", "*"), "11,12");
    EXPECT_EQ(elencati("OPERATORI NON IN SERVIZIO", "A1"), "12");
    EXPECT_EQ(elencati("OPERATORI IN SERVIZIO", "A1"), "10");
    EXPECT_EQ(elencati("<TUTTI>", "B2"), "11");
    // The area's code is a bound value, quotes and all.
    db().exec("INSERT INTO aree (codice_area, nome_area) VALUES ('X''1', 'Quota')");
    // "<TUTTI>" restricts nothing, so the neutral 0 = 0 holds its place and the area can follow
    // with AND.
    EXPECT_EQ(operatori::condizioneRegistro("<TUTTI>", "X'1").testo().toStdString(),
              "0 = 0 AND codice_area = ?");
}

// Goes through the three size outcomes with files of 300000, 150000 and 90000 bytes, then saves,
// rereads and removes the picture. The pushed string list is the answer to the file dialog.
TEST_F(OperatoriTest, FotoControllataSalvataERiletta) {
    apri();
    risposte().push(QStringList{jpeg(300000)});
    // Called directly, the method reports the refusal as an exception; clicking the button,
    // further down, turns the same refusal into a message.
    EXPECT_THROW(f->CercaImmagine(), EKvaValidation);
    EXPECT_TRUE(f->Dati().foto.isEmpty());
    risposte().azzera();
    // Through the action, the refusal reaches the user.
    risposte().push(QStringList{jpeg(300000)});
    f->btnCercaImmagine->click();
    EXPECT_EQ(ultimoMessaggio(), operatori::MessaggioFotoGrande);
    EXPECT_FALSE(f->DatiModificati());

    risposte().azzera();
    risposte().push(QStringList{jpeg(150000)});
    // 150000 bytes lies between the two limits, so a question follows the file dialog; answering
    // No leaves the record without a picture.
    risposte().push(int(Dlg::No));
    f->btnCercaImmagine->click();
    EXPECT_EQ(ultimoMessaggio(), operatori::MessaggioFotoElevata);
    EXPECT_TRUE(f->Dati().foto.isEmpty());

    risposte().azzera();
    risposte().push(QStringList{jpeg(90000, 160, 120)});
    f->btnCercaImmagine->click();
    EXPECT_EQ(risposte().richieste().size(), 1);   // the file dialog only
    EXPECT_FALSE(f->lblNoFoto->isVisible());
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    const QByteArray letta =
        db().query("SELECT foto_operatore FROM operatori WHERE id_operatore = 10").at(0, "foto_operatore").asBytes();
    // The same 90000 bytes, padding included, show that the file is stored as it is and not
    // encoded again.
    EXPECT_EQ(letta.size(), 90000);
    QImage immagine;
    ASSERT_TRUE(immagine.loadFromData(letta, "JPEG"));
    EXPECT_EQ(immagine.size(), QSize(160, 120));

    // Removed and saved: NULL.
    risposte().push(int(Dlg::Si));
    f->btnRimuoviImmagine->click();
    EXPECT_TRUE(f->lblNoFoto->isVisibleTo(f));
    f->actSalva->trigger();
    EXPECT_TRUE(db().query("SELECT foto_operatore FROM operatori WHERE id_operatore = 10").at(0, "foto_operatore")
                    .isNull());
}

// Checks the commands sent for a card and what the form does with their outcome. The added rows
// give it a programming terminal, number 4, a second group for the joined list and a card number
// to block.
TEST_F(OperatoriTest, ComandiCard) {
    db().execScript("INSERT INTO terminali (numero_terminale, terminale_di_programmazione) VALUES (4, true);"
                    "INSERT INTO operatori_x_gruppi_accessi (id_operatore, id_gruppo_accessi, data_ora_assegnazione)"
                    "  VALUES (10, 7, '2024-02-01 08:00');"
                    "UPDATE operatori SET id_carta_chip = 321 WHERE id_operatore = 10;");
    apri();
    EXPECT_TRUE(f->ckCardIllimitata->isChecked());
    EXPECT_FALSE(f->editScadenza->isVisibleTo(f));
    f->actProgrCard->trigger();
    ASSERT_EQ(comandi.size(), 1);
    // Terminal 4, command 31, 9999 because the card is unlimited, and the two groups 3 and 7
    // joined by a hyphen.
    EXPECT_EQ(comandi.last(), "4|31|9999|3-7|1");

    f->btnBloccaCard->click();
    EXPECT_EQ(comandi.last(), "1|14|321|1|1");
    // The blocked flag is written at once, without a save, and the form does not count it as a
    // pending change.
    EXPECT_TRUE(db().scalar<bool>("SELECT card_bloccata FROM operatori WHERE id_operatore = 10"));
    EXPECT_FALSE(f->DatiModificati());
    // The dialog closed without OK: nothing follows.
    esitoComando = 2;
    f->btnSbloccaCard->click();
    // The command has been sent and recorded, but with outcome 2 the flag read below must still be
    // true from the earlier block.
    EXPECT_EQ(comandi.last(), "1|14|321|3|1");
    EXPECT_TRUE(db().scalar<bool>("SELECT card_bloccata FROM operatori WHERE id_operatore = 10"));

    // Unsaved changes: "Annulla" sends nothing.
    f->ckCardIllimitata->click();
    EXPECT_TRUE(f->editScadenza->isVisibleTo(f));
    f->editScadenza->impostaData(QDate(2027, 6, 30));
    risposte().push(int(Dlg::Annulla));
    f->actProgrCard->trigger();
    EXPECT_EQ(ultimoMessaggio(), operatori::MessaggioApplicaModifiche);
    // Still the three commands for programming, blocking and unblocking; the cancelled one was not
    // added.
    EXPECT_EQ(comandi.size(), 3);
    QString p1, p2;
    // The parameters come from what the form shows, so the expiry just entered counts although it
    // has not been saved.
    f->SetParametriProgrammazione(p1, p2);
    const QString s = operatori::separatoreDataUtente();
    EXPECT_EQ(p1, "2027" + s + "06" + s + "30");

    // A card just programmed is taken from whoever had it.
    f->AssegnaCardProgrammata(500);
    EXPECT_EQ(f->editIdCard->text(), "500");
    EXPECT_EQ(db().scalar<int>("SELECT id_carta_chip FROM operatori WHERE id_operatore = 12"), -1);
}

// The same programming command with the real dialog in place of the recorder, to prove that the
// parameters reach its fields.
TEST_F(OperatoriTest, ProgrCardApreIlDialogoDeiComandi) {
    db().exec("INSERT INTO operatori_x_gruppi_accessi (id_operatore, id_gruppo_accessi, data_ora_assegnazione)"
              " VALUES (10, 7, '2024-02-01 08:00')");
    apri(10, true);
    QString p1, p2, comando;
    // The trigger does not return while the dialog is open, so the second function inspects it
    // meanwhile. It copies the texts out and must close the dialog, or the test would stay
    // blocked.
    conFinestraModale<TFormConfermaProgrammazioneTerminaleAccessi>(
        [this] { f->actProgrCard->trigger(); },
        [&](TFormConfermaProgrammazioneTerminaleAccessi* d) {
            comando = d->findChild<QLineEdit*>("editIdComando")->text();
            p1 = d->findChild<QLineEdit*>("editParam1")->text();
            p2 = d->findChild<QLineEdit*>("editParam2")->text();
            d->reject();
        });
    EXPECT_EQ(comando, "31");
    EXPECT_EQ(p1, "9999");
    EXPECT_EQ(p2, "3-7");
    // Closed without OK: the card stays as it was.
    EXPECT_FALSE(db().scalar<bool>("SELECT card_bloccata FROM operatori WHERE id_operatore = 10"));
    EXPECT_FALSE(f->DatiModificati());
}

// An attendance row is identified by plan, course and person together, and the data holds a
// neighbour for two of those parts: person 10 in the older plan and person 12 in the same plan.
TEST_F(OperatoriTest, EseguitoScrittoPerPianoCorsoEPersona) {
    db().execScript(
        // Plan 1 was revised: it stays the plan in force, its revision-0 copy took id 2.
        "INSERT INTO qualita_piani_di_formazione (id_piano_formazione, anno, revisione) VALUES (1, 2025, 1),"
        "  (2, 2025, 0);"
        "INSERT INTO qualita_corsi_x_piano_formazione (id_piano_formazione, id_corso, descrizione_corso,"
        "  ore_totali) VALUES (2, 5, 'Sicurezza vecchia', 8), (1, 5, 'Sicurezza', 8);"
        "INSERT INTO qualita_destinatari_x_corso (id_piano_formazione, id_corso, id_operatore) VALUES"
        "  (2, 5, 10), (1, 5, 10), (1, 5, 12);");
    apri();
    // The revision number decides, not the id: plan 2 has the higher id but revision 0, so the
    // course shown is that of plan 1.
    ASSERT_EQ(f->Dati().formazione.rowCount(), 1);   // the latest revision of the year only
    cella(f->gridFormazione, 0, "effettuato", true);
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // An update that forgot the person would also turn 1/12 to true, and one that forgot the plan
    // would turn 2/10.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(id_piano_formazione || '/' || id_operatore || '/' || effettuato,"
                                   " ',' ORDER BY id_piano_formazione, id_operatore) FROM qualita_destinatari_x_corso"),
              "1/10/true,1/12/false,2/10/false");
    // The course has a flag of the same name, which must stay false: attendance belongs to the
    // person.
    EXPECT_FALSE(db().scalar<bool>("SELECT bool_or(effettuato) FROM qualita_corsi_x_piano_formazione"));
}

// Pins the limits of the rules by values on both sides of each.
TEST_F(OperatoriTest, RegoleSenzaFinestra) {
    EXPECT_EQ(operatori::normalizzaEmail("mailto:a@b.it"), "a@b.it");
    EXPECT_EQ(operatori::normalizzaEmail("a@b.it"), "a@b.it");
    // An empty postal code is accepted; otherwise exactly five digits are needed, so a leading
    // blank fails although " 1234" has five characters.
    for (const char* cap : {"00100", ""}) EXPECT_TRUE(operatori::capValido(cap)) << cap;
    for (const char* cap : {"1234", "123456", "12a45", " 1234"}) EXPECT_FALSE(operatori::capValido(cap)) << cap;
    using operatori::EsitoDimensioneFoto;
    // Both limits are inclusive: 100000 is still accepted without a question and 250000 can still
    // be confirmed, while one byte more moves each to the next outcome.
    EXPECT_EQ(operatori::controllaDimensioneFoto(250000), EsitoDimensioneFoto::DaConfermare);
    EXPECT_EQ(operatori::controllaDimensioneFoto(250001), EsitoDimensioneFoto::Rifiutata);
    EXPECT_EQ(operatori::controllaDimensioneFoto(100000), EsitoDimensioneFoto::Accettata);
    EXPECT_EQ(operatori::controllaDimensioneFoto(100001), EsitoDimensioneFoto::DaConfermare);
    // For an unlimited card the date is ignored.
    EXPECT_EQ(operatori::scadenzaProgrammazione(true, QDate(2027, 1, 2), "/"), "9999");
    EXPECT_EQ(operatori::scadenzaProgrammazione(false, QDate(2027, 1, 2), "."), "2027.01.02");
    // The fixture adds no programming terminal, and the answer is then 0.
    EXPECT_EQ(operatori::terminaleProgrammazione(db()), 0);
}

}  // namespace
