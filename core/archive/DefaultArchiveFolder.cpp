/*
 * Chooses the archive folder's path on a volume, staying with the earlier name where it is already
 * present. Both overloads share one naming rule and differ only in how they look for that name.
 */
#include "archive/DefaultArchiveFolder.h"

#include "git/CanonicalURL.h"

#include <QFile>
#include <QFileInfo>

namespace vellumtide {

namespace {

const QString earlierArchiveName = QStringLiteral("VellumtideArchive");

QString archiveFolderIn(const QString& in, bool holdsEarlier)
{
    return in + u'/' + (holdsEarlier ? earlierArchiveName : QStringLiteral("MossgateArchive"));
}

} // namespace

QString defaultArchiveFolder(const QString& in)
{
    return archiveFolderIn(in, QFileInfo::exists(in + u'/' + earlierArchiveName));
}

QString defaultArchiveFolder(const QString& in, const QList<QByteArray>& namesIn)
{
    // The listed names are raw bytes, so the name is encoded before comparing.
    return archiveFolderIn(in, namesIn.contains(QFile::encodeName(earlierArchiveName)));
}

QString archivedFolder(const QString& folder)
{
    return canonicalURL(folder);
}

} // namespace vellumtide
