#include "archive/CopiesInProgress.h"

#include "archive/SSHArchiveService.h"
#include "archive/SshConnection.h"
#include "base/AppSupport.h"
#include "base/ByteCountFormatter.h"
#include "base/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace vellumtide {

namespace {

// Runs of one process share the record; each change reads and writes it whole under this lock.
std::mutex& recordLock()
{
    static std::mutex lock;
    return lock;
}

QJsonObject encoded(const CopiesInProgress::Copy& copy)
{
    QJsonObject object { { QStringLiteral("path"), copy.path } };
    if (!copy.host.isEmpty()) {
        object.insert(QStringLiteral("user"), copy.user);
        object.insert(QStringLiteral("host"), copy.host);
    }
    return object;
}

QString named(const QString& where, std::optional<qint64> bytes)
{
    return bytes ? QStringLiteral("%1 (%2)").arg(where, ByteCountFormatter::string(*bytes)) : where;
}

struct Outcome {
    enum { absent, removed, left } kind = absent;
    QString line;
};

Outcome cleanLocal(const QString& path)
{
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) return {};
    const qint64 bytes = CopiesInProgress::sizeOf(path);
    if (const std::optional<QString> failure = CopiesInProgress::removeLocal(path))
        return { Outcome::left, named(path, bytes) + QStringLiteral(": ") + *failure };
    return { Outcome::removed, named(path, bytes) };
}

// One remote command looks, sizes and removes, so a server that went away is asked once.
Outcome cleanRemote(const CopiesInProgress::Copy& copy, std::stop_token stop)
{
    const SshConnection connection(copy.user, copy.host);
    const QString where = connection.login() + u':' + copy.path;
    if (SshConnection::refusal(copy.user, copy.host))
        return { Outcome::left, where + QStringLiteral(": the server's name cannot be used") };
    const QString quoted = SSHArchiveService::shellQuote(copy.path);
    const SshConnection::Answer answer = connection.run(
        QStringLiteral("if [ -e %1 ]; then du -sk -- %1 2>/dev/null; rm -rf -- %1 && echo REMOVED; fi")
            .arg(quoted),
        stop);
    if (!answer.output) return { Outcome::left, where + QStringLiteral(": ") + answer.failure };
    if (!answer.output->contains(QLatin1String("REMOVED"))) return {};
    static const QRegularExpression kilobytes(QStringLiteral("^(\\d+)\\s"));
    const QRegularExpressionMatch size = kilobytes.match(*answer.output);
    return { Outcome::removed,
        named(where, size.hasMatch() ? std::optional(size.captured(1).toLongLong() * 1024) : std::nullopt) };
}

} // namespace

CopiesInProgress::CopiesInProgress()
    : CopiesInProgress(AppSupport::folder(QDir::homePath()) + u'/' + QLatin1String(fileName))
{
}

CopiesInProgress::CopiesInProgress(QString file)
    : m_file(std::move(file))
{
}

void CopiesInProgress::add(const Copy& copy) const
{
    const std::lock_guard lock(recordLock());
    QList<Copy> all = copies();
    if (!all.contains(copy)) all.append(copy);
    save(all);
}

void CopiesInProgress::remove(const Copy& copy) const
{
    const std::lock_guard lock(recordLock());
    QList<Copy> all = copies();
    if (all.removeAll(copy) == 0) return;
    try {
        save(all);
    } catch (const StoredFile::WriteError&) {
    }
}

QList<CopiesInProgress::Copy> CopiesInProgress::copies() const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        file.close();
        StoredFile::setAside(m_file);
        return {};
    }
    QList<Copy> all;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        const Copy copy { object.value(QStringLiteral("path")).toString(),
            object.value(QStringLiteral("user")).toString(),
            object.value(QStringLiteral("host")).toString() };
        if (!copy.path.isEmpty()) all.append(copy);
    }
    return all;
}

void CopiesInProgress::save(const QList<Copy>& copies) const
{
    QJsonArray array;
    for (const Copy& copy : copies)
        array.append(encoded(copy));
    StoredFile::write(
        m_file, QJsonDocument(array).toJson(), QStringLiteral("the list of archives in progress"));
}

CopiesInProgress::Cleanup CopiesInProgress::cleanUp(std::stop_token stop) const
{
    Cleanup cleanup;
    for (const Copy& copy : copies()) {
        if (!isHiddenCopy(copy.path)) {
            remove(copy);
            continue;
        }
        const Outcome outcome = copy.host.isEmpty() ? cleanLocal(copy.path) : cleanRemote(copy, stop);
        if (outcome.kind == Outcome::left) {
            cleanup.left.append(outcome.line);
            continue;
        }
        if (outcome.kind == Outcome::removed) cleanup.removed.append(outcome.line);
        remove(copy);
    }
    return cleanup;
}

bool CopiesInProgress::isHiddenCopy(const QString& path)
{
    static const QRegularExpression hidden(QStringLiteral("/\\.[^/]+\\.partial-[^/]+$"));
    return hidden.match(path).hasMatch();
}

std::optional<QString> CopiesInProgress::removeLocal(const QString& path)
{
    std::error_code error;
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), error);
    if (!error) return std::nullopt;
    return QString::fromStdString(error.message());
}

qint64 CopiesInProgress::sizeOf(const QString& path)
{
    std::error_code error;
    qint64 bytes = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(QFile::encodeName(path).toStdString(),
             std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError) bytes += qint64(size);
        }
    }
    return bytes;
}

} // namespace vellumtide
