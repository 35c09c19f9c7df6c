#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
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

// The deterministic point after which nothing more comes of work already started: the application's
// thread pool has run every task it was given, and the main thread has handled every event those tasks
// posted. A result handed over on the next turn posts once more, and handling it may start more work, so
// this goes round a few times. A test that proves "nothing else happened" waits here, never on a clock.
inline void drainWork()
{
    for (int turn = 0; turn < 3; ++turn) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace mossgate::test
