/*
 * Sorts what lies under one top entry of a Maven repository into version folders that may be
 * cleared and paths that stay, each with its reason. sort() builds a Walk, which goes down folder
 * by folder and goes no deeper where it meets a version folder, a repository, a project, a mount
 * or a folder it can't read. A version folder is accepted only when its files, its record of
 * origin and its artifact's metadata all fit a download; in doubt it is kept. Nothing is moved or
 * changed here.
 */
#include "scan/GlobalCacheMavenVersions.h"

#include "scan/DirectoryReader.h"
#include "scan/ProjectDetector.h"
#include "scan/look/WorkInside.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>

namespace vellumtide::GlobalCacheMavenVersions {

using GlobalCacheOwnership::notTheCachesOwn;
using GlobalCacheOwnership::Sorting;

namespace {

constexpr int mavenWalkFolders = 400'000;
constexpr int mavenWalkDepth = 64;
// Large enough for the record of any artifact's files; a longer one is no record of Maven's.
constexpr qint64 remoteRecordLimit = 256 * 1024;

struct Listing {
    QStringList files;
    QStringList folders;
    QStringList others; // links, devices, sockets
};

// Gives nothing unless the whole folder was listed and each name could be read, because a missed
// name could be the very one that keeps the folder.
std::optional<Listing> listed(const QString& folder)
{
    DirectoryReader reader = DirectoryReader::open(folder);
    if (!reader.isOpen()) return std::nullopt;
    Listing listing;
    for (const DirectoryEntry& entry : reader.entries()) {
        const std::optional<QString> name = entry.name();
        if (!name) return std::nullopt;
        // A device can land among the files here, so version() checks each file again with
        // isRegularFile before it accepts the folder.
        if (entry.type == DirectoryEntry::Type::directory)
            listing.folders.append(*name);
        else if (entry.type == DirectoryEntry::Type::other)
            listing.files.append(*name);
        else
            listing.others.append(*name);
    }
    if (reader.listingError() != 0) return std::nullopt;
    listing.folders.sort();
    return listing;
}

// `other` holds regular files and devices alike: only a regular file is a file of Maven's.
bool isRegularFile(const QString& path)
{
    // lstat doesn't follow links, so a link to a regular file is turned down too.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The names Maven's resolver writes into a version folder besides the artifact's own files.
bool isResolversFile(const QString& name)
{
    static const QRegularExpression resolvers(QStringLiteral(
        R"(^(_remote\.repositories|resolver-status\.properties|m2e-lastUpdated\.properties|maven-metadata-[A-Za-z0-9_.-]+\.xml(\.(sha1|sha256|sha512|md5|asc))?)$)"));
    return resolvers.match(name).hasMatch();
}

// Only `downloaded` can lead to clearing; `none` stands for a missing, oversized, unreadable,
// malformed or empty record.
enum class Record { downloaded, installedHere, none };

// What "_remote.repositories" says of the version: each line "<file>><repository>=" names where a file came
// from; an empty repository is a file installed from this computer.
Record remoteRecord(const QString& folder)
{
    QFile file(folder + QStringLiteral("/_remote.repositories"));
    if (!isRegularFile(file.fileName()) || file.size() > remoteRecordLimit || !file.open(QIODevice::ReadOnly))
        return Record::none;
    bool namesARepository = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        // In "lib-1.0.jar>central=" the part after the last '>' is "central=", which names a
        // repository once its '=' is cut. "lib-1.0.jar>=" leaves nothing, and that one line marks
        // the whole version as installed here.
        const qsizetype arrow = line.lastIndexOf('>');
        if (arrow < 0 || !line.endsWith('=')) return Record::none;
        if (line.mid(arrow + 1).chopped(1).isEmpty()) return Record::installedHere;
        namesARepository = true;
    }
    return namesARepository ? Record::downloaded : Record::none;
}

// Whether the artifact's "maven-metadata-local.xml" names the version: Maven writes it on an install.
bool listedAsInstalled(const QString& artifactFolder, const QString& version)
{
    QFile file(artifactFolder + QStringLiteral("/maven-metadata-local.xml"));
    if (!isRegularFile(file.fileName()) || !file.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(file.read(remoteRecordLimit));
    // The tags are part of the search so that version 1.0 isn't found in
    // "<version>1.0.1</version>".
    return text.contains(QStringLiteral("<version>") + version + QStringLiteral("</version>"));
}

class Walk {
public:
    explicit Walk(const QString& repository)
        : m_repository(repository)
    {
    }

    // Depth first from the top entry. Each folder entered counts towards the limit, and one past
    // either limit ends the whole walk, not just its branch.
    void into(const QString& folder, int depth)
    {
        if (m_stopped) return;
        if (++m_read > mavenWalkFolders || depth > mavenWalkDepth) {
            stop(folder);
            return;
        }
        const std::optional<Listing> listing = listed(folder);
        if (!listing) {
            keep(folder, QStringLiteral("can't be read"));
            return;
        }
        if (!listing->files.isEmpty() || !listing->others.isEmpty()) m_holdsMoreThanFolders = true;
        const QStringList names = listing->files + listing->folders + listing->others;
        // A ".git" of any type counts, file or link as well as folder. This and the project check
        // come before the version check, so a user's work is kept even where its files are named
        // like an artifact's.
        if (names.contains(QStringLiteral(".git"))) {
            keep(folder, QStringLiteral("a repository"));
            return;
        }
        if (std::any_of(names.cbegin(), names.cend(), ProjectDetector::isMarker)) {
            keep(folder, QStringLiteral("a project"));
            return;
        }
        if (isVersionFolder(folder, listing->files)) {
            version(folder, *listing);
            return;
        }
        // Only real folders are entered; links are listed under `others` and never followed.
        for (const QString& name : listing->folders) {
            const QString path = folder + u'/' + name;
            const std::optional<FileIdentity> identity = FileIdentity::of(path);
            if (!identity) continue; // gone since the listing
            if (identity->device != device()) {
                keep(path, QStringLiteral("another disk is mounted there"));
                continue;
            }
            into(path, depth + 1);
            // Without this return, a mounted folder later in the list could still be added to
            // `kept` after the stop.
            if (m_stopped) return;
        }
    }

    Sorting sorting;

    // Whether a file, a link or anything but a folder was met: a tree of empty folders is what clearing
    // Maven's downloads leaves of its groups.
    bool holdsMoreThanFolders() const { return m_holdsMoreThanFolders || m_stopped; }

private:
    quint64 device()
    {
        if (!m_device) m_device = FileIdentity::of(m_repository).value_or(FileIdentity {}).device;
        return *m_device;
    }

    // A version's folder holds the artifact's pom, or files named for the artifact and that version (a jar
    // installed with install:install-file and no pom).
    static bool isVersionFolder(const QString& folder, const QStringList& files)
    {
        const QFileInfo info(folder);
        const QString prefix = QFileInfo(info.path()).fileName() + u'-';
        // For "lib/1.0" this is "lib-1.0": "lib-1.0.jar" and "lib-1.0-sources.jar" match,
        // "lib-1.01.jar" doesn't. A pom needs only the "lib-" prefix, which also admits a
        // snapshot's pom with a timestamp in place of "SNAPSHOT".
        const QString versioned = prefix + info.fileName();
        return std::any_of(files.cbegin(), files.cend(), [&](const QString& name) {
            return (name.startsWith(prefix) && name.endsWith(QLatin1String(".pom")))
                || (name.startsWith(versioned)
                    && (name.size() == versioned.size() || name.at(versioned.size()) == u'.'
                        || name.at(versioned.size()) == u'-'));
        });
    }

    void version(const QString& folder, const Listing& listing)
    {
        const QFileInfo info(folder);
        const QString prefix = QFileInfo(info.path()).fileName() + u'-';
        // One subfolder, link or foreign file keeps the whole version, since the folder is listed
        // as a single unit.
        const bool onlyMavens = listing.folders.isEmpty() && listing.others.isEmpty()
            && std::all_of(listing.files.cbegin(), listing.files.cend(), [&](const QString& name) {
                   return (name.startsWith(prefix) || isResolversFile(name)) && isRegularFile(folder + u'/' + name);
               });
        if (!onlyMavens) {
            keep(folder, QStringLiteral("holds files Maven doesn't make"));
            return;
        }
        const Record record = remoteRecord(folder);
        // Any one of the three signs is enough. They are tested before a missing record, so that a
        // version installed here is kept for that reason rather than for having no record.
        if (record == Record::installedHere || listing.files.contains(QStringLiteral("maven-metadata-local.xml"))
            || listedAsInstalled(info.path(), info.fileName())) {
            keep(folder, QStringLiteral("installed locally, never downloaded"));
            return;
        }
        if (record == Record::none) {
            keep(folder, QStringLiteral("no record that Maven downloaded it"));
            return;
        }
        // The identity goes along so that clearing can tell whether the same folder is still at
        // this path. A folder gone by now is listed on neither side.
        if (const std::optional<FileIdentity> identity = FileIdentity::of(folder))
            sorting.own.append({ folder, *identity });
    }

    void keep(const QString& path, const QString& why)
    {
        // With the repository at "/home/a/.m2/repository", the folder "com/me/lib/1.0" in it is
        // named by just that relative path. The path must lie under the repository, written
        // without a trailing slash.
        sorting.kept.append({ path.mid(m_repository.size() + 1), why });
    }

    void stop(const QString& folder)
    {
        m_stopped = true;
        // Names the top entry rather than the deep folder reached: a repository path with three
        // slashes keeps sections 0 to 4, which ends at "com" for "/h/.m2/repository/com/me/lib".
        keep(folder.section(u'/', 0, m_repository.count(u'/') + 1), WorkInside::words({ WorkInside::Finding::Kind::tooLarge }));
    }

    QString m_repository;
    std::optional<quint64> m_device;
    int m_read = 0;
    bool m_stopped = false;
    bool m_holdsMoreThanFolders = false;
};

} // namespace

// Each call has its own Walk, so the folder limit applies to one top entry at a time.
Sorting sort(const QString& repository, const QString& top)
{
    Walk walk(repository);
    walk.into(top, 0);
    // Loose files outside a version folder add nothing to either list, so an entry holding only
    // those is kept by name here. A tree of empty folders gives an empty result.
    if (walk.sorting.own.isEmpty() && walk.sorting.kept.isEmpty() && walk.holdsMoreThanFolders())
        walk.sorting.kept.append({ QFileInfo(top).fileName(), notTheCachesOwn() });
    return walk.sorting;
}

} // namespace vellumtide::GlobalCacheMavenVersions
