/*
 * Checks that register windows refuse to save or delete a record that another station has changed
 * since they read it. One parameterised test runs over a table of cases, each naming a window, its
 * key, the editor to type into and two SQL statements. SetUp stores the records and registers the
 * windows; the test then plays both stations, typing through the window and updating over a second
 * connection. Dialogs are answered from a prepared queue, whose list of requests also gives the
 * text of the last message.
 */
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "risorse/RegistrazioniRisorse.h"
#include "support/DbTest.h"
#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

const QString Superata = QStringLiteral("Il record è stato modificato o eliminato da un altro utente");

// A register window of the plant on one stored record: the field typed
// into, what another station changes meanwhile (a column the window shows
// or not) and the record's fingerprint, each binding the key as :k.
struct CasoRegistro {
    const char* nome;
    const char* finestra;
    const char* campo;
    const char* codice;
    const char* editCodice;   // shows the key once the record is loaded
    const char* editor;       // where this station types
    SqlLetterale altraStazione;
    SqlLetterale impronta;
};

// GoogleTest finds this overload through the argument type and prints the case name on failure;
// without it the struct would come out as raw bytes.
void PrintTo(const CasoRegistro& c, std::ostream* os) { *os << c.nome; }

// Where impronta joins two columns, one is the column altraStazione changes and the other a text
// this station may edit, so a write to either shows. UtenteWeb needs just passwd.
const CasoRegistro Casi[] = {
    {"Classe", "TFormClassiRisorseTecnologiche", "codice_classe_risorsa", "CL1", "editCodiceClasse",
     "editDescrizioneClasse",
     "UPDATE classi_risorse_tecnologiche SET codice_risorsa_default = 'RT1' WHERE codice_classe_risorsa = :k",
     "SELECT concat(descrizione_classe_risorsa, '|', codice_risorsa_default) FROM classi_risorse_tecnologiche"
     " WHERE codice_classe_risorsa = :k"},
    {"CentroDiCosto", "TFormGestioneCentriDiCosto", "codice_centro_di_costo", "CC1", "editCodiceCentroDiCosto",
     "editDescrizioneCentroDiCosto",
     "UPDATE centri_di_costo SET costo_standard_mo = 12 WHERE codice_centro_di_costo = :k",
     "SELECT concat(descrizione_centro_di_costo, '|', costo_standard_mo) FROM centri_di_costo"
     " WHERE codice_centro_di_costo = :k"},
    {"Macchina", "TFormRisorseTecnologiche", "codice_risorsa_tecnologica", "RT1", "editCodiceRisorsa",
     "editDescrizioneRisorsa",
     "UPDATE risorse_tecnologiche SET posizione_risorsa_tecnologica = 3 WHERE codice_risorsa_tecnologica = :k",
     "SELECT concat(descrizione_risorsa_tecnologica, '|', posizione_risorsa_tecnologica) FROM risorse_tecnologiche"
     " WHERE codice_risorsa_tecnologica = :k"},
    {"Utente", "TFormUtenti", "nome_utente", "ut_due_stazioni", "editNomeUtente", "editNomeCompleto",
     "UPDATE utenti_software SET e_mail = 'mr@example.com' WHERE nome_utente = :k",
     "SELECT concat(nome_completo, '|', e_mail) FROM utenti_software WHERE nome_utente = :k"},
    {"UtenteWeb", "TformUtentiWeb", "nome_utente", "web1", "editNomeUtente", "editPassword",
     "UPDATE utenti_web SET passwd = md5('altra') WHERE nome_utente = :k",
     "SELECT passwd FROM utenti_web WHERE nome_utente = :k"},
    {"Attivita", "TFormAttivita", "codice_attivita", "AT1", "editCodiceAttivita", "editNomeAttivita",
     "UPDATE attivita SET istruzioni_attivita = 'Con guanti' WHERE codice_attivita = :k",
     "SELECT concat(nome_attivita, '|', istruzioni_attivita) FROM attivita WHERE codice_attivita = :k"},
    {"Area", "TFormAree", "codice_area", "AR2", "editCodiceArea", "editNomeArea",
     "UPDATE aree SET capacita_area = 5 WHERE codice_area = :k",
     "SELECT concat(nome_area, '|', capacita_area) FROM aree WHERE codice_area = :k"},
    // Keyed by a number: the key travels as text through the register base.
    {"Operatore", "TFormOperatori", "id_operatore", "990", "editIdOperatore", "editCognome",
     "UPDATE operatori SET nome_operatore = 'Ugo' WHERE id_operatore = :k",
     "SELECT concat(cognome_operatore, '|', nome_operatore) FROM operatori WHERE id_operatore = :k"},
};

class RegistriDueStazioni : public DbTest, public ::testing::WithParamInterface<CasoRegistro> {
protected:
    // The base SetUp comes first because db() is used right after it. Areas are inserted before
    // the activity and the operator that name them, and the operator and cost centre before the
    // row that links the two.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('AR1', 'Reparto'), ('AR2', 'Magazzino');"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_area) VALUES ('AT1', 'Taglio', 'AR1');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
            "  VALUES ('RT1', 'Pressa');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa)"
            "  VALUES ('CL1', 'Presse');"
            "INSERT INTO centri_di_costo (codice_centro_di_costo, descrizione_centro_di_costo)"
            "  VALUES ('CC1', 'Stampaggio');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio, codice_area)"
            "  VALUES (990, 'Bianchi', 'Anna', true, 'AR1');"
            "INSERT INTO operatori_x_centri_di_costo (id_operatore, codice_centro_di_costo) VALUES (990, 'CC1');"
            "INSERT INTO utenti_software (nome_utente, nome_completo) VALUES ('ut_due_stazioni', 'Mario Rossi');"
            "INSERT INTO utenti_web (nome_utente, passwd) VALUES ('web1', md5('prima'));");
        registraFinestreRisorse();
    }
    // The window goes first, before the registry is cleared and the base fixture is torn down. If
    // it has already been destroyed the QPointer is null, and deleting null does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Reads the stored row, not what the window holds. Once the row is gone the result is expected
    // to be empty, which the end of the test takes as proof of deletion.
    QString impronta() { return db().scalar<QString>(GetParam().impronta, {{"k", GetParam().codice}}); }
    // The change goes over a connection other than db() and past the open window, which keeps the
    // copy it read earlier.
    void cambiaAltrove() {
        altraConnessione()->exec(GetParam().altraStazione, {{"k", GetParam().codice}});
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // ASSERT_TRUE can't be used in a function that returns a value, so a missing editor is
    // reported by name and null goes back to the caller.
    QLineEdit* edit(const char* nome) {
        auto* e = f->findChild<QLineEdit*>(nome);
        EXPECT_TRUE(e) << nome;
        return e;
    }

    QPointer<TFormGestione> f;
};

// Another station changes the stored record after this window read it: the
// window's save and delete are both refused and write nothing; read again,
// the record is current and goes.
TEST_P(RegistriDueStazioni, CopiaSuperataRifiutataAlSalvataggioEAllEliminazione) {
    const CasoRegistro& c = GetParam();
    f = qobject_cast<TFormGestione*>(registroFinestre().apri(c.finestra, nullptr));
    ASSERT_TRUE(f);
    f->PosizionaSuRecord(c.campo, QString::fromLatin1(c.codice));
    ASSERT_EQ(edit(c.editCodice)->text(), c.codice);
    // Drops requests made while the window was opening, so the message checked after the save
    // can't be an older one.
    risposte().azzera();

    cambiaAltrove();
    // Taken after the other station's change and before any typing: if the refused save wrote its
    // own column or put the old value back in the other, the comparison below would differ.
    const QString altrove = impronta();
    QTest::keyClicks(edit(c.editor), "xy");
    ASSERT_TRUE(f->DatiModificati());
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), Superata);
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(impronta(), altrove);

    // Cancelled, the record is read again; another change makes it stale once more.
    f->AnnullaModifiche();
    ASSERT_FALSE(f->DatiModificati());
    // The same UPDATE writes the same value again, so altrove remains the right text to compare
    // with. The refusal expected below therefore can't rest on a difference in those column
    // values.
    cambiaAltrove();
    risposte().azzera();
    // Answers the delete confirmation, so it has to be queued before the action is triggered.
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), Superata);
    EXPECT_EQ(impronta(), altrove);

    f->AnnullaModifiche();
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // A single request means that just the confirmation was shown; a refusal would have added its
    // own message after it.
    EXPECT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(impronta().isEmpty());
}

// The name becomes part of the test name, so GoogleTest needs each nome to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(OgniFinestra, RegistriDueStazioni, ::testing::ValuesIn(Casi),
                         [](const ::testing::TestParamInfo<CasoRegistro>& info) { return info.param.nome; });

}  // namespace
