/*
 * Turns the fields of a Finished event into the text that follows its outcome. notKeptNote joins
 * independent fragments, each either empty or a sentence with its own leading space, so they can
 * be appended in a row without separators. Permissions and links come first, then hard links,
 * separated names and unproved content. An event with its default values yields an empty string.
 */
#include "archive/ArchiveEvent.h"

#include "base/Plural.h"

namespace vellumtide {

QString asSentence(const QString& message)
{
    // An empty message stays empty instead of turning into a lone full stop.
    if (message.isEmpty() || message.endsWith(u'.') || message.endsWith(u'!') || message.endsWith(u'?'))
        return message;
    return message + u'.';
}

namespace {

// The restore notes gather in `given` first; the drive's losses follow, so one event can report
// both.
QString modesAndLinksNote(const ArchiveEvents::Finished& finished)
{
    QString given;
    if (finished.ownerOnly == ArchiveEvents::OwnerOnly::ownerBits)
        given = QStringLiteral(
            " Nothing vouches for the permissions the archive shows, so every item kept only "
            "the owner's part of them: other users can neither read nor change anything.");
    else if (finished.ownerOnly == ArchiveEvents::OwnerOnly::fixed)
        given = QStringLiteral(" The archive did not keep permissions, so every file can be read and changed "
                               "by you alone (600) and every folder opened by you alone (700).");
    if (!finished.specialModesLeftOut.isEmpty())
        given += QStringLiteral(" A restore gives back no setuid or setgid bit, and a sticky bit only to a "
                                "folder whose permissions it gives as archived, so these stay out: %1.")
                     .arg(finished.specialModesLeftOut.join(QStringLiteral("; ")));
    if (!finished.stickyBitsKept.isEmpty())
        given += QStringLiteral(
            " Sticky bits were given back, so that only a file's owner can delete or rename "
            "it in these folders: %1.")
                     .arg(finished.stickyBitsKept.join(QStringLiteral("; ")));
    // With nothing lost on the drive the note ends here, so a list beside the copy goes
    // unmentioned even when keptBeside is set.
    if (finished.permissionsKept && finished.linksLeftOut == 0) return given;
    const QString links = Plural::counted(finished.linksLeftOut, "symbolic link", "symbolic links");
    // Past the return above, at least one loss is certain. No links left out means the permissions
    // were lost; otherwise permissionsKept decides whether the links are named alone or with the
    // permissions. Only the last case needs its verb to agree: one link "was", two "were".
    const QString lost = finished.linksLeftOut == 0
        ? QStringLiteral(" Permissions were not kept on this drive.")
        : !finished.permissionsKept
        ? QStringLiteral(" Permissions and %1 were not kept on this drive.").arg(links)
        : QStringLiteral(" %1 not kept on this drive.")
              .arg(links + (finished.linksLeftOut == 1 ? " was" : " were"));
    // The list is mentioned only after a loss, since "them" refers back to what that sentence
    // names.
    return given
        + (finished.keptBeside ? lost + QStringLiteral(" A list beside the copy keeps them for the restore.")
                               : lost);
}

} // namespace

QString notKeptNote(const ArchiveEvents::Finished& finished)
{
    const QString unproved = finished.contentUnproved
        ? QStringLiteral(" The archive was made before archives kept a record of what they held, so its "
                         "content could not be proved to be what was archived.")
        : QString();
    const QString split = finished.hardLinksSplit
        ? QStringLiteral(" This drive cannot hold hard links, so each name of a file that had several "
                         "got a copy of its own.")
        : QString();
    const QString apart = finished.sharedFilesApart.isEmpty()
        ? QString()
        : QStringLiteral(" These names shared one file when they were archived and came back as separate "
                         "files: %1.")
              .arg(finished.sharedFilesApart.join(QStringLiteral("; ")));
    return modesAndLinksNote(finished) + split + apart + unproved;
}

} // namespace vellumtide
