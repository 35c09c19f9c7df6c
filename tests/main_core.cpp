#include "support/ScopedTimeZone.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    vellumtide::test::ScopedTimeZone::pinForTestProgram();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
