/*
 * Tests training plans at two levels: the database function and pf helpers alone, then the window
 * that edits a plan with its courses, activities and attendees. Both fixtures share one seeded
 * plan, and the second opens the window on top of it. Edits go through grids, buttons and drops
 * into the window's data, and are compared with the tables after saving. A recurring rule is that
 * the latest revision of a year keeps its plan id and stays editable, while older ones are copies
 * that can only be read. Questions are answered from the queue in risposte(), filled before the
 * action that asks.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "quality/RegistrazioniQualita.h"
#include "quality/formazione/PianoFormazione.h"
#include "quality/formazione/TFormPianoFormazione.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace pf = pianoFormazione;

namespace {

class PianoFormazioneDbTest : public DbTest {
protected:
    // The numbering has gaps on purpose: courses are 1 and 3, the activities of course 1 are 1, 3
    // and 4. Tests use them to tell "highest plus one" from "count plus one" and to see activities
    // renumbered. The only attendee, operator 1 on course 1, is marked as having attended.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto) VALUES ('F1', 'Formatori Srl');"
            "INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (1, 'M01', 'Rossi', 'Mario', true), (2, 'M02', 'Bianchi', 'Anna', true);"
            "INSERT INTO qualita_piani_di_formazione (id_piano_formazione, anno, revisione, budget, data_revisione)"
            "  VALUES (10, 2025, 0, 5000, '2025-01-15');"
            "INSERT INTO qualita_corsi_x_piano_formazione (id_piano_formazione, id_corso, descrizione_corso,"
            "  effettuato) VALUES (10, 1, 'Sicurezza', false), (10, 3, 'Qualità', false);"
            "INSERT INTO qualita_attivita_x_corso (id_piano_formazione, id_corso, id_attivita_formativa,"
            "  descrizione_attivita_corso, docente_interno, codice_soggetto) VALUES"
            "  (10, 1, 1, 'Teoria', false, 'F1'), (10, 1, 3, 'Pratica', false, 'F1'), (10, 1, 4, 'Esame', false, 'F1');"
            "INSERT INTO qualita_destinatari_x_corso (id_piano_formazione, id_corso, id_operatore, effettuato) VALUES"
            "  (10, 1, 1, true);");
    }
    // Turns a result into one string per row with the fields joined by "|", so a whole query can
    // be compared at once, as in "2025|1|5000|true". The order is that of the query, so one
    // returning several rows needs an ORDER BY.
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
};

// Adds the open window to the seeded data. The base SetUp runs first, so the plan exists when the
// window loads, and the base TearDown runs last, after the window is gone.
class FinestraPianoFormazioneTest : public PianoFormazioneDbTest {
protected:
    void SetUp() override {
        PianoFormazioneDbTest::SetUp();
        registraFinestreQualita();
        f = qobject_cast<TFormPianoFormazione*>(registroFinestre().apri("TFormPianoFormazione", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    void TearDown() override {
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        PianoFormazioneDbTest::TearDown();
    }
    // Builds the payload of one operator dragged from the side panel, with the id as key and all
    // the panel's columns as values. The id must be one the panel lists.
    PayloadRegistro operatore(int id) {
        TFrameRegistroSpalla* o = f->frameRegistroOperatori;
        o->CompletaCaricamento();
        const RowSet& rs = o->GetQueryRegistro();
        const int r = registroSpalla::trova(rs, "id_operatore", id);
        RigaRegistro riga{{id}, {}};
        for (int c = 0; c < rs.columnCount(); ++c) riga.valori.insert(rs.columnName(c), rs.value(r, c));
        return {pf::RegistroOperatori, {"id_operatore"}, {riga}};
    }

    QPointer<TFormPianoFormazione> f;
};

}  // namespace

TEST_F(PianoFormazioneDbTest, RevisioneCopiaEAlzaIlPianoPassato) {
    db().query("SELECT qualita_revisiona_piano_formazione(10)");
    // Plan 10 keeps its id and moves on to revision 1 with today's date, while the past state goes
    // to a new row that keeps revision 0 and the date 2025-01-15. References to id 10 therefore
    // keep pointing at the latest revision.
    EXPECT_EQ(righe("SELECT anno, revisione, budget, data_revisione = current_date FROM qualita_piani_di_formazione"
                    " WHERE id_piano_formazione = 10"),
              (QStringList{"2025|1|5000|true"}));
    EXPECT_EQ(righe("SELECT anno, revisione, budget, data_revisione FROM qualita_piani_di_formazione"
                    " WHERE id_piano_formazione <> 10"),
              (QStringList{"2025|0|5000|2025-01-15"}));
    const int copia = db().scalar<int>("SELECT id_piano_formazione FROM qualita_piani_di_formazione"
                                       " WHERE id_piano_formazione <> 10");
    // Counts courses, activities and attendees of a plan. The last count takes only those who
    // attended, so a copy that lost the attendance flag would give 0 instead of 1.
    auto figli = [&](int id) {
        return QStringList{
            QString::number(db().scalar<int>("SELECT count(*) FROM qualita_corsi_x_piano_formazione"
                                             " WHERE id_piano_formazione = :id", {{"id", id}})),
            QString::number(db().scalar<int>("SELECT count(*) FROM qualita_attivita_x_corso"
                                             " WHERE id_piano_formazione = :id", {{"id", id}})),
            QString::number(db().scalar<int>("SELECT count(*) FROM qualita_destinatari_x_corso"
                                             " WHERE id_piano_formazione = :id AND effettuato", {{"id", id}}))};
    };
    EXPECT_EQ(figli(10), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(figli(copia), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(pf::ultimaRevisione(db(), 2025), 1);

    // Only the latest revision may be revised.
    try {
        // The copy is revision 0 while the year is already at 1, so the function must raise an
        // error, and the count below shows that no third plan was made.
        db().query("SELECT qualita_revisiona_piano_formazione(:id)", {{"id", copia}});
        ADD_FAILURE() << "revisione di una revisione superata";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.messaggio().contains("ultima revisione")) << e.messaggio().toStdString();
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_piani_di_formazione"), 2);
}

TEST_F(PianoFormazioneDbTest, UltimaRevisioneDellAnno) {
    db().execScript("INSERT INTO qualita_piani_di_formazione (id_piano_formazione, anno, revisione) VALUES"
                    "  (11, 2025, 2), (12, 2025, 1), (13, 2026, 0);");
    struct Caso {
        int anno, attesa;
    };
    // Together with the seeded revision 0, the year 2025 holds 0, 2 and 1, so the result is the
    // highest and not the last inserted. A year without plans gives -1, which keeps it apart from
    // one whose only revision is 0.
    for (const Caso& c : {Caso{2025, 2}, Caso{2026, 0}, Caso{2027, -1}})
        EXPECT_EQ(pf::ultimaRevisione(db(), c.anno), c.attesa) << c.anno;
    struct CasoPiano {
        int id;
        bool modificabile;
    };
    // A plan can be edited only if its revision is the highest of its own year: 11 is revision 2
    // of 2025, and 13 is revision 0 but the only one of 2026.
    for (const CasoPiano& c : {CasoPiano{11, true}, CasoPiano{12, false}, CasoPiano{10, false}, CasoPiano{13, true}}) {
        DatiPianoFormazione d;
        pf::carica(db(), d, c.id);
        EXPECT_EQ(pf::modificabile(db(), d.piano), c.modificabile) << c.id;
    }
}

TEST_F(FinestraPianoFormazioneTest, AttivitaRinumerateEDocente) {
    EXPECT_EQ(f->Dati().piano.at(0, "id_piano_formazione").asInteger(), 10);
    EXPECT_FALSE(f->SolaLettura());
    ASSERT_EQ(f->Dati().corsoDettagli, 0);
    ASSERT_EQ(f->Dati().attivita.rowCount(), 3);
    // Editing one activity is enough to have the whole course renumbered at the save: 1, 3, 4
    // become 1, 2, 3 in the same order.
    f->gridAttivita->modello()->scrivi(1, "sede", "Aula 2");
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste()[0].testo.toStdString();
    EXPECT_EQ(righe("SELECT id_attivita_formativa, descrizione_attivita_corso FROM qualita_attivita_x_corso"
                    " WHERE id_piano_formazione = 10 AND id_corso = 1 ORDER BY 1"),
              (QStringList{"1|Teoria", "2|Pratica", "3|Esame"}));

    // An internal teacher needs the operator.
    f->gridAttivita->impostaRigaCorrente(0);
    f->rbInterno->click();
    EXPECT_TRUE(f->Dati().attivita.at(0, "docente_interno").asBoolean());
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Attenzione! Inserire il Docente");
    // The choice of an internal teacher is already in the window's data, but the refused save must
    // leave the stored row as it was.
    EXPECT_FALSE(db().scalar<bool>("SELECT docente_interno FROM qualita_attivita_x_corso"
                                   " WHERE id_piano_formazione = 10 AND id_corso = 1 AND id_attivita_formativa = 1"));
}

TEST_F(FinestraPianoFormazioneTest, NuovoCorsoDopoIlPiuAltoEDestinatari) {
    // Courses 1 and 3: a new one is 4, not the count of courses.
    f->navBarCorsi->nbiAggiungi->trigger();
    const int r = f->gridCorsi->rigaCorrente();
    ASSERT_EQ(f->Dati().corsi.rowCount(), 3);
    f->gridCorsi->modello()->scrivi(r, "descrizione_corso", "Primo soccorso");
    // The course is written first (the question), then it takes attendees.
    risposte().push(Dlg::Si);
    // The first drop is refused even though the answer is Si: it only gets the course written. The
    // second adds the operator. The third is taken as a drop but adds nothing and shows the
    // duplicate message, so there are two requests and one attendee.
    EXPECT_FALSE(f->gridDestinatari->rilascia(operatore(2)));
    ASSERT_TRUE(f->gridDestinatari->rilascia(operatore(2)));
    ASSERT_TRUE(f->gridDestinatari->rilascia(operatore(2)));
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[0].testo, "Salvare i dati Modificati del Corso?");
    EXPECT_EQ(risposte().richieste()[1].testo, "Attenzione! Operatore già presente");
    EXPECT_EQ(f->Dati().destinatari.rowCount(), 1);
    f->actSalva->trigger();
    EXPECT_EQ(righe("SELECT id_corso, descrizione_corso FROM qualita_corsi_x_piano_formazione"
                    " WHERE id_piano_formazione = 10 ORDER BY 1"),
              (QStringList{"1|Sicurezza", "3|Qualità", "4|Primo soccorso"}));
    EXPECT_EQ(righe("SELECT id_corso, id_operatore, effettuato FROM qualita_destinatari_x_corso"
                    " WHERE id_piano_formazione = 10 ORDER BY 1, 2"),
              (QStringList{"1|1|true", "4|2|false"}));
    EXPECT_EQ(f->Dati().corsi.at(f->gridCorsi->rigaCorrente(), "id_corso").asInteger(), 4);
}

// On a course not written yet, adding an activity or dropping an attendee
// asks to save the course and adds nothing: Si writes it, No only clears
// the modified flag.
TEST_F(FinestraPianoFormazioneTest, AttivitaODestinatarioSuCorsoNonSalvato) {
    struct Caso { bool attivita; int risposta; int corsiScritti; };
    // The cases share one database, so the expected counts add up: 2 seeded courses stay 2 after
    // each No, then each Si writes one more, giving 3 and 4.
    for (const Caso& c : {Caso{true, Dlg::No, 2}, Caso{false, Dlg::No, 2}, Caso{true, Dlg::Si, 3},
                          Caso{false, Dlg::Si, 4}}) {
        f->navBarCorsi->nbiAggiungi->trigger();
        f->gridCorsi->modello()->scrivi(f->gridCorsi->rigaCorrente(), "descrizione_corso", "Primo soccorso");
        ASSERT_TRUE(f->DatiModificati());
        risposte().azzera();
        risposte().push(c.risposta);
        if (c.attivita)
            f->navBarAttivita->nbiAggiungi->trigger();
        else
            EXPECT_FALSE(f->gridDestinatari->rilascia(operatore(2)));
        ASSERT_EQ(risposte().richieste().size(), 1) << c.attivita << " " << c.risposta;
        EXPECT_EQ(risposte().richieste()[0].testo, "Salvare i dati Modificati del Corso?");
        EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoInformazione);
        EXPECT_EQ(f->Dati().attivita.rowCount(), 0);
        EXPECT_EQ(f->Dati().destinatari.rowCount(), 0);
        EXPECT_FALSE(f->DatiModificati());
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_corsi_x_piano_formazione"), c.corsiScritti);
        // Drops the course that a No left unwritten, so the next case starts again from the stored
        // courses.
        f->AnnullaModifiche();
    }
    // A stored course takes them at once.
    f->gridCorsi->impostaRigaCorrente(0);
    risposte().azzera();
    f->navBarAttivita->nbiAggiungi->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty());
    EXPECT_EQ(f->Dati().attivita.rowCount(), 4);
}

TEST_F(FinestraPianoFormazioneTest, RevisionaPianoERevisioneVecchiaInSolaLettura) {
    f->actRevisionaPiano->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste()[0].testo.toStdString();
    // After revising, the window is still on plan 10, now revision 1, with its courses and
    // attendees loaded, and it stays editable because it is the latest.
    EXPECT_EQ(f->Dati().piano.at(0, "id_piano_formazione").asInteger(), 10);
    EXPECT_EQ(f->Dati().piano.at(0, "revisione").asInteger(), 1);
    EXPECT_EQ(f->Dati().corsi.rowCount(), 2);
    EXPECT_EQ(f->Dati().destinatari.rowCount(), 1);
    EXPECT_FALSE(f->SolaLettura());
    // "Revisioni" lists the revision-0 copy beside it.
    TFrameRegistroSpalla* v = f->frameRegistroRevisioni;
    v->CompletaCaricamento();
    ASSERT_EQ(gestione::valoriColonna(v->GetQueryRegistro(), "revisione"), (QVariantList{0, 1}));
    // Focusing a row of the panel loads that plan into the window. Row 0 is the copy, so the id
    // differs from 10 and the edit box, the grid cells and the radio button must all be locked.
    v->FocalizzaRiga(0);
    EXPECT_NE(f->Dati().piano.at(0, "id_piano_formazione").asInteger(), 10);
    EXPECT_EQ(f->Dati().piano.at(0, "revisione").asInteger(), 0);
    EXPECT_TRUE(f->SolaLettura());
    EXPECT_TRUE(f->editAnno->isReadOnly());
    EXPECT_FALSE(f->gridCorsi->modello()->cellaModificabile(0, f->gridCorsi->modello()->colonnaDi("descrizione_corso")));
    EXPECT_FALSE(f->rbInterno->isEnabled());
}

TEST_F(FinestraPianoFormazioneTest, RevisionaConModificheChiedeDiSalvare) {
    f->editBudget->setFocus();
    // The old budget is selected so that the typed digits replace it instead of being added to it.
    f->editBudget->selectAll();
    QTest::keyClicks(f->editBudget, "6000");
    ASSERT_TRUE(f->DatiModificati());
    risposte().push(Dlg::Si);
    f->actRevisionaPiano->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_TRUE(risposte().richieste()[0].testo.startsWith("Salvare i dati Modificati per"));
    // Both rows show 6000 because the edit is saved before the plan is copied. Had the copy been
    // made first, revision 0 would still hold 5000.
    EXPECT_EQ(righe("SELECT revisione, budget FROM qualita_piani_di_formazione ORDER BY revisione"),
              (QStringList{"0|6000", "1|6000"}));
}

TEST_F(FinestraPianoFormazioneTest, StampaDelPiano) {
    // These prints take their templates from the report_standard table, so the report files are
    // loaded into it before any print is triggered.
    for (const char* nome : {"Piano_Formazione_WJX", "Piano_Formazione_Registro"}) {
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                  {{"nome", nome}, {"corpo", modello.readAll()}});
    }
    QTemporaryDir cartella;
    struct Caso {
        QAction* azione;
        QStringList attesi, assenti;
    };
    const QStringList intestazioni = {"ID Attività Formativa", "Doc Interno", "Descrizione Attività formativa",
                                      "Società", "Sede", "Inizio Att", "Termine Att", "Docente", "Matricola",
                                      "Cognome", "Nome", "Effettuato", "Esito"};
    // The plan print must contain both courses and the column headings, the course print only the
    // current course, and the register its labels without the course name. Each case writes a PDF
    // named after its action, so no case can read the output of another.
    for (const Caso& c : {Caso{f->actStampaPiano,
                               QStringList{"Piano Formazione", "Sicurezza", "Qualità", "Teoria", "Rossi", "Anno:"} +
                                   intestazioni,
                               {}},
                          Caso{f->actStampaCorso, {"Sicurezza", "Teoria"}, {"Qualità"}},
                          Caso{f->actStampaRegistro, {"Registro Presenze", "Matricola", "Corso:"}, {"Sicurezza"}}}) {
        risposte().azzera();
        const QString pdf = cartella.filePath(c.azione->objectName() + ".pdf");
        risposte().push(pdf);
        c.azione->trigger();
        const QString testo = testoPdf(pdf);
        for (const QString& a : c.attesi + QStringList{"Data e ora stampa:", "USER:"})
            EXPECT_TRUE(testo.contains(a)) << a.toStdString() << "\n" << testo.toStdString();
        for (const QString& a : c.assenti) EXPECT_FALSE(testo.contains(a)) << a.toStdString();
    }
}

TEST_F(FinestraPianoFormazioneTest, PresenzaCambiataAltroveRifiutaIlSalvataggio) {
    ASSERT_EQ(f->Dati().destinatari.rowCount(), 1);
    // The operators' window of another station records the attendance meanwhile.
    db().exec("UPDATE qualita_destinatari_x_corso SET effettuato = false WHERE id_operatore = 1");
    // The window loaded the attendance as true and the table now says false, so this row no longer
    // matches what was read and the save must fail rather than overwrite it. The activity is
    // changed too, to show that its valid edit is not saved on its own.
    f->gridDestinatari->modello()->scrivi(0, "valutatore", "Verdi");
    f->gridAttivita->modello()->scrivi(0, "sede", "Aula 1");
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoErrore);
    EXPECT_EQ(righe("SELECT effettuato, COALESCE(valutatore, '-') FROM qualita_destinatari_x_corso"),
              (QStringList{"false|-"}));
    // Nothing of the save is written, the activities' renumbering neither.
    EXPECT_EQ(righe("SELECT id_attivita_formativa FROM qualita_attivita_x_corso WHERE id_corso = 1 ORDER BY 1"),
              (QStringList{"1", "3", "4"}));
    EXPECT_TRUE(f->DatiModificati());
    // The window's own numbers must go back with the failed save: the second activity is still 3,
    // as in the table, and not the 2 that renumbering would have given it.
    EXPECT_EQ(f->Dati().attivita.at(1, "id_attivita_formativa").asInteger(), 3);
}
