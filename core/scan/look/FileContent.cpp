#include "scan/look/FileContent.h"

#include "base/Descriptor.h"
#include "scan/look/OwnersKinds.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vellumtide::FileContent {

namespace {

bool startsWithAny(const QByteArray& head, std::initializer_list<QByteArrayView> magics)
{
    for (const QByteArrayView magic : magics)
        if (head.startsWith(magic)) return true;
    return false;
}

// Where `text` first occurs in `head` at or after `from`; -1 where it does not. The C library's search, as
// the look searches the first bytes of every file it reads several times over, and QByteArray's search takes
// several times as long.
qsizetype find(QByteArrayView head, QByteArrayView text, qsizetype from = 0)
{
    const void* found
        = ::memmem(head.data() + from, size_t(head.size() - from), text.data(), size_t(text.size()));
    return found ? static_cast<const char*>(found) - head.data() : -1;
}

bool holds(QByteArrayView head, QByteArrayView text)
{
    return find(head, text) >= 0;
}

bool holdsKeyText(QByteArrayView head)
{
    // PEM's "-----BEGIN RSA PRIVATE KEY-----", "-----BEGIN OPENSSH PRIVATE KEY-----", "-----BEGIN ENCRYPTED
    // PRIVATE KEY-----" …, after a certificate in a bundle too; a service account's "private_key", a
    // kubeconfig's "client-key-data".
    qsizetype begin = find(head, "-----BEGIN ");
    while (begin >= 0) {
        const qsizetype lineEnd = head.indexOf('\n', begin);
        if (holds(head.sliced(begin, (lineEnd < 0 ? head.size() : lineEnd) - begin), "PRIVATE KEY"))
            return true;
        begin = find(head, "-----BEGIN ", begin + 1);
    }
    // age's identity file: its secret key on a line of its own, after comment lines saying when it was made
    // and what its public key is.
    return holds(head, "\"private_key\"") || holds(head, "client-key-data")
        || holds(head, "PuTTY-User-Key-File") || head.startsWith("AGE-SECRET-KEY-1")
        || holds(head, "\nAGE-SECRET-KEY-1");
}

// The header of the DER element at `at`: its tag, where its content starts and, where its length is given
// in DER's definite form, where it ends.
struct DerHeader {
    quint8 tag;
    qsizetype content;
    std::optional<qsizetype> end;
};

std::optional<DerHeader> derHeaderAt(QByteArrayView bytes, qsizetype at)
{
    if (bytes.size() < at + 2) return std::nullopt;
    const quint8 length = quint8(bytes[at + 1]);
    if (length < 0x80) return DerHeader { quint8(bytes[at]), at + 2, at + 2 + length };
    const int lengthBytes = length & 0x7f;
    const qsizetype content = at + 2 + lengthBytes;
    if (lengthBytes == 0 || lengthBytes > 3 || bytes.size() < content)
        return DerHeader { quint8(bytes[at]), content, std::nullopt };
    qsizetype contentLength = 0;
    for (qsizetype byte = content - lengthBytes; byte < content; ++byte)
        contentLength = (contentLength << 8) | quint8(bytes[byte]);
    return DerHeader { quint8(bytes[at]), content, content + contentLength };
}

// PKCS#12 is a DER sequence whose first element is the version 3.
bool isPkcs12(const QByteArray& head)
{
    if (head.size() < 8 || quint8(head[0]) != 0x30) return false;
    const qsizetype at = derHeaderAt(head, 0)->content;
    return head.size() > at + 2 && QByteArrayView(head).sliced(at, 3) == QByteArrayView("\x02\x01\x03", 3);
}

// A private key in DER, by a structure no other file takes: a sequence spanning the whole file that starts
// with a one-byte version and goes on with what only a private key holds there. PKCS#8 (version 0 or 1):
// the key's algorithm, then the key as an octet string; PKCS#1 (RSA, and DSA alike; version 0): the key's
// numbers, five or more further integers; SEC 1 (an elliptic curve's; version 1): the key as an octet
// string. An encrypted PKCS#8 key shows no version and is not told.
bool isDerPrivateKey(QByteArrayView head)
{
    const std::optional<DerHeader> key = derHeaderAt(head, 0);
    if (!key || key->tag != 0x30 || key->end != head.size()) return false;
    const std::optional<DerHeader> version = derHeaderAt(head, key->content);
    if (!version || version->tag != 0x02 || version->end != version->content + 1) return false;
    const quint8 number = quint8(head[version->content]);
    const std::optional<DerHeader> next = derHeaderAt(head, *version->end);
    if (!next || !next->end || *next->end > head.size()) return false;
    switch (next->tag) {
    case 0x30: {
        const std::optional<DerHeader> algorithm = derHeaderAt(head, next->content);
        const std::optional<DerHeader> octets = derHeaderAt(head, *next->end);
        return number <= 1 && algorithm && algorithm->tag == 0x06 && octets && octets->tag == 0x04;
    }
    case 0x02: {
        int integers = 0;
        for (std::optional<DerHeader> element = next;
             element && element->tag == 0x02 && element->end && *element->end <= head.size();
             element = derHeaderAt(head, *element->end)) {
            ++integers;
            if (*element->end == head.size()) return number == 0 && integers >= 5;
        }
        return false;
    }
    case 0x04:
        return number == 1;
    default:
        return false;
    }
}

// ELF's object type, ET_CORE, in the byte order the header gives (EI_DATA: 1 little-endian, 2 big-endian).
bool isElfCore(const QByteArray& head)
{
    constexpr quint16 core = 4;
    if (head.size() < 18
        || !head.startsWith("\x7f"
                            "ELF"))
        return false;
    const quint16 low = quint8(head[16]);
    const quint16 high = quint8(head[17]);
    return (head[5] == 2 ? (low << 8) | high : (high << 8) | low) == core;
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
        || isDerPrivateKey(head) || holdsKeyText(head))
        return Kind::privateKey;
    if (isElfCore(head)) return Kind::coreDump;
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

namespace {

std::atomic<qint64> headsReadSoFar = 0;

// Files asked of the disk and not yet read, at most, so that a folder of many such files holds few
// descriptors.
constexpr size_t mostAsked = 32;

int openToRead(int folderFd, const QByteArray& name)
{
    return ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// Fills `head` with the file's first bytes; where `fromMemory`, only with what memory holds. Nothing where
// the disk must give the rest. Reads at offsets, so that a pipe gives nothing and keeps what it holds.
std::optional<qsizetype> fill(int fd, char* head, bool fromMemory)
{
    qsizetype filled = 0;
    while (filled < headSize) {
        const ssize_t wanted = headSize - filled;
        iovec into { head + filled, size_t(wanted) };
        const ssize_t got = ::preadv2(fd, &into, 1, filled, fromMemory ? RWF_NOWAIT : 0);
        if (got < 0 && fromMemory && errno == EAGAIN) return std::nullopt;
        if (got < 0 && fromMemory && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)) {
            fromMemory = false; // a file system that can't say: read as usual
            continue;
        }
        if (got <= 0) break;
        filled += got;
        // A read that gives less than it asked for met the file's end, no second call needed to hear so;
        // only one that stops at a page boundary may have stopped at a page memory does not hold.
        if (got < wanted && (!fromMemory || filled % 4096 != 0)) break;
    }
    return filled;
}

} // namespace

void readEach(int folderFd, const std::vector<QByteArray>& names,
    const std::function<void(size_t index, const QByteArray& head)>& read)
{
    // On the stack: a look reads thousands of files, each on whichever thread lists its folder.
    char head[headSize];
    std::vector<std::pair<size_t, Descriptor>> asked;
    const auto hand = [&](size_t index, qsizetype filled) {
        headsReadSoFar.fetch_add(1, std::memory_order_relaxed);
        read(index, QByteArray::fromRawData(head, filled));
    };
    const auto readAsked = [&] {
        for (const auto& [index, fd] : asked)
            if (const std::optional<qsizetype> filled = fill(fd.get(), head, false)) hand(index, *filled);
        asked.clear();
    };
    for (size_t index = 0; index < names.size(); ++index) {
        Descriptor fd(openToRead(folderFd, names[index]));
        if (!fd.isOpen() && errno == EMFILE && !asked.empty()) {
            readAsked(); // their descriptors are what ran out
            fd = Descriptor(openToRead(folderFd, names[index]));
        }
        if (!fd.isOpen()) continue;
        if (const std::optional<qsizetype> filled = fill(fd.get(), head, true)) {
            hand(index, *filled);
            continue;
        }
        ::posix_fadvise(fd.get(), 0, headSize, POSIX_FADV_WILLNEED);
        asked.emplace_back(index, std::move(fd));
        if (asked.size() >= mostAsked) readAsked();
    }
    readAsked();
}

std::vector<Kind> ofEach(int folderFd, const std::vector<QByteArray>& names)
{
    std::vector<Kind> kinds(names.size(), Kind::other);
    readEach(
        folderFd, names, [&kinds](size_t index, const QByteArray& head) { kinds[index] = ofHead(head); });
    return kinds;
}

qint64 headsRead()
{
    return headsReadSoFar.load(std::memory_order_relaxed);
}

QByteArray sha256(int folderFd, const QByteArray& name)
{
    const Descriptor fd(openToRead(folderFd, name));
    struct stat about { };
    if (!fd.isOpen() || ::fstat(fd.get(), &about) != 0 || !S_ISREG(about.st_mode)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char part[64 * 1024];
    for (off_t at = 0; at < about.st_size;) {
        const ssize_t got = ::pread(fd.get(), part, sizeof part, at);
        if (got <= 0) return {};
        hash.addData(QByteArrayView(part, got));
        at += got;
    }
    return hash.result();
}

QString suffixOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1) return {};
    bool letter = false;
    for (qsizetype at = dot + 1; at < name.size(); ++at) {
        const char16_t c = name[at].unicode();
        const bool isLetter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!isLetter && !(c >= u'0' && c <= u'9') && c != u'_') return {};
        letter = letter || isLetter;
    }
    return letter ? name.mid(dot + 1).toLower() : QString();
}

namespace {

// The names every project and package wears, whatever lies in them: licences, readmes, change logs, build
// and ignore files.
bool isCommonName(const QString& name)
{
    static const QStringList openings { QStringLiteral("license"), QStringLiteral("licence"),
        QStringLiteral("copying"), QStringLiteral("readme"), QStringLiteral("changelog"),
        QStringLiteral("changes"), QStringLiteral("history"), QStringLiteral("authors"),
        QStringLiteral("contributors"), QStringLiteral("notice"), QStringLiteral("patents") };
    static const QSet<QString> names { QStringLiteral("Makefile"), QStringLiteral("makefile"),
        QStringLiteral("GNUmakefile"), QStringLiteral("Dockerfile"), QStringLiteral("Containerfile"),
        QStringLiteral("Jenkinsfile"), QStringLiteral("Procfile"), QStringLiteral("Gemfile"),
        QStringLiteral("Rakefile"), QStringLiteral("Brewfile"), QStringLiteral("CODEOWNERS"),
        QStringLiteral("OWNERS"), QStringLiteral("BUILD"), QStringLiteral("WORKSPACE"),
        QStringLiteral("CACHEDIR.TAG"), QStringLiteral(".npmignore"), QStringLiteral(".gitignore"),
        QStringLiteral(".gitattributes"), QStringLiteral(".gitmodules"), QStringLiteral(".gitkeep"),
        QStringLiteral(".keep"), QStringLiteral(".editorconfig"), QStringLiteral(".eslintrc"),
        QStringLiteral(".eslintignore"), QStringLiteral(".prettierrc"), QStringLiteral(".prettierignore"),
        QStringLiteral(".babelrc"), QStringLiteral(".jshintrc"), QStringLiteral(".nycrc"),
        QStringLiteral(".mocharc"), QStringLiteral(".browserslistrc"), QStringLiteral(".nvmrc"),
        QStringLiteral(".node-version"), QStringLiteral(".python-version"), QStringLiteral(".ruby-version"),
        QStringLiteral(".dockerignore"), QStringLiteral(".flake8"), QStringLiteral(".pylintrc"),
        QStringLiteral(".coveragerc"), QStringLiteral(".clang-format"), QStringLiteral(".clang-tidy"),
        QStringLiteral(".DS_Store"), QStringLiteral(".ninja_log"), QStringLiteral(".ninja_deps") };
    if (names.contains(name)) return true;
    return std::any_of(openings.cbegin(), openings.cend(),
        [&name](const QString& opening) { return name.startsWith(opening, Qt::CaseInsensitive); });
}

// Under names that say nothing of what they hold, whatever the place; or a key's, a keystore's or a
// database's, which only the first bytes tell.
bool isOpaqueSuffix(const QString& suffix)
{
    static const QSet<QString> opaque { QStringLiteral("dat"), QStringLiteral("bin"), QStringLiteral("data"),
        QStringLiteral("out"), QStringLiteral("backup"), QStringLiteral("bak"), QStringLiteral("old"),
        QStringLiteral("h5"), QStringLiteral("hdf5") };
    if (opaque.contains(suffix)) return true;
    const std::optional<OwnersKinds::OfSuffix> owners = OwnersKinds::ofSuffix(suffix);
    return owners && owners->toldByContent;
}

} // namespace

bool nameLeavesOpen(const QString& name, bool placeTells)
{
    // Text of any kind: settings, a service account's key, a kubeconfig, a password.
    static const QSet<QString> textual { QStringLiteral("json"), QStringLiteral("yaml"),
        QStringLiteral("yml"), QStringLiteral("txt"), QStringLiteral("env"), QStringLiteral("cfg"),
        QStringLiteral("conf"), QStringLiteral("ini"), QStringLiteral("toml"), QStringLiteral("properties"),
        QStringLiteral("xml"), QStringLiteral("config"), QStringLiteral("kubeconfig"),
        QStringLiteral("tfvars") };
    const QString suffix = suffixOf(name);
    if (suffix.isEmpty()) return !isCommonName(name);
    if (isOpaqueSuffix(suffix)) return true;
    return !placeTells && textual.contains(suffix) && !isCommonName(name);
}

bool hidesAnything(const QString& name)
{
    return isOpaqueSuffix(suffixOf(name));
}

bool mayBeProgram(const QString& name)
{
    static const QSet<QString> programs { QStringLiteral("elf"), QStringLiteral("out"), QStringLiteral("axf"),
        QStringLiteral("bin"), QStringLiteral("exe"), QStringLiteral("x86_64"), QStringLiteral("x86_32"),
        QStringLiteral("arm64"), QStringLiteral("aarch64"), QStringLiteral("appimage"),
        QStringLiteral("run") };
    const QString suffix = suffixOf(name);
    return suffix.isEmpty() ? !isCommonName(name) : programs.contains(suffix);
}

} // namespace vellumtide::FileContent
