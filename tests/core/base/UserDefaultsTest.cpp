/*
 * Checks that UserDefaults::setAside copies the value of a key to a key of its own and returns
 * that key, using an ini file in a temporary folder.
 */
#include "base/UserDefaults.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumtide;

TEST(UserDefaultsSetAside, ValuesSetAsideWithinOneSecondEachKeepTheirOwnKey)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QSettings defaults(folder.filePath("defaults.ini"), QSettings::IniFormat);
    QStringList keys;
    for (const char* value : { "first damaged value", "second damaged value", "third damaged value" }) {
        defaults.setValue("rules", QByteArray(value));
        keys.append(UserDefaults::setAside(defaults, "rules"));
    }
    // A key handed out twice would shrink this list, and the later value would have replaced the
    // earlier one.
    keys.removeDuplicates();
    ASSERT_EQ(keys.size(), 3) << keys.join(", ").toStdString();
    EXPECT_EQ(defaults.value(keys[0]).toByteArray(), "first damaged value");
    EXPECT_EQ(defaults.value(keys[1]).toByteArray(), "second damaged value");
    EXPECT_EQ(defaults.value(keys[2]).toByteArray(), "third damaged value");
    // "rules" has not been written since the third round, so the key of that round has to come
    // back.
    EXPECT_EQ(UserDefaults::setAside(defaults, "rules"), keys[2]) << "the same value is kept once";
}
