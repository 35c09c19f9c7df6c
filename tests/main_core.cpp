/*
 * Lets GoogleTest take its own flags out of the arguments before Qt reads them, then exits with
 * the result of runTests().
 */
#include "support/ScopedTimeZone.h"
#include "support/TestProgram.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    vellumtide::test::ScopedTimeZone::pinForTestProgram();
    QCoreApplication app(argc, argv);
    return vellumtide::test::runTests();
}
