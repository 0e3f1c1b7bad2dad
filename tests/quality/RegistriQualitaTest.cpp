/*
 * Plays one scenario on four record windows, each described by a table row of SQL texts, a record
 * key and the name of an editor. The fixture loads the row's data, opens the window through the
 * window registry by class name and puts it on the record; the test then writes through a second
 * connection while the window still holds its earlier copy. risposte() supplies the answers to the
 * dialogs and keeps what the window asked or reported, and one text per record shows what is
 * stored. The window must read the record before the other station writes, otherwise its copy
 * would not be stale.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "quality/RegistrazioniQualita.h"
#include "support/DbTest.h"
#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

// The quality registers over one record by key, two stations on one record:
// a window's copy read before another station changed one of the record's
// lines (and then its row) is refused on save and on delete, and nothing is
// written; the copy read again is deleted.

namespace {

// A plain aggregate of C strings: the initialisers in the table follow the order of these fields,
// so a field added or moved here has to be added or moved in each row too.
struct CasoRegistroQualita {
    const char* finestra;
    // May hold several statements separated by semicolons, which is why it goes through
    // execScript; the other SQL fields hold one statement each.
    const char* dati;          // the record and a line of it
    // Passed to the window as text even where the column is a number, as with "7" for
    // id_controllo_tecnico.
    const char* codice;
    // Leaves the record's own row alone, so a save that compared only that row would miss the
    // change.
    const char* cambiaRiga;    // another station: one line, the row as it was
    const char* cambiaRecord;  // another station: the record's row
    // The object name of a QLineEdit in the window, looked up with findChild.
    const char* editor;        // typed into by this station
    // Must give one row with one text. Joining text with a null gives null in SQL, so columns that
    // may be null go through coalesce; otherwise two different states could both read as nothing.
    const char* impronta;      // the record and its lines as stored
    const char* conta;         // the record's rows left
};

// For the first row the stored text starts as "Difetti visivi false 001: 002:" and becomes
// "Difetti visivi false 001: 002:TEMP" once the other station has added its item. There the
// changed line lies two levels below the class, under one of its codes. The queries use inner
// joins, so the starting data needs at least one line per record for the text to exist.
const CasoRegistroQualita casiRegistriQualita[] = {
    {"TFormAnagraficaNC",
     "INSERT INTO classi_codici_non_conformita VALUES ('CL1', 'Difetti visivi', false);"
     "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc) VALUES"
     "  ('001', 'Graffio', 'CL1'), ('002', 'Ammaccatura', 'CL1');"
     "INSERT INTO info_dati_processo (codice_info, descrizione_info) VALUES ('TEMP', 'Temperatura')",
     "CL1", "INSERT INTO info_richieste_x_nc (codice_nc, codice_info) VALUES ('002', 'TEMP')",
     "UPDATE classi_codici_non_conformita SET necessita_segregazione = true WHERE codice_classe_nc = 'CL1'",
     "editDescrizioneClasseNC",
     "SELECT c.descrizione_classe_nc || ' ' || c.necessita_segregazione || ' ' || string_agg(n.codice_nc || ':'"
     "  || coalesce((SELECT string_agg(codice_info, ',') FROM info_richieste_x_nc i WHERE i.codice_nc = n.codice_nc),"
     "  ''), ' ' ORDER BY n.codice_nc) FROM classi_codici_non_conformita c JOIN codifica_non_conformita n"
     "  USING (codice_classe_nc) WHERE codice_classe_nc = 'CL1' GROUP BY c.descrizione_classe_nc,"
     "  c.necessita_segregazione",
     "SELECT count(*) FROM classi_codici_non_conformita WHERE codice_classe_nc = 'CL1'"},
    {"TFormStrumentazione",
     "INSERT INTO qualita_gestione_strumenti_di_misura (codice_strumento, descrizione_strumento,"
     "  frequenza_controllo, non_soggetto_a_controllo) VALUES ('CAL01', 'Calibro', 6, false);"
     "INSERT INTO qualita_gestione_strumenti_di_misura_controlli (codice_strumento, data, effettuato)"
     "  VALUES ('CAL01', '2025-01-10 00:00', false)",
     "CAL01",
     "UPDATE qualita_gestione_strumenti_di_misura_controlli SET effettuato = true WHERE codice_strumento = 'CAL01'",
     "UPDATE qualita_gestione_strumenti_di_misura SET note_strumento = 'Tarato' WHERE codice_strumento = 'CAL01'",
     "editDescrizioneStrumento",
     "SELECT s.descrizione_strumento || ' ' || coalesce(s.note_strumento, '-') || ' ' || string_agg(to_char(c.data,"
     "  'YYYY-MM-DD') || CASE WHEN c.effettuato THEN '+' ELSE '' END, ' ' ORDER BY c.data)"
     "  FROM qualita_gestione_strumenti_di_misura s JOIN qualita_gestione_strumenti_di_misura_controlli c"
     "  USING (codice_strumento) WHERE s.codice_strumento = 'CAL01'"
     "  GROUP BY s.descrizione_strumento, s.note_strumento",
     "SELECT count(*) FROM qualita_gestione_strumenti_di_misura WHERE codice_strumento = 'CAL01'"},
    {"TFormGestioneObiettivi",
     "INSERT INTO qualita_obiettivi_strategici (codice_obiettivo, descrizione_obiettivo, anno)"
     "  VALUES ('OB1', 'Ridurre gli scarti', 2025);"
     "INSERT INTO qualita_obiettivi_strategici_attivita (codice_obiettivo, id_attivita,"
     "  attivita_pianificata_per_obiettivo, incaricato) VALUES ('OB1', 1, 'Analisi difetti', 'Rossi')",
     "OB1",
     "UPDATE qualita_obiettivi_strategici_attivita SET incaricato = 'Verdi' WHERE codice_obiettivo = 'OB1'",
     "UPDATE qualita_obiettivi_strategici SET anno = 2026 WHERE codice_obiettivo = 'OB1'",
     "editDescrizioneObiettivo",
     "SELECT o.descrizione_obiettivo || ' ' || o.anno || ' ' || string_agg(a.attivita_pianificata_per_obiettivo"
     "  || ':' || a.incaricato, ' ' ORDER BY a.id_attivita) FROM qualita_obiettivi_strategici o"
     "  JOIN qualita_obiettivi_strategici_attivita a USING (codice_obiettivo) WHERE o.codice_obiettivo = 'OB1'"
     "  GROUP BY o.descrizione_obiettivo, o.anno",
     "SELECT count(*) FROM qualita_obiettivi_strategici WHERE codice_obiettivo = 'OB1'"},
    {"TformGestioneControlliTecnFunz",
     "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_controllo_tecnico) VALUES"
     "  ('CT', 'Controllo', true), ('OK', 'Accettati', false);"
     "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('A1', 'Staffa');"
     "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES (11, 'A1');"
     "INSERT INTO controlli_tecnici (id_controllo_tecnico, esito) VALUES (7, 'Da verificare');"
     "INSERT INTO articoli_controllati (id_controllo_tecnico, codice_articolo, id_lotto_materiale, quantita,"
     "  magazzino_provenienza, magazzino_destinazione) VALUES (7, 'A1', 11, 5, 'CT', 'OK')",
     "7",
     "UPDATE articoli_controllati SET esito_controllo = 'Scartato' WHERE id_controllo_tecnico = 7",
     "UPDATE controlli_tecnici SET note = 'Ricontrollare' WHERE id_controllo_tecnico = 7",
     "editEsito",
     "SELECT c.esito || ' ' || coalesce(c.note, '-') || ' ' || string_agg(a.codice_articolo || ':'"
     "  || coalesce(a.esito_controllo, '-'), ' ' ORDER BY a.codice_articolo) FROM controlli_tecnici c"
     "  JOIN articoli_controllati a USING (id_controllo_tecnico) WHERE c.id_controllo_tecnico = 7"
     "  GROUP BY c.esito, c.note",
     "SELECT count(*) FROM controlli_tecnici WHERE id_controllo_tecnico = 7"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Failures then show the window's name instead of the bytes of the struct.
void PrintTo(const CasoRegistroQualita& c, std::ostream* os) { *os << c.finestra; }

const QString MessaggioCopiaSuperata = QStringLiteral("Il record è stato modificato o eliminato da un altro utente");

class RegistriQualitaTest : public DbTest, public ::testing::WithParamInterface<CasoRegistroQualita> {
protected:
    // The data goes in before the window opens, and the recorded requests are cleared last, so
    // that the tests count only what happens after the record is on screen. If the assertion
    // fails, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(SqlDinamico(QString::fromUtf8(GetParam().dati)));
        registraFinestreQualita();
        f = qobject_cast<TFormGestione*>(registroFinestre().apri(GetParam().finestra, nullptr));
        ASSERT_TRUE(f);
        f->ApriPerModifica({QString::fromUtf8(GetParam().codice)});
        risposte().azzera();
    }
    void TearDown() override {
        // The pointer is null when SetUp could not open the window.
        if (f) {
            // A test may stop halfway with typed text unsaved; the flag is lowered so that the
            // window is destroyed as an unmodified one.
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    QString impronta() { return db().scalar<QString>(SqlDinamico(QString::fromUtf8(GetParam().impronta))); }
    // Gives the texts in the order they were shown since the last azzera(), confirmation questions
    // included, so the position in the list tells a question from the refusal after it.
    QStringList messaggi() const {
        QStringList l;
        for (const auto& r : risposte().richieste()) l << r.testo;
        return l;
    }
    // The answer is queued before the action is triggered because the confirmation is asked while
    // trigger() runs. Clearing first drops earlier messages, which makes the question entry 0 of
    // messaggi().
    void elimina() {
        risposte().azzera();
        risposte().push(Dlg::Si);
        f->actElimina->trigger();
    }

    // Becomes null by itself if the window is destroyed elsewhere, so TearDown does not delete it
    // twice.
    QPointer<TFormGestione> f;
};

}  // namespace

TEST_P(RegistriQualitaTest, CopiaSuperataRifiutataAlSalvataggioEAllEliminazione) {
    const CasoRegistroQualita& r = GetParam();
    auto altra = altraConnessione();
    altra->exec(SqlDinamico(QString::fromUtf8(r.cambiaRiga)));
    // Taken after the other station's write, so finding the same text later proves two things:
    // that write survived, and nothing typed here was stored. For CAL01 it reads "Calibro -
    // 2025-01-10+", the plus coming from the other station.
    const QString prima = impronta();
    auto* editor = f->findChild<QLineEdit*>(r.editor);
    ASSERT_TRUE(editor) << r.editor;
    QTest::keyClicks(editor, " gravi");
    f->actSalva->trigger();
    // The whole list is compared: a save asks nothing first, so the refusal has to be the only
    // message.
    EXPECT_EQ(messaggi(), QStringList{MessaggioCopiaSuperata});
    // The refused text stays in the window as a pending edit.
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(impronta(), prima);

    // Read again by "Annulla", then stale once more by the record's own row.
    f->actAnnulla->trigger();
    // This time the record's own row changes, for instance the year of OB1 from 2025 to 2026. It
    // has to come after the re-read, or the window would already know the new value.
    altra->exec(SqlDinamico(QString::fromUtf8(r.cambiaRecord)));
    const QString dopo = impronta();
    elimina();
    // Guards the index below: entry 0 is the confirmation, entry 1 the refusal.
    ASSERT_EQ(messaggi().size(), 2);
    EXPECT_EQ(messaggi()[1], MessaggioCopiaSuperata);
    EXPECT_EQ(impronta(), dopo);

    // A fresh copy is deleted with its lines.
    f->ApriPerModifica({QString::fromUtf8(r.codice)});
    elimina();
    // Only the confirmation is expected; a refusal would be a second entry, and the joined texts
    // would show it.
    EXPECT_EQ(messaggi().size(), 1) << messaggi().join(" | ").toStdString();
    EXPECT_EQ(db().scalar<int>(SqlDinamico(QString::fromUtf8(r.conta))), 0);
    EXPECT_EQ(f->Stato(), fgIniziale);
}

// The name of the window becomes the suffix of the test name. GoogleTest accepts only letters,
// digits and underscores there and wants each name once, so a second case for the same window
// would need another suffix.
INSTANTIATE_TEST_SUITE_P(OgniRegistro, RegistriQualitaTest, ::testing::ValuesIn(casiRegistriQualita),
                         [](const ::testing::TestParamInfo<CasoRegistroQualita>& i) {
                             return std::string(i.param.finestra);
                         });
