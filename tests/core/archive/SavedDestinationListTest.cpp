#include "archive/SavedDestinationList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

class SavedDestinationListTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QSettings defaults { dir.filePath("com.mossgate.dadov.ini"), QSettings::IniFormat };

    QByteArray stored() const { return defaults.value("archiveDestinations").toByteArray(); }
};

} // namespace

TEST_F(SavedDestinationListTest, NothingStoredGivesNoDestinations)
{
    const auto loaded = SavedDestinationList::load(defaults);
    EXPECT_TRUE(loaded.destinations.isEmpty());
    EXPECT_EQ(loaded.setAsideKey, std::nullopt);
}

TEST_F(SavedDestinationListTest, ANewEntryIsStoredWithItsSevenKeysAndLoadsBack)
{
    const SavedDestination entry = SavedDestinationList::newEntry(SavedDestination::Kind::ssh);
    EXPECT_EQ(entry.remotePath, "~/MossgateArchive");
    EXPECT_TRUE(
        entry.name.isEmpty() && entry.user.isEmpty() && entry.host.isEmpty() && entry.smbURL.isEmpty());
    SavedDestinationList::save(defaults, { entry });

    const QJsonArray array = QJsonDocument::fromJson(stored()).array();
    ASSERT_EQ(array.size(), 1);
    const QJsonObject object = array[0].toObject();
    EXPECT_EQ(object.keys(), (QStringList { "host", "id", "kind", "name", "remotePath", "smbURL", "user" }));
    EXPECT_EQ(object["kind"].toString(), "ssh");
    EXPECT_EQ(object["id"].toString(), entry.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_FALSE(stored().contains('\n'));
    EXPECT_EQ(SavedDestinationList::load(defaults).destinations, QList { entry });
}

TEST_F(SavedDestinationListTest, ABadEntryIsSkippedAndTheStoredValueKeptAside)
{
    const QByteArray value = R"([
        {"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"smb","name":"NAS","smbURL":"smb://nas/b","user":"","host":"","remotePath":"~/MossgateArchive"},
        {"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","kind":"ftp","name":"","smbURL":"","user":"","host":"","remotePath":""},
        {"id":"2F8FAD5B-D9CB-469F-A165-70867728950E","kind":"ssh","name":"","smbURL":"","user":"me","host":"h"}])";
    defaults.setValue("archiveDestinations", value);

    const auto loaded = SavedDestinationList::load(defaults);
    ASSERT_EQ(loaded.destinations.size(), 1);
    EXPECT_EQ(loaded.destinations[0].name, "NAS");
    ASSERT_TRUE(loaded.setAsideKey);
    EXPECT_EQ(defaults.value(*loaded.setAsideKey).toByteArray(), value);
    EXPECT_EQ(SavedDestinationList::load(defaults).setAsideKey, loaded.setAsideKey); // set aside once

    SavedDestinationList::save(defaults, loaded.destinations);
    EXPECT_EQ(defaults.value(*loaded.setAsideKey).toByteArray(), value);
    EXPECT_EQ(SavedDestinationList::load(defaults).destinations, loaded.destinations);
}

TEST_F(SavedDestinationListTest, AValueThatIsNotDataLoadsEmptyAndIsKeptAside)
{
    defaults.setValue("archiveDestinations", QString("[]"));
    const auto loaded = SavedDestinationList::load(defaults);
    EXPECT_TRUE(loaded.destinations.isEmpty());
    ASSERT_TRUE(loaded.setAsideKey);
}

TEST_F(SavedDestinationListTest, NoSmbPasswordIsStored)
{
    SavedDestination share = SavedDestinationList::newEntry(SavedDestination::Kind::smb);
    share.smbURL = "smb://bob:hunter2@nas.local/Backups";
    SavedDestinationList::save(defaults, { share });
    EXPECT_FALSE(stored().contains("hunter2"));
    const auto loaded = SavedDestinationList::load(defaults).destinations;
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].smbURL, "smb://bob@nas.local/Backups");
    EXPECT_EQ(loaded[0].shareName(), "Backups");
}

TEST_F(SavedDestinationListTest, AnAddressTheUrlParserRefusesStillLosesItsPassword)
{
    SavedDestination share = SavedDestinationList::newEntry(SavedDestination::Kind::smb);
    share.smbURL = "smb://bob:hunter2@nas\x17local/Backups";
    SavedDestinationList::save(defaults, { share });
    EXPECT_FALSE(stored().contains("hunter2"));
    EXPECT_EQ(
        SavedDestinationList::load(defaults).destinations.value(0).smbURL, "smb://bob@nas\x17local/Backups");
}
