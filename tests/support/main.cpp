// Entry of every test program: the program's application object on the
// offscreen platform, so windows can be created and driven without a screen
// and an exception leaving an event handler reaches the program's handler.
#include "core/KvaApplication.h"
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    KvaApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
