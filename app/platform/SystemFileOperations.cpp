/*
 * Carries out the install steps on the real file system, turning failures into readable text.
 * Unmounting alone is asynchronous: it runs a child process and reports through its callback.
 */
#include "platform/SystemFileOperations.h"

#include "base/ToolPaths.h"
#include "trash/TrashService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace mossgate {

bool SystemFileOperations::exists(const QString& path) const
{
    struct stat status { };
    // lstat looks at the link itself, so a dangling one still exists.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

std::optional<QString> SystemFileOperations::trashItem(const QString& path)
{
    if (const auto error = vellumtide::TrashService::platformMoveToTrash(path)) return error->description;
    return std::nullopt;
}

std::optional<QString> SystemFileOperations::copyItem(const QString& source, const QString& destination)
{
    namespace fs = std::filesystem;
    const fs::path from(QFile::encodeName(source).toStdString());
    const fs::path to(QFile::encodeName(destination).toStdString());
    std::error_code error;
    // Checked first because a recursive copy would merge into a folder already there. Links are
    // not followed, and a status that cannot be read also stops the copy.
    if (fs::symlink_status(to, error).type() != fs::file_type::not_found)
        return QString::fromLocal8Bit(std::make_error_code(std::errc::file_exists).message());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) return QString::fromLocal8Bit(error.message());
    return std::nullopt;
}

void SystemFileOperations::unmountVolume(const QString& volume, std::function<void()> done)
{
    // Detaching ejects the whole disk behind the volume, as a disk image is ejected.
    auto* process = new QProcess(QCoreApplication::instance());
    // Runs once: a process that failed to start never emits finished, and other errors are left to
    // finished. Deletion is deferred because this runs inside the process's own signal.
    const auto finish = [process, done = std::move(done)] {
        process->deleteLater();
        done();
    };
    QObject::connect(process, &QProcess::finished, process, finish);
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish();
    });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(vellumtide::ToolPaths::path(vellumtide::ToolPaths::Tool::hdiutil),
        { QStringLiteral("detach"), QDir::cleanPath(volume) });
}

} // namespace mossgate
