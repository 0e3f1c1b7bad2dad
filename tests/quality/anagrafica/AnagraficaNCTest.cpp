/*
 * Exercises loading, editing, saving, deleting and print queries of non-conformity classes
 * directly on the test database, with no window. A DatiAnagraficaNC holds the class row, its codes
 * and, for each code, a row set of required information; tests fill it with carica or nuova,
 * change the row sets in memory and write them through salvataggio(d).salva(db()). The outcome is
 * then read back from the tables as plain strings, so what is in memory and what is stored are
 * checked apart. Helpers find rows by code, because a row number is only a position in the current
 * set.
 */
#include "db/Errors.h"
#include "quality/anagrafica/AnagraficaNC.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace {

// Two classes with codes (001 requires two items of process information),
// one class without codes.
class AnagraficaNCTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO info_dati_processo (codice_info, descrizione_info) VALUES"
            "  ('TEMP', 'Temperatura'), ('PRES', 'Pressione'), ('OPER', 'Operatore');"
            "INSERT INTO classi_codici_non_conformita VALUES"
            "  ('CL1', 'Difetti visivi', false), ('CL2', 'Dimensionali', true), ('CL3', 'Vuota', false);"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc, scarto_diretto) VALUES"
            "  ('001', 'Graffio', 'CL1', false), ('002', 'Ammaccatura', 'CL1', true),"
            "  ('D01', 'Fuori quota', 'CL2', false);"
            "INSERT INTO info_richieste_x_nc (codice_nc, codice_info) VALUES ('001', 'TEMP'), ('001', 'PRES');");
    }

    // Turns each row into one string with the fields joined by a bar, so a whole table compares
    // with a list, as in "001|TEMP". An empty field leaves nothing after its bar: a code without
    // description reads "003|CLX|". The order of the rows is up to the query, hence the ORDER BY
    // in those that can return several.
    QStringList righe(TestoSql sql, const Params& p = {}) {
        const RowSet rs = db().query(sql, p);
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i) {
            QStringList campi;
            for (int c = 0; c < rs.columnCount(); ++c) campi << Campo(rs.value(i, c)).asString();
            l << campi.join(u'|');
        }
        return l;
    }
    // Reads the codes of all classes, not just the edited one, so each comparison also shows that
    // D01 of CL2 was left alone.
    QStringList codici() {
        return righe("SELECT codice_nc, codice_classe_nc, descrizione_nc FROM codifica_non_conformita ORDER BY 1");
    }
    QStringList informazioni() {
        return righe("SELECT codice_nc, codice_info FROM info_richieste_x_nc ORDER BY 1, 2");
    }
    // Searches by the code as it stands in memory, so a renamed code is found under its new name
    // only; the result is -1 when there is none.
    int rigaDi(const DatiAnagraficaNC& d, const QString& codice) {
        for (int i = 0; i < d.codici.rowCount(); ++i)
            if (d.codici.at(i, "codice_nc").asString() == codice) return i;
        return -1;
    }
    // Works on the row set that belongs to the code, reached through a pointer and not a copy. The
    // new row is first prepared by nuovaInformazione and then given its item. The pointer is used
    // unchecked, so rigaCodice must be an existing row of d.codici.
    void aggiungiInformazione(DatiAnagraficaNC& d, int rigaCodice, const QString& item) {
        RowSet* info = anagraficaNC::informazioniDi(d, rigaCodice);
        const int r = info->appendRow();
        anagraficaNC::nuovaInformazione(d, rigaCodice, *info, r);
        info->setValue(r, "codice_info", item);
    }
    // Leaves the loop as soon as a row is deleted, since the rows after it move up. An item that
    // is not there changes nothing.
    void togliInformazione(DatiAnagraficaNC& d, int rigaCodice, const QString& item) {
        RowSet* info = anagraficaNC::informazioniDi(d, rigaCodice);
        for (int i = 0; i < info->rowCount(); ++i)
            if (info->at(i, "codice_info").asString() == item) return info->deleteRow(i);
    }
};

TEST_F(AnagraficaNCTest, ClasseConICodiciEleLoroInformazioni) {
    DatiAnagraficaNC d;
    anagraficaNC::carica(db(), d, "CL1");
    EXPECT_EQ(d.codiceClasse(), "CL1");
    ASSERT_EQ(d.codici.rowCount(), 2);
    const int primo = rigaDi(d, "001");
    // The items were inserted as TEMP, PRES and are expected as PRES, TEMP: loading has to sort
    // them.
    EXPECT_EQ(gestione::valoriColonna(*anagraficaNC::informazioniDi(d, primo), "codice_info"),
              (QVariantList{"PRES", "TEMP"}));
    EXPECT_EQ(anagraficaNC::informazioniDi(d, rigaDi(d, "002"))->rowCount(), 0);
    // A row beyond the two codes gives a null pointer, unlike code 002, which has a row set with
    // no rows.
    EXPECT_EQ(anagraficaNC::informazioniDi(d, 5), nullptr);
}

// Renaming the class, renaming a code and changing what the codes require
// in the same save: every code stays with the class, every item with its code.
TEST_F(AnagraficaNCTest, ClasseRinominataTieneCodiciEInformazioni) {
    DatiAnagraficaNC d;
    anagraficaNC::carica(db(), d, "CL1");
    // Only the class row gets the new key here; the codes are not touched by hand, and the save
    // has to carry CLX to them.
    d.classe.setValue(0, "codice_classe_nc", "CLX");
    d.codici.setValue(rigaDi(d, "001"), "descrizione_nc", "Graffio profondo");
    // The row is noted before the rename below, because searching for "002" afterwards would
    // return -1.
    const int secondo = rigaDi(d, "002");
    d.codici.setValue(secondo, "codice_nc", "002B");
    aggiungiInformazione(d, secondo, "OPER");
    togliInformazione(d, rigaDi(d, "001"), "PRES");
    const int nuovo = anagraficaNC::aggiungiCodice(d);
    d.codici.setValue(nuovo, "codice_nc", "003");
    aggiungiInformazione(d, nuovo, "TEMP");

    // Kept in a variable because its modified state is asked again after the save.
    auto s = anagraficaNC::salvataggio(d);
    // The save returns the key under which the class is now stored, the new one after a rename.
    EXPECT_EQ(s.salva(db()).toString(), "CLX");
    EXPECT_EQ(righe("SELECT codice_classe_nc FROM classi_codici_non_conformita ORDER BY 1"),
              (QStringList{"CL2", "CL3", "CLX"}));
    // 001 and 002B follow the class to CLX, the added 003 joins them, and D01 stays in CL2.
    EXPECT_EQ(codici(), (QStringList{"001|CLX|Graffio profondo", "002B|CLX|Ammaccatura", "003|CLX|",
                                     "D01|CL2|Fuori quota"}));
    // PRES is gone from 001, and OPER hangs on 002B, the new name of the code it was added to.
    EXPECT_EQ(informazioni(), (QStringList{"001|TEMP", "002B|OPER", "003|TEMP"}));
    EXPECT_EQ(d.codiceClasseSalvato(), "CLX");
    EXPECT_FALSE(s.modificato());
}

TEST_F(AnagraficaNCTest, NuovaClasseConIValoriPredefiniti) {
    DatiAnagraficaNC d;
    anagraficaNC::nuova(db(), d);
    ASSERT_EQ(d.classe.rowCount(), 1);
    // Both checks together ask for an actual false in the new row, not just an empty field.
    EXPECT_FALSE(d.classe.at(0, "necessita_segregazione").isNull());
    EXPECT_FALSE(d.classe.at(0, "necessita_segregazione").asBoolean());
    EXPECT_EQ(d.codici.rowCount(), 0);
    // A code added before the class has its code.
    const int r = anagraficaNC::aggiungiCodice(d);
    for (const char* flag : {"necessita_rilavorazione", "consuma_materiale", "dichiara_materiale_consumato",
                             "altre_informazioni", "scarto_diretto"}) {
        EXPECT_FALSE(d.codici.at(r, flag).isNull()) << flag;
        EXPECT_FALSE(d.codici.at(r, flag).asBoolean()) << flag;
    }
    // The code gets its key before its item is added, and the item is expected to carry that key,
    // N1.
    d.codici.setValue(r, "codice_nc", "N1");
    aggiungiInformazione(d, r, "PRES");
    EXPECT_EQ(anagraficaNC::informazioniDi(d, r)->at(0, "codice_nc").asString(), "N1");
    // The class key is filled in last, after its code and the code's item exist, so the stored
    // code shows whether the save hands NUOVA down to it.
    d.classe.setValue(0, "codice_classe_nc", "NUOVA");
    d.classe.setValue(0, "descrizione_classe_nc", "Nuova classe");

    anagraficaNC::salvataggio(d).salva(db());
    EXPECT_EQ(righe("SELECT codice_classe_nc, necessita_segregazione FROM classi_codici_non_conformita"
                    " WHERE codice_classe_nc = 'NUOVA'"),
              QStringList{"NUOVA|false"});
    EXPECT_EQ(righe("SELECT codice_classe_nc, necessita_rilavorazione, scarto_diretto FROM codifica_non_conformita"
                    " WHERE codice_nc = 'N1'"),
              QStringList{"NUOVA|false|false"});
    EXPECT_EQ(righe("SELECT codice_info FROM info_richieste_x_nc WHERE codice_nc = 'N1'"), QStringList{"PRES"});
}

// Each case leaves out just one of the two keys, so each message is tied to one cause. Blanks
// count as missing: two spaces for the class are refused like an empty text.
TEST_F(AnagraficaNCTest, ControlliPrimaDiScrivere) {
    struct Caso {
        const char* classe;
        const char* codice;
        QString messaggio;
    };
    for (const Caso& c : {Caso{"", "N1", anagraficaNC::MessaggioClasseMancante},
                          Caso{"  ", "N1", anagraficaNC::MessaggioClasseMancante},
                          Caso{"CL9", "", anagraficaNC::MessaggioCodiceMancante},
                          Caso{"CL9", " ", anagraficaNC::MessaggioCodiceMancante}}) {
        DatiAnagraficaNC d;
        anagraficaNC::nuova(db(), d);
        d.classe.setValue(0, "codice_classe_nc", c.classe);
        d.codici.setValue(anagraficaNC::aggiungiCodice(d), "codice_nc", c.codice);
        // Caught by hand because the text of the message matters too. ADD_FAILURE does not leave
        // the loop, so the remaining cases still run when one of them is saved by mistake.
        try {
            anagraficaNC::salvataggio(d).salva(db());
            ADD_FAILURE() << "salvata: '" << c.classe << "' '" << c.codice << "'";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio) << c.classe << "/" << c.codice;
        }
    }
    // The three classes of the fixture, counted after all four attempts.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM classi_codici_non_conformita"), 3);
}

// The process information is written last, in the same unit of work: its
// refusal leaves the class and its codes as stored, and the window's edits
// as they were for another try.
TEST_F(AnagraficaNCTest, InformazioneRifiutataNonScriveNulla) {
    DatiAnagraficaNC d;
    anagraficaNC::carica(db(), d, "CL1");
    d.classe.setValue(0, "codice_classe_nc", "CLX");
    d.codici.setValue(rigaDi(d, "002"), "descrizione_nc", "Ammaccatura grave");
    // This item has no row in info_dati_processo, while the rename and the new description are
    // valid by themselves. Only the last step can therefore fail, after the others have been
    // carried out.
    aggiungiInformazione(d, rigaDi(d, "002"), "INESISTENTE");
    auto s = anagraficaNC::salvataggio(d);
    EXPECT_THROW(s.salva(db()), EDatabaseError);
    EXPECT_EQ(codici(), (QStringList{"001|CL1|Graffio", "002|CL1|Ammaccatura", "D01|CL2|Fuori quota"}));
    EXPECT_EQ(informazioni(), (QStringList{"001|PRES", "001|TEMP"}));
    // Memory keeps the new key although the table went back to CL1.
    EXPECT_EQ(d.codiceClasse(), "CLX");
    EXPECT_TRUE(d.codici.hasPendingUpdates());
    EXPECT_TRUE(s.modificato());
}

// Another station changed the record after it was read: the save is
// refused and the other's work stays. Items of process information another
// station added are kept beside the ones removed here.
TEST_F(AnagraficaNCTest, ModificheDiUnAltraPostazione) {
    struct Caso {
        TestoSql altra;
        bool rifiutato;
    };
    // The other station changes in turn the class row, a code's row, and a code by deleting it;
    // each makes the copy stale. The second case touches note_nc, a column not edited here, so it
    // is the whole row that counts and not only the edited fields. The last case only adds an
    // item, which does not block the save.
    for (const Caso& c :
         {Caso{"UPDATE classi_codici_non_conformita SET descrizione_classe_nc = 'Altra' WHERE codice_classe_nc = 'CL1'",
               true},
          Caso{"UPDATE codifica_non_conformita SET note_nc = 'Altra' WHERE codice_nc = '001'", true},
          Caso{"DELETE FROM codifica_non_conformita WHERE codice_nc = '001'", true},
          Caso{"INSERT INTO info_richieste_x_nc VALUES ('001', 'OPER')", false}}) {
        DatiAnagraficaNC d;
        anagraficaNC::carica(db(), d, "CL1");
        d.classe.setValue(0, "necessita_segregazione", true);
        d.codici.setValue(rigaDi(d, "001"), "descrizione_nc", "Mia");
        togliInformazione(d, rigaDi(d, "001"), "PRES");
        // Runs between the load and the save, the only moment at which it can make the copy stale.
        altraConnessione()->exec(c.altra);
        auto s = anagraficaNC::salvataggio(d);
        if (c.rifiutato) {
            EXPECT_THROW(s.salva(db()), ERecordModificato) << c.altra.testo().toStdString();
            // The segregation flag was set to true in memory. In the cases where only a code
            // changed, the class row alone could have been written, so reading false shows that
            // the refusal undid the whole save.
            EXPECT_FALSE(db().scalar<bool>("SELECT necessita_segregazione FROM classi_codici_non_conformita"
                                           " WHERE codice_classe_nc = 'CL1'"))
                << c.altra.testo().toStdString();
        } else {
            s.salva(db());
            // From PRES and TEMP, this station removes PRES and the other adds OPER, which leaves
            // OPER and TEMP.
            EXPECT_EQ(informazioni(), (QStringList{"001|OPER", "001|TEMP"}));
        }
        // Back as it was for the next case.
        db().execScript(
            "DELETE FROM info_richieste_x_nc; DELETE FROM codifica_non_conformita WHERE codice_classe_nc = 'CL1';"
            "UPDATE classi_codici_non_conformita SET descrizione_classe_nc = 'Difetti visivi',"
            "  necessita_segregazione = false WHERE codice_classe_nc = 'CL1';"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc, scarto_diretto) VALUES"
            "  ('001', 'Graffio', 'CL1', false), ('002', 'Ammaccatura', 'CL1', true);"
            "INSERT INTO info_richieste_x_nc (codice_nc, codice_info) VALUES ('001', 'TEMP'), ('001', 'PRES');");
    }
}

// The class goes with its codes and their information; a code used by a
// detected non-conformity refuses the delete, and nothing goes.
TEST_F(AnagraficaNCTest, EliminaClasseOppureIlRifiuto) {
    // D01 is the only code of CL2, so the detected non-conformity blocks exactly that class and
    // leaves CL1 free to go.
    db().exec("INSERT INTO non_conformita_rilevate (codice_nc) VALUES ('D01')");
    try {
        anagraficaNC::elimina(db(), "CL2");
        // FAIL returns from the test at once, so the checks below run only after a refusal.
        FAIL() << "eliminata una classe con un codice usato";
    } catch (const EDatabaseError& e) {
        // 23503 is the SQLSTATE of a foreign key violation, which tells this refusal from any
        // other database error.
        EXPECT_EQ(e.sqlState(), "23503");
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM codifica_non_conformita WHERE codice_classe_nc = 'CL2'"), 1);

    anagraficaNC::elimina(db(), "CL1");
    EXPECT_EQ(codici(), QStringList{"D01|CL2|Fuori quota"});
    EXPECT_TRUE(informazioni().isEmpty());
    // Deleted meanwhile by another station.
    EXPECT_THROW(anagraficaNC::elimina(db(), "CL1"), ERecordModificato);
}

TEST_F(AnagraficaNCTest, CodiceABarreNCSeguitoDalCodice) {
    // A code with a hyphen, a space and a small letter: the bar code must carry it unchanged after
    // the prefix, as "NCA-7 x".
    db().exec("INSERT INTO codifica_non_conformita (codice_nc, codice_classe_nc) VALUES ('A-7 x', 'CL3')");
    const RowSet rs = anagraficaNC::leggiCodiciStampa(db());
    QStringList barre;
    for (int i = 0; i < rs.rowCount(); ++i) barre << rs.at(i, "bar_code").asString();
    EXPECT_EQ(barre, (QStringList{"NC001", "NC002", "NCA-7 x", "NCD01"}));
    EXPECT_EQ(anagraficaNC::leggiClassiStampa(db()).rowCount(), 3);
}

}  // namespace
