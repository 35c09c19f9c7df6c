#include "archive/InterruptedArchives.h"

#include "widgets/NextTurn.h"

#include <QtConcurrent>

namespace mossgate::InterruptedArchives {

using vellumtide::CopiesInProgress;

void start(QObject* context, CleanUp cleanUp, Tell notice, Tell alert)
{
    if (!cleanUp) return;
    applyOnNextTurn(QtConcurrent::run(std::move(cleanUp)), context,
        [notice = std::move(notice), alert = std::move(alert)](const CopiesInProgress::Cleanup& done) {
            if (const QString text = noticeText(done.removed); !text.isEmpty()) notice(text);
            if (const QString text = alertText(done); !text.isEmpty()) alert(text);
        });
}

QString noticeText(const QStringList& removed)
{
    if (removed.isEmpty()) return {};
    if (removed.size() == 1)
        return QStringLiteral("Removed the partial copy an interrupted archive left at %1.")
            .arg(removed.first());
    return QStringLiteral("Removed %1 partial copies that interrupted archives left: %2.")
        .arg(removed.size())
        .arg(removed.join(QStringLiteral("; ")));
}

namespace {

QString leftText(const QStringList& left)
{
    if (left.isEmpty()) return {};
    if (left.size() == 1)
        return QStringLiteral("The partial copy an interrupted archive left at %1 could not be removed. "
                              "Delete it yourself.")
            .arg(left.first());
    return QStringLiteral("%1 partial copies that interrupted archives left could not be removed: %2. "
                          "Delete them yourself.")
        .arg(left.size())
        .arg(left.join(QStringLiteral("; ")));
}

QString unownedText(const QStringList& unowned)
{
    if (unowned.isEmpty()) return {};
    if (unowned.size() == 1)
        return QStringLiteral(
            "The partial copy at %1 was made by an earlier version of Mossgate Dadov, which "
            "may still be copying into it, so it was not removed. Delete it yourself once "
            "no archive is running.")
            .arg(unowned.first());
    return QStringLiteral(
        "%1 partial copies made by an earlier version of Mossgate Dadov, which may still be "
        "copying into them, were not removed: %2. Delete them yourself once no archive "
        "is running.")
        .arg(unowned.size())
        .arg(unowned.join(QStringLiteral("; ")));
}

} // namespace

QString alertText(const CopiesInProgress::Cleanup& cleanup)
{
    QStringList texts { leftText(cleanup.left), unownedText(cleanup.unowned) };
    texts.removeAll(QString());
    return texts.join(u' ');
}

} // namespace mossgate::InterruptedArchives
