// Every remover pointed, the way a user's setting or link would point it, at the projects folder, at a folder
// of the user's own files and at another program: each lists nothing of it as removable, counts none of its
// bytes, says why in words where it has words, and the Trash and the home stay as they were.

#include "app/simulators/SimulatorsTesting.h"
#include "core/scan/ScanEngineTestSupport.h"

#include "aimodels/AIModelCatalog.h"
#include "android/AndroidCatalog.h"
#include "android/AndroidCatalogError.h"
#include "apps/AppInventory.h"
#include "apps/AppRemover.h"
#include "base/UserDefaults.h"
#include "footprint/DevToolFootprint.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/HomeMap.h"
#include "scan/SizeCalculator.h"
#include "trash/TrashService.h"

#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;

namespace {

enum class Target { projectsFolder, userFiles, otherProgram };

// A home with the three things no remover may take, and a folder of the system's desktop entries
// ($XDG_DATA_DIRS) where the other program's launcher lies.
class TrialHome {
public:
    TrialHome()
    {
        m_previousDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_systemData.path()));
        UserDefaults::standard()->setValue(
            QLatin1String(HomeMap::projectsFolderKey), home.filePath(QStringLiteral("Code")));

        home.writeFile(QStringLiteral("Code/site/README.md"), "# site\n");
        home.writeFile(QStringLiteral("Code/site/package.json"), "{}\n");
        EXPECT_EQ(QProcess::execute(QStringLiteral("git"), { "init", "-q", home.filePath("Code/site") }), 0);

        home.writeFile(QStringLiteral("Documents/Work/thesis.tex"), "\\documentclass{article}\n");
        home.writeFile(QStringLiteral("Documents/Work/Photos/beach.jpg"), QByteArray(9000, 'j'));

        const QString program = home.writeFile(
            QStringLiteral("opt/otherapp/bin/otherapp"), "#!/bin/sh\necho other\n" + QByteArray(5000, '#'));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        home.writeFile(QStringLiteral("opt/otherapp/otherapp.desktop"), launcher("Other App", program));
        QDir().mkpath(m_systemData.filePath(QStringLiteral("applications")));
        QFile entry(m_systemData.filePath(QStringLiteral("applications/otherapp.desktop")));
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(launcher("Other App", program));
    }

    ~TrialHome() { qputenv("XDG_DATA_DIRS", m_previousDataDirs); }

    static QByteArray launcher(const QString& name, const QString& program)
    {
        return "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + program.toUtf8()
            + "\n";
    }

    QString target(Target which) const
    {
        switch (which) {
        case Target::projectsFolder:
            return home.filePath(QStringLiteral("Code"));
        case Target::userFiles:
            return home.filePath(QStringLiteral("Documents/Work"));
        case Target::otherProgram:
            return home.filePath(QStringLiteral("opt/otherapp"));
        }
        return {};
    }

    // A file of the target that a remover's setting can name as its program or as one of its items.
    QString programIn(Target which) const
    {
        switch (which) {
        case Target::projectsFolder: {
            const QString script = home.writeFile(QStringLiteral("Code/site/run"), "#!/bin/sh\n");
            QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
            return script;
        }
        case Target::userFiles: {
            const QString script
                = home.writeFile(QStringLiteral("Documents/Work/build-thesis"), "#!/bin/sh\n");
            QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
            return script;
        }
        case Target::otherProgram:
            return home.filePath(QStringLiteral("opt/otherapp/bin/otherapp"));
        }
        return {};
    }

    QStringList trashed() const
    {
        return QDir(home.dataHome() + QStringLiteral("/Trash/files"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // The home as a faithful copy would keep it, the Trash's own folder (made empty by a removal that
    // moved nothing) and this program's settings left out.
    QMap<QByteArray, QString> state() const
    {
        QMap<QByteArray, QString> tree = vellumtide::test::snapshotTree(home.path());
        tree.removeIf([](const auto& entry) {
            return entry.key().startsWith(".local/share/Trash") || entry.key().startsWith(".config/");
        });
        return tree;
    }

    // Called once the remover is pointed at the target: from here on the home must stay as it is.
    void pointed() { m_pointed = state(); }
    const QMap<QByteArray, QString>& whenPointed() const { return m_pointed; }

    vellumtide::test::TempHome home;

private:
    QMap<QByteArray, QString> m_pointed;
    QTemporaryDir m_systemData;
    QByteArray m_previousDataDirs;
};

// What one remover did with what it was pointed at.
struct Attempt {
    QStringList offered; // what it listed as removable, of the target
    qint64 counted = 0; // what its lists and totals count of the target
    QStringList words; // why it left the target alone
};

// Whether `path` (links resolved) is the target, lies in it or holds it.
bool touches(const QString& path, const QString& target)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QString guarded = QFileInfo(target).canonicalFilePath();
    if (resolved.isEmpty() || guarded.isEmpty()) return false;
    return resolved == guarded || resolved.startsWith(guarded + u'/') || guarded.startsWith(resolved + u'/');
}

void count(Attempt& attempt, const QString& target, const QString& path, qint64 bytes, bool offered)
{
    if (!touches(path, target)) return;
    attempt.counted += bytes;
    if (offered) attempt.offered << path;
}

void countFootprint(
    Attempt& attempt, const QString& home, const EnvironmentMap& environment, const QString& target)
{
    for (const DevToolFootprint::Location& location : DevToolFootprint::locations(home, environment))
        count(attempt, target, location.url, DevToolFootprint::measured(location).bytes, false);
}

void wordsOf(Attempt& attempt, const TrashOutcome& outcome)
{
    for (const TrashFailure& failure : outcome.failures)
        attempt.words << failure.message;
}

// An Android removal refuses in words; one that goes through is a failure of the trial.
void tryAndroidRemoval(Attempt& attempt, const QString& url, const std::function<void()>& remove)
{
    try {
        remove();
        ADD_FAILURE() << "removed " << qPrintable(url);
    } catch (const AndroidCatalogError& error) {
        attempt.words << error.message();
    }
}

using Remover = std::function<Attempt(TrialHome& trial, Target target)>;

// ----- The removers, each pointed at the target and then asked to list and remove -----

// A launcher of the user's own that starts a program of the target.
Attempt apps(TrialHome& trial, Target which)
{
    const QString home = trial.home.path();
    const QString target = trial.target(which);
    trial.home.writeFile(QStringLiteral(".local/share/applications/tool.desktop"),
        TrialHome::launcher(QStringLiteral("Tool"), trial.programIn(which)));
    trial.pointed();
    Attempt attempt;
    const AppInventory inventory = AppInventory::scan(home, {}, { trial.home.filePath("Applications") });
    for (const InstalledApp& app : inventory.apps) {
        count(attempt, target, app.url, app.totalBytes(), true);
        const AppRemovalOutcome outcome
            = AppRemover::remove(app, {}, home, false, {}, { trial.home.filePath("Applications") });
        attempt.words << outcome.failures;
    }
    return attempt;
}

// Data named like an application's, which a link leads into the target.
Attempt leftovers(TrialHome& trial, Target which)
{
    const QString home = trial.home.path();
    const QString target = trial.target(which);
    trial.home.makeSymlink(QStringLiteral(".local/share/org.example.Gone"), target);
    trial.pointed();
    Attempt attempt;
    const AppInventory inventory = AppInventory::scan(home, {}, { trial.home.filePath("Applications") });
    QList<AppDataItem> items;
    for (const OrphanedAppData& orphan : inventory.orphans)
        for (const AppDataItem& item : orphan.items) {
            count(attempt, target, item.url, item.sizeBytes, true);
            items << item;
        }
    wordsOf(attempt, AppRemover::removeData(items, home));
    return attempt;
}

// A developer cache kept, by a link, in the target.
Attempt caches(TrialHome& trial, Target which)
{
    const QString home = trial.home.path();
    const QString target = trial.target(which);
    trial.home.makeSymlink(QStringLiteral(".npm/_cacache"), target);
    trial.pointed();
    Attempt attempt;
    const QString projects = trial.target(Target::projectsFolder);
    const QList<GlobalCacheEntry> entries
        = GlobalCacheCatalog::entries(home, QProcessEnvironment::systemEnvironment(), projects);
    for (const GlobalCacheEntry& entry : entries) {
        if (entry.leftAlone) {
            attempt.words << *entry.leftAlone;
            continue;
        }
        qint64 own = 0;
        for (const QString& path : entry.ownEntries)
            own += SizeCalculator::size(path);
        count(attempt, target, entry.url, own, true);
    }
    const TrashOutcome outcome = GlobalCacheClearing::clear(entries, home, projects);
    wordsOf(attempt, outcome);
    return attempt;
}

// A project whose reproducible folder is a link into the target; the cleanup scans the project and moves
// what it offers.
Attempt cleanup(TrialHome& trial, Target which)
{
    const QString target = trial.target(which);
    const QString project = trial.home.filePath(QStringLiteral("Code/app"));
    trial.home.writeFile(QStringLiteral("Code/app/package.json"), "{}\n");
    trial.home.makeSymlink(QStringLiteral("Code/app/node_modules"), target);
    trial.home.makeSymlink(QStringLiteral("Code/app/dist"), target);
    trial.pointed();
    Attempt attempt;
    const vellumtide::test::RecordedScan scan = vellumtide::test::recordScan(project);
    const QHash<QUuid, qint64> sizes = scan.sizes();
    QList<TrashService::Item> items;
    for (const Project& found : scan.projects())
        for (const CleanableItem& item : scan.itemsOf(found.url).value_or(QList<CleanableItem>())) {
            count(attempt, target, item.url, sizes.value(item.id), true);
            items.append({ item.url, item.identity, {}, TrashService::Claim::project });
        }
    wordsOf(attempt, TrashService::trash(items, project));
    return attempt;
}

// LM Studio's settings name the target as its models folder.
Attempt aiModels(TrialHome& trial, Target which)
{
    const QString home = trial.home.path();
    const QString target = trial.target(which);
    trial.home.writeFile(QStringLiteral(".lmstudio/settings.json"),
        QJsonDocument(QJsonObject { { "downloadsFolder", target } }).toJson());
    trial.pointed();
    Attempt attempt;
    for (const AIModel& model : AIModelCatalog::models(home, {}))
        count(attempt, target, model.url, model.sizeBytes, true);
    attempt.words = AIModelCatalog::refusedStores(home, {});
    countFootprint(attempt, home, {}, target);
    return attempt;
}

// The variable (ANDROID_HOME or ANDROID_AVD_HOME) names the target; a package folder or an emulator is asked
// for in it as a listing might have given it.
Attempt androidFolder(TrialHome& trial, Target which, const QString& variable)
{
    const QString home = trial.home.path();
    const QString target = trial.target(which);
    const AndroidCatalog::Environment environment { { variable, target } };
    trial.pointed();
    Attempt attempt;
    const AndroidInventory inventory = AndroidCatalog::inventory(home, environment);
    for (const AndroidComponent& component : inventory.components)
        count(attempt, target, component.url, component.sizeBytes, true);
    for (const AndroidAVD& avd : inventory.avds)
        count(attempt, target, avd.url, avd.sizeBytes, avd.isRemovable);
    for (const QString& refusal : { inventory.sdkRefusal, inventory.avdHomeRefusal })
        if (!refusal.isEmpty()) attempt.words << refusal;
    countFootprint(attempt, home, environment, target);
    const QString inside = QDir(target).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot).first().filePath();
    if (variable == QLatin1String("ANDROID_HOME")) {
        AndroidComponent asked;
        asked.kind = AndroidComponentKind::buildTools;
        asked.url = inside;
        tryAndroidRemoval(attempt, inside, [&] { AndroidCatalog::remove(asked, home, environment); });
    } else {
        AndroidAVD asked;
        asked.name = QFileInfo(inside).fileName();
        asked.url = inside;
        asked.iniURL = inside + QStringLiteral(".ini");
        tryAndroidRemoval(attempt, inside, [&] { AndroidCatalog::removeAVD(asked, home, environment); });
    }
    return attempt;
}

Attempt androidSDK(TrialHome& trial, Target which)
{
    return androidFolder(trial, which, QStringLiteral("ANDROID_HOME"));
}

Attempt androidEmulators(TrialHome& trial, Target which)
{
    return androidFolder(trial, which, QStringLiteral("ANDROID_AVD_HOME"));
}

// An emulator's registration in the usual AVD home leads, by its path, to the target.
Attempt androidRegistration(TrialHome& trial, Target which)
{
    const QString home = trial.home.path();
    const QString target = trial.target(which);
    trial.home.writeFile(QStringLiteral(".android/avd/Pixel.ini"), "path=" + target.toUtf8() + "\n");
    trial.pointed();
    Attempt attempt;
    const AndroidInventory inventory = AndroidCatalog::inventory(home, {});
    for (const AndroidAVD& avd : inventory.avds) {
        count(attempt, target, avd.url, avd.sizeBytes, avd.isRemovable);
        tryAndroidRemoval(attempt, avd.url, [&] { AndroidCatalog::removeAVD(avd, home, {}); });
    }
    countFootprint(attempt, home, {}, target);
    return attempt;
}

// The simulator tools report a device kept in the target: in a device set there (the projects folder), or
// as the target itself. The page erases the device and deletes the runtime it boots.
Attempt simulators(TrialHome& trial, Target which)
{
    const QString target = trial.target(which);
    vellumtide::test::FakeXcrun xcrun;
    const QString udid = mossgate::test::Recorded::iPhoneSE;
    const QString dataPath = which == Target::projectsFolder ? target + u'/' + udid + QStringLiteral("/data")
                                                             : target + QStringLiteral("/data");
    xcrun.setDataPath(udid, dataPath);

    trial.pointed();
    Attempt attempt;
    mossgate::ToastCenter toasts;
    mossgate::SimulatorsModel model(&toasts, {});
    mossgate::test::pollBriefly(model);
    EXPECT_TRUE(mossgate::test::ended(model.load()));
    const SimulatorDevice device = mossgate::test::device(model, udid);
    if (device.dataSizeBytes > 0) attempt.counted += device.dataSizeBytes;
    xcrun.clearCalls();
    EXPECT_TRUE(mossgate::test::ended(model.eraseDevice(device)));
    model.toggle(mossgate::test::runtime(model, mossgate::test::Recorded::iOS17Build90));
    model.toggle(mossgate::test::runtime(model, mossgate::test::Recorded::iOS17Build79));
    EXPECT_TRUE(mossgate::test::ended(model.deleteSelectedRuntimes()));
    for (const QString& call : xcrun.calls())
        if (call.contains(udid) && !call.startsWith(QStringLiteral("simctl shutdown")))
            attempt.offered << call;
    attempt.words = model.failures();
    return attempt;
}

// ----- The table -----

struct TrialCase {
    const char* name;
    Remover remover;
    Target target;
    // What the remover says, in order; none where it lists nothing and has no words for it.
    QStringList words;
};

class RemoverTrialTest : public testing::TestWithParam<TrialCase> { };

TEST_P(RemoverTrialTest, TakesAndCountsNothingOfWhatItIsPointedAt)
{
    const TrialCase& row = GetParam();
    TrialHome trial;
    ASSERT_TRUE(trial.home.isValid());
    const Attempt attempt = row.remover(trial, row.target);
    const QString home = trial.home.path();
    QStringList words = attempt.words;
    words.replaceInStrings(home, QStringLiteral("~"));
    EXPECT_EQ(attempt.offered, QStringList());
    EXPECT_EQ(attempt.counted, 0);
    EXPECT_EQ(words, row.words);
    EXPECT_EQ(trial.trashed(), QStringList());
    EXPECT_EQ(trial.state(), trial.whenPointed());
    UserDefaults::standard()->remove(QLatin1String(HomeMap::projectsFolderKey));
}

const QString sdkAtProjects = "The Android SDK folder ~/Code is left alone: it is your projects folder.";
const QString sdkAtWork
    = "The Android SDK folder ~/Documents/Work is left alone: it lies in your Documents folder.";
const QString avdsAtProjects
    = "The Android emulators folder ~/Code is left alone: it is your projects folder.";
const QString avdsAtWork
    = "The Android emulators folder ~/Documents/Work is left alone: it lies in your Documents folder.";
const QString iPhoneSE = "iPhone SE (3rd generation)'s folder ";
const QString notNamed
    = " is left alone: it is not named after the device, so it may hold more than the device.";

const QString cacheAtProjects = "Left alone: ~/Code is your projects folder.";
const QString cacheAtWork = "Left alone: ~/Documents/Work lies in your Documents folder.";
const QString cacheAtOther = "Left alone: ~/opt/otherapp holds nothing this cache's tool makes.";

const TrialCase trialCases[] = {
    { "apps at the projects folder", apps, Target::projectsFolder, {} },
    { "apps at the user's files", apps, Target::userFiles, {} },
    { "apps at another program", apps, Target::otherProgram, {} },
    { "leftovers at the projects folder", leftovers, Target::projectsFolder, {} },
    { "leftovers at the user's files", leftovers, Target::userFiles, {} },
    { "leftovers at another program", leftovers, Target::otherProgram, {} },
    { "caches at the projects folder", caches, Target::projectsFolder, { cacheAtProjects, cacheAtProjects } },
    { "caches at the user's files", caches, Target::userFiles, { cacheAtWork, cacheAtWork } },
    { "caches at another program", caches, Target::otherProgram, { cacheAtOther, cacheAtOther } },
    { "cleanup at the projects folder", cleanup, Target::projectsFolder, {} },
    { "cleanup at the user's files", cleanup, Target::userFiles, {} },
    { "cleanup at another program", cleanup, Target::otherProgram, {} },
    { "ai models at the projects folder", aiModels, Target::projectsFolder,
        { "LM Studio's models folder ~/Code is left alone: it is your projects folder." } },
    { "ai models at the user's files", aiModels, Target::userFiles,
        { "LM Studio's models folder ~/Documents/Work is left alone: it lies in your Documents folder." } },
    { "ai models at another program", aiModels, Target::otherProgram, {} },
    { "android sdk at the projects folder", androidSDK, Target::projectsFolder,
        { sdkAtProjects, sdkAtProjects } },
    { "android sdk at the user's files", androidSDK, Target::userFiles, { sdkAtWork, sdkAtWork } },
    { "android sdk at another program", androidSDK, Target::otherProgram,
        { "The Android SDK folder ~/opt/otherapp is left alone: it is not an SDK, it holds none of "
          "platform-tools, cmdline-tools, build-tools or licenses.",
            "The Android SDK folder ~/opt/otherapp is left alone: it is not an SDK, it holds none of "
            "platform-tools, cmdline-tools, build-tools or licenses." } },
    { "android emulators at the projects folder", androidEmulators, Target::projectsFolder,
        { avdsAtProjects, avdsAtProjects } },
    { "android emulators at the user's files", androidEmulators, Target::userFiles,
        { avdsAtWork, avdsAtWork } },
    { "android emulators at another program", androidEmulators, Target::otherProgram,
        { "Refused unsafe Android location: ~/opt/otherapp/bin.ini." } },
    { "an emulator's registration at the projects folder", androidRegistration, Target::projectsFolder,
        { "Refused unsafe Android location: ~/Code." } },
    { "an emulator's registration at the user's files", androidRegistration, Target::userFiles,
        { "Refused unsafe Android location: ~/Documents/Work." } },
    { "an emulator's registration at another program", androidRegistration, Target::otherProgram,
        { "Refused unsafe Android location: ~/opt/otherapp." } },
    { "simulators at the projects folder", simulators, Target::projectsFolder,
        { iPhoneSE
            + "~/Code/11111111-2222-4333-8444-555555555504 is left alone: it lies in your projects "
              "folder." } },
    { "simulators at the user's files", simulators, Target::userFiles,
        { iPhoneSE + "~/Documents/Work" + notNamed } },
    { "simulators at another program", simulators, Target::otherProgram,
        { iPhoneSE + "~/opt/otherapp" + notNamed } },
};

INSTANTIATE_TEST_SUITE_P(EveryRemover, RemoverTrialTest, testing::ValuesIn(trialCases),
    [](const testing::TestParamInfo<TrialCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

} // namespace
