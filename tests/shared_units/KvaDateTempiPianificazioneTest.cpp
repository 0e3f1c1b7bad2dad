/*
 * Checks the text made from a value worth 2.5 days per unit: seconds are dropped, units equal to
 * zero are left out and each unit written ends with a space.
 */
#include "shared_units/KvaDate.h"
#include <gtest/gtest.h>

TEST(KvaDateTempiPianificazione, FormattaTempo) {
    struct Caso {
        const char* x;
        const char* atteso;
    };
    // 1 -> 2.5 days; 0.01 -> 0.025 days = 36 minutes; 0.5 -> 1.25 days;
    // 0.0001 -> 21.6 seconds, no whole minute.
    for (auto [x, atteso] : {Caso{"1", "2gg 12h "}, {"0", ""}, {"0.01", "36m "}, {"0.5", "1gg 6h "},
                             {"0.41", "1gg 36m "}, {"0.4225", "1gg 1h 21m "}, {"0.0001", ""}, {"2", "5gg "}}) {
        EXPECT_EQ(KvaDate::FormattaTempo(Decimal(x)), QString(atteso)) << x;
    }
}
