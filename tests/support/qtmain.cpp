// Test runner: one QApplication (offscreen in CI) and the container unit for all tests.
#include <gtest/gtest.h>

#include <QApplication>

#include "container/hhfs.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    hhfs::HHFS_Initialize();
    int rc = RUN_ALL_TESTS();
    hhfs::HHFS_Finalize();
    return rc;
}
