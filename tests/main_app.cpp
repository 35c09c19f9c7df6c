#include "support/ScopedTimeZone.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Widget tests need no display; set before the application object exists.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    vellumtide::test::ScopedTimeZone::pinForTestProgram();
    QApplication app(argc, argv);
    return vellumtide::test::runTests();
}
