#pragma once

#include "app/cleanup/ScanSessionFakes.h"
#include "services/FolderPicker.h"
#include "shell/AppModels.h"

#include "base/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WidgetTesting.h"

#include <QDir>

#include <memory>
#include <optional>

namespace mossgate::test {

// The whole set of application models over a fresh home (onboarding already finished) and a scan
// engine that sends what the test scripts. "{home}" in an argument stands for the fresh home.
// `chooser()` answers the folder dialog with `nextChoice`.
class ShellFixture : public testing::Test {
protected:
    explicit ShellFixture(QStringList arguments = {})
    {
        vellumtide::UserDefaults::standard()->setValue(QStringLiteral("welcomeCompleted"), true);
        arguments.replaceInStrings(QStringLiteral("{home}"), home.path());
        m_arguments = QStringList { QStringLiteral("Mossgate_Clean") } + arguments;
        models = makeModels();
    }
    // Work a scan's end started (Organize's look for scattered projects runs programs) ends before the
    // home's variables are put back under it.
    ~ShellFixture() override { drainWork(); }

    // A new set of models over the same fakes, with agent-history builds from `indexLoader`, and restores
    // by `archives` where given.
    std::unique_ptr<AppModels> makeModels(
        AgentsModel::IndexLoader indexLoader = AgentsModel::standardIndexLoader(),
        std::optional<ArchivesModel::Options> archives = std::nullopt)
    {
        return std::make_unique<AppModels>(AppModels::Options { .arguments = m_arguments,
            .scanDependencies = scanDependencies(),
            .agentIndexLoader = std::move(indexLoader),
            // No docker client, whatever this machine has.
            .docker = DockerModelOptions { .service = { .candidates = QStringList {} } },
            .archives = std::move(archives) });
    }
    ScanSession::Dependencies scanDependencies()
    {
        return { engine.starter(), archives.starter(), mounter, pauses.delay(), archives.serverStarter() };
    }

    FolderChooser chooser()
    {
        return [this](QWidget*) {
            ++choices;
            return nextChoice;
        };
    }

    // A folder of the fresh home, made on disk.
    QString folder(const QString& relative) const { return home.makeDir(relative); }

    // Sends a scan's events and its completion to the latest scan, and waits until they are applied.
    void finishScan(std::vector<vellumtide::ScanEvent> events)
    {
        events.emplace_back(std::in_place_type<vellumtide::ScanEvents::ScanCompleted>);
        engine.send(events);
        ASSERT_TRUE(settle([this] { return !models->session().isScanning(); }));
    }

    vellumtide::test::TempHome home;
    FakeScanEngine engine;
    FakeArchive archives;
    std::shared_ptr<FakeShareMounter> mounter = std::make_shared<FakeShareMounter>();
    FakeDelay pauses;
    std::unique_ptr<AppModels> models;
    std::optional<QString> nextChoice;
    int choices = 0;

private:
    QStringList m_arguments;
};

// Three projects under a folder "Code": "big" holds the most reclaimable bytes and was committed to
// recently; "old" is small, unsynced and untouched for a year; "nested" lies inside "big".
struct ProjectsFixture {
    explicit ProjectsFixture(const QString& root)
        : big(makeProject(root + QStringLiteral("/big")))
        , old(makeProject(root + QStringLiteral("/old")))
        , nested(makeProject(root + QStringLiteral("/big/tools"), big.id))
    {
    }

    std::vector<vellumtide::ScanEvent> events() const
    {
        using namespace vellumtide::ScanEvents;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const vellumtide::CleanableItem bigItem = makeItem(big, QStringLiteral("node_modules"));
        const vellumtide::CleanableItem oldItem = makeItem(old, QStringLiteral("build"));
        return { ProjectDiscovered { big }, ProjectDiscovered { old }, ProjectDiscovered { nested },
            ItemsClassified { big.id, { bigItem } }, ItemsClassified { old.id, { oldItem } },
            SizeUpdated { bigItem.id, 5'000'000 }, SizeUpdated { oldItem.id, 2'000 },
            GitStatusUpdated {
                big.id, detailsWith(vellumtide::GitStatus::fullySynced(), {}, now.addDays(-2)) },
            GitStatusUpdated { old.id, detailsWith(vellumtide::GitStatus::dirty(3), {}, now.addDays(-365)) },
            GitStatusUpdated {
                nested.id, detailsWith(vellumtide::GitStatus::aheadOfRemote(1), {}, now.addDays(-30)) } };
    }

    vellumtide::Project big;
    vellumtide::Project old;
    vellumtide::Project nested;
};

} // namespace mossgate::test
