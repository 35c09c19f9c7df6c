#pragma once

#include "organize/OrganizeModel.h"
#include "services/ToastCenter.h"

#include "agents/AgentHistoryIndex.h"
#include "agents/AgentLocations.h"
#include "agents/AgentRelinker.h"
#include "support/AgentRecords.h"
#include "support/GitRepoBuilder.h"
#include "support/PatientBounds.h"
#include "support/RelinkHome.h"
#include "support/SQLiteFixture.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace mossgate::test {

// A home folder as Organize finds it: real git projects that Claude Code and Codex worked in, a project
// a real `sleep` keeps busy, one a .zshrc line points into, a tool folder on the PATH, a project already
// in ~/Code, history whose folder was renamed by hand (and one whose folder is simply gone), and the
// Organize model over it. The model's relinker finds no agent running; the working folders are read from
// /proc.
class OrganizeHome : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.makeDir("Code");
        shop = addRepository("work/shop", "git@example.org:acme/shop.git");
        site = addRepository("old/site", "https://github.com/Owner2/site");
        tool = addRepository("Code/claude/tool", "git@example.org:acme/tool.git");
        busy = home.writeFile("busy/app/package.json", "{}").section('/', 0, -2);
        dots = home.writeFile("dots/env/package.json", "{}").section('/', 0, -2);
        renamed = home.writeFile("notes2/package.json", "{}").section('/', 0, -2);
        home.writeFile("tools/flutter/bin/flutter", "#!/bin/sh\n");
        home.writeFile("tools/flutter/package.json", "{}");
        home.writeFile(".zshrc", "export PATH=\"$HOME/tools/flutter/bin:$PATH\"\ncd $HOME/dots/env\n");
        lostNotes = home.filePath("notes");
        lostWidget = home.filePath("gone/widget");
        claudeSession(shop, "s1");
        claudeSession(tool, "s2");
        claudeSession(lostNotes, "s3");
        vellumtide::test::createCodexDatabase(home.filePath(vellumtide::test::codexDatabase));
        codexThread("t1", site + "/web");
        codexThread("t2", lostWidget);
        codexThread("t3", lostWidget);
    }

    void TearDown() override
    {
        if (sleeper.state() != QProcess::NotRunning) {
            sleeper.kill();
            sleeper.waitForFinished();
        }
    }

    QString addRepository(const QString& relative, const QString& origin)
    {
        vellumtide::test::GitRepoBuilder repo;
        repo.write("README.md", relative.toUtf8()).commit().addRemote("origin", origin);
        const QString target = home.filePath(relative);
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QDir().rename(repo.path(), target));
        return target;
    }

    void claudeSession(const QString& cwd, const QString& id)
    {
        vellumtide::test::writeLines(
            home.filePath(
                ".claude/projects/" + vellumtide::AgentRelinker::claudeProjectKey(cwd) + "/" + id + ".jsonl"),
            { vellumtide::test::summaryLine(), vellumtide::test::cwdLine(cwd) });
    }

    void codexThread(const QString& id, const QString& cwd)
    {
        vellumtide::test::SQLiteFixture database(home.filePath(vellumtide::test::codexDatabase));
        vellumtide::test::insertCodexThread(
            database, {}, { id, cwd, "Thread " + id, 1, 0, QVariant(), "cli" });
    }

    QStringList codexRows()
    {
        vellumtide::test::SQLiteFixture database(home.filePath(vellumtide::test::codexDatabase));
        return database.rows("SELECT id, cwd FROM threads ORDER BY id");
    }

    // Keeps `folder` busy with a real process working there.
    void keepBusy(const QString& folder)
    {
        sleeper.setWorkingDirectory(folder);
        sleeper.start("/bin/sleep", { "120" });
        ASSERT_TRUE(sleeper.waitForStarted());
    }

    OrganizeModel::Options options() const
    {
        OrganizeModel::Options options;
        options.home = home.path();
        options.relinker = std::make_shared<const vellumtide::AgentRelinker>(
            vellumtide::AgentLocations(home.path()), vellumtide::test::noAgentRunning());
        // No case here is about the listing's bound: a loaded machine reading /proc past it would move
        // nothing.
        options.workingProcesses
            = [] { return vellumtide::ProcessLister::workingProcesses(vellumtide::test::kPatientSeconds); };
        return options;
    }

    // A model whose inputs are the agents' index of the home, read afresh at every refresh.
    std::unique_ptr<OrganizeModel> makeModel(OrganizeModel::Options given)
    {
        auto made = std::make_unique<OrganizeModel>(&toasts, std::move(given));
        made->inputs = [path = home.path(), this] {
            return OrganizeModel::Inputs {
                vellumtide::AgentHistoryIndex::load(vellumtide::AgentLocations(path)), scanned
            };
        };
        return made;
    }

    void makeModel() { model = makeModel(options()); }

    // Waits for a refresh (or any operation) to finish: real walks, git, moves and undos, on a machine that
    // may be loaded.
    static bool settle(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(done, static_cast<int>(vellumtide::test::kPatientSeconds * 1000));
    }

    bool refreshed()
    {
        model->refresh();
        return settle([this] { return model->hasLoaded() && !model->isRefreshing(); });
    }

    bool idle()
    {
        return settle([this] { return !model->isRunning() && !model->isRefreshing(); });
    }

    const vellumtide::OrganizeEntry* entry(const QString& path) const
    {
        for (const vellumtide::OrganizeEntry& shown : model->entries())
            if (shown.candidate.path == path) return &shown;
        return nullptr;
    }

    QString toast() const { return toasts.current() ? toasts.current()->message : QString(); }

    QString code() const { return home.filePath("Code"); }

    vellumtide::test::TempHome home;
    ToastCenter toasts;
    QProcess sleeper;
    QStringList scanned;
    std::unique_ptr<OrganizeModel> model;
    QString shop;
    QString site;
    QString tool;
    QString busy;
    QString dots;
    QString renamed;
    QString lostNotes;
    QString lostWidget;
};

} // namespace mossgate::test
