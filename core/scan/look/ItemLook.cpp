#include "scan/look/ItemLook.h"

#include "base/Descriptor.h"
#include "base/MountTable.h"
#include "scan/ArtifactCatalog.h"
#include "scan/HomeMap.h"
#include "scan/ProjectDetector.h"
#include "scan/look/FileContent.h"
#include "scan/look/FolderLook.h"
#include "scan/look/ModelWeights.h"
#include "scan/look/ModuleCheckouts.h"
#include "scan/look/OwnersKinds.h"
#include "scan/look/PackageRecords.h"
#include "scan/look/ToolLayout.h"
#include "scan/look/ToolRecords.h"
#include "scan/look/WorkInside.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::ItemLook {

namespace {

using Weight = Finding::Weight;

// How many folders, and how deep, a look goes before it gives up; how many files it reads the first bytes of.
// Only what the tool's records and layout don't account for counts: a real build of any size is looked
// through whole.
constexpr qint64 mostFolders = 400'000;
constexpr int deepest = 64;
constexpr int mostReads = 20'000;
// The largest file whose digest is worked out to tell whether it is as its record says.
constexpr qint64 mostDigestedBytes = 256LL * 1024 * 1024;

// Past the bounds the look says only that it could not see everything: what it did not see is no more the
// user's work than the tool's.
const QString tooLargeWords = QStringLiteral("too large to look through");

// Marked on a package place of the tool and everything below it.
constexpr unsigned inToolsPackage = 1;
// Marked on a folder the tool's records name whole and everything below it, so that the files there are
// known to be named without asking the records of each folder above them.
constexpr unsigned inNamedFolder = 2;

// Of one weight, a finding that names a file the tool may have written after all (one whose name reads as
// a tool's or a framework's own) or the public half of a key is named only where no other is: a capture or a
// calibration beside a framework's settings file, a private key beside its certificate, comes first. Each
// weight keeps its first finding of either standing.
constexpr size_t weightCount = static_cast<size_t>(Weight::rule) + 1;
constexpr size_t slotCount = 2 * weightCount;

size_t slotOf(Weight weight, bool lesser)
{
    return 2 * static_cast<size_t>(weight) + (lesser ? 1 : 0);
}

QString pathBelow(const QString& below, const QString& name)
{
    if (below.isEmpty()) return name;
    // One allocation: the look builds a path for every file it judges.
    QString path;
    path.reserve(below.size() + 1 + name.size());
    return path.append(below).append(u'/').append(name);
}

// Which half of a key pair a key or certificate named `name` is by its name: ".pub" and a certificate's
// suffixes the public half, a PEM or DER file either.
OwnersKinds::Half halfOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".pub"), Qt::CaseInsensitive)) return OwnersKinds::Half::publicHalf;
    const std::optional<OwnersKinds::OfSuffix> owners = OwnersKinds::ofSuffix(FileContent::suffixOf(name));
    return owners ? owners->half : OwnersKinds::Half::none;
}

Weight weightOf(ModelWeights::UserFile kind, const QString& name)
{
    switch (kind) {
    case ModelWeights::UserFile::keyOrCertificate:
        // Of a key pair, the private half is the one at stake.
        return halfOf(name) == OwnersKinds::Half::publicHalf ? Weight::data : Weight::key;
    case ModelWeights::UserFile::secret:
    case ModelWeights::UserFile::passwordDatabase:
        return Weight::key;
    case ModelWeights::UserFile::trainedModel:
        return Weight::model;
    case ModelWeights::UserFile::release:
        return Weight::release;
    default:
        return Weight::data;
    }
}

// Whether a key or certificate named `name`, whose first bytes showed no private key, may be the public half
// of a pair: a certificate ("ca.pem", "server.crt") rather than a key by its name ("ca-key.pem", "tls.key",
// "id_ed25519", a keystore).
bool isPublicHalf(ModelWeights::UserFile kind, const QString& name)
{
    if (kind != ModelWeights::UserFile::keyOrCertificate || halfOf(name) == OwnersKinds::Half::none)
        return false;
    const QString lower = name.toLower();
    return !lower.contains(QLatin1String("key")) && !lower.contains(QLatin1String("private"))
        && !lower.startsWith(QLatin1String("id_"));
}

// Whether the file at `path` is a copy of `original`, as a tool copies a folder's files as they are: both
// plain files of one size.
bool isCopyOf(const QString& path, const QString& original)
{
    struct stat copy { };
    struct stat source { };
    return ::lstat(QFile::encodeName(path).constData(), &copy) == 0
        && ::lstat(QFile::encodeName(original).constData(), &source) == 0 && S_ISREG(copy.st_mode)
        && S_ISREG(source.st_mode) && copy.st_size == source.st_size;
}

} // namespace

// One look through an item folder, keeping the weightiest finding. Outside the file's own namespace, as a
// Watch holds one.
class Looker {
public:
    // `copies` is the folder the layout's tools copy files from, as a path; empty for none.
    Looker(std::optional<ToolLayout> layout, ToolRecords records, QString copies, Scope scope)
        : m_layout(std::move(layout))
        , m_records(std::move(records))
        , m_copies(std::move(copies))
        , m_judgesFiles(scope != Scope::workOnly)
        , m_passesRepositories(scope == Scope::besideRepositories)
    {
    }

    // Where a finding stands in the look's order: before the look through the folders, in one of them (by its
    // order), or after it. Of two of one weight, the first in that order is kept.
    enum class Phase { before, walk, after };

    // A finding before the look through the folders.
    void keep(Weight weight, QString words) { keepAt(weight, std::move(words), Phase::before, {}); }

    void keepAt(Weight weight, QString words, Phase phase, const QByteArray& order, bool lesser = false,
        bool changed = false)
    {
        if (takes(weight, phase, order, lesser))
            m_kept[slotOf(weight, lesser)]
                = Kept { Finding { weight, std::move(words) }, phase, order, changed };
    }

    // Whether a finding of `weight` and its standing at `phase` and `order` would be kept: the first of its
    // weight and standing so far.
    bool takes(Weight weight, Phase phase, const QByteArray& order, bool lesser = false) const
    {
        const std::optional<Kept>& kept = m_kept[slotOf(weight, lesser)];
        return !kept || std::tie(phase, order) < std::tie(kept->phase, kept->order);
    }

    // The look ends at the folder of `order`: whatever comes after it in the look's order is not seen.
    void endAt(const QByteArray& order)
    {
        if (!m_end || order < *m_end) m_end = order;
    }

    bool beyondEnd(const QByteArray& order) const { return m_end && order > *m_end; }

    // Whether the look went through every folder of the item and found no repository in any.
    bool sawNoRepository() const
    {
        return !m_end && !m_leftOut && !m_kept[slotOf(Weight::repository, false)]
            && !m_kept[slotOf(Weight::repository, true)];
    }

    // The weightiest finding seen before the look ended, of one weight the one that names the owner's file.
    std::optional<Finding> found() const
    {
        for (const std::optional<Kept>& kept : m_kept) {
            if (!kept || (kept->phase == Phase::walk && m_end && kept->order > *m_end)) continue;
            // Where no file the tool timed is at its time, the build was copied without them, not changed
            // file by file.
            if (kept->changed && !m_timeAsNoted)
                return Finding { kept->finding.weight,
                    QStringLiteral("was copied without the times its build recorded") };
            return kept->finding;
        }
        return std::nullopt;
    }

    // What one folder holds, judged apart from the rest of the look: per weight and standing, the first
    // finding in the folder's order. Judging reads files, so it needs no lock; only merging it into the look
    // does.
    struct Judgement {
        struct Noted {
            size_t position; // 0 for the folder itself, then its entries from 1 on
            QString words;
            bool changed; // it names a file at another time than its tool noted
        };
        std::array<std::optional<Noted>, slotCount> first;
        FolderLook::Step step = FolderLook::Step::enter;
        bool leftOut = false;
        // Whether a file whose tool noted its time is still at that time.
        bool timeAsNoted = false;

        void note(Weight weight, size_t position, QString words, bool lesser = false, bool changed = false)
        {
            if (notes(weight, position, lesser))
                first[slotOf(weight, lesser)] = Noted { position, std::move(words), changed };
        }
        // Whether a finding of `weight` and its standing at `position` would be noted: none of that weight
        // and standing comes before it.
        bool notes(Weight weight, size_t position, bool lesser = false) const
        {
            const std::optional<Noted>& slot = first[slotOf(weight, lesser)];
            return !slot || position < slot->position;
        }
    };

    // Safe beside other judgements and merges of the same look: it reads only what the look was made with,
    // and counts its reads in `reads`.
    Judgement judge(const FolderLook::Folder& folder, std::atomic<int>& reads) const
    {
        Judgement judgement;
        const QString below = folder.below.value_or(QStringLiteral("a folder whose name is not text"));
        if (WorkInside::holdsRepository(folder.entries)) {
            if (m_passesRepositories) {
                judgement.leftOut = true;
                judgement.step = FolderLook::Step::pass;
                return judgement;
            }
            // A clone the tool made is its own while a new clone gives it back.
            if (isToolsCheckout(folder)) {
                if (std::optional<QString> why = ModuleCheckouts::whyHeldBack(*folder.path, below))
                    judgement.note(Weight::repository, 0, std::move(*why));
                judgement.leftOut = true;
                judgement.step = FolderLook::Step::pass;
                return judgement;
            }
            judgement.note(Weight::repository, 0,
                below.isEmpty() ? QStringLiteral("is a repository of its own")
                                : QStringLiteral("holds a repository of its own at %1").arg(below));
            judgement.step = FolderLook::Step::stop;
            return judgement;
        }
        if (!m_judgesFiles) return judgement;
        // A package's folder is the package's for the tool's kinds, its own package.json among them; what a
        // program writes later, or a key, is still asked of it.
        const bool inPackage = (folder.marks & inToolsPackage) != 0;
        // A folder that is one file of the owner's (a Zarr store) is named whole, before any of its chunks.
        if (const std::optional<ModelWeights::UserFile> kind = inPackage || below.isEmpty()
                ? std::nullopt
                : OwnersKinds::ofFolder(below.section(u'/', -1).toLower()))
            judgement.note(weightOf(*kind, below), 0,
                QStringLiteral("holds %1, %2").arg(below, ModelWeights::describe(*kind)));
        // How the install that named the folder whole wrote its files, where its record says.
        const WrittenAs* const namedAs = (folder.marks & inNamedFolder) != 0 && folder.below
            ? m_records.folderWrittenAs(*folder.below)
            : nullptr;
        std::vector<std::optional<QString>> decoded;
        decoded.reserve(folder.entries.size());
        QSet<QString> names;
        names.reserve(qsizetype(folder.entries.size()));
        for (const DirectoryEntry& entry : folder.entries) {
            decoded.push_back(entry.name());
            if (decoded.back()) names.insert(*decoded.back());
        }
        if (!inPackage && holdsProject(folder, names))
            judgement.note(Weight::project, 0,
                below.isEmpty() ? QStringLiteral("is a project of its own")
                                : QStringLiteral("holds a project of its own at %1").arg(below));
        // The files are placed first, then those whose place and name don't tell are read together.
        std::vector<FileAtHand> files;
        std::vector<QByteArray> toRead;
        std::vector<size_t> readFiles; // of each file to read, its index in `files`
        for (size_t index = 0; index < folder.entries.size(); ++index) {
            const DirectoryEntry& entry = folder.entries[index];
            if (entry.type == DirectoryEntry::Type::directory) continue;
            std::optional<FileAtHand> file = placeFile(
                folder, entry, index + 1, decoded[index], names, inPackage, namedAs, reads, judgement);
            if (!file) continue;
            if (file->read) {
                toRead.push_back(
                    folder.fd >= 0 ? entry.rawName : QFile::encodeName(*folder.path + u'/' + file->name));
                readFiles.push_back(files.size());
            }
            files.push_back(std::move(*file));
        }
        FileContent::readEach(
            folder.fd >= 0 ? folder.fd : AT_FDCWD, toRead, [&](size_t index, const QByteArray& head) {
                FileAtHand& file = files[readFiles[index]];
                file.content = FileContent::ofHead(head);
                file.told = ModelWeights::kindOfHead(file.name, head);
            });
        for (FileAtHand& file : files)
            finishFile(folder, std::move(file), names, judgement);
        return judgement;
    }

    FolderLook::Step merge(const FolderLook::Folder& folder, Judgement judgement)
    {
        for (size_t slot = 0; slot < judgement.first.size(); ++slot)
            if (judgement.first[slot])
                keepAt(static_cast<Weight>(slot / 2), std::move(judgement.first[slot]->words), Phase::walk,
                    folder.order, slot % 2 == 1, judgement.first[slot]->changed);
        m_leftOut = m_leftOut || judgement.leftOut;
        m_timeAsNoted = m_timeAsNoted || judgement.timeAsNoted;
        if (judgement.step == FolderLook::Step::stop) endAt(folder.order);
        return judgement.step;
    }

    // The walk keeps the parent's marks on the subfolder.
    std::optional<unsigned> enter(const FolderLook::Folder& parent, const DirectoryEntry& subfolder)
    {
        if (!m_layout || !parent.below) return 0u;
        const std::optional<QString> name = subfolder.name();
        // A package's folder is the package manager's whatever its name: one with no text form is matched
        // by the text it would show.
        const QString below = pathBelow(*parent.below, name ? *name : QString::fromUtf8(subfolder.rawName));
        if (m_records.namesFolder(below)) return inToolsPackage | inNamedFolder;
        return m_layout->isPackagePlace(below) ? inToolsPackage : 0u;
    }

    bool hasLayout() const { return m_layout.has_value(); }

private:
    // A folder the tool cloned, by its layout or its records, that is a git repository of its own.
    bool isToolsCheckout(const FolderLook::Folder& folder) const
    {
        if (!m_layout || !folder.below || !folder.path || folder.below->isEmpty()
            || std::none_of(folder.entries.cbegin(), folder.entries.cend(),
                [](const DirectoryEntry& entry) { return entry.rawName == ".git"; }))
            return false;
        return m_layout->isCheckout(*folder.below) || m_records.namesFolder(*folder.below);
    }

    bool holdsProject(const FolderLook::Folder& folder, const QSet<QString>& names) const
    {
        return std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
            if (name == QLatin1String(".git") || !WorkInside::isBuildFile(name)) return false;
            if (m_layout && m_layout->generatesBuildFile(name, names)) return false;
            // A build file the tool's records name is a package's own, as pip installs a setup.py.
            return !(m_layout && folder.below
                && (m_layout->writesBuildFile(pathBelow(*folder.below, name))
                    || m_records.names(pathBelow(*folder.below, name))));
        });
    }

    // A file of a folder being judged, between the look at its place and name and the look at its first
    // bytes.
    struct FileAtHand {
        size_t position; // in the folder's order
        QString name;
        QString below;
        bool written = false;
        bool named = false; // a record names it without proving its bytes
        bool changed = false; // a record names it, and it changed since
        bool timed = false; // the record keeps the time its tool noted for it
        bool leftOver = false; // a log names it as an output no current rule makes
        bool read = false; // its first bytes are to be read
        bool inPackage = false; // in a package's folder, which vouches for all but the kinds written later
        // What its first bytes showed, where they were read.
        FileContent::Kind content = FileContent::Kind::other;
        std::optional<ModelWeights::UserFile> told = std::nullopt;
    };

    // The file `entry` of `folder`, whose name as text is `name`, by its place and name; nothing where they
    // decide it. `namedAs` is how the install that named the folder whole wrote its files, where it says.
    std::optional<FileAtHand> placeFile(const FolderLook::Folder& folder, const DirectoryEntry& entry,
        size_t position, const std::optional<QString>& name, const QSet<QString>& names, bool inPackage,
        const WrittenAs* namedAs, std::atomic<int>& reads, Judgement& judgement) const
    {
        if (!name || !folder.below || !folder.path) {
            // A package's folder vouches for what it holds, whatever its name.
            if (!inPackage)
                judgement.note(Weight::rule, position, QStringLiteral("holds a file whose name is not text"));
            return std::nullopt;
        }
        FileAtHand file { position, *name, pathBelow(*folder.below, *name) };
        if (m_layout && m_layout->isRelease(file.below)) {
            judgement.note(
                Weight::release, position, QStringLiteral("holds %1, a release build").arg(file.below));
            return std::nullopt;
        }
        // What the tool's own records name is its while they prove it is as the tool left it: then nothing
        // is asked of it. A name alone makes it the tool's by its place, and it is asked every kind of the
        // owner's like any file; a file changed since, or one a record leaves out where it accounts for its
        // place file by file, is asked like a file no tool wrote.
        bool vouched = true;
        file.inPackage = inPackage;
        if (const WrittenAs* written = m_records.writtenAs(file.below)) {
            const Proof proof = proofOf(folder, entry, file.name, *written);
            if (written->modified) judgement.timeAsNoted = judgement.timeAsNoted || proof == Proof::bytes;
            if (proof == Proof::bytes) return std::nullopt;
            file.named = proof == Proof::name;
            file.changed = proof == Proof::changed;
            file.timed = written->modified.has_value();
            vouched = file.named;
        } else if (m_records.isLeftOver(file.below)) {
            // Where the tool's layout places such a file (a renamed source's object), the rebuild's
            // bookkeeping keeps it; elsewhere only the words say what it is.
            file.leftOver = true;
        } else if ((folder.marks & inNamedFolder) != 0) {
            // Named whole, as `enter` found its folder or one above it, while it is as the install left it: a
            // file added or changed since (a gem opened and edited, the owner's results in a package) is not.
            if (namedAs && proofOf(folder, entry, file.name, *namedAs) != Proof::bytes)
                vouched = false;
            else
                file.inPackage = true;
        } else if (m_records.accountsFor(file.below)) {
            vouched = false;
        }
        file.inPackage = file.inPackage && vouched;
        file.written = vouched && m_layout
            && (file.named || file.inPackage || m_layout->writes(file.below)
                || m_layout->generatesBuildFile(*name, names) || m_layout->writesLinkerMap(*name, names));
        const bool regular = entry.type != DirectoryEntry::Type::symbolicLink;
        // A package manager links packages into place (pnpm's node_modules/react -> .pnpm/…).
        if (!regular && m_layout && m_layout->isPackagePlace(file.below)) return std::nullopt;
        if (regular && mustRead(file, names)) {
            // The layout accounts for the files it places: only the others count towards the bound.
            if (!file.written && reads.fetch_add(1, std::memory_order_relaxed) >= mostReads)
                return std::nullopt;
            file.read = true;
        }
        return file;
    }

    // Whether the first bytes of `file`, which no record vouches for, are read: only where its name and
    // place can't tell what it is. In a package the tool installed, text of any kind is the package's; in a
    // folder it builds into, a service account's key may lie among its assets. A program is read for its
    // header only where the tool leaves programs.
    bool mustRead(const FileAtHand& file, const QSet<QString>& names) const
    {
        // Where the tool keeps only its own bookkeeping, the place tells any name but one the user's files
        // hide under.
        if (file.written && m_layout->keepsOwnBooks(file.below)) return FileContent::hidesAnything(file.name);
        return FileContent::nameLeavesOpen(file.name, file.inPackage)
            || (!file.written && m_layout && FileContent::mayBeProgram(file.name)
                && m_layout->writesExecutable(file.below, names));
    }

    // The file placed by `placeFile`, by what its first bytes showed where they were read.
    void finishFile(const FolderLook::Folder& folder, FileAtHand file, const QSet<QString>& names,
        Judgement& judgement) const
    {
        const FileContent::Kind kind = file.content;
        switch (kind) {
        case FileContent::Kind::privateKey:
            judgement.note(
                Weight::key, file.position, QStringLiteral("holds %1, a private key").arg(file.below));
            return;
        case FileContent::Kind::database:
        case FileContent::Kind::coreDump:
            judgement.note(Weight::data, file.position,
                QStringLiteral("holds %1, %2")
                    .arg(file.below,
                        ModelWeights::describe(kind == FileContent::Kind::database
                                ? ModelWeights::UserFile::database
                                : ModelWeights::UserFile::coreDump)));
            return;
        case FileContent::Kind::executable:
            file.written = file.written || (m_layout && m_layout->writesExecutable(file.below, names));
            break;
        default:
            break;
        }
        if (file.written && m_layout
            && m_layout->holdsOwnersState(file.below, *folder.path + u'/' + file.name))
            file.written = false;
        // A file the tool writes may keep what its owner chose: that is the owner's.
        if (file.written && m_layout)
            if (const std::optional<ToolLayout::OwnersSetting> setting
                = m_layout->ownersSetting(file.below, *folder.path, file.name)) {
                judgement.note(setting->secret ? Weight::key : Weight::data, file.position,
                    QStringLiteral("holds %1, %2").arg(file.below, setting->words));
                return;
            }
        // The user's kinds are asked of every file, however freely a layout lets files lie: a layout
        // accounts for one only by the place where its tool writes that kind, and never for a secret.
        std::optional<ModelWeights::UserFile> userFile
            = ModelWeights::userFileKind(file.name, names, *folder.path);
        if (!userFile) userFile = file.told;
        const bool usersKind = userFile
            && (*userFile == ModelWeights::UserFile::secret || !file.written
                || !m_layout->writesUsersKind(file.below))
            && (!file.inPackage || isWrittenLater(*userFile))
            && (!file.named || OwnersKinds::outlivesItsName(*userFile));
        if (file.written && !usersKind) return;
        // A copy the tool made of a file of the project loses nothing.
        if (!m_copies.isEmpty() && isCopyOf(*folder.path + u'/' + file.name, m_copies + u'/' + file.below))
            return;
        // A file after the folder's first owner's file of its weight can't be named: the others' standing and
        // words are worked out only where they may be.
        // Of one weight, a file the tool's records name comes after one they don't: the owner's own first.
        const bool toolsOwn = file.named || file.changed || file.leftOver;
        if (usersKind) {
            const Weight weight = weightOf(*userFile, file.name);
            if (!judgement.notes(weight, file.position)) return;
            const bool lesser = toolsOwn || ModelWeights::looksGenerated(file.name)
                || (weight == Weight::key && isPublicHalf(*userFile, file.name));
            if (judgement.notes(weight, file.position, lesser))
                judgement.note(weight, file.position,
                    QStringLiteral("holds %1, %2").arg(file.below, ModelWeights::describe(*userFile)),
                    lesser);
            return;
        }
        // Without a tool, the rule it breaks was said once for the whole folder, or the user's own rule
        // holds.
        if (!m_layout || !judgement.notes(Weight::rule, file.position)) return;
        const bool lesser = toolsOwn || ModelWeights::looksGenerated(file.name);
        if (!judgement.notes(Weight::rule, file.position, lesser)) return;
        const QString& writer = m_records.writer().isEmpty() ? m_layout->tools() : m_records.writer();
        judgement.note(Weight::rule, file.position,
            file.changed ? QStringLiteral("holds %1, changed since %2 wrote it").arg(file.below, writer)
                : file.leftOver
                ? QStringLiteral("holds %1, left by an earlier build; no rule makes it now").arg(file.below)
                : QStringLiteral("holds %1, which %2 does not write there")
                      .arg(file.below, m_layout->tools()),
            lesser, file.changed && file.timed);
    }

    // The user's kinds a name alone can't vouch for: what a program writes to after its tool wrote it, and
    // keys. A package's own images, documents and data are the package's.
    static bool isWrittenLater(ModelWeights::UserFile kind)
    {
        return kind == ModelWeights::UserFile::database || kind == ModelWeights::UserFile::keyOrCertificate
            || kind == ModelWeights::UserFile::secret || kind == ModelWeights::UserFile::passwordDatabase;
    }

    // What a record proves of a file it names, by what it keeps.
    enum class Proof {
        bytes, // the file is as the tool wrote it
        name, // the tool wrote a file of that name; nothing proves what it holds now
        changed, // the file changed since the tool wrote it
    };

    // What `written` proves of the file `entry` of `folder`.
    static Proof proofOf(const FolderLook::Folder& folder, const DirectoryEntry& entry, const QString& name,
        const WrittenAs& written)
    {
        const int folderFd = folder.fd >= 0 ? folder.fd : AT_FDCWD;
        const QByteArray local
            = folder.fd >= 0 ? entry.rawName : QFile::encodeName(*folder.path + u'/' + name);
        std::optional<DirectoryEntry::Seen> about = entry.seen;
        if (!about) {
            struct stat info { };
            if (::fstatat(folderFd, local.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return Proof::changed;
            about = DirectoryEntry::Seen { info.st_mode, qint64(info.st_size),
                qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec };
        }
        // A link holds nothing of its own.
        if (S_ISLNK(about->mode))
            return !written.size && written.sha256.isEmpty() ? Proof::bytes : Proof::changed;
        if (!S_ISREG(about->mode) || (written.size && *written.size != about->size)) return Proof::changed;
        const bool installedSince = written.byInstall && written.notAfter;
        if (!written.sha256.isEmpty()) {
            // Nothing touched the file since its install's record was written: its change time, which
            // nothing puts back, is no later.
            if (installedSince && about->changed <= *written.notAfter) return Proof::bytes;
            // A file too large to digest within a look's time is the tool's by its name and size alone.
            if (about->size > mostDigestedBytes) return Proof::name;
            return FileContent::sha256(folderFd, local) == written.sha256 ? Proof::bytes : Proof::changed;
        }
        if (written.modified) return *written.modified == about->modified ? Proof::bytes : Proof::changed;
        if (installedSince) return about->modified <= *written.notAfter ? Proof::bytes : Proof::changed;
        return Proof::name;
    }

    struct Kept {
        Finding finding;
        Phase phase;
        QByteArray order;
        bool changed;
    };

    std::optional<ToolLayout> m_layout;
    ToolRecords m_records;
    QString m_copies;
    bool m_judgesFiles = true;
    bool m_passesRepositories = false;
    // Per weight and standing, the first finding of them in the look's order.
    std::array<std::optional<Kept>, slotCount> m_kept;
    std::optional<QByteArray> m_end; // the order of the folder where the look ended
    bool m_leftOut = false; // a folder below it was not looked into
    bool m_timeAsNoted = false; // a file the tool timed is still at its time
};

namespace {

QSet<QString> namesIn(const QString& folder, const DirectoryOpener& opener)
{
    QSet<QString> names;
    DirectoryReader reader = DirectoryReader::open(folder, opener);
    for (const QByteArray& raw : reader.rawNames())
        if (const std::optional<QString> name = decodeFileName(raw)) names.insert(*name);
    return names;
}

// The environment the Trash's door leaves alone: one no project holds.
std::optional<QString> refusedEnvironment(const QString& path, const std::vector<DirectoryEntry>& entries)
{
    QStringList names;
    for (const DirectoryEntry& entry : entries)
        if (const std::optional<QString> name = entry.name()) names.append(*name);
    if (!HomeMap::isEnvironment(names)) return std::nullopt;
    const std::optional<QString> refusal = HomeMap::current().environmentOutsideProjects(path);
    if (!refusal) return std::nullopt;
    return QStringLiteral("is left alone by the Trash: %1, which no project holds").arg(*refusal);
}

// What keeps the Trash from taking the item folder `itemFd` at `path` out of its folder at all: a rename
// changes the folder it leaves, and a folder's own "..". Each such item failed every Move to Trash.
std::optional<QString> unmovable(int itemFd, const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (itemFd < 0 || slash < 0) return std::nullopt;
    const Descriptor parentFd(::open(QFile::encodeName(slash == 0 ? QStringLiteral("/") : path.left(slash)),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    const auto marked = [](int fd) {
        int flags = 0;
        return fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
    };
    const int own = marked(itemFd);
    if ((own & FS_IMMUTABLE_FL) != 0)
        return QStringLiteral("is marked immutable, so the Trash can't move it");
    if ((own & FS_APPEND_FL) != 0) return QStringLiteral("is marked append-only, so the Trash can't move it");
    if ((marked(parentFd.get()) & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
        return QStringLiteral("lies in a folder marked immutable or append-only, so the Trash can't move it");
    if (parentFd.isOpen() && ::faccessat(parentFd.get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("lies in a folder you may not change, so the Trash can't move it");
    struct stat item { };
    struct stat parent { };
    if (::fstat(itemFd, &item) != 0) return std::nullopt;
    const uid_t you = ::geteuid();
    // A shared folder (the sticky bit) lets only its owner and an entry's own owner move the entry.
    const bool sharedWithOthers = parentFd.isOpen() && ::fstat(parentFd.get(), &parent) == 0
        && (parent.st_mode & S_ISVTX) != 0 && you != 0 && you != parent.st_uid && you != item.st_uid;
    if (!sharedWithOthers && ::faccessat(itemFd, ".", W_OK, AT_EACCESS) == 0) return std::nullopt;
    struct passwd entry { };
    struct passwd* owner = nullptr;
    std::array<char, 4096> text {};
    ::getpwuid_r(item.st_uid, &entry, text.data(), text.size(), &owner);
    return QStringLiteral("belongs to %1 and you may not move it")
        .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(item.st_uid));
}

// The look through a folder whose tool makes the item folder at `path`, or none that judges files; with
// `given` in place of the tool's records where it stands for them.
Looker lookerFor(
    const QString& path, Scope scope, const DirectoryOpener& opener, const std::optional<ToolRecords>& given)
{
    if (scope == Scope::workOnly) return Looker(std::nullopt, {}, {}, scope);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    std::optional<ToolLayout> layout = ToolLayout::of(name, parent, namesIn(parent, opener));
    const QString notGivenBack = layout ? layout->whyNotGivenBack() : QString();
    ToolRecords records = given ? *given : layout ? layout->records(path) : ToolRecords();
    if (layout && !given) records.addInstall(PackageRecords::of(path));
    QString copies
        = layout && !layout->copiesFrom().isEmpty() ? parent + u'/' + layout->copiesFrom() : QString();
    Looker looker(std::move(layout), std::move(records), std::move(copies), scope);
    if (!notGivenBack.isEmpty()) looker.keep(Weight::rule, notGivenBack);
    if (!looker.hasLayout() && ArtifactCatalog::isBuiltInMedium(name))
        looker.keep(Weight::rule,
            QStringLiteral("no tool of this project is known to make a folder called %1").arg(name));
    return looker;
}

// Where another file system is mounted at the item or below it, relative to the item (empty for the item
// itself), told by the mount table and the item's parent alone, as the Trash's door tells it: a mount that
// does not answer (a stopped FUSE daemon) is never asked, and a file or a folder bound in from the same disk,
// which the walk can't tell by its device, is found too.
std::optional<QString> mountAtOrBelow(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return std::nullopt;
    char parent[PATH_MAX];
    if (::realpath(QFile::encodeName(path.left(slash)).constData(), parent) == nullptr) return std::nullopt;
    const QByteArray item = QByteArray(parent) + (QByteArrayView(parent) == "/" ? "" : "/")
        + QFile::encodeName(path.mid(slash + 1));
    const std::optional<QByteArray> point = MountTable::current().pointAtOrBelow(item);
    if (!point) return std::nullopt;
    return QFile::decodeName(point->mid(item.size() + 1));
}

int depthOf(const QByteArray& order)
{
    return order.isEmpty() ? 0 : static_cast<int>(order.count('\0')) + 1;
}

} // namespace

std::optional<Finding> look(const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    return Watch(itemURL, Scope::everything, opener).finding(std::move(stop));
}

std::optional<Finding> lookByRecords(const QString& itemURL, const ToolRecords& records)
{
    return Watch(itemURL, Scope::everything, {}, records).finding();
}

std::optional<QString> whyHeldBack(
    const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    if (std::optional<Finding> found = look(itemURL, std::move(stop), opener)) return found->words;
    return std::nullopt;
}

std::optional<QString> whyHeldBackBesideRepositories(
    const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    if (std::optional<Finding> found
        = Watch(itemURL, Scope::besideRepositories, opener).finding(std::move(stop)))
        return found->words;
    return std::nullopt;
}

struct Watch::Seen {
    Seen(const QString& itemURL, Scope scope, const DirectoryOpener& folderOpener,
        const std::optional<ToolRecords>& records)
        : path(QDir::cleanPath(itemURL))
        , whole(scope != Scope::workOnly)
        , opener(folderOpener)
        , looker(lookerFor(path, scope, opener, records))
    {
    }

    // The look could not see the folder of `order`, and ends there.
    void end(FolderLook::End why, const std::optional<QString>& below, const QByteArray& order)
    {
        looker.endAt(order);
        if (!whole) return;
        const WorkInside::Finding::Kind kind = why == FolderLook::End::mount
            ? WorkInside::Finding::Kind::mount
            : why == FolderLook::End::unreadable ? WorkInside::Finding::Kind::unreadable
                                                 : WorkInside::Finding::Kind::tooLarge;
        looker.keepAt(Weight::unseen,
            kind == WorkInside::Finding::Kind::tooLarge
                ? tooLargeWords
                : WorkInside::words({ kind, below.value_or(QString()) }),
            Looker::Phase::walk, order);
    }

    // Counts a folder the look reaches, unless it is a package's or one the tool's records name whole;
    // false past the bounds, where the look ends.
    bool withinBounds(const FolderLook::Folder& folder)
    {
        if ((folder.marks & inToolsPackage) == 0) ++folders;
        return folders <= mostFolders && folder.depth <= deepest;
    }

    const QString path;
    const bool whole;
    const DirectoryOpener opener;
    std::mutex mutex;
    Looker looker;
    // The files whose first bytes the look read, counted by judgements that run side by side.
    std::atomic<int> reads = 0;
    qint64 folders = 0;
    bool sawItem = false;
};

Watch::Watch(const QString& itemURL, Scope scope, const DirectoryOpener& opener,
    const std::optional<ToolRecords>& records)
    : m_seen(std::make_unique<Seen>(itemURL, scope, opener, records))
{
}

Watch::~Watch() = default;

FolderLook::Step Watch::listed(const FolderLook::Folder& folder)
{
    Seen& seen = *m_seen;
    {
        std::lock_guard lock(seen.mutex);
        if (folder.depth == 0) seen.sawItem = true;
        if (seen.looker.beyondEnd(folder.order)) return FolderLook::Step::pass;
        if (!seen.withinBounds(folder)) {
            seen.end(FolderLook::End::tooLarge, folder.below, folder.order);
            return FolderLook::Step::stop;
        }
        if (folder.depth == 0 && seen.whole) {
            std::optional<QString> refused = unmovable(folder.fd, seen.path);
            if (!refused) refused = refusedEnvironment(seen.path, folder.entries);
            if (refused) {
                seen.looker.keepAt(Weight::refused, *refused, Looker::Phase::before, {});
                seen.looker.endAt(folder.order);
                return FolderLook::Step::stop;
            }
        }
    }
    // The threads that walk one item judge its folders side by side; a finding past where the look ends
    // meanwhile counts for nothing when it is merged.
    Looker::Judgement judgement = seen.looker.judge(folder, seen.reads);
    std::lock_guard lock(seen.mutex);
    return seen.looker.merge(folder, std::move(judgement));
}

std::optional<unsigned> Watch::enter(const FolderLook::Folder& parent, const DirectoryEntry& subfolder)
{
    std::lock_guard lock(m_seen->mutex);
    return m_seen->looker.enter(parent, subfolder);
}

void Watch::missed(FolderLook::End why, const FolderLook::Folder& folder)
{
    Seen& seen = *m_seen;
    std::lock_guard lock(seen.mutex);
    if (folder.depth == 0) seen.sawItem = true;
    if (seen.looker.beyondEnd(folder.order)) return;
    // A folder that could not be read counts towards the bounds; another disk's is not reached.
    if (why != FolderLook::End::mount && !seen.withinBounds(folder)) why = FolderLook::End::tooLarge;
    seen.end(why, folder.below, folder.order);
}

std::optional<Finding> Watch::finding(std::stop_token stop)
{
    Seen& seen = *m_seen;
    // The walk that measures never enters another disk: an item that is one, or holds one, is told so, as
    // the Trash's door refuses it, and an item that is one is not looked through.
    if (seen.whole || !seen.sawItem) {
        const std::optional<QString> mount = mountAtOrBelow(seen.path);
        if (mount && (seen.whole || mount->isEmpty())) {
            std::lock_guard lock(seen.mutex);
            seen.looker.keepAt(Weight::unseen,
                mount->isEmpty() ? QStringLiteral("another disk is mounted here")
                                 : WorkInside::words({ WorkInside::Finding::Kind::mount, *mount }),
                Looker::Phase::before, {});
            if (mount->isEmpty()) {
                seen.sawItem = true;
                seen.looker.endAt({});
            }
        }
    }
    if (!seen.sawItem) {
        const FolderLook::Outcome outcome
            = FolderLook({}, seen.opener, std::move(stop))
                  .run(
                      seen.path, [this](const FolderLook::Folder& folder) { return listed(folder); },
                      [this](const FolderLook::Folder& parent, const DirectoryEntry& subfolder) {
                          return enter(parent, subfolder);
                      });
        if (outcome.end != FolderLook::End::everything && outcome.end != FolderLook::End::stopped)
            missed(
                outcome.end, { std::nullopt, outcome.below, depthOf(outcome.order), 0, {}, outcome.order });
        seen.sawItem = true;
    }
    std::lock_guard lock(seen.mutex);
    if (seen.whole && seen.reads > mostReads)
        seen.looker.keepAt(Weight::unseen, tooLargeWords, Looker::Phase::after, {});
    return seen.looker.found();
}

bool Watch::sawNoRepository()
{
    std::lock_guard lock(m_seen->mutex);
    return m_seen->sawItem && m_seen->looker.sawNoRepository();
}

} // namespace vellumtide::ItemLook
