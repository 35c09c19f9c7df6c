/*
 * Turns the result of a start-up clean-up into at most two messages for the user. `start` runs the
 * clean-up on a worker and then builds both texts from the one result, passing on those that are
 * not empty. Each text is put together from the lists in the `Cleanup`: every list gives one
 * sentence group, in a wording for one line or for several, and empty lists give nothing.
 */
#include "archive/InterruptedArchives.h"

#include "widgets/NextTurn.h"

#include <QtConcurrent>

namespace mossgate::InterruptedArchives {

using vellumtide::CopiesInProgress;

namespace {

// `one` with the only line, or `many` with their number and the lines; nothing for no lines.
QString saidOfEach(const QStringList& lines, const char* one, const char* many)
{
    // The null string returned here is what `joinedTexts` takes out again.
    if (lines.isEmpty()) return {};
    if (lines.size() == 1) return QString::fromUtf8(one).arg(lines.first());
    // The number goes in first and the lines last, so a "%2" inside a path is not taken for a
    // place to fill. Two lines "a" and "b" give "Removed 2 partial copies that interrupted
    // archives left: a; b."
    return QString::fromUtf8(many).arg(lines.size()).arg(lines.join(QStringLiteral("; ")));
}

QString joinedTexts(QStringList texts)
{
    // Without this, four empty groups would join to three spaces, and `start` would see a text
    // that is not empty and show a blank notice.
    texts.removeAll(QString());
    return texts.join(u' ');
}

} // namespace

void start(QObject* context, CleanUp cleanUp, Tell notice, Tell alert)
{
    // With no clean-up to run there is no result either, so neither callback is called.
    if (!cleanUp) return;
    // `start` returns before the worker is done, so the callbacks are moved into the closure
    // rather than held by reference.
    applyOnNextTurn(QtConcurrent::run(std::move(cleanUp)), context,
        [notice = std::move(notice), alert = std::move(alert)](const CopiesInProgress::Cleanup& done) {
            // The notice is given before the alert. Both are called without a check, so each must
            // hold a callable.
            if (const QString text = noticeText(done); !text.isEmpty()) notice(text);
            if (const QString text = alertText(done); !text.isEmpty()) alert(text);
        });
}

QString noticeText(const CopiesInProgress::Cleanup& cleanup)
{
    // The order of the groups is the order of the sentences. In the wording for one, %1 is the
    // line itself; in the wording for many, %1 is the number and %2 the lines, so a changed text
    // must keep these places.
    return joinedTexts({ saidOfEach(cleanup.removed,
                             "Removed the partial copy an interrupted archive left at %1.",
                             "Removed %1 partial copies that interrupted archives left: %2."),
        saidOfEach(cleanup.takenBack,
            "An interrupted archive had named its copy %1 but not yet added it to the archive list; its "
            "original is still in place, so the copy was removed.",
            "%1 interrupted archives had named their copies but not yet added them to the archive list; "
            "their originals are still in place, so the copies were removed: %2."),
        saidOfEach(cleanup.removedRestores, "Removed the partial copy an interrupted restore left at %1.",
            "Removed %1 partial copies that interrupted restores left: %2."),
        saidOfEach(cleanup.restored,
            "An interrupted restore had already put the project back at %1; its archive stays in the list.",
            "%1 interrupted restores had already put their projects back: %2; their archives stay in the "
            "list.") });
}

// Four of the groups promise another try at the next start; the unowned and the unrecorded copies
// are left for the user to deal with. As the lines stand in the middle of a sentence, a line "/a:
// busy" reads "left at /a: busy. It is tried again", so a line should bring no full stop of its
// own.
QString alertText(const CopiesInProgress::Cleanup& cleanup)
{
    // Each line names the copy and then, after a colon, why it stays.
    // A copy that could not be removed stays recorded, and every start tries again.
    return joinedTexts({ saidOfEach(cleanup.left,
                             "Could not remove the partial copy an interrupted archive left at %1. It is "
                             "tried "
                             "again at the next start.",
                             "Could not remove %1 partial copies that interrupted archives left: %2. They "
                             "are "
                             "tried again at the next start."),
        saidOfEach(cleanup.leftRestores,
            "Could not remove the partial copy an interrupted restore left at %1. It is tried again at the "
            "next start.",
            "Could not remove %1 partial copies that interrupted restores left: %2. They are tried again at "
            "the next start."),
        saidOfEach(cleanup.unowned,
            "The partial copy at %1 was made by an earlier version of Mossgate Dadov, which may still be "
            "copying into it, so it was not removed. Delete it yourself once no archive is running.",
            "%1 partial copies made by an earlier version of Mossgate Dadov, which may still be copying "
            "into them, were not removed: %2. Delete them yourself once no archive is running."),
        saidOfEach(cleanup.unrecorded,
            "An interrupted archive left a whole copy that is not in the archive list at %1. Look at the "
            "copy before you delete anything; an archive to the same place needs its name free.",
            "%1 interrupted archives left whole copies that are not in the archive list: %2. Look at the "
            "copies before you delete anything; an archive to the same place needs its name free."),
        saidOfEach(cleanup.unfinished,
            "An interrupted archive was giving its copy its name at %1, which could be neither finished "
            "nor taken back. It is tried again at the next start; delete nothing there until then.",
            "%1 interrupted archives were giving their copies their names, which could be neither finished "
            "nor taken back: %2. They are tried again at the next start; delete nothing there until "
            "then."),
        saidOfEach(cleanup.unfinishedRestores,
            "An interrupted restore was putting the project back at %1, which could be neither finished nor "
            "taken back. It is tried again at the next start; delete nothing there until then.",
            "%1 interrupted restores were putting their projects back, which could be neither finished nor "
            "taken back: %2. They are tried again at the next start; delete nothing there until then.") });
}

} // namespace mossgate::InterruptedArchives
