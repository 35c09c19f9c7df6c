#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace vellumtide::test {

// npm's hidden record naming `packages` in node_modules (node_modules/.package-lock.json), as npm 7 and later
// write it after the packages it installed.
inline QByteArray hiddenLockfile(const QStringList& packages)
{
    QStringList entries;
    for (const QString& package : packages)
        entries.append(QString("\"node_modules/%1\": {}").arg(package));
    return "{ \"lockfileVersion\": 3, \"packages\": { " + entries.join(", ").toUtf8() + " } }\n";
}

// Writes npm's hidden record naming `packages` in the node_modules at `nodeModules`, after them; false where
// it can't.
inline bool writeHiddenLockfile(const QString& nodeModules, const QStringList& packages)
{
    QFile record(nodeModules + "/.package-lock.json");
    return record.open(QIODevice::WriteOnly) && record.write(hiddenLockfile(packages)) >= 0;
}

} // namespace vellumtide::test
