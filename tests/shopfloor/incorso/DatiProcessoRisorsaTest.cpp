// The monitor's process-data panel against values written by a stand-in of
// the acquisition service from its own session.
#include "core/grid/KvaGriglia.h"
#include "shopfloor/incorso/TFrameDatiProcessoRisorsa.h"
#include "shopfloor/incorso/datiProcessoRisorsa.h"
#include "support/DbTest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QLineSeries>
#include <QRadioButton>

namespace dpr = datiProcessoRisorsa;

namespace {

// What the acquisition service does: tags of a machine and their history,
// written from a second connection.
class ServizioAcquisizioneProva {
public:
    // Takes ownership of the connection and keeps it for its whole life, so all its writes go
    // through that one session.
    explicit ServizioAcquisizioneProva(std::unique_ptr<Connection> db) : db_(std::move(db)) {}
    // Registers a tag for a machine with its latest value, stamped with the server's time. The
    // history is separate and is filled by valore.
    void tag(const QString& nome, const QString& risorsa, const QString& ultimo) {
        db_->exec("INSERT INTO dati_processo.configurazione_acquisizione (nome_acquisizione, risorsa_tecnologica,"
                  " ultimo_valore_stringa, data_ora_ultimo_valore) VALUES (:n, :r, :u, localtimestamp)",
                  {{"n", nome}, {"r", risorsa}, {"u", ultimo}});
    }
    // The age in minutes is counted back from the database clock, so it does not depend on the
    // clock of the test machine.
    void valore(const QString& nome, const QString& valore, int minutiFa) {
        db_->exec("INSERT INTO dati_processo.storico_acquisizione (nome_acquisizione, timestamp_acquisizione, valore)"
                  " VALUES (:n, CAST(localtimestamp - make_interval(mins => :m) AS timestamp), :v)",
                  {{"n", nome}, {"m", minutiFa}, {"v", valore}});
    }

private:
    std::unique_ptr<Connection> db_;
};

// Fixture with one machine, two tags of its own and a history whose ages fall on both sides of one
// hour. The panel is created after the data and set to the last hour; no tag is charted until a
// test calls CambiaTag.
class DatiProcesso : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica) VALUES ('PRESSA1')");
        servizio = std::make_unique<ServizioAcquisizioneProva>(altraConnessione());
        servizio->tag("TEMP.1", "PRESSA1", "81.5");
        servizio->tag("STATO", "PRESSA1", "ON");
        // This tag is not assigned to PRESSA1 and must not appear in its list.
        servizio->tag("ALTRA", "", "0");
        // One minute too old for the one-hour interval, but inside the two hours chosen by the
        // range test.
        servizio->valore("TEMP.1", "80", 61);
        servizio->valore("TEMP.1", "81.5", 30);
        servizio->valore("TEMP.1", "-2", 10);
        servizio->valore("STATO", "ON", 20);
        servizio->valore("STATO", "OFF", 5);
        f = std::make_unique<TFrameDatiProcessoRisorsa>();
        f->ImpostaRisorsa("PRESSA1");
        // Looked up by caption, so the position in the list does not matter, but the text must
        // match one of the interval captions.
        f->cbIntervallo->setCurrentIndex(f->cbIntervallo->findText("1 ora"));
    }
    // Reads from the top row down, so comparing the result also checks the order of the rows.
    QStringList valoriTabella() {
        QStringList v;
        for (int i = 0; i < f->Tabella().rowCount(); ++i) v << f->Tabella().at(i, "valore").asString();
        return v;
    }
    std::unique_ptr<ServizioAcquisizioneProva> servizio;
    std::unique_ptr<TFrameDatiProcessoRisorsa> f;
};

}  // namespace

TEST(DatiProcessoRegole, IntervalliNomiEGradini) {
    QStringList didascalie;
    for (const auto& i : dpr::intervalli()) didascalie << i.didascalia;
    EXPECT_EQ(didascalie, (QStringList{"1 min", "5 min", "15 min", "30 min", "1 ora", "2 ore", "6 ore", "12 ore",
                                       "24 ore"}));
    // Dot, blank and dollar sign each become an underscore. Neighbouring ones are not merged,
    // hence the two in a row.
    EXPECT_EQ(dpr::nomeSerie("Temp. forno$1"), "Temp__forno_1");
}

TEST_F(DatiProcesso, TagDellaRisorsaInSolaLettura) {
    ASSERT_EQ(f->Tag().rowCount(), 2);
    // The tags are sorted by name: STATO was added after TEMP.1 and still comes first.
    EXPECT_EQ(f->Tag().at(0, "nome_acquisizione").asString(), "STATO");
    EXPECT_TRUE(f->gridTag->modello()->solaLettura());
    f->ImpostaRisorsa("NESSUNA");
    EXPECT_EQ(f->Tag().rowCount(), 0);
}

TEST_F(DatiProcesso, UnaOraSonoGliUltimiSessantaMinuti) {
    // The reference time comes from the database. The period's length must be exact, while its end
    // may differ by up to 2 seconds for the time that passes between the calls.
    const QDateTime adesso = db().scalar<QDateTime>("SELECT CAST(localtimestamp AS timestamp(0))");
    const KvaDate::Periodo p = f->Periodo();
    EXPECT_EQ(p.dal.secsTo(p.al), 3600);
    EXPECT_LE(std::abs(p.al.secsTo(adesso)), 2);

    f->CambiaTag("TEMP.1");
    // The series is looked up by the tag's real name, although it shows the cleaned one.
    QLineSeries* s = f->Serie("TEMP.1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), "TEMP_1");
    ASSERT_EQ(s->count(), 2);   // the value of 61 minutes ago is out
    EXPECT_DOUBLE_EQ(s->at(0).y(), 81.5);
    EXPECT_DOUBLE_EQ(s->at(1).y(), -2);
    // The chart runs from oldest to newest, the opposite of the table.
    EXPECT_LT(s->at(0).x(), s->at(1).x());
    EXPECT_EQ(valoriTabella(), (QStringList{"-2", "81.5"}));   // newest first

    // "Mostra Punti": steps, with rectangle markers.
    f->ckMostraPunti->setChecked(true);
    // The added point carries the old value up to the time of the new one: 81.5 at the first time,
    // 81.5 at the second, then -2 at the second, which draws a vertical step.
    ASSERT_EQ(s->count(), 3);
    EXPECT_DOUBLE_EQ(s->at(1).x(), s->at(2).x());
    EXPECT_DOUBLE_EQ(s->at(1).y(), 81.5);
    EXPECT_FALSE(s->lightMarker().isNull());
    f->ckMostraPunti->setChecked(false);
    EXPECT_TRUE(s->lightMarker().isNull());

    // A value written meanwhile by the service is in the next refresh.
    servizio->valore("TEMP.1", "90", 0);
    f->Aggiorna();
    // The two values in the hour plus the new one. The series is refilled in place, so the pointer
    // taken before stays valid.
    EXPECT_EQ(s->count(), 3);
}

TEST_F(DatiProcesso, ValoriNonNumericiSoloInTabellaEUltimoTagTolto) {
    f->CambiaTag("STATO");
    ASSERT_NE(f->Serie("STATO"), nullptr);
    // Text such as ON cannot be plotted, so the tag has a series without points while its values
    // still reach the table.
    EXPECT_EQ(f->Serie("STATO")->count(), 0);
    EXPECT_EQ(valoriTabella(), (QStringList{"OFF", "ON"}));

    f->CambiaTag("TEMP.1");
    EXPECT_EQ(f->TagGraficati(), (QStringList{"STATO", "TEMP.1"}));
    // The table gathers both tags, two values each, and the tags are listed in the order in which
    // they were clicked.
    EXPECT_EQ(f->Tabella().rowCount(), 4);
    EXPECT_EQ(f->grafico->series().size(), 2);

    // A second click takes the tag off again: the chart is as it was.
    f->CambiaTag("TEMP.1");
    EXPECT_EQ(f->TagGraficati(), QStringList{"STATO"});
    EXPECT_EQ(f->grafico->series().size(), 1);
    f->CambiaTag("STATO");
    EXPECT_TRUE(f->TagGraficati().isEmpty());
    EXPECT_EQ(f->Tabella().rowCount(), 0);
}

TEST_F(DatiProcesso, IntervalloScelto) {
    f->CambiaTag("TEMP.1");
    EXPECT_EQ(f->rbIntervalloScelto->text(), "Specifica Range");
    f->rbIntervalloScelto->setChecked(true);
    EXPECT_TRUE(f->editDal->isEnabled());
    EXPECT_FALSE(f->cbIntervallo->isEnabled());
    // The chosen range starts out as the hour that was showing.
    EXPECT_EQ(f->editDal->dateTime().secsTo(f->editAl->dateTime()), 3600);
    // Two hours back from the end takes in the value of 61 minutes ago, so three points are
    // expected instead of two.
    f->editDal->setDateTime(f->editAl->dateTime().addSecs(-2 * 3600));
    f->Aggiorna();
    EXPECT_EQ(f->Serie("TEMP.1")->count(), 3);
    // Going back to the latest values swaps which controls are enabled.
    f->rbMostraUltimi->setChecked(true);
    EXPECT_FALSE(f->editDal->isEnabled());
    EXPECT_TRUE(f->cbIntervallo->isEnabled());
}
