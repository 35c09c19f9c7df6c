#include "platform/PropertyList.h"
#include "support/ApplicationFixtures.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace vellumtide;
using testsupport::PlistFormat;

class PropertyListFormatTest : public ::testing::TestWithParam<PlistFormat> { };

TEST_P(PropertyListFormatTest, ReadsWhatLibplistWrote)
{
    QTemporaryDir dir;
    const QString bundle = testsupport::writeBundle(dir.path(), "Tool.app", "org.example.tool", GetParam());
    QFile file(bundle + "/Contents/Info.plist");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    const QVariantMap info = PropertyList::parse(file.readAll()).toMap();

    EXPECT_EQ(info.value("CFBundleIdentifier").toString(), "org.example.tool");
    EXPECT_EQ(info.value("CFBundleName").toString(), "Tool.app");
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListFormatTest,
    ::testing::Values(PlistFormat::xml, PlistFormat::binary),
    [](const auto& info) { return std::string(info.param == PlistFormat::xml ? "xml" : "binary"); });

TEST(PropertyListTest, ConvertsNestedValues)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>list</key><array><integer>-3</integer><true/><real>1.5</real><data>AAE=</data></array>
  <key>when</key><date>2001-01-01T00:01:00Z</date>
</dict></plist>)";

    const QVariantMap root = PropertyList::parse(xml).toMap();
    const QVariantList list = root.value("list").toList();

    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].toLongLong(), -3);
    EXPECT_TRUE(list[1].toBool());
    EXPECT_DOUBLE_EQ(list[2].toDouble(), 1.5);
    EXPECT_EQ(list[3].toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(root.value("when").toDateTime(), QDateTime::fromString("2001-01-01T00:01:00Z", Qt::ISODate));
}

TEST(PropertyListTest, RejectsOtherBytes)
{
    EXPECT_FALSE(PropertyList::parse("not a property list").isValid());
    EXPECT_FALSE(PropertyList::parse({}).isValid());
    EXPECT_FALSE(PropertyList::parse("<?xml version=\"1.0\"?><plist><dict><key>a</key>").isValid());
}
