/*
 * Composes a launcher script, picks the shell that its first line names and stores it in a private
 * folder. Two folders are in play: the one given to text() is where the command will run, while
 * the one given to write(), as chosen by folder(), is where the script itself is kept.
 */
#include "agents/LauncherScript.h"

#include "base/Descriptor.h"
#include "base/Shell.h"
#include "base/ToolPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mossgate::LauncherScript {

using vellumtide::Descriptor;
using vellumtide::ToolPaths::Tool;

namespace {

QString userLoginShell()
{
    // The entry may sit in storage that the next lookup reuses, so the path is copied into a
    // QString at once.
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_shell ? QFile::decodeName(entry->pw_shell) : QString();
}

// A folder of ours that nobody else may write to, replace or read.
bool isPrivateFolder(int fd)
{
    struct stat info { };
    // The last test wants no bits for group and others: 0700 passes, while 0750 leaves 050 and
    // fails.
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
}

// One write may take fewer bytes than asked, so each round goes on from the count so far. An
// interrupted call is repeated; a step of zero counts as failure, or the loop might never end.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) return false;
        written += step;
    }
    return true;
}

} // namespace

QString text(const QString& shell, const QString& folder, const QString& command)
{
    // `folder` is quoted here, but `command` goes in as shell text, so its words must be quoted
    // already. The script is deleted before the cd, so it is gone even when the folder can't be
    // entered.
    return QStringLiteral("#!") + shell + QStringLiteral(" -l\nrm -f -- \"$0\"\ncd ")
        + vellumtide::Shell::quote(folder) + QStringLiteral(" || exit 1\n") + command;
}

QString shell()
{
    return chooseShell(vellumtide::ToolPaths::find(Tool::zsh), userLoginShell());
}

QString chooseShell(const std::optional<QString>& zsh, const QString& loginShell)
{
    if (zsh) return *zsh;
    // The script's lines are POSIX shell; a shell of another family (fish, nologin) would fail on them.
    static const QStringList posixShells { "sh", "bash", "dash", "ksh", "mksh", "zsh" };
    const QFileInfo login(loginShell);
    // The file name decides the family: /usr/bin/bash is accepted, /usr/bin/fish or an empty path
    // leads to sh.
    if (login.isAbsolute() && posixShells.contains(login.fileName()) && login.isExecutable())
        return loginShell;
    return vellumtide::ToolPaths::path(Tool::sh);
}

QString folder(const QProcessEnvironment& environment)
{
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime) + QStringLiteral("/MossgateLaunchers");
    // The temporary folder is shared, so each user gets a folder of their own name.
    return QDir::tempPath() + QStringLiteral("/MossgateLaunchers-") + QString::number(::geteuid());
}

std::optional<QString> write(const QString& folder, const QString& text)
{
    const QByteArray encodedFolder = QFile::encodeName(folder);
    if (::mkdir(encodedFolder.constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    // The check and the creation of the file both go through this descriptor, so they concern the
    // same folder even if the path is made to point elsewhere in between.
    const Descriptor directory(
        ::open(encodedFolder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0 || !isPrivateFolder(directory.get())) return std::nullopt;

    const QString name
        = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".command");
    const QByteArray encodedName = QFile::encodeName(name);
    const Descriptor script(::openat(directory.get(), encodedName.constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (script.get() < 0) return std::nullopt;
    // The umask may have taken the owner's execute bit away.
    if (::fchmod(script.get(), 0700) != 0 || !writeAll(script.get(), text.toUtf8())) {
        ::unlinkat(directory.get(), encodedName.constData(), 0);
        return std::nullopt;
    }
    return folder + u'/' + name;
}

} // namespace mossgate::LauncherScript
