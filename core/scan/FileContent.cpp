#include "scan/FileContent.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace vellumtide::FileContent {

namespace {

bool startsWithAny(const QByteArray& head, std::initializer_list<QByteArrayView> magics)
{
    for (const QByteArrayView magic : magics)
        if (head.startsWith(magic)) return true;
    return false;
}

bool holdsKeyText(const QByteArray& head)
{
    // PEM's "-----BEGIN RSA PRIVATE KEY-----", "-----BEGIN OPENSSH PRIVATE KEY-----", "-----BEGIN ENCRYPTED
    // PRIVATE KEY-----" …, after a certificate in a bundle too; a service account's "private_key", a
    // kubeconfig's "client-key-data".
    qsizetype begin = head.indexOf("-----BEGIN ");
    while (begin >= 0) {
        const qsizetype lineEnd = head.indexOf('\n', begin);
        const QByteArray line = head.mid(begin, lineEnd < 0 ? -1 : lineEnd - begin);
        if (line.contains("PRIVATE KEY")) return true;
        begin = head.indexOf("-----BEGIN ", begin + 1);
    }
    return head.contains("\"private_key\"") || head.contains("client-key-data")
        || head.contains("PuTTY-User-Key-File");
}

// PKCS#12 is a DER sequence whose first element is the version 3.
bool isPkcs12(const QByteArray& head)
{
    if (head.size() < 8 || quint8(head[0]) != 0x30) return false;
    const quint8 length = quint8(head[1]);
    const qsizetype at = length < 0x80 ? 2 : 2 + (length & 0x7f);
    return head.size() > at + 2 && QByteArrayView(head).sliced(at, 3) == QByteArrayView("\x02\x01\x03", 3);
}

bool isTar(const QByteArray& head)
{
    return head.size() >= 262 && QByteArrayView(head).sliced(257, 5) == "ustar";
}

} // namespace

Kind ofHead(const QByteArray& head)
{
    if (startsWithAny(head, { "SQLite format 3", "\x89HDF\r\n\x1a\n" })
        || (head.size() >= 12 && QByteArrayView(head).sliced(8, 4) == "DUCK"))
        return Kind::database;
    if (startsWithAny(head, { "\xfe\xed\xfe\xed", "\xce\xce\xce\xce" }) || isPkcs12(head)
        || holdsKeyText(head))
        return Kind::privateKey;
    if (startsWithAny(head,
            { "\x7f"
              "ELF",
                "\xcf\xfa\xed\xfe", "\xce\xfa\xed\xfe", "\xca\xfe\xba\xbe", "MZ", "#!" }))
        return Kind::executable;
    if (startsWithAny(head,
            { "PK\x03\x04", "\x1f\x8b",
                "\xfd"
                "7zXZ",
                "\x28\xb5\x2f\xfd", "BZh", "7z\xbc\xaf", "!<arch>\n" })
        || isTar(head))
        return Kind::archive;
    return Kind::other;
}

Kind of(const QString& path)
{
    return of(AT_FDCWD, QFile::encodeName(path));
}

Kind of(int folderFd, const QByteArray& name)
{
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Kind::other;
    // On the stack: a look reads thousands of files, each on whichever thread lists its folder.
    char head[headSize];
    qsizetype filled = 0;
    while (filled < headSize) {
        const ssize_t wanted = headSize - filled;
        const ssize_t got = ::read(fd, head + filled, size_t(wanted));
        if (got <= 0) break;
        filled += got;
        // A read that gives less than it asked for met the file's end: no second call to hear so.
        if (got < wanted) break;
    }
    ::close(fd);
    return ofHead(QByteArray::fromRawData(head, filled));
}

bool nameLeavesOpen(const QString& name)
{
    static const QSet<QString> textual { QStringLiteral("json"), QStringLiteral("yaml"),
        QStringLiteral("yml"), QStringLiteral("txt"), QStringLiteral("env"), QStringLiteral("cfg"),
        QStringLiteral("conf"), QStringLiteral("ini"), QStringLiteral("toml"), QStringLiteral("properties"),
        QStringLiteral("xml"), QStringLiteral("dat"), QStringLiteral("bin"), QStringLiteral("data"),
        QStringLiteral("p8"), QStringLiteral("key"), QStringLiteral("pem"), QStringLiteral("der"),
        QStringLiteral("config"), QStringLiteral("kubeconfig"), QStringLiteral("backup"),
        QStringLiteral("bak"), QStringLiteral("old"), QStringLiteral("db"), QStringLiteral("out") };
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return true;
    return textual.contains(name.mid(dot + 1).toLower());
}

} // namespace vellumtide::FileContent
