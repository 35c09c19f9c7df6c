#include "archive/DriveDemands.h"

#include "archive/FolderWalk.h"
#include "archive/StagedFolder.h"
#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide {

namespace {

// So many reasons are named; the rest are counted.
constexpr qsizetype kNamedRefusals = 5;

bool isAsciiLetterOrDigit(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

bool isPlainByte(char byte)
{
    return isAsciiLetterOrDigit(byte) || byte == '.' || byte == '-' || byte == '_';
}

QByteArray leafName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The bytes of the character that begins at `at`: a whole UTF-8 sequence, or one byte where there is
// none, which a drive that stores names as text may refuse as well.
qsizetype characterLength(const QByteArray& name, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(name[at]);
    const qsizetype length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (lead < 0x80 || at + length > name.size()) return 1;
    for (qsizetype next = at + 1; next < at + length; ++next)
        if ((static_cast<unsigned char>(name[next]) & 0xC0) != 0x80) return 1;
    return length;
}

// The form in which a drive that ignores case and composition compares two names. Only names alike
// in this form are tried on the drive, which has the last word.
QString comparedForm(const QByteArray& name)
{
    if (std::all_of(
            name.cbegin(), name.cend(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
        return QString::fromLatin1(name).toLower();
    return QString::fromUtf8(name).normalized(QString::NormalizationForm_C).toCaseFolded();
}

// What printf on the server turns back into `bytes`: letters and digits as they are, every other byte
// as an octal escape, so that no byte means anything to the shell or to printf.
QString printfEscaped(const QByteArray& bytes)
{
    QString escaped;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (isAsciiLetterOrDigit(byte))
            escaped += QLatin1Char(byte);
        else
            escaped += QStringLiteral("\\%1").arg(value, 3, 8, QLatin1Char('0'));
    }
    return escaped;
}

// The errno values with which a drive refuses a name itself (exFAT through FUSE: ENOENT for a character
// it refuses, EILSEQ for bytes that are no text), as opposed to refusing any write there.
bool refusesTheName(int code)
{
    return code == ENOENT || code == EINVAL || code == EILSEQ || code == ENAMETOOLONG;
}

[[noreturn]] void cannotTryNames(const QString& folder, int code)
{
    throw Error(QStringLiteral("Cannot write to %1: %2").arg(folder, errnoText(code)));
}

// Whether an item of a plain name can be made in the scratch folder `scratch`, and removed again.
bool takesPlainName(const QByteArray& scratch)
{
    const QByteArray plain = scratch + "/plain";
    if (!Descriptor(::open(plain.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600))
             .isOpen())
        return false;
    return ::unlink(plain.constData()) == 0;
}

bool triedLocally(const QByteArray& scratch, const DriveDemands::Trial& trial, const QString& folder)
{
    const QByteArray made = scratch + '/' + trial.made;
    Descriptor fd(::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen()) {
        const int code = errno;
        // A driver may refuse a name with any errno (EPERM, as some do): where a plain name is taken
        // right after, the name was the cause.
        if (refusesTheName(code) || takesPlainName(scratch)) return false;
        cannotTryNames(folder, code);
    }
    fd.reset();
    struct stat info { };
    const bool found = ::lstat((scratch + '/' + trial.sought).constData(), &info) == 0;
    if (::unlink(made.constData()) != 0) cannotTryNames(folder, errno);
    return found;
}

} // namespace

void DriveDemands::enter(const WalkItem& item)
{
    if (item.relativePath.isEmpty() || S_ISSOCK(item.info.st_mode)) return;
    if (S_ISREG(item.info.st_mode) && item.info.st_nlink > 1
        && !m_linkedFiles.insert({ item.info.st_dev, item.info.st_ino }).second)
        m_hardLinks = true;
    const qsizetype slash = item.relativePath.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : item.relativePath.left(slash);
    const QByteArray name = leafName(item.relativePath);
    const Named named { item.relativePath, S_ISLNK(item.info.st_mode) };
    for (qsizetype at = 0; at < name.size();) {
        const qsizetype length = characterLength(name, at);
        if (length > 1 || !isPlainByte(name[at])) {
            Holders& holders = m_characters[name.mid(at, length)];
            std::optional<Named>& holder = named.isLink ? holders.link : holders.item;
            if (!holder) holder = named;
        }
        at += length;
    }
    QHash<QString, Named>& names = m_folders[folder];
    const QString form = comparedForm(name);
    const auto met = names.constFind(form);
    if (met == names.cend()) {
        names.insert(form, named);
        return;
    }
    // Lower case first, as a reader looks for the plain name first.
    if (met->path > named.path)
        m_twins.append({ *met, named });
    else
        m_twins.append({ named, *met });
}

void DriveDemands::leave(const WalkItem& folder)
{
    m_folders.remove(folder.relativePath);
}

QList<DriveDemands::Trial> DriveDemands::trials() const
{
    QList<Trial> all;
    for (auto character = m_characters.cbegin(); character != m_characters.cend(); ++character) {
        const QByteArray name = 'x' + character.key() + 'x';
        all.append({ name, name });
    }
    for (const Twins& twins : m_twins) {
        const Trial trial { leafName(twins.first.path), leafName(twins.second.path) };
        if (!all.contains(trial)) all.append(trial);
    }
    return all;
}

QString DriveDemands::holderOf(const Holders& holders, const DestinationDrive& drive)
{
    if (holders.item) return QFile::decodeName(holders.item->path);
    if (holders.link && drive.keepsLinks) return QFile::decodeName(holders.link->path);
    return {};
}

QStringList DriveDemands::twinsOf(const Trial& trial, const DestinationDrive& drive) const
{
    QStringList said;
    for (const Twins& twins : m_twins) {
        if (leafName(twins.first.path) != trial.made || leafName(twins.second.path) != trial.sought) continue;
        if (!drive.keepsLinks && (twins.first.isLink || twins.second.isLink)) continue;
        said.append(QStringLiteral("%1 and %2 are the same name on this drive")
                        .arg(QFile::decodeName(twins.first.path), QFile::decodeName(twins.second.path)));
    }
    return said;
}

std::optional<QString> DriveDemands::refusal(const DestinationDrive& drive, const QList<bool>& found) const
{
    const QList<Trial> all = trials();
    QStringList reasons;
    qsizetype index = 0;
    for (auto character = m_characters.cbegin(); character != m_characters.cend(); ++character, ++index) {
        if (index >= found.size() || found[index]) continue;
        const QString holder = holderOf(character.value(), drive);
        if (!holder.isEmpty())
            reasons.append(holder + QStringLiteral(" holds a character this drive refuses"));
    }
    for (; index < all.size() && index < found.size(); ++index)
        if (found[index]) reasons.append(twinsOf(all[index], drive));
    if (reasons.isEmpty()) return std::nullopt;
    const qsizetype more = reasons.size() - kNamedRefusals;
    QString listed = reasons.mid(0, kNamedRefusals).join(QStringLiteral("; "));
    if (more > 0) listed += QStringLiteral("; and %1 more").arg(more);
    return QStringLiteral(
        "Nothing was copied, as this drive cannot hold every name of the folder: %1. Rename "
        "them and try again.")
        .arg(listed);
}

void DriveDemands::createStaged(const QString& staged, const QString& name, const CopiesInProgress& copies)
{
    try {
        StagedFolder::create(staged);
    } catch (const Error&) {
        const QString plain = StagedFolder::pathFor(QFileInfo(staged).path() + QStringLiteral("/name-probe"));
        bool taken = false;
        try {
            const CopiesInProgress::Hold hold = copies.add({ plain, {}, {} });
            const QByteArray path = QFile::encodeName(plain);
            taken = ::mkdir(path.constData(), 0700) == 0;
            if (!taken || ::rmdir(path.constData()) == 0) copies.remove({ plain, {}, {} });
        } catch (const Error&) {
            taken = false;
        }
        if (!taken) throw;
        throw Error(nameRefusal(name));
    }
}

QString DriveDemands::nameRefusal(const QString& name)
{
    return QStringLiteral("Nothing was copied, as this drive cannot hold the name %1. Rename the folder and "
                          "try again.")
        .arg(name);
}

std::optional<QString> DriveDemands::refusalOn(const QString& folder, const DestinationDrive& drive) const
{
    const QList<Trial> all = trials();
    if (all.isEmpty()) return std::nullopt;
    const QByteArray scratch = QFile::encodeName(folder) + "/.name-probe";
    if (::mkdir(scratch.constData(), 0700) != 0) cannotTryNames(folder, errno);
    QList<bool> found;
    for (const Trial& trial : all)
        found.append(triedLocally(scratch, trial, folder));
    if (::rmdir(scratch.constData()) != 0) cannotTryNames(folder, errno);
    return refusal(drive, found);
}

QString DriveDemands::trialsCommand(const QString& quotedFolder)
{
    // A plain item is made first, so that a folder that takes no new item at all fails the command
    // rather than refuse every name. A trial's item is made by `true`, not `:`, whose failed
    // redirection would end a POSIX shell, and with its complaint silenced before the redirection.
    // Nothing in the loop but `read` takes standard input.
    return QStringLiteral("d=%1/.name-probe; mkdir -- \"$d\" || exit; : >\"$d/x\" || exit; "
                          "rm -f -- \"$d/x\" || exit; r=; "
                          "while IFS= read -r m && IFS= read -r s; do m=$(printf \"${m}x\"); m=${m%x}; "
                          "s=$(printf \"${s}x\"); s=${s%x}; "
                          "if true 2>/dev/null >\"$d/$m\"; then if [ -e \"$d/$s\" ]; then r=${r}1; "
                          "else r=${r}0; fi; rm -f -- \"$d/$m\" || exit; else r=${r}0; fi; done; "
                          "rmdir -- \"$d\" || exit; echo \"NAMES $r\"; ")
        .arg(quotedFolder);
}

QByteArray DriveDemands::trialsInput() const
{
    QByteArray input;
    for (const Trial& trial : trials())
        input += printfEscaped(trial.made).toLatin1() + '\n' + printfEscaped(trial.sought).toLatin1() + '\n';
    return input;
}

std::optional<QList<bool>> DriveDemands::parseTrials(const QString& answer, qsizetype count)
{
    static const QRegularExpression line(QStringLiteral("(?:^|\\n)NAMES ([01]*)\\n"));
    const QRegularExpressionMatch match = line.match(answer);
    if (!match.hasMatch() || match.capturedLength(1) != count) return std::nullopt;
    QList<bool> found;
    for (const QChar digit : match.capturedView(1))
        found.append(digit == u'1');
    return found;
}

} // namespace vellumtide
