/*
 * Checks how the custom folder rules load from user defaults, save back and reach the process-wide
 * ArtifactCatalog. A test puts raw bytes under the store's key, or leaves it absent, and only then
 * builds a RulesStore, because decoding happens in the constructor. It then compares what the
 * store holds, what the defaults hold and what the catalog recognises. The catalog is static and
 * outlives each store, so the fixture empties it after a test.
 */
#include "settings/RulesStore.h"

#include "base/UserDefaults.h"
#include "scan/ArtifactCatalog.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace vellumtide;

namespace {

const QString ruleID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Call this before building the store under test: a store that already exists has done its reading
// and will not see the new value.
void storeRaw(const QVariant& value)
{
    const auto defaults = UserDefaults::standard();
    defaults->setValue(QLatin1String(RulesStore::key), value);
    defaults->sync();
}

QVariant storedValue(const QString& key = QLatin1String(RulesStore::key))
{
    return UserDefaults::standard()->value(key);
}

// Looks for the marker inside the key names instead of asking the store, so a surplus copy that
// the store does not report would still raise the count.
QStringList setAsideKeys()
{
    return UserDefaults::standard()->allKeys().filter(QStringLiteral(".unreadable-"));
}

class RulesStoreTest : public testing::Test {
protected:
    // A rule left in the catalog by one test would make isKnown() true in the next one.
    ~RulesStoreTest() override { ArtifactCatalog::setUserRules({}); }
    vellumtide::test::TempHome home;
};

struct DecodeCase {
    const char* name;
    QByteArray stored;
    QStringList names; // of the rules kept, in order
    // True when the whole value or one of its elements fails to decode. Rules can be kept at the
    // same time: one_rule_without_kind keeps "out" and still sets the value aside.
    bool setAside;
};

class RulesDecoding : public RulesStoreTest, public testing::WithParamInterface<DecodeCase> { };

TEST_P(RulesDecoding, KeepsEveryReadableRuleAndSetsTheRestAside)
{
    storeRaw(GetParam().stored);
    const RulesStore store;
    QStringList names;
    for (const CustomRule& rule : store.rules())
        names << rule.name;
    EXPECT_EQ(names, GetParam().names);
    EXPECT_EQ(store.setAsideKey().has_value(), GetParam().setAside);
    EXPECT_EQ(setAsideKeys().size(), GetParam().setAside ? 1 : 0);
    if (store.setAsideKey()) {
        // The copy holds the complete stored bytes, not just the rejected elements, so in
        // one_rule_without_kind it contains the good rule as well.
        EXPECT_EQ(storedValue(*store.setAsideKey()).toByteArray(), GetParam().stored);
    }
    EXPECT_EQ(storedValue().toByteArray(), GetParam().stored) << "loading writes nothing over the value";
}

// A rule needs a UUID, a boolean confidence and a kindRaw string. The text of kindRaw is not
// checked here, so "x" is kept while a rule lacking the field is rejected. An empty array is a
// valid list and sets nothing aside.
INSTANTIATE_TEST_SUITE_P(Cases, RulesDecoding,
    testing::Values(
        DecodeCase { "two_good_rules",
            R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"gen","isHighConfidence":true,"kindRaw":"cache"},)"
            R"({"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","name":"out","isHighConfidence":false,"kindRaw":"x"}])",
            { "gen", "out" }, false },
        DecodeCase { "lower_case_id_and_extra_key",
            R"([{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"gen","isHighConfidence":true,"kindRaw":"cache","more":1}])",
            { "gen" }, false },
        DecodeCase { "one_rule_without_kind",
            R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"gen","isHighConfidence":true},)"
            R"({"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","name":"out","isHighConfidence":false,"kindRaw":"cache"}])",
            { "out" }, true },
        DecodeCase { "confidence_as_text",
            R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"gen","isHighConfidence":"yes","kindRaw":"cache"}])",
            {}, true },
        DecodeCase { "id_not_a_uuid",
            R"([{"id":"nope","name":"gen","isHighConfidence":true,"kindRaw":"cache"}])", {}, true },
        DecodeCase { "not_an_array", R"({"name":"gen"})", {}, true },
        DecodeCase { "not_json", "[{", {}, true }, DecodeCase { "empty_array", "[]", {}, false }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST_F(RulesStoreTest, AFirstLaunchWritesNothingAndClearsTheCatalogsRules)
{
    // Planted before the store exists, so the last check shows that the constructor replaced the
    // catalog's rules even though it had none of its own to offer.
    ArtifactCatalog::setUserRules(
        { { QStringLiteral("left-over"), ArtifactKind::cache, CatalogTier::high } });
    const RulesStore store;
    EXPECT_TRUE(store.rules().isEmpty());
    EXPECT_FALSE(UserDefaults::standard()->contains(QLatin1String(RulesStore::key)));
    EXPECT_FALSE(ArtifactCatalog::isKnown(QStringLiteral("left-over")));
}

TEST_F(RulesStoreTest, TheSetAsideValueSurvivesTheNextSave)
{
    // The first element has no valid id and no other fields, the second is complete. Loading keeps
    // one rule, and addRule() brings the list to two.
    const QByteArray unreadable = R"([{"id":"x"},{"id":")" + ruleID.toLatin1()
        + R"(","name":"gen","isHighConfidence":true,"kindRaw":"cache"}])";
    storeRaw(unreadable);
    RulesStore store;
    // Adding a rule saves the list over the main key, after which the set-aside copy is the only
    // place where the original bytes remain.
    store.addRule();
    ASSERT_TRUE(store.setAsideKey());
    EXPECT_EQ(storedValue(*store.setAsideKey()).toByteArray(), unreadable);
    EXPECT_EQ(RulesStore().rules().size(), 2) << "the readable rule and the new one were saved";
    // The store built one line earlier read the rewritten list, which decodes in full, so it made
    // no second copy.
    EXPECT_EQ(setAsideKeys().size(), 1);
}

TEST_F(RulesStoreTest, EditsSaveUpperCaseIdsAndReachTheCatalogAtOnce)
{
    RulesStore store;
    QSignalSpy changed(&store, &RulesStore::rulesChanged);
    store.addRule();
    ASSERT_EQ(store.rules().size(), 1);
    // This is a copy. Changes to it reach the store only through updateRule().
    CustomRule rule = store.rules().first();
    EXPECT_EQ(rule.name, QString());
    EXPECT_EQ(rule.kindRaw, QStringLiteral("cache"));
    EXPECT_FALSE(rule.isHighConfidence);
    EXPECT_FALSE(ArtifactCatalog::isKnown(QString())) << "an unnamed rule does nothing";

    for (const QString& typed : { QStringLiteral("g"), QStringLiteral("ge"), QStringLiteral("gen") }) {
        rule.name = typed;
        store.updateRule(rule);
        EXPECT_TRUE(ArtifactCatalog::isKnown(typed)) << "applied after each keystroke";
    }
    rule.isHighConfidence = true;
    // This is the label shown for a kind, not its raw value "buildOutput", so it takes the
    // fallback path checked below.
    rule.kindRaw = QStringLiteral("build output");
    store.updateRule(rule);
    const auto match = ArtifactCatalog::match(QStringLiteral("gen"), {});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->kind, ArtifactKind::cache) << "a raw value that is no kind counts as a cache";
    EXPECT_EQ(match->tier, CatalogTier::high);

    const QJsonArray saved = QJsonDocument::fromJson(storedValue().toByteArray()).array();
    ASSERT_EQ(saved.size(), 1);
    const QString savedID = saved.first().toObject().value(QLatin1String("id")).toString();
    EXPECT_EQ(savedID, savedID.toUpper());
    EXPECT_EQ(QUuid::fromString(savedID), rule.id);
    // One addition, three name edits and one edit of kind and confidence together make five
    // signals. The removal below comes after this count.
    EXPECT_EQ(changed.count(), 5);

    store.removeRule(rule.id);
    EXPECT_TRUE(store.rules().isEmpty());
    EXPECT_FALSE(ArtifactCatalog::isKnown(QStringLiteral("gen")));
    // Removing the last rule stores an empty array and does not delete the key.
    EXPECT_EQ(storedValue().toByteArray(), QByteArray("[]"));
}

TEST_F(RulesStoreTest, ARuleThatCannotBeKeptIsStillAppliedAndTheFailureIsSaid)
{
    vellumtide::test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    // Has to be set before the store is built, so that the settings file lands on the small disk
    // that is filled later.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.path()));
    RulesStore store;
    // Saved while there is still room, which creates the file whose bytes must survive the failed
    // save.
    store.addRule();
    QFile file(disk.filePath("com.mossgate.dadov.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(disk.fill());
    QSignalSpy failed(&store, &RulesStore::saveFailed);

    CustomRule rule = store.rules().first();
    rule.name = QStringLiteral("generated");
    store.updateRule(rule);

    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(
        failed[0][0].toString(), QStringLiteral("Could not save the custom rules. Nothing was changed."));
    // A failed save does not roll back the edit: the store and the catalog both go on with the new
    // name, while the file keeps the old list.
    EXPECT_EQ(store.rules().first().name, QStringLiteral("generated"));
    EXPECT_TRUE(ArtifactCatalog::isKnown(QStringLiteral("generated"))) << "in use for this session";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(RulesStoreTest, RemovingAnUnknownIdStillSavesAndApplies)
{
    storeRaw(QByteArray("[]"));
    RulesStore store;
    // Planted after the store was built, so only the removeRule() call can clear it.
    ArtifactCatalog::setUserRules({ { QStringLiteral("stray"), ArtifactKind::cache, CatalogTier::high } });
    QSignalSpy changed(&store, &RulesStore::rulesChanged);
    store.removeRule(QUuid::createUuid());
    EXPECT_FALSE(ArtifactCatalog::isKnown(QStringLiteral("stray")));
    // The list itself did not change, so no signal is sent, although the catalog was given the
    // rules again.
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
