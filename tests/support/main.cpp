// Entry of every test program: the program's application object on the
// offscreen platform, so windows can be created and driven without a screen
// and an exception leaving an event handler reaches the program's handler,
// with the client's clock on the sessions' zone.
#include "core/KvaApplication.h"
#include <gtest/gtest.h>
#include <ctime>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests' own "today" (QDate::currentDate) is the sessions' one at any
    // hour of the machine running them; a test that wants a client on
    // another day sets its zone itself (FusoDelClient).
    qputenv("TZ", "Europe/Rome");
    tzset();
    KvaApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
