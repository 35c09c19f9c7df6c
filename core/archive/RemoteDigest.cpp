#include "archive/RemoteDigest.h"

#include <QList>

namespace vellumtide::RemoteDigest {

namespace {

const QByteArray kHashesFollow = QByteArrayLiteral("SHA256");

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

// One "<kind> <mode> <path>" record and the link text after it.
bool addItem(CopyDigest& digest, const QByteArray& record, const QByteArray& linkText)
{
    const qsizetype first = record.indexOf(' ');
    const qsizetype second = record.indexOf(' ', first + 1);
    if (first != 1 || second < 0) return false;
    bool ok = false;
    const int mode = record.mid(first + 1, second - first - 1).toInt(&ok, 8);
    if (!ok) return false;
    const char kind = record[0];
    const bool link = kind == 'l';
    digest.add(relative(record.mid(second + 1)),
        ItemDigest { kind, link ? 0 : mode, link ? linkText : QByteArray() });
    return true;
}

} // namespace

QString command(const QString& quotedFolder)
{
    return QStringLiteral(
        "cd %1 || exit 96; (sync -f . || sync) 2>/dev/null; "
        "find . ! -type s -printf '%y %m %p\\0%l\\0' || exit 96; printf 'SHA256\\0'; "
        "if command -v sha256sum >/dev/null 2>&1; then find . -type f -print0 | xargs -0 -r sha256sum -z --; "
        "elif command -v shasum >/dev/null 2>&1; then "
        "find . -type f -print0 | xargs -0 -r shasum -a 256 -- | tr '\\n' '\\0'; "
        "else echo 'neither sha256sum nor shasum is installed on the server' >&2; exit %2; fi")
        .arg(quotedFolder)
        .arg(noHashTool);
}

std::optional<CopyDigest> parse(const QByteArray& output)
{
    if (!output.endsWith('\0')) return std::nullopt;
    const QList<QByteArray> records = output.chopped(1).split('\0');
    CopyDigest digest;
    qsizetype i = 0;
    for (; i < records.size() && records[i] != kHashesFollow; i += 2)
        if (i + 1 >= records.size() || !addItem(digest, records[i], records[i + 1])) return std::nullopt;
    if (i == records.size()) return std::nullopt;
    for (++i; i < records.size(); ++i) {
        const bool escaped = records[i].startsWith('\\');
        const QByteArray record = escaped ? records[i].mid(1) : records[i];
        const qsizetype gap = record.indexOf("  ");
        if (gap != 64) return std::nullopt;
        const QByteArray name = relative(record.mid(gap + 2));
        digest.setFileHash(escaped ? unescaped(name) : name, QByteArray::fromHex(record.left(gap)));
    }
    return digest;
}

} // namespace vellumtide::RemoteDigest
