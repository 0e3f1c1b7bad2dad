#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "quality/RegistrazioniQualita.h"
#include "quality/strumentazione/Strumentazione.h"
#include "quality/strumentazione/TFormStrumentazione.h"
#include "support/DbTest.h"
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

QDateTime strT(const char* testo) { return QDateTime::fromString(testo, Qt::ISODate); }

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

TEST(Strumentazione, PianificaUnoSoloQuandoLUltimoEFatto) {
    const QDateTime adesso = strT("2025-05-10T09:00:00");
    struct Caso {
        const char* nome;
        RowSet controlli;
        int mesi;
        const char* atteso;   // nullptr: none planned
    };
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
        if (!fatto) {
            EXPECT_EQ(c.controlli.rowCount(), prima) << c.nome;
            continue;
        }
        const int r = c.controlli.rowCount() - 1;
        EXPECT_EQ(c.controlli.at(r, "data").asDateTime(), strT(c.atteso)) << c.nome;
        EXPECT_FALSE(c.controlli.at(r, "effettuato").asBoolean()) << c.nome;
    }
}

namespace {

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
        registraFinestreQualita();
        f = qobject_cast<TFormStrumentazione*>(registroFinestre().apri("TFormStrumentazione", nullptr));
        ASSERT_TRUE(f);
        f->Adesso = [] { return strT("2025-05-10T09:00:00"); };
        risposte().azzera();
    }
    void TearDown() override {
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    QStringList registro() {
        f->frameRegistroStrumenti->CompletaCaricamento();
        QStringList l;
        const RowSet& rs = f->frameRegistroStrumenti->GetQueryRegistro();
        for (int i = 0; i < rs.rowCount(); ++i) l << rs.at(i, "codice_strumento").asString();
        return l;
    }
    QStringList controlli(const QString& codice) {
        const RowSet rs = db().query("SELECT data, effettuato FROM qualita_gestione_strumenti_di_misura_controlli"
                                     " WHERE codice_strumento = :c ORDER BY data",
                                     {{"c", codice}});
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i)
            l << rs.at(i, "data").asDateTime().toString("yyyy-MM-ddTHH:mm:ss") + (rs.at(i, "effettuato").asBoolean() ? "+" : "");
        return l;
    }

    QPointer<TFormStrumentazione> f;
};

}  // namespace

TEST_F(FinestraStrumentazioneTest, NuovoConFrequenzaPianificaUnaVolta) {
    f->actNuovo->trigger();
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    QTest::keyClicks(f->editCodice, "TERM01");
    QTest::keyClicks(f->editDescrizione, "Termometro");
    f->editFrequenza->clear();
    QTest::keyClicks(f->editFrequenza, "12");
    f->actSalva->trigger();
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
    f->gridControlli->modello()->scrivi(0, "effettuato", true);
    f->actSalva->trigger();
    EXPECT_EQ(controlli("TERM01"), (QStringList{"2026-05-10T09:00:00+", "2027-05-10T09:00:00"}));
}

TEST_F(FinestraStrumentazioneTest, RegistroTipologieEStampa) {
    // One line per pending control.
    EXPECT_EQ(registro(), (QStringList{"CAL01", "CAL01", "MIC01"}));
    f->ImpostaTipologia(1);
    EXPECT_EQ(registro(), (QStringList{"CAL01"}));
    f->ImpostaTipologia(3);
    EXPECT_EQ(registro(), (QStringList{"MIC01"}));
    f->ImpostaTipologia(0);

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
    EXPECT_EQ(f->DatasetStampa().rowCount(), 3);
    const QString testo = testoPdf(pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(testo.count("CAL01"), 2) << testo.toStdString();
    for (const char* atteso : {"Elenco Strumenti", "Calibro", "SN77", "Micrometro", "Data e ora stampa:", "USER:"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
    EXPECT_TRUE(testo.contains(QDate::currentDate().addDays(30).toString("dd/MM/yyyy"))) << testo.toStdString();
}
