#include "base/StoredFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vellumtide::StoredFile {

void write(const QString& path, const QByteArray& contents, const QString& what)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const auto fail = [&what] {
        throw WriteError(QStringLiteral("Could not save ") + what + QStringLiteral(". Nothing was changed."), 0);
    };
    if (!file.open(QIODevice::WriteOnly)) fail();
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        fail();
    }
    if (!file.commit()) fail();
}

std::optional<QString> setAside(const QString& path)
{
    if (!QFileInfo::exists(path)) return std::nullopt;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    const QString aside = path + QStringLiteral(".unreadable-") + stamp;
    if (!QFile::rename(path, aside)) return std::nullopt;
    return aside;
}

} // namespace vellumtide::StoredFile
