#pragma once

#include "support/TempHome.h"

#include <QString>
#include <gtest/gtest.h>

namespace vellumtide::test {

// A test of moves to the Trash in a fresh home (TempHome): `root`, the folder a batch is scanned within, made
// at `rootPath` in the home, and, where `outsidePath` is given, `outside`, a folder beside it that no batch
// may reach. A suite's own SetUp calls this one's first.
class TrashHomeTest : public ::testing::Test {
protected:
    explicit TrashHomeTest(QString rootPath, QString outsidePath = {});

    void SetUp() override;

    QString homeTrash() const { return home.dataHome() + "/Trash"; }

    TempHome home;
    QString root;
    QString outside;

private:
    QString m_rootPath;
    QString m_outsidePath;
};

} // namespace vellumtide::test
