/*
 * Checks that PropertyList::parse turns XML and binary property lists into a QVariant of maps,
 * lists and plain values. The format tests read the Info.plist of a bundle written by a helper;
 * the others pass their bytes in directly. Input that is not a complete property list must give an
 * invalid QVariant.
 */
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

// The same bundle is written in both formats and has to read back the same, so parse must
// recognise the format from the bytes alone.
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
    // "AAE=" is Base64 for the two bytes 0 and 1. The length is given because the literal starts
    // with a NUL, where a plain C string would end.
    EXPECT_EQ(list[3].toByteArray(), QByteArray("\x00\x01", 2));
    // QDateTime compares moments, so a date read as local time instead of UTC would fail wherever
    // the two differ.
    EXPECT_EQ(root.value("when").toDateTime(), QDateTime::fromString("2001-01-01T00:01:00Z", Qt::ISODate));
}

TEST(PropertyListTest, ABinaryKeyHoldingANulCharacterIsReadUpToIt)
{
    // {"é\0b": 1, "ok": "yes"}: the first key is UTF-16 with a NUL inside, which libplist asserts on.
    const QByteArray binary(
        "bplist00\xd2\x01\x02\x03\x04\x52\x6f\x6b\x63\x00\xe9\x00\x00\x00\x62\x53\x79\x65"
        "\x73\x10\x01\x08\x0d\x10\x17\x1b\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00"
        "\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x1d",
        66);

    const QVariantMap root = PropertyList::parse(binary).toMap();

    // The key is cut at its NUL and found as "é" alone, while its value and the entry beside it
    // survive.
    EXPECT_EQ(root.value(QStringLiteral("\u00e9")).toLongLong(), 1);
    EXPECT_EQ(root.value("ok").toString(), "yes");
}

TEST(PropertyListTest, RejectsOtherBytes)
{
    // An invalid QVariant differs from an empty dictionary, so callers can tell unreadable input
    // from a list without entries. The last case breaks off after a key, and nothing of it is
    // kept.
    EXPECT_FALSE(PropertyList::parse("not a property list").isValid());
    EXPECT_FALSE(PropertyList::parse({}).isValid());
    EXPECT_FALSE(PropertyList::parse("<?xml version=\"1.0\"?><plist><dict><key>a</key>").isValid());
}
