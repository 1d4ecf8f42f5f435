// Test runner: the shared guarded application (offscreen in CI) for all tests.
#include <gtest/gtest.h>

#include "qtui/guard.h"
#include "tests/qtui/unknowntext.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qtui::TGuardedApplication app(argc, argv, QString::fromLatin1(qtuitest::SUnknown));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
