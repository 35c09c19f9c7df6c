/*
 * Writes bundles and desktop entries to disk for tests. writeBundle() passes two keys to
 * writeInfoPlist(), which builds a libplist dictionary, encodes it and hands the bytes to
 * writeFile(). An open or write that fails there ends the program through qFatal(), so callers
 * have no error to check.
 */
#include "support/ApplicationFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <cstdlib>

namespace testsupport {

namespace {

QByteArray encode(plist_t root, PlistFormat format)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::binary)
        plist_to_bin(root, &bytes, &length);
    else
        plist_to_xml(root, &bytes, &length);
    // Copied by length, since a binary plist can hold zero bytes; once copied, libplist's buffer
    // can be freed.
    QByteArray result(bytes, qsizetype(length));
    std::free(bytes);
    return result;
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

} // namespace

QString writeBundle(
    const QString& folder, const QString& name, const QString& bundleIdentifier, PlistFormat format)
{
    // The name is used as it stands for both the folder and CFBundleName, so "Demo.app" keeps its
    // suffix in the plist.
    return writeInfoPlist(QDir(folder).filePath(name),
        { { "CFBundleIdentifier", bundleIdentifier }, { "CFBundleName", name } }, format);
}

QString writeInfoPlist(
    const QString& bundle, const QList<std::pair<QString, QString>>& strings, PlistFormat format)
{
    plist_t root = plist_new_dict();
    // The dictionary takes ownership of each string node, so freeing root frees them too.
    for (const auto& [key, value] : strings)
        plist_dict_set_item(root, key.toUtf8().constData(), plist_new_string(value.toUtf8().constData()));
    const QByteArray bytes = encode(root, format);
    plist_free(root);
    writeFile(bundle + QStringLiteral("/Contents/Info.plist"), bytes);
    return bundle;
}

QString writeDesktopEntry(const QString& folder, const QString& desktopId, const QByteArray& contents)
{
    const QString path = QDir(folder).filePath(desktopId);
    writeFile(path, contents);
    return path;
}

QByteArray applicationEntry(const QString& exec)
{
    return "[Desktop Entry]\nType=Application\nName=Fixture\nExec=" + exec.toUtf8() + "\n";
}

} // namespace testsupport
