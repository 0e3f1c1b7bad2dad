/*
 * Tests the planning of periodic controls on measuring instruments, from the date arithmetic up to
 * two stations saving at once. The first tests work in memory, on a date plus a number of months
 * and on a set of control rows. The window tests drive the form through its fields and actions,
 * then read the database to see which controls a save has planned. The last ones keep a copy of an
 * instrument while another connection changes it, and expect the outdated copy to be refused. The
 * current time is passed in or replaced throughout, so the planned dates are fixed values.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "db/Errors.h"
#include "quality/RegistrazioniQualita.h"
#include "quality/strumentazione/Strumentazione.h"
#include "quality/strumentazione/TFormStrumentazione.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace str = strumentazione;

namespace {

// Reads an ISO text as local time. A mistyped text gives an invalid QDateTime and no error here,
// so it would surface just as a failed comparison.
QDateTime strT(const char* testo) { return QDateTime::fromString(testo, Qt::ISODate); }

// Builds the controls of instrument S1 in memory, in the order given and without sorting, which
// lets a test put the latest date first. An empty list still gives a set with its three columns,
// as the cases without controls need.
RowSet strControlli(std::initializer_list<std::pair<const char*, bool>> righe) {
    RowSet rs({{"codice_strumento"}, {"data"}, {"effettuato"}});
    for (auto [data, fatto] : righe) {
        const int r = rs.appendRow();
        rs.setValue(r, "codice_strumento", "S1");
        rs.setValue(r, "data", strT(data));
        rs.setValue(r, "effettuato", fatto);
    }
    rs.commitUpdates();
    return rs;
}

}  // namespace

// A day that the target month lacks becomes its last day, and the time is kept. So 31 January plus
// one month is 28 February in 2025 but 29 February in 2024, and 31 August plus three months is 30
// November.
TEST(Strumentazione, ProssimoControlloAlLimiteDelMese) {
    struct Caso {
        const char* base;
        int mesi;
        const char* atteso;
    };
    for (const Caso& c : {Caso{"2025-01-31T10:00:00", 1, "2025-02-28T10:00:00"},
                          Caso{"2024-01-31T10:00:00", 1, "2024-02-29T10:00:00"},
                          Caso{"2025-03-15T08:30:00", 12, "2026-03-15T08:30:00"},
                          Caso{"2025-08-31T00:00:00", 3, "2025-11-30T00:00:00"}})
        EXPECT_EQ(str::prossimoControllo(strT(c.base), c.mesi), strT(c.atteso)) << c.base << " + " << c.mesi;
}

// At most one control is pending after the latest one. Planning looks at the latest by date, not
// by position: if it is still to do, nothing is added; if it is done, the next is counted from its
// date. In "l'ultimo per data" the older control of December 2024 is pending, yet the one of 31
// January decides and 28 February is planned. A frequency of zero plans nothing.
TEST(Strumentazione, PianificaUnoSoloQuandoLUltimoEFatto) {
    // Serves as the starting date when there are no controls at all: 12 months later is 2026-05-10
    // at the same hour.
    const QDateTime adesso = strT("2025-05-10T09:00:00");
    struct Caso {
        const char* nome;
        RowSet controlli;
        int mesi;
        const char* atteso;   // nullptr: none planned
    };
    // Not const, since planning appends its row to the set held by the case.
    Caso casi[] = {
        {"senza controlli", strControlli({}), 12, "2026-05-10T09:00:00"},
        {"ultimo in attesa", strControlli({{"2025-01-31T00:00:00", true}, {"2025-06-30T00:00:00", false}}), 1,
         nullptr},
        {"ultimo fatto il 31 gennaio", strControlli({{"2025-01-31T00:00:00", true}}), 1, "2025-02-28T00:00:00"},
        {"l'ultimo per data", strControlli({{"2025-01-31T00:00:00", true}, {"2024-12-01T00:00:00", false}}), 1,
         "2025-02-28T00:00:00"},
        {"frequenza zero", strControlli({}), 0, nullptr},
    };
    for (Caso& c : casi) {
        const int prima = c.controlli.rowCount();
        const bool fatto = str::PianificaControllo(c.controlli, "S1", c.mesi, adesso);
        EXPECT_EQ(fatto, c.atteso != nullptr) << c.nome;
        // A refusal must leave the set untouched, and there is no new row to examine.
        if (!fatto) {
            EXPECT_EQ(c.controlli.rowCount(), prima) << c.nome;
            continue;
        }
        // The planned control is expected at the end of the set, whatever the order of the dates
        // before it.
        const int r = c.controlli.rowCount() - 1;
        EXPECT_EQ(c.controlli.at(r, "data").asDateTime(), strT(c.atteso)) << c.nome;
        EXPECT_FALSE(c.controlli.at(r, "effettuato").asBoolean()) << c.nome;
    }
}

namespace {

// Opens the instrument window on two instruments: CAL01, checked every six months and with two
// pending controls, and MIC01, which is exempt and has none. The control dates are relative to
// today, one past and one to come.
class FinestraStrumentazioneTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO qualita_gestione_strumenti_di_misura (codice_strumento, descrizione_strumento, tipo_strumento,"
            "  serial_number, frequenza_controllo, non_soggetto_a_controllo) VALUES"
            "  ('CAL01', 'Calibro', 'Calibro', 'SN77', 6, false), ('MIC01', 'Micrometro', 'Micrometro', NULL, 0, true);"
            "INSERT INTO qualita_gestione_strumenti_di_misura_controlli (codice_strumento, data, effettuato) VALUES"
            "  ('CAL01', current_date - 10, false), ('CAL01', current_date + 30, false);");
        // The window is opened by name, so the names have to be registered first. A different type
        // would make the cast return null and stop the set-up.
        registraFinestreQualita();
        f = qobject_cast<TFormStrumentazione*>(registroFinestre().apri("TFormStrumentazione", nullptr));
        ASSERT_TRUE(f);
        // Replaces the clock of the window, so that a control planned by a save falls on a known
        // date.
        f->Adesso = [] { return strT("2025-05-10T09:00:00"); };
        risposte().azzera();
    }
    // googletest runs this even when SetUp stopped at an ASSERT, hence the test on the pointer.
    // The modified flag is cleared before the window is deleted, and the window goes before the
    // base class tears down the database.
    void TearDown() override {
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Returns the instrument codes in the order of the registry. Loading is completed first, so
    // that the rows read belong to the filter just set.
    QStringList registro() {
        f->frameRegistroStrumenti->CompletaCaricamento();
        QStringList l;
        const RowSet& rs = f->frameRegistroStrumenti->GetQueryRegistro();
        for (int i = 0; i < rs.rowCount(); ++i) l << rs.at(i, "codice_strumento").asString();
        return l;
    }
    // Lists the stored controls by date, with a "+" after those carried out, so one comparison
    // covers number, dates and state.
    QStringList controlli(const QString& codice) {
        const RowSet rs = db().query("SELECT data, effettuato FROM qualita_gestione_strumenti_di_misura_controlli"
                                     " WHERE codice_strumento = :c ORDER BY data",
                                     {{"c", codice}});
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i)
            l << rs.at(i, "data").asDateTime().toString("yyyy-MM-ddTHH:mm:ss") + (rs.at(i, "effettuato").asBoolean() ? "+" : "");
        return l;
    }

    // A QPointer turns null by itself if the window is destroyed during a test, so TearDown does
    // not delete it twice.
    QPointer<TFormStrumentazione> f;
};

}  // namespace

TEST_F(FinestraStrumentazioneTest, NuovoConFrequenzaPianificaUnaVolta) {
    f->actNuovo->trigger();
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    QTest::keyClicks(f->editCodice, "TERM01");
    QTest::keyClicks(f->editDescrizione, "Termometro");
    // Typed keys are added to the text already there, so the field is emptied first.
    f->editFrequenza->clear();
    QTest::keyClicks(f->editFrequenza, "12");
    f->actSalva->trigger();
    // The message after the assertion is evaluated just on failure, that is, when there is a
    // request 0 to read.
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste()[0].testo.toStdString();
    EXPECT_EQ(controlli("TERM01"), (QStringList{"2026-05-10T09:00:00"}));
    EXPECT_EQ(f->windowTitle(), "Strumento: TERM01 Termometro");
    EXPECT_FALSE(db().scalar<bool>("SELECT dismesso FROM qualita_gestione_strumenti_di_misura"
                                   " WHERE codice_strumento = 'TERM01'"));

    // Saved again with the control still pending: nothing more.
    QTest::keyClicks(f->editDescrizione, " digitale");
    f->actSalva->trigger();
    EXPECT_EQ(controlli("TERM01"), (QStringList{"2026-05-10T09:00:00"}));

    // Carried out: the next save plans from its date.
    ASSERT_EQ(f->Controlli().rowCount(), 1);
    // The change goes through the model of the grid, as an edit in the window would. The following
    // control is dated from 2026-05-10, the one just done, and not from the replaced clock.
    f->gridControlli->modello()->scrivi(0, "effettuato", true);
    f->actSalva->trigger();
    EXPECT_EQ(controlli("TERM01"), (QStringList{"2026-05-10T09:00:00+", "2027-05-10T09:00:00"}));
}

// Type 1 leaves a single line for CAL01 in spite of its two pending controls, type 3 leaves the
// exempt MIC01, and 0 brings back the three lines that the print must contain.
TEST_F(FinestraStrumentazioneTest, RegistroTipologieEStampa) {
    // One line per pending control.
    EXPECT_EQ(registro(), (QStringList{"CAL01", "CAL01", "MIC01"}));
    f->ImpostaTipologia(1);
    EXPECT_EQ(registro(), (QStringList{"CAL01"}));
    f->ImpostaTipologia(3);
    EXPECT_EQ(registro(), (QStringList{"MIC01"}));
    f->ImpostaTipologia(0);

    // The print takes its template from the database, so it is stored before the action is
    // triggered.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/elenco_strumenti.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('elenco_strumenti', :corpo)",
              {{"corpo", modello.readAll()}});
    QTemporaryDir cartella;
    const QString pdf = cartella.filePath("strumenti.pdf");
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
    // The print follows the registry: two lines for CAL01 and one for MIC01, which is why the code
    // is counted twice in the text.
    EXPECT_EQ(f->DatasetStampa().rowCount(), 3);
    const QString testo = testoPdf(pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(testo.count("CAL01"), 2) << testo.toStdString();
    for (const char* atteso : {"Elenco Strumenti", "Calibro", "SN77", "Micrometro", "Data e ora stampa:", "USER:"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
    EXPECT_TRUE(testo.contains(QDate::currentDate().addDays(30).toString("dd/MM/yyyy"))) << testo.toStdString();
}

namespace {

// CAL02, every six months, its last control carried out on 10/01/2025: each
// save plans the next one, 10/07/2025.
class StrumentoDueStazioniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO qualita_gestione_strumenti_di_misura (codice_strumento, descrizione_strumento,"
            "  frequenza_controllo, non_soggetto_a_controllo, dismesso) VALUES ('CAL02', 'Calibro', 6, false, false);"
            "INSERT INTO qualita_gestione_strumenti_di_misura_controlli (codice_strumento, data, effettuato)"
            "  VALUES ('CAL02', '2025-01-10 00:00', true);");
    }
    // What one station has read and holds in memory. It does not follow later changes in the
    // database, and the tests below rely on that.
    struct Copia {
        RowSet strumento, controlli;
    };
    Copia leggi(Connection& c) {
        return {str::leggiStrumento(c, "CAL02"), str::leggiControlli(c, "CAL02")};
    }
    // Condenses the description and the controls into one text, such as "Calibro 2025-01-10+
    // 2025-07-10", where "+" marks a control carried out. It reads the database and not a copy, so
    // it shows what was really saved.
    QString scritto() {
        return db().scalar<QString>(
            "SELECT s.descrizione_strumento || ' ' || string_agg(to_char(c.data, 'YYYY-MM-DD')"
            " || CASE WHEN c.effettuato THEN '+' ELSE '' END, ' ' ORDER BY c.data)"
            " FROM qualita_gestione_strumenti_di_misura s JOIN qualita_gestione_strumenti_di_misura_controlli c"
            " USING (codice_strumento) WHERE s.codice_strumento = 'CAL02' GROUP BY s.descrizione_strumento");
    }
    const QDateTime adesso = strT("2025-05-10T09:00:00");
};

}  // namespace

// The window read the instrument before another station's save planned its
// next control: its own save would plan the same one again.
TEST_F(StrumentoDueStazioniTest, CopiaPrecedenteAlControlloPianificatoAltrove) {
    // This read must come before the save of the other station; taken later, the copy would be up
    // to date and nothing would be refused.
    Copia finestra = leggi(db());
    auto stazione = altraConnessione();
    Copia altra = leggi(*stazione);
    str::salva(*stazione, altra.strumento, altra.controlli, adesso);
    ASSERT_EQ(scritto(), "Calibro 2025-01-10+ 2025-07-10");

    // A new description makes a wrongly accepted save visible in the stored text.
    finestra.strumento.setValue(0, "descrizione_strumento", "Calibro digitale");
    // Saving and deleting must both refuse the same outdated copy, with the same message, and
    // leave neither a changed row nor an open transaction.
    for (const char* comando : {"salva", "elimina"}) {
        try {
            if (QString(comando) == "salva") str::salva(db(), finestra.strumento, finestra.controlli, adesso);
            else str::elimina(db(), finestra.strumento);
            ADD_FAILURE() << comando << ": accettato";
        } catch (const ERecordModificato& e) {
            EXPECT_EQ(e.messaggio(), "Il record è stato modificato o eliminato da un altro utente");
        } catch (const EKvaError& e) {
            ADD_FAILURE() << comando << ": " << e.messaggio().toStdString();
        }
        EXPECT_FALSE(db().inTransaction()) << comando;
        EXPECT_EQ(scritto(), "Calibro 2025-01-10+ 2025-07-10") << comando;
    }
    EXPECT_EQ(finestra.controlli.rowCount(), 1) << "the control planned by the refused save taken back";

    // Read again, the copy saves, plans nothing more, and saves once more.
    finestra = leggi(db());
    finestra.strumento.setValue(0, "descrizione_strumento", "Calibro digitale");
    str::salva(db(), finestra.strumento, finestra.controlli, adesso);
    finestra.strumento.setValue(0, "descrizione_strumento", "Calibro centesimale");
    str::salva(db(), finestra.strumento, finestra.controlli, adesso);
    EXPECT_EQ(scritto(), "Calibro centesimale 2025-01-10+ 2025-07-10");
}

// The same while the other station's save is still open: ours waits for it,
// then finds the copy stale.
TEST_F(StrumentoDueStazioniTest, SalvataggioInAttesaDellAltraStazione) {
    Copia finestra = leggi(db());
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    // Keeps the transaction of the other station open, so the row lock and the new control below
    // stay uncommitted while our save starts.
    UnitOfWork altra(*stazione);
    stazione->exec("SELECT 1 FROM qualita_gestione_strumenti_di_misura WHERE codice_strumento = 'CAL02' FOR UPDATE");
    stazione->exec("INSERT INTO qualita_gestione_strumenti_di_misura_controlli (codice_strumento, data, effettuato)"
                   " VALUES ('CAL02', '2025-07-10 00:00', false)");
    // Our save runs on db() while the other unit of work is open. The result tells whether it had
    // to wait and which exception it ended with.
    const DopoLAltraStazione esito = dopoLAltraStazione(
        db(), *osservatore, altra, [&] { str::salva(db(), finestra.strumento, finestra.controlli, adesso); });
    EXPECT_TRUE(esito.inAttesa);
    // Rethrowing a null exception_ptr is undefined behaviour, so the test stops here if the save
    // raised nothing.
    ASSERT_TRUE(esito.errore);
    EXPECT_THROW(std::rethrow_exception(esito.errore), ERecordModificato);
    EXPECT_EQ(scritto(), "Calibro 2025-01-10+ 2025-07-10");
}
