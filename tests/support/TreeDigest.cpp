/*
 * Reduces a directory tree to a map from relative path to a short description, so that two states
 * compare as two maps. The walk drops skipped paths before it reads their contents, and a digest
 * taken earlier can have its keys rewritten to give the state expected after a move.
 */
#include "support/TreeDigest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vellumtide::test {

namespace {

bool isSkipped(const QString& relative, const QStringList& skipped)
{
    for (const QString& prefix : skipped)
        if (relative.startsWith(prefix)) return true;
    return false;
}

QByteArray entryDigest(const QFileInfo& entry)
{
    // Links come first because isDir() follows them: a link to a folder would otherwise read as
    // "folder".
    if (entry.isSymLink()) return "link:" + QFile::encodeName(entry.symLinkTarget());
    if (entry.isDir()) return "folder";
    QFile file(entry.filePath());
    if (!file.open(QIODevice::ReadOnly)) return "unreadable";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex() + " "
        + QByteArray::number(int(entry.permissions()), 16);
}

} // namespace

QMap<QString, QByteArray> treeDigest(const QString& root, const QStringList& skipped)
{
    QMap<QString, QByteArray> digest;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QDir base(root);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        const QString relative = base.relativeFilePath(entry.filePath());
        if (!isSkipped(relative, skipped)) digest.insert(relative, entryDigest(entry));
    }
    return digest;
}

QMap<QString, QByteArray> renamed(QMap<QString, QByteArray> digest, const QString& from, const QString& to)
{
    QMap<QString, QByteArray> result;
    for (auto it = digest.begin(); it != digest.end(); ++it) {
        // The added slash keeps siblings apart: moving "a" to "b" turns "a/x" into "b/x" but
        // leaves "ab" alone.
        const bool inside = it.key() == from || it.key().startsWith(from + QLatin1Char('/'));
        result.insert(inside ? to + it.key().mid(from.size()) : it.key(), it.value());
    }
    return result;
}

} // namespace vellumtide::test
