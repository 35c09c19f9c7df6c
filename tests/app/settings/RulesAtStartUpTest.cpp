#include "app/cleanup/ScanSessionFakes.h"
#include "settings/CustomRule.h"
#include "settings/RulesStore.h"
#include "shell/AppModels.h"
#include "shell/ContentView.h"

#include "base/UserDefaults.h"
#include "scan/ArtifactCatalog.h"
#include "support/GitRepoBuilder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
using vellumtide::test::GitRepoBuilder;
using vellumtide::test::TempHome;

namespace {

CustomRule rule(const char* name, bool safe, const char* kind = "cache")
{
    return { QUuid::createUuid(), QString::fromLatin1(name), safe, QString::fromLatin1(kind) };
}

// The items the scan found, by folder name.
QHash<QString, CleanableItem> itemsByName(const ScanSession& session)
{
    QHash<QString, CleanableItem> items;
    for (const QList<CleanableItem>& list : session.itemsByProject())
        for (const CleanableItem& item : list)
            items.insert(item.name, item);
    return items;
}

TEST(RulesAtStartUp, TheFirstScanAfterStartUpAppliesTheSavedRules)
{
    TempHome home;
    GitRepoBuilder repo;
    repo.write("package.json", "{}\n")
        .write(".gitignore", "gen-ignored/\n")
        .write("gen-ignored/out.txt")
        .write("gen-tracked/out.txt")
        .write("gen-safe/out.txt")
        .write("node_modules/left-pad/index.js")
        .commit();
    const auto defaults = UserDefaults::standard();
    defaults->setValue(QStringLiteral("welcomeCompleted"), true);
    defaults->setValue(QLatin1String(RulesStore::key),
        CustomRules::encode({ rule("gen-ignored", false), rule("gen-tracked", false),
            rule("gen-safe", true, "buildOutput"), rule("node_modules", true, "virtualEnv") }));
    defaults->sync();
    ArtifactCatalog::setUserRules({});

    AppModels models(AppModels::Options { .arguments = { QStringLiteral("app"), QStringLiteral("--scan-root"), repo.path() } });
    ContentView content(models, [](QWidget*) { return std::nullopt; });
    content.show();
    ASSERT_TRUE(models.session().rootURL());
    ASSERT_TRUE(settle([&] { return !models.session().isScanning(); }));

    const QHash<QString, CleanableItem> items = itemsByName(models.session());
    ASSERT_TRUE(items.contains(QStringLiteral("gen-ignored"))) << items.keys().join(u',').toStdString();
    EXPECT_EQ(items.value(QStringLiteral("gen-ignored")).confidence, CleanConfidence::safe)
        << "a \"needs gitignore\" rule is safe where git ignores the folder";
    ASSERT_TRUE(items.contains(QStringLiteral("gen-tracked")));
    EXPECT_NE(items.value(QStringLiteral("gen-tracked")).confidence, CleanConfidence::safe);
    ASSERT_TRUE(items.contains(QStringLiteral("gen-safe")));
    EXPECT_EQ(items.value(QStringLiteral("gen-safe")).kind, ArtifactKind::buildOutput);
    ASSERT_TRUE(items.contains(QStringLiteral("node_modules")));
    EXPECT_EQ(items.value(QStringLiteral("node_modules")).kind, ArtifactKind::dependencies)
        << "a built-in name keeps its own kind";
    ArtifactCatalog::setUserRules({});
}

} // namespace
