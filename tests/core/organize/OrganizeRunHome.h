#pragma once

#include "agents/AgentRelinker.h"
#include "organize/OrganizeExecutor.h"
#include "support/RelinkHome.h"
#include "support/TempHome.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vellumtide::test {

struct GitRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

// The real git in `folder`; the repository builder runs in the folder it made, which a move takes away.
inline GitRun gitIn(const QString& folder, const QStringList& arguments)
{
    QProcess git;
    git.start(QStringLiteral("/usr/bin/git"), QStringList { "-C", folder } + arguments);
    if (!git.waitForFinished(30'000)) return {};
    return { git.exitCode(), QString::fromUtf8(git.readAllStandardOutput()),
        QString::fromUtf8(git.readAllStandardError()) };
}

// A home with ~/Code and what the executor needs to run and undo there: its journal, a relinker that
// finds no agent at work, and no program working in any folder.
class OrganizeRunHome : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        code = home.makeDir("Code");
        setup.journal = OrganizeJournal::in(home.path());
        setup.home = home.path();
        setup.workingProcesses = [] { return ProcessLister::WorkingProcesses {}; };
    }

    // `path` ready to move into the group of ~/Code.
    OrganizeEntry ready(const QString& path, const QString& group = "other")
    {
        return { { path, false, std::nullopt, std::nullopt, false, false, {} }, group, code,
            { OrganizeStatus::Ready {} } };
    }

    TempHome home;
    AgentRelinker relinker { AgentLocations(home.path()), noAgentRunning() };
    QString code;
    OrganizeExecutor::Setup setup;
};

} // namespace vellumtide::test
