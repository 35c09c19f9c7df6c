#include "agents/RelinkSteps.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vellumtide::relink {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QByteArray> readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// The new file takes the old one's place by rename, so it must first get the old one's mode and owner:
// these files hold credentials that only their owner may read.
std::optional<QString> keepModeAndOwner(QSaveFile& file, const struct stat& status)
{
    if (::fchmod(file.handle(), status.st_mode & 07777) != 0) return systemError(errno);
    if ((::geteuid() == 0 || status.st_uid == ::geteuid())
        && ::fchown(file.handle(), status.st_uid, status.st_gid) != 0)
        return systemError(errno);
    return std::nullopt;
}

} // namespace

RelinkReport warningReport(const QString& warning)
{
    RelinkReport report;
    report.warnings.append(warning);
    return report;
}

std::optional<QByteArray> readUtf8File(const QString& path)
{
    auto bytes = readAll(path);
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return bytes;
}

std::optional<QString> replaceFile(const QString& path, const QByteArray& before, const QByteArray& after)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return systemError(errno);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(after) != after.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (const auto error = keepModeAndOwner(file, status)) {
        file.cancelWriting();
        return error;
    }
    // Checked as late as possible: the owning program may have written the file since it was read.
    if (readAll(path) != before) {
        file.cancelWriting();
        return QStringLiteral("it changed while it was being edited; left untouched");
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

RelinkReport applyEdits(const PlannedEdits& planned, bool previewOnly)
{
    RelinkReport report = planned.report;
    if (previewOnly) return report;
    for (const FileEdit& edit : planned.edits) {
        if (const auto error = replaceFile(edit.path, edit.before, edit.after)) {
            report.*edit.field -= edit.count;
            report.warnings.append(edit.source + QStringLiteral(": ") + *error);
        }
    }
    return report;
}

} // namespace vellumtide::relink
