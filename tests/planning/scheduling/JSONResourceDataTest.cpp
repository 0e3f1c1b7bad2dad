/*
 * Checks how the JSON texts of the scheduling queries become plain values, including texts that
 * are incomplete or malformed. TResourceDayData reads one object for a machine's day, while
 * TDatiAssegnazioneOperatore reads an array and folds it into one total. Bad input gives default
 * values instead of an exception, so the painting code can use the results directly. ColoreTurno
 * maps a shift index to its colour.
 */
#include "planning/scheduling/JSONResourceData.h"
#include <gtest/gtest.h>

namespace {

TEST(TResourceDayData, NumeriInteriOValorePredefinito) {
    struct Caso { const char* json; int turni; int allocati; };
    // The default depends on the field: an unusable number of shifts becomes 1, unusable seconds
    // become 0. A string of digits is accepted, so "3600" reads as 3600, while a fraction such as
    // 1.5 seconds is rejected rather than rounded.
    for (auto [json, turni, allocati] : {
             Caso{R"({"numero_turni": null, "secondi_allocati": 7200})", 1, 7200},
             Caso{R"({"numero_turni": 2.5, "secondi_allocati": "3600"})", 1, 3600},
             Caso{R"({"numero_turni": 3, "secondi_allocati": 1.5})", 3, 0},
             Caso{R"({"numero_turni": "", "secondi_allocati": "x"})", 1, 0},
         }) {
        const TResourceDayData d{QString::fromUtf8(json)};
        EXPECT_EQ(d.numero_turni, turni) << json;
        EXPECT_EQ(d.secondi_allocati, allocati) << json;
    }
}

TEST(TResourceDayData, LeggeTuttiICampiEIgnoraUnTestoRotto) {
    const TResourceDayData d(R"({"codice_risorsa_tecnologica": "T1", "data_riferimento": "2026-03-02",
        "secondi_disponibilita": 21600, "secondi_allocati": 7200, "secondi_disponibilita_totale": 28800,
        "numero_turni": 2, "tempo_operatore_t1": 3600, "tempo_operatore_t2": 1800, "tempo_operatore_t3": 0})");
    EXPECT_EQ(d.codice_risorsa_tecnologica, "T1");
    EXPECT_EQ(d.data_riferimento, QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    EXPECT_EQ(d.secondi_disponibilita_totale, 28800);
    EXPECT_EQ(d.tempoOperatore(1), 3600);
    EXPECT_EQ(d.tempoOperatore(2), 1800);
    // Shifts run from 1 to 3; asking for a fourth gives 0 instead of failing.
    EXPECT_EQ(d.tempoOperatore(4), 0);

    const TResourceDayData rotto("{non json");
    // When the text can't be parsed the field stays 0, not the 1 used for a bad value inside valid
    // JSON. turniDisegnati() raises it to 1, so drawing code should call that instead of reading
    // the field.
    EXPECT_EQ(rotto.numero_turni, 0);
    EXPECT_EQ(rotto.turniDisegnati(), 1);
    EXPECT_FALSE(rotto.data_riferimento.isValid());
}

TEST(TDatiAssegnazioneOperatore, SommaArrotondataAOgniPasso) {
    const TDatiAssegnazioneOperatore due(R"([
        {"id_operatore": 4, "turno": 2, "codice_bolla_lavoro": "B10", "percentuale_uomo": 50, "tempo_allocazione": 3600},
        {"id_operatore": 4, "turno": 3, "codice_bolla_lavoro": "B20", "percentuale_uomo": 100, "tempo_allocazione": 7200}])");
    // Each time is weighted before it is added: 3600 x 50 % + 7200 x 100 % = 9000. The shift,
    // operator and ticket come from the first element, even though the second has another shift
    // and ticket.
    EXPECT_EQ(due.secondi_allocati, 9000);
    EXPECT_EQ(due.turno, 2);
    EXPECT_EQ(due.id_operatore, 4);
    EXPECT_EQ(due.codice_bolla_lavoro, "B10");

    // 22.5 -> 22, then 44.5 -> 44: ties go to the even second.
    const TDatiAssegnazioneOperatore pari(R"([
        {"id_operatore": 1, "turno": 1, "codice_bolla_lavoro": "B", "percentuale_uomo": 50, "tempo_allocazione": 45},
        {"id_operatore": 1, "turno": 1, "codice_bolla_lavoro": "B", "percentuale_uomo": 50, "tempo_allocazione": 45}])");
    // Adding first and rounding once would give 45, so this value pins the rounding to each step.
    EXPECT_EQ(pari.secondi_allocati, 44);

    const TDatiAssegnazioneOperatore turnoNonIntero(R"([{"turno": 1.5, "percentuale_uomo": null, "tempo_allocazione": 60}])");
    EXPECT_EQ(turnoNonIntero.turno, 1);
    // A null percentage counts as 0, so the 60 seconds add nothing to the total.
    EXPECT_EQ(turnoNonIntero.secondi_allocati, 0);

    EXPECT_EQ(TDatiAssegnazioneOperatore("").turno, 0);
    EXPECT_EQ(TDatiAssegnazioneOperatore("").secondi_allocati, 0);
}

TEST(ColoreTurno, TreColoriDaZero) {
    // The index starts at 0, one below the shift number users see. An index past the third colour,
    // such as 7, takes the third.
    EXPECT_EQ(ColoreTurno(0), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(ColoreTurno(1), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(ColoreTurno(2), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(ColoreTurno(7), QColor(0xA6, 0xCA, 0xF0));
}

}  // namespace
