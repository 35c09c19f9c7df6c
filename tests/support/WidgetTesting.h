#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace mossgate::test {

// Writes what `widget` shows to <build>/screenshots/<name>.png for a person to look at. Pixels are
// never asserted; the file only has to be written.
inline void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Layouts settle in the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name + QStringLiteral(".png")));
}

// The first descendant of `widget` with this object name and type; fails the test when there is none.
template <typename T> T* child(const QObject& widget, const QString& name)
{
    T* found = widget.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << qPrintable(name);
    return found;
}

} // namespace mossgate::test
