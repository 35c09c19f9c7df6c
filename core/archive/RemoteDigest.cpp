#include "archive/RemoteDigest.h"

#include "archive/RemoteSync.h"

#include <algorithm>
#include <utility>

namespace vellumtide::RemoteDigest {

namespace {

const QByteArray kHashesFollow = QByteArrayLiteral("SHA256");
const QByteArray kModesKept = QByteArrayLiteral("MODES 1");
const QByteArray kModesNotKept = QByteArrayLiteral("MODES 0");
constexpr qint64 kReadSize = 64 * 1024;
// Each hashing process takes about a quarter of its processor's share, so that a slow one is balanced
// by the others, while a tree of many small files still starts few processes.
constexpr int kSharesPerProcessor = 4;

QByteArray relative(QByteArray path)
{
    if (path == ".") return {};
    return path.startsWith("./") ? path.mid(2) : path;
}

// shasum writes a name that holds a newline or a backslash escaped, its line marked by a backslash.
QByteArray unescaped(const QByteArray& name)
{
    QByteArray plain;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) {
            ++i;
            plain += name[i] == 'n' ? '\n' : name[i];
        } else {
            plain += name[i];
        }
    }
    return plain;
}

// Takes the answer's NUL-terminated records one by one: the probe's "MODES <0|1>" where one ran, then
// pairs of "<kind> <mode> <path>" and link text, then, after "SHA256", one "<hash>  <path>" each.
class AnswerReader {
public:
    explicit AnswerReader(CopyDigest::Detail detail)
        : m_digest(detail)
    {
    }

    bool take(const QByteArray& record)
    {
        if (m_hashes) return takeHash(record);
        if (std::exchange(m_first, false) && (record == kModesKept || record == kModesNotKept)) {
            m_modesKept = record == kModesKept;
            return true;
        }
        if (!m_item) {
            if (record == kHashesFollow) return m_hashes = true;
            m_item = record;
            return true;
        }
        const bool added = takeItem(*m_item, record);
        m_item.reset();
        return added;
    }

    // What was read once every record is in: a digest only after its hashes, a listing only without.
    std::optional<Answer> finish(bool complete, bool hashed = true)
    {
        if (!complete || m_hashes != hashed || m_item) return std::nullopt;
        return Answer { std::move(m_digest), m_modesKept };
    }

private:
    // "<kind> <octal mode> <size> <path>", whose size counts for a regular file only.
    bool takeItem(const QByteArray& record, const QByteArray& linkText)
    {
        const qsizetype first = record.indexOf(' ');
        const qsizetype second = record.indexOf(' ', first + 1);
        const qsizetype third = second < 0 ? -1 : record.indexOf(' ', second + 1);
        if (first != 1 || third < 0) return false;
        bool ok = false;
        const int mode = record.mid(first + 1, second - first - 1).toInt(&ok, 8);
        bool sized = false;
        const qint64 size = record.mid(second + 1, third - second - 1).toLongLong(&sized);
        if (!ok || !sized) return false;
        const char kind = record[0];
        const bool link = kind == 'l';
        m_digest.add(relative(record.mid(third + 1)),
            ItemDigest { kind, link ? 0 : mode, link ? linkText : QByteArray(),
                kind == 'f' ? std::optional(size) : std::nullopt });
        return true;
    }

    bool takeHash(const QByteArray& line)
    {
        const bool escaped = line.startsWith('\\');
        const QByteArray record = escaped ? line.mid(1) : line;
        const qsizetype gap = record.indexOf("  ");
        if (gap != 64) return false;
        const QByteArray name = relative(record.mid(gap + 2));
        m_digest.addFileHash(escaped ? unescaped(name) : name, QByteArray::fromHex(record.left(gap)));
        return true;
    }

    CopyDigest m_digest;
    std::optional<QByteArray> m_item; // the item whose link text comes next
    bool m_first = true;
    bool m_modesKept = true;
    bool m_hashes = false;
};

} // namespace

bool isDigestFailure(int exitCode)
{
    return exitCode == cannotList || exitCode == noHashTool || exitCode == cannotHash
        || exitCode == cannotSync;
}

QString command(const QString& quotedFolder, qint64 files)
{
    // The copy is written to disk while it is hashed: both read what the file system holds of it, and
    // the answer comes only once the write has ended well: a sync that failed fails the command rather
    // than pass a copy that may not be on the disk. The hashing
    // processes each append to a file of their own, so that no answer is cut into another; the digest
    // does not depend on their order.
    return QStringLiteral(
        "cd %1 || exit %3; %8 & w=$!; "
        "find . ! -type s -printf '%y %m %s %p\\0%l\\0' || exit %3; printf 'SHA256\\0'; "
        "if command -v sha256sum >/dev/null 2>&1; then "
        "t=$(mktemp -d) || exit %3; p=$(nproc 2>/dev/null || echo 2); "
        "find . -type f -print0 | xargs -0 -r -P \"$p\" -n $((%2 / (%5 * p) + 1)) "
        "sh -c 'exec sha256sum -z -- \"$@\" >>\"$0.$$\"' \"$t/h\"; s=$?; "
        "cat \"$t\"/h.* 2>/dev/null; rm -rf -- \"$t\"; [ $s = 0 ] || exit %6; "
        "elif command -v shasum >/dev/null 2>&1; then "
        "find . -type f -print0 | xargs -0 -r shasum -a 256 -- | tr '\\n' '\\0'; "
        "else echo 'neither sha256sum nor shasum is installed on the server' >&2; exit %4; fi; "
        "wait \"$w\" || exit %7")
        .arg(quotedFolder, QString::number(std::max<qint64>(files, 0)), QString::number(cannotList),
            QString::number(noHashTool), QString::number(kSharesPerProcessor), QString::number(cannotHash),
            QString::number(cannotSync), RemoteSync::command(QStringLiteral("."), true));
}

QString modesProbeCommand(const QString& quotedFolder)
{
    // find's %m reads the mode back as the digest's own listing will.
    return QStringLiteral(
        "f=%1/.mode-probe; : >\"$f\" || exit; m=1; for x in 640 604; do "
        "chmod \"$x\" \"$f\" 2>/dev/null && [ \"$(find \"$f\" -prune -printf %m)\" = \"$x\" ] "
        "|| m=0; done; rm -f -- \"$f\" || exit; printf 'MODES %s\\0' \"$m\"; ")
        .arg(quotedFolder);
}

std::optional<Answer> parse(QIODevice& answer, CopyDigest::Detail detail)
{
    AnswerReader reader(detail);
    QByteArray pending;
    for (QByteArray chunk; !(chunk = answer.read(kReadSize)).isEmpty();) {
        pending += chunk;
        qsizetype start = 0;
        for (qsizetype end; (end = pending.indexOf('\0', start)) >= 0; start = end + 1)
            if (!reader.take(pending.mid(start, end - start))) return std::nullopt;
        pending.remove(0, start);
    }
    return reader.finish(pending.isEmpty());
}

QString listingCommand(const QString& quotedFolder)
{
    // The folder is find's operand, never a place to cd into, so that a link in its place is listed as
    // the link it is and never followed.
    return QStringLiteral("find %1 ! -type s -printf '%y %m %s %P\\0%l\\0'").arg(quotedFolder);
}

std::optional<CopyDigest> parseListing(const QByteArray& printed)
{
    AnswerReader reader(CopyDigest::Detail::Items);
    if (!printed.isEmpty() && !printed.endsWith('\0')) return std::nullopt;
    qsizetype start = 0;
    for (qsizetype end; (end = printed.indexOf('\0', start)) >= 0; start = end + 1)
        if (!reader.take(printed.mid(start, end - start))) return std::nullopt;
    std::optional<Answer> listed = reader.finish(true, false);
    if (!listed) return std::nullopt;
    return std::move(listed->digest);
}

} // namespace vellumtide::RemoteDigest
