#include "trash/TrashService.h"

#include "git/CanonicalURL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <numeric>
#include <unistd.h>

namespace vellumtide::TrashService {

namespace {
QString refusedText()
{
    return QStringLiteral("Refused: resolves outside the scanned folder");
}
QString goneText()
{
    return QStringLiteral("No longer exists");
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString resolved(const QString& path)
{
    return withoutTrailingSlashes(canonicalURL(path));
}

// Empty for a missing item: an item that does not resolve is never inside anything.
QString realPath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool isWithin(const QString& path, const QString& root)
{
    if (path.isEmpty() || root.isEmpty()) return false;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path == root || path.startsWith(prefix);
}

// The caller's item named through its folders' real paths, so that what moves is what was checked
// (the platform would drop ".." without regard to links). The last component is kept, so a link
// still names itself. Empty when its folder is gone.
QString physicalPath(const QString& url)
{
    const QString path = withoutTrailingSlashes(QDir::current().absoluteFilePath(url));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name == QLatin1String(".") || name == QLatin1String("..")) return realPath(path);
    const QString folder = realPath(slash == 0 ? QStringLiteral("/") : path.left(slash));
    if (folder.isEmpty()) return {};
    return withoutTrailingSlashes(folder) + QLatin1Char('/') + name;
}

// Outer items first, so that an item inside another one of the batch never moves on its own.
QList<qsizetype> outerFirst(const QStringList& urls)
{
    QList<qsizetype> order(urls.size());
    std::iota(order.begin(), order.end(), 0);
    QList<qsizetype> depths;
    for (const QString& url : urls)
        depths.append(resolved(url).count(QLatin1Char('/')));
    std::stable_sort(
        order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return depths[a] < depths[b]; });
    return order;
}

std::optional<QString> trashOne(
    const QString& url, const QString& root, const FailureMessage& failureMessage, const Steps& steps)
{
    if (!isWithin(resolved(url), root)) return refusedText();
    if (!QFileInfo::exists(url)) return goneText();
    if (steps.beforeMove) steps.beforeMove(url);
    // Its folders may have changed since the check: name the item anew and check that name.
    const QString path = physicalPath(url);
    if (path.isEmpty() || !QFileInfo::exists(path)) return goneText();
    if (!isWithin(realPath(path), root)) return refusedText();
    if (const std::optional<MoveError> error = steps.moveToTrash(path))
        return failureMessage ? failureMessage(*error) : error->description;
    return std::nullopt;
}

#ifdef Q_OS_MACOS
void makeHomeTrash() { }

bool liesInTrash(const QStringList& parts)
{
    const QString uid = QString::number(::getuid());
    const qsizetype n = parts.size();
    return (n >= 2 && parts[n - 2] == QLatin1String(".Trash"))
        || (n >= 3 && parts[n - 2] == uid && parts[n - 3] == QLatin1String(".Trashes"));
}
#else
// Qt 6.4 does not make a missing home Trash (its parent included): it then puts the item under the
// working directory and reports success.
void makeHomeTrash()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QFileDevice::Permissions ownerOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QDir folder;
    if (!folder.mkpath(dataHome) || !folder.cd(dataHome)) return;
    folder.mkdir(QStringLiteral("Trash"), ownerOnly);
    folder.mkdir(QStringLiteral("Trash/files"), ownerOnly);
    folder.mkdir(QStringLiteral("Trash/info"), ownerOnly);
}

// The home Trash, a volume's .Trash-<uid>, or a volume's shared .Trash/<uid>.
bool liesInTrash(const QStringList& parts)
{
    const QString uid = QString::number(::getuid());
    const qsizetype n = parts.size();
    if (n < 3 || parts[n - 2] != QLatin1String("files")) return false;
    const QString& trash = parts[n - 3];
    return trash == QLatin1String("Trash") || trash == QLatin1String(".Trash-") + uid
        || (n >= 4 && trash == uid && parts[n - 4] == QLatin1String(".Trash"));
}
#endif

bool liesInTrash(const QString& placed)
{
    return QDir::isAbsolutePath(placed) && liesInTrash(QDir::cleanPath(placed).split(QLatin1Char('/')));
}

MoveError undoMisplacedMove(const QString& original, const QString& placed)
{
    const QFileInfo info(placed);
    QFile::remove(
        info.absolutePath() + QStringLiteral("/../info/") + info.fileName() + QStringLiteral(".trashinfo"));
    if (std::rename(QFile::encodeName(placed).constData(), QFile::encodeName(original).constData()) != 0)
        return {
            errno,
            QStringLiteral("The Trash is not available; the item was left at %1").arg(info.absoluteFilePath())
        };
    return { 0, QStringLiteral("The Trash is not available") };
}
} // namespace

std::optional<MoveError> platformMoveToTrash(const QString& path)
{
    makeHomeTrash();
    QFile file(path);
    errno = 0;
    if (!file.moveToTrash()) return MoveError { errno, file.errorString() };
    if (!liesInTrash(file.fileName())) return undoMisplacedMove(path, file.fileName());
    return std::nullopt;
}

TrashOutcome trash(
    const QStringList& urls, const QString& within, const FailureMessage& failureMessage, const Steps& steps)
{
    const QString root = resolved(within);
    QList<std::optional<QString>> failures(urls.size());
    for (const qsizetype index : outerFirst(urls))
        failures[index] = trashOne(urls[index], root, failureMessage, steps);
    TrashOutcome outcome;
    for (qsizetype index = 0; index < urls.size(); ++index) {
        if (failures[index])
            outcome.failures.append({ urls[index], *failures[index] });
        else
            outcome.trashed.append(urls[index]);
    }
    return outcome;
}

} // namespace vellumtide::TrashService
