/*
 * Checks how a cost centre is created, renamed and deleted together with its operators and
 * machines, against a PostgreSQL database. The first group works on a DatiCentro, filled by nuovo
 * or carica and changed in memory; the tables change only when the object made by salvataggio runs
 * salva, or when elimina is called. The second group drives the window with typed keys, dropped
 * registry rows and triggered actions, with dialog answers queued in risposte(). Both groups read
 * the tables back through centriRisorse and operatori, since a machine holds its centre in a
 * column while operators are linked through a table.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "risorse/CentriDiCosto.h"
#include "risorse/RegistrazioniRisorse.h"
#include "risorse/TFormGestioneCentriDiCosto.h"
#include "support/DbTest.h"
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

class CentriDiCostoTest : public DbTest {
protected:
    // Operator 101 belongs to both centres, so a test on CC1 can also show that the CC2 link is
    // left alone. Operator 104 and machine M4 belong to none and are free to be added.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO centri_di_costo (codice_centro_di_costo, descrizione_centro_di_costo, costo_standard_mo)"
            "  VALUES ('CC1', 'Montaggio', 25.5), ('CC2', 'Verniciatura', 30);"
            "INSERT INTO risorse_tecnologiche"
            "  (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica, codice_centro_di_costo) VALUES"
            "  ('M1', 'Tornio', 'CC1'), ('M2', 'Fresa', 'CC1'), ('M3', 'Trapano', 'CC2'), ('M4', 'Pressa', NULL);"
            "INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (101, 'OP1', 'Rossi', 'Mario', true), (102, 'OP2', 'Verdi', 'Anna', true),"
            "         (103, 'OP3', 'Bianchi', 'Luca', true), (104, 'OP4', 'Neri', 'Ugo', true);"
            "INSERT INTO operatori_x_centri_di_costo VALUES (101, 'CC1'), (102, 'CC1'), (103, 'CC1'), (101, 'CC2');");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // "M1=CC1 M2=CC1 M3=CC2 M4=" : every machine with its centre.
    QString centriRisorse() {
        // Concatenating NULL gives NULL in SQL, so without coalesce a machine with no centre would
        // lose its code too; with it M4 reads "M4=".
        const RowSet rs = db().query(
            "SELECT codice_risorsa_tecnologica || '=' || coalesce(codice_centro_di_costo, '')"
            " FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica LIKE 'M%' ORDER BY 1");
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i) l << Campo(rs.value(i, 0)).asString();
        return l.join(' ');
    }
    // string_agg over no rows gives NULL, which coalesce turns into an empty string, so a centre
    // without operators compares equal to "". The ids are ordered inside the aggregate to keep the
    // result stable.
    QString operatori(const QString& centro) {
        return db().scalar<QString>("SELECT coalesce(string_agg(id_operatore::text, ' ' ORDER BY id_operatore), '')"
                                    " FROM operatori_x_centri_di_costo WHERE codice_centro_di_costo = :c",
                                    {{"c", centro}});
    }
};

// ---- the rules ------------------------------------------------------------------------

TEST_F(CentriDiCostoTest, NuovoCentroSenzaCostiScriveZero) {
    DatiCentro d;
    centriDiCosto::nuovo(db(), d);
    d.centro.setValue(0, "codice_centro_di_costo", "CC9");
    ASSERT_TRUE(centriDiCosto::aggiungiOperatore(d, 104, "Ugo", "Neri"));
    // A repeated id is refused through the return value, and the save below writes one link for
    // 104.
    EXPECT_FALSE(centriDiCosto::aggiungiOperatore(d, 104, "Ugo", "Neri"));
    centriDiCosto::aggiungiRisorsa(d, "M4", "Pressa");
    EXPECT_EQ(centriDiCosto::salvataggio(d).salva(db()).toString(), "CC9");
    // concat_ws skips NULLs, so a cost left NULL would shorten the string. Seven values in the
    // result prove that the flag and the six costs were stored, although the test set none of
    // them.
    EXPECT_EQ(db().scalar<QString>("SELECT concat_ws(' ', diretto, costo_standard_mo, costo_standard_oh_fisso,"
                                   " costo_standard_oh_variabile, costo_previsionale_mo, costo_previsionale_oh_fisso,"
                                   " costo_previsionale_oh_variabile) FROM centri_di_costo"
                                   " WHERE codice_centro_di_costo = 'CC9'"),
              "f 0 0 0 0 0 0");
    EXPECT_EQ(operatori("CC9"), "104");
    EXPECT_EQ(centriRisorse(), "M1=CC1 M2=CC1 M3=CC2 M4=CC9");
    EXPECT_EQ(d.operatori.at(0, "codice_centro_di_costo").asString(), "CC9");
    EXPECT_EQ(d.operatori.at(0, "nome_cognome").asString(), "Ugo Neri");
}

TEST_F(CentriDiCostoTest, CodiceMancanteNonScriveNiente) {
    DatiCentro d;
    centriDiCosto::nuovo(db(), d);
    centriDiCosto::aggiungiRisorsa(d, "M4", "Pressa");
    try {
        centriDiCosto::salvataggio(d).salva(db());
        FAIL() << "salvato senza codice";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Indicare il Codice Centro di Costo");
    }
    EXPECT_EQ(centriRisorse(), "M1=CC1 M2=CC1 M3=CC2 M4=");
}

// Renames CC1 to a code in use while machines and operators change too, then saves again under a
// free code. The failed save must leave the tables as they were and still keep the pending changes
// in memory.
TEST_F(CentriDiCostoTest, TestataRifiutataLasciaOgniRisorsaComEra) {
    DatiCentro d;
    centriDiCosto::carica(db(), d, "CC1");
    d.centro.setValue(0, "codice_centro_di_costo", "CC2");   // already taken
    centriDiCosto::rimuoviRisorsa(d, 0);
    centriDiCosto::aggiungiRisorsa(d, "M3", "Trapano");
    centriDiCosto::aggiungiRisorsa(d, "M4", "Pressa");
    ASSERT_EQ(d.operatori.at(0, "nome_cognome").asString(), "Anna Verdi");   // listed by name
    centriDiCosto::rimuoviOperatore(d, 0);
    auto s = centriDiCosto::salvataggio(d);
    EXPECT_THROW(s.salva(db()), EDatabaseError);
    EXPECT_EQ(centriRisorse(), "M1=CC1 M2=CC1 M3=CC2 M4=");
    EXPECT_EQ(operatori("CC1"), "101 102 103");
    // Still pending, for another try under a free code.
    d.centro.setValue(0, "codice_centro_di_costo", "CC5");
    // The save object made before the code was corrected is run again, so it must read the code
    // from d at save time and not keep an earlier copy.
    s.salva(db());
    // M1 was removed, M2 followed the rename from CC1, M3 came over from CC2 and M4 had no centre
    // before.
    EXPECT_EQ(centriRisorse(), "M1= M2=CC5 M3=CC5 M4=CC5");
    EXPECT_EQ(operatori("CC5"), "101 103");
    EXPECT_EQ(operatori("CC1"), "");
    EXPECT_TRUE(d.risorseRimosse->isEmpty());
}

// A machine taken off the list is released at save time, but only if it still belongs to this
// centre. In the second case M1 has moved to CC2 after the load, and the save must leave it there
// instead of clearing its column.
TEST_F(CentriDiCostoTest, RisorsaTolta) {
    struct Caso {
        const char* nome;
        bool passataAdAltroCentro;   // by another session, meanwhile
        const char* atteso;
    };
    for (const Caso& c : {Caso{"tolta", false, "M1= M2=CC1 M3=CC2 M4="},
                          Caso{"passata ad altro centro", true, "M1=CC2 M2=CC1 M3=CC2 M4="}}) {
        db().exec("UPDATE risorse_tecnologiche SET codice_centro_di_costo = 'CC1'"
                  " WHERE codice_risorsa_tecnologica IN ('M1', 'M2')");
        DatiCentro d;
        centriDiCosto::carica(db(), d, "CC1");
        ASSERT_EQ(d.risorse.at(0, "codice_risorsa_tecnologica").asString(), "M1");
        centriDiCosto::rimuoviRisorsa(d, 0);
        // This update falls between carica and salva, so the data in memory still treats M1 as a
        // machine of CC1.
        if (c.passataAdAltroCentro)
            altraConnessione()->exec("UPDATE risorse_tecnologiche SET codice_centro_di_costo = 'CC2'"
                                     " WHERE codice_risorsa_tecnologica = 'M1'");
        centriDiCosto::salvataggio(d).salva(db());
        EXPECT_EQ(centriRisorse(), c.atteso) << c.nome;
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = 'M1'"),
                  1);
    }
}

TEST_F(CentriDiCostoTest, EliminaCentroInUnaSolaTransazione) {
    // A refusal at the last step leaves the links and the machines as they were.
    db().execScript(
        "CREATE FUNCTION prova_blocca_centro() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'centro bloccato'; END $$;"
        "CREATE TRIGGER prova_blocca_centro BEFORE DELETE ON centri_di_costo FOR EACH ROW"
        " EXECUTE FUNCTION prova_blocca_centro();");
    DatiCentro d;
    centriDiCosto::carica(db(), d, "CC1");
    EXPECT_THROW(centriDiCosto::elimina(db(), d), EDatabaseError);
    EXPECT_EQ(operatori("CC1"), "101 102 103");
    EXPECT_EQ(centriRisorse(), "M1=CC1 M2=CC1 M3=CC2 M4=");

    db().exec("DROP TRIGGER prova_blocca_centro ON centri_di_costo");
    // The same d serves for the second attempt, so a refused delete must leave it usable.
    centriDiCosto::elimina(db(), d);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM centri_di_costo WHERE codice_centro_di_costo = 'CC1'"), 0);
    EXPECT_EQ(operatori("CC1"), "");
    EXPECT_EQ(operatori("CC2"), "101");
    EXPECT_EQ(centriRisorse(), "M1= M2= M3=CC2 M4=");

    // A machine assigned meanwhile by another session keeps its centre from going.
    DatiCentro d2;
    centriDiCosto::carica(db(), d2, "CC2");
    // d2 was loaded before this update and lists only M3, so elimina releases M3 but not M4, and
    // the foreign key stops the delete.
    db().exec("UPDATE risorse_tecnologiche SET codice_centro_di_costo = 'CC2' WHERE codice_risorsa_tecnologica = 'M4'");
    try {
        centriDiCosto::elimina(db(), d2);
        FAIL() << "eliminato un centro ancora assegnato";
    } catch (const EDatabaseError& e) {
        // 23503 is PostgreSQL's code for a foreign key violation.
        EXPECT_EQ(e.sqlState(), "23503");
    }
    // M3 is still in CC2: its release was rolled back with the refused delete.
    EXPECT_EQ(centriRisorse(), "M1= M2= M3=CC2 M4=CC2");
}

// ---- the window --------------------------------------------------------------------------

class FinestraCentriTest : public CentriDiCostoTest {
protected:
    // The windows must be registered before apri can create one by name. The answers are cleared
    // last, so a test counts only the dialogs it causes itself.
    void SetUp() override {
        CentriDiCostoTest::SetUp();
        registraFinestreRisorse();
        f = qobject_cast<TFormGestioneCentriDiCosto*>(registroFinestre().apri("TFormGestioneCentriDiCosto", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // The window goes first, while the base fixture is still up. If SetUp failed, f is null and
    // deleting it does nothing.
    void TearDown() override {
        delete f.data();
        CentriDiCostoTest::TearDown();
    }
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    // Follows the path of a drag without mouse events: finds the registry row, makes it current
    // and hands its selection payload to the target grid. The result tells whether the grid took
    // the payload, not whether a row was added.
    bool trascina(TFrameRegistroSpalla* registro, const QString& campo, const QVariant& valore, KvaGriglia* su) {
        registro->FocalizzaRiga(registroSpalla::trova(registro->GetQueryRegistro(), campo, valore));
        return su->rilascia(registro->gridRegistro->payloadSelezione());
    }
    // A fatal assertion in a helper returns from the helper only, so the test goes on after a
    // failure here. The text of the first unexpected dialog is printed to explain it.
    void nessunMessaggio() {
        ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    }

    QPointer<TFormGestioneCentriDiCosto> f;
};

TEST_F(FinestraCentriTest, ApertoSulPrimoCentro) {
    EXPECT_EQ(f->windowTitle(), "Centro di Costo: CC1 - Montaggio");
    EXPECT_EQ(f->Dati().operatori.rowCount(), 3);
    EXPECT_EQ(f->Dati().risorse.rowCount(), 2);
    EXPECT_TRUE(f->editCosti[0]->text().contains("25,5")) << f->editCosti[0]->text().toStdString();
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FinestraCentriTest, RegistroOperatoriConDateNascoste) {
    const KvaGriglia* griglia = f->frameRegistroOperatori->gridRegistro;
    QStringList visibili, nascoste;
    for (int c = 0; c < griglia->modello()->columnCount(); ++c)
        (griglia->vista()->isColumnHidden(c) ? nascoste : visibili) << griglia->modello()->colonna(c).didascalia;
    EXPECT_EQ(visibili.join(", ").toStdString(), "Matricola, Cognome, Nome");
    EXPECT_EQ(nascoste.join(", ").toStdString(), "Id, Data Inizio, Data Termine");
    EXPECT_EQ(f->frameRegistroOperatori->GetQueryRegistro().rowCount(), 4);
}

TEST_F(FinestraCentriTest, CostoDigitatoAlleCifreDelProgramma) {
    struct Caso {
        int decimali;
        const char* digitato;
        const char* memorizzato;
        const char* mostrato;
    };
    // Costs are rounded to NDecimali digits before they are stored, with halves going away from
    // zero: at 2 digits 12,345 becomes 12.35 and -1,005 becomes -1.01. The display keeps two
    // decimals even at 0 digits, so 41,5 is stored as 42 and shown as 42,00.
    const Caso casi[] = {
        {2, "12,345", "12.35", "€ 12,35"},
        {2, "-1,005", "-1.01", "-€ 1,01"},
        {2, "7,004", "7", "€ 7,00"},
        {3, "0,12345", "0.123", "€ 0,123"},
        {0, "41,5", "42", "€ 42,00"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.digitato);
        md().NDecimali = c.decimali;
        QLineEdit* costo = f->editCosti[1];   // "Standard Ovh Fisso"
        costo->setFocus();
        // Selecting all makes the typed text replace the cost left by the previous case.
        costo->selectAll();
        QTest::keyClicks(costo, c.digitato);
        QTest::keyClick(costo, Qt::Key_Return);
        f->editDescrizioneCentroDiCosto->setFocus();
        azione("actSalva")->trigger();
        nessunMessaggio();
        // trim_scale drops trailing zeros, so 7.00 reads as 7 whatever scale the stored value has.
        EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(costo_standard_oh_fisso::numeric)::text FROM centri_di_costo"
                                       " WHERE codice_centro_di_costo = 'CC1'")
                      .toStdString(),
                  c.memorizzato);
        EXPECT_EQ(costo->text().toStdString(), c.mostrato);
    }
}

TEST_F(FinestraCentriTest, NuovoCentroDallaFinestra) {
    azione("actNuovo")->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->Dati().operatori.rowCount(), 0);
    // Typed in small letters and expected in capitals before any save, so the code is changed as
    // it is entered.
    QTest::keyClicks(f->editCodiceCentroDiCosto, "cc7");
    EXPECT_EQ(f->editCodiceCentroDiCosto->text(), "CC7");
    QTest::keyClicks(f->editDescrizioneCentroDiCosto, "Collaudo");
    // The same operator twice is listed once, without a message.
    EXPECT_TRUE(trascina(f->frameRegistroOperatori, "id_operatore", 104, f->gridOperatori));
    EXPECT_TRUE(trascina(f->frameRegistroOperatori, "id_operatore", 104, f->gridOperatori));
    EXPECT_TRUE(trascina(f->frameRegistroRisorseTecnologiche, "codice_risorsa_tecnologica", "M3", f->gridRisorse));
    EXPECT_FALSE(trascina(f->frameRegistroOperatori, "id_operatore", 101, f->gridRisorse));
    EXPECT_EQ(f->Dati().operatori.rowCount(), 1);
    EXPECT_EQ(f->Dati().operatori.at(0, "nome_cognome").asString(), "Ugo Neri");
    azione("actSalva")->trigger();
    nessunMessaggio();
    EXPECT_EQ(db().scalar<QString>("SELECT concat_ws(' ', diretto, costo_standard_mo, costo_previsionale_oh_variabile)"
                                   " FROM centri_di_costo WHERE codice_centro_di_costo = 'CC7'"),
              "f 0 0");
    EXPECT_EQ(operatori("CC7"), "104");
    EXPECT_EQ(centriRisorse(), "M1=CC1 M2=CC1 M3=CC7 M4=");
    EXPECT_EQ(f->windowTitle(), "Centro di Costo: CC7 - Collaudo");
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FinestraCentriTest, RinominareSpostaOperatoriERisorse) {
    f->editCodiceCentroDiCosto->clear();
    QTest::keyClicks(f->editCodiceCentroDiCosto, "CC8");
    EXPECT_TRUE(trascina(f->frameRegistroOperatori, "id_operatore", 104, f->gridOperatori));
    f->gridRisorse->impostaRigaCorrente(1);   // M2
    f->navBarRisorse->nbiElimina->trigger();
    f->gridOperatori->impostaRigaCorrente(0);
    // The id is read before the removal, so the expected list can be built without relying on the
    // order of the rows.
    const QString tolto = f->Dati().operatori.at(0, "id_operatore").asString();
    f->navBarOperatori->nbiElimina->trigger();
    nessunMessaggio();   // "Elimina" asks nothing here
    azione("actSalva")->trigger();
    nessunMessaggio();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM centri_di_costo WHERE codice_centro_di_costo = 'CC1'"), 0);
    QStringList attesi{"101", "102", "103", "104"};
    attesi.removeOne(tolto);
    EXPECT_EQ(operatori("CC8"), attesi.join(' '));
    EXPECT_EQ(operatori("CC2"), "101");
    EXPECT_EQ(centriRisorse(), "M1=CC8 M2= M3=CC2 M4=");
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(FinestraCentriTest, CodiceGiaUsatoMostraLErroreENonToccaLeRisorse) {
    f->editCodiceCentroDiCosto->clear();
    QTest::keyClicks(f->editCodiceCentroDiCosto, "CC2");
    f->gridRisorse->impostaRigaCorrente(0);
    f->navBarRisorse->nbiElimina->trigger();
    EXPECT_TRUE(trascina(f->frameRegistroRisorseTecnologiche, "codice_risorsa_tecnologica", "M4", f->gridRisorse));
    azione("actSalva")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoErrore);
    EXPECT_EQ(centriRisorse(), "M1=CC1 M2=CC1 M3=CC2 M4=");
    EXPECT_TRUE(f->DatiModificati());
}

TEST_F(FinestraCentriTest, EliminaCentroConOperatoriERisorse) {
    // The answer is queued first because the delete asks for confirmation while it runs.
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM centri_di_costo WHERE codice_centro_di_costo = 'CC1'"), 0);
    EXPECT_EQ(operatori("CC1"), "");
    EXPECT_EQ(centriRisorse(), "M1= M2= M3=CC2 M4=");
    // All four machines still exist; the delete only clears the centre of those that had CC1.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica LIKE 'M%'"),
              4);
    EXPECT_EQ(f->Dati().codice(), "CC2");   // the centre left is shown
    EXPECT_EQ(f->Stato(), fgIniziale);
}

}  // namespace
