#include "trash/RecordsInProgress.h"

#ifndef Q_OS_MACOS

#include "base/AppSupport.h"
#include "base/MountAnswers.h"
#include "base/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide {

namespace {

const QString listSuffix = QStringLiteral(".list");
// A drive whose Trash a list names must list its top folder within this: one that does not answer keeps
// its lines for the next start.
constexpr double driveAnswerSeconds = 2;

QByteArray encodedField(const QByteArray& bytes)
{
    // Nothing but these is left as it is, so a field never holds a space or a line's end.
    return bytes.toPercentEncoding("/._-");
}

// One listed record: the Trash folder (and its volume's top folder, empty for the home Trash), the record's
// name and the text its info file was written with.
struct Listed {
    QByteArray trash;
    QByteArray top;
    QByteArray name;
    QByteArray text;
};

std::optional<Listed> listed(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 4) return std::nullopt;
    Listed record { QByteArray::fromPercentEncoding(fields[0]), QByteArray::fromPercentEncoding(fields[1]),
        QByteArray::fromPercentEncoding(fields[2]), QByteArray::fromPercentEncoding(fields[3]) };
    if (record.trash.isEmpty() || record.name.isEmpty() || record.name.contains('/')) return std::nullopt;
    return record;
}

enum class Settled { removed, nothingToDo, notYet };

// Removes the record when its item is certainly not in the Trash and its info file holds the listed text.
Settled settleListed(const Listed& record)
{
    const Descriptor trash(::open(record.trash.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A volume's Trash that is not there may be on a drive not connected now.
    if (!trash.isOpen())
        return errno == ENOENT && record.top.isEmpty() ? Settled::nothingToDo : Settled::notYet;
    const Descriptor info(::openat(trash.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!info.isOpen()) return errno == ENOENT ? Settled::nothingToDo : Settled::notYet;
    const Descriptor files(::openat(trash.get(), "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files.isOpen() && errno != ENOENT) return Settled::notYet;
    struct stat item { };
    if (files.isOpen()) {
        if (::fstatat(files.get(), record.name.constData(), &item, AT_SYMLINK_NOFOLLOW) == 0)
            return Settled::nothingToDo; // it arrived: a whole entry of the Trash
        if (errno != ENOENT) return Settled::notYet;
    }
    const QByteArray infoName = record.name + ".trashinfo";
    const Descriptor file(::openat(info.get(), infoName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen()) return errno == ENOENT ? Settled::nothingToDo : Settled::notYet;
    QByteArray text;
    if (StoredFile::readAll(file.get(), text, record.text.size() + 1) != 0) return Settled::notYet;
    if (text != record.text) return Settled::nothingToDo; // another program's record under that name
    if (::unlinkat(info.get(), infoName.constData(), 0) != 0)
        return errno == ENOENT ? Settled::nothingToDo : Settled::notYet;
    return Settled::removed;
}

// Settles each line of one list; the lines to keep for the next time.
QList<QByteArray> settleLines(const QList<QByteArray>& lines, int& removed, std::stop_token stop)
{
    QList<QByteArray> kept;
    QHash<QByteArray, bool> answering; // by a volume's top folder
    for (const QByteArray& line : lines) {
        const std::optional<Listed> record = listed(line);
        if (!record) continue;
        if (stop.stop_requested()) {
            kept.append(line);
            continue;
        }
        if (!record->top.isEmpty() && !answering.contains(record->top))
            answering.insert(
                record->top, MountAnswers::names(record->top, driveAnswerSeconds, stop).has_value());
        if (!record->top.isEmpty() && !answering.value(record->top)) {
            kept.append(line);
            continue;
        }
        switch (settleListed(*record)) {
        case Settled::removed:
            ++removed;
            break;
        case Settled::notYet:
            kept.append(line);
            break;
        case Settled::nothingToDo:
            break;
        }
    }
    return kept;
}

} // namespace

RecordsInProgress::RecordsInProgress()
    : RecordsInProgress(standardFolder())
{
}

RecordsInProgress::RecordsInProgress(QString folder)
    : m_folder(std::move(folder))
{
}

RecordsInProgress::~RecordsInProgress()
{
    if (m_file.isOpen()) ::unlink(QFile::encodeName(m_list).constData());
    m_lock.removeAndRelease();
    // The folders it made go again where nothing else came to lie in them: a batch leaves no trace.
    for (const QString& folder : std::as_const(m_made))
        ::rmdir(QFile::encodeName(folder).constData());
}

QString RecordsInProgress::standardFolder()
{
    return AppSupport::folder(QDir::homePath()) + QStringLiteral("/trash-records-in-progress");
}

bool RecordsInProgress::open()
{
    if (m_file.isOpen()) return true;
    if (!m_list.isEmpty()) return false; // tried once, and failed
    const QString name = QString::number(QRandomGenerator::global()->generate64(), 16);
    m_list = m_folder + u'/' + name + listSuffix;
    for (QString folder = m_folder; !QFileInfo::exists(folder) && folder != QFileInfo(folder).path();
         folder = QFileInfo(folder).path())
        m_made.append(folder);
    if (!QDir().mkpath(m_folder)) return false;
    // The lock first: a clean-up never sees a list whose lock is free while its batch runs.
    m_lock = FileLock::take(m_folder + u'/' + name + QStringLiteral(".lock"), false);
    if (!m_lock.isHeld()) return false;
    m_file = Descriptor(::open(QFile::encodeName(m_list).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    return m_file.isOpen();
}

void RecordsInProgress::noting(const TrashFolder& trash, const QByteArray& name, const QByteArray& text)
{
    if (!open()) return;
    const QByteArray line = encodedField(trash.path) + ' ' + encodedField(trash.topFolder) + ' '
        + encodedField(name) + ' ' + encodedField(text) + '\n';
    // One write: the line is whole in the file or not there.
    if (::write(m_file.get(), line.constData(), size_t(line.size())) == line.size()) m_unsynced = true;
}

void RecordsInProgress::sync()
{
    if (m_unsynced && m_file.isOpen()) ::fdatasync(m_file.get());
    m_unsynced = false;
}

int RecordsInProgress::cleanUp(std::stop_token stop)
{
    return cleanUp(standardFolder(), std::move(stop));
}

int RecordsInProgress::cleanUp(const QString& folder, std::stop_token stop)
{
    int removed = 0;
    const QDir lists(folder);
    for (const QString& name : lists.entryList({ QStringLiteral("*") + listSuffix }, QDir::Files)) {
        if (stop.stop_requested()) break;
        const QString list = lists.filePath(name);
        FileLock lock = FileLock::take(list.chopped(listSuffix.size()) + QStringLiteral(".lock"), false);
        if (!lock.isHeld()) continue; // its batch still runs
        const std::optional<QByteArray> text = StoredFile::contents(list);
        if (!text) continue;
        const QList<QByteArray> kept = settleLines(text->split('\n'), removed, stop);
        if (kept.isEmpty()) {
            QFile::remove(list);
        } else {
            try {
                StoredFile::write(
                    list, kept.join('\n') + '\n', QStringLiteral("the Trash's records in progress"));
            } catch (const StoredFile::WriteError&) {
                // Kept as it was: what it names is settled again next time.
            }
        }
        lock.removeAndRelease();
    }
    return removed;
}

} // namespace vellumtide

#endif
