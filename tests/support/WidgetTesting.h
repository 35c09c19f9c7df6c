#pragma once

#include "app/widgets/ContrastAudit.h"
#include "widgets/AppAppearance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace mossgate::test {

// Writes what `widget` shows, in the light and the dark appearance, to
// <build>/screenshots/<name>-light.png and -dark.png for a person to look at, and checks in each that
// every visible text, icon and checkbox reads against what is drawn behind it (contrastFailures).
// The application's palette is put back afterwards. Only app tests include this.
inline void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QPalette before = QApplication::palette();
    for (const AppAppearance appearance : { AppAppearance::light, AppAppearance::dark }) {
        applyAppearance(appearance);
        // Layouts settle in the event loop, a wrapped text's new height a turn or two after its layout's;
        // colour bindings take the new colours on the first paint.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        widget.grab();
        const QString shot = name + u'-' + toString(appearance);
        EXPECT_TRUE(widget.grab().save(folder + u'/' + shot + QStringLiteral(".png")));
        const QStringList failures = contrastFailures(widget);
        EXPECT_TRUE(failures.isEmpty()) << "contrast of " << qPrintable(shot) << ":\n"
                                        << qPrintable(failures.join(u'\n'));
    }
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
}

// `found`, or the end of the test where it is null: a look-up that found nothing fails the test with
// `what` (GoogleTest reports the exception) instead of leaving a null pointer for the next line to use.
template <typename T> T* present(T* found, const QString& what)
{
    if (found == nullptr) throw std::runtime_error("not found: " + what.toStdString());
    return found;
}

// The first descendant of `widget` with this object name and type; fails the test when there is none.
template <typename T> T* child(const QObject& widget, const QString& name)
{
    return present(widget.findChild<T*>(name), name);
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
