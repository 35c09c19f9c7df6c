#include "scan/HomeMap.h"

#include "base/LinkFollower.h"
#include "base/MountTable.h"
#include "base/PathContainment.h"
#include "base/UserDefaults.h"
#include "base/XdgFolders.h"
#include "base/XdgUserFolders.h"
#include "scan/HomePlaces.h"
#include "scan/ProjectDetector.h"
#include "scan/ScannedFolders.h"
#include "scan/ShellProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace vellumtide {

namespace {

// How long the home's own places (a cache linked onto another disk) may take to answer while the map is
// drawn: a link onto a stopped drive is not followed onto it.
constexpr double placeAnswerSeconds = 2;

QStringList formsOf(const QString& path, const QString& resolved)
{
    QStringList forms { QDir::cleanPath(path) };
    if (!resolved.isEmpty() && resolved != forms.first()) forms.append(resolved);
    return forms;
}

// The path as named and, where links make it differ, as resolved.
QStringList guardedForms(const QString& path)
{
    return formsOf(path, QFileInfo(path).canonicalFilePath());
}

// The same for the home and its places, whose links may lead onto any drive: each drive on the way is asked
// first, and a path whose links lead onto one that does not answer is guarded as named.
QStringList guardedForms(const QString& path, LinkFollower& links)
{
    return formsOf(path, links.follow(QDir::cleanPath(path)).real.value_or(QString()));
}

QStringList entryNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Whether `folder` holds what makes a folder an environment (HomeMap::isEnvironment), asked by name: every
// folder from a path up to its home is asked, a node_modules among them, and the Trash's door asks twice per
// item.
bool holdsEnvironment(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const auto holds = [&path](const char* name) {
        struct stat info { };
        return ::lstat((path + '/' + name).constData(), &info) == 0;
    };
    return holds("pyvenv.cfg") || holds("conda-meta");
}

// The path as the disk spells it. user-dirs.dirs may spell a name in one Unicode form and the disk in the
// other (an editor writes "Música" composed, a copy from another system made it decomposed); Linux file
// systems keep the two apart as two names, so a name that is not there is matched with the one entry of
// its folder that reads the same once both are composed. Several such entries, or none, leave the path
// as named.
QString diskSpelling(const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    QString spelled;
    for (const QString& name : cleaned.split(u'/', Qt::SkipEmptyParts)) {
        const QString next = spelled + u'/' + name;
        const QFileInfo entry(next);
        if (entry.exists() || entry.isSymLink()) {
            spelled = next;
            continue;
        }
        const QString composed = name.normalized(QString::NormalizationForm_C);
        QStringList matching = entryNames(spelled.isEmpty() ? QStringLiteral("/") : spelled);
        matching.removeIf([&composed](const QString& candidate) {
            return candidate.normalized(QString::NormalizationForm_C) != composed;
        });
        if (matching.size() != 1) return cleaned;
        spelled += u'/' + matching.first();
    }
    return spelled.isEmpty() ? cleaned : spelled;
}

// A folder the user keeps by hand, as named, as the disk spells it and as resolved.
QStringList keptForms(const QString& path, LinkFollower& links)
{
    const QString spelled = diskSpelling(path);
    QStringList forms = guardedForms(spelled, links);
    const QString named = QDir::cleanPath(path);
    if (!forms.contains(named)) forms.append(named);
    return forms;
}

bool anyIs(const QStringList& forms, const QString& path)
{
    return forms.contains(path);
}

// Whether one of the forms lies inside `folder`.
bool anyLiesIn(const QStringList& forms, const QString& folder)
{
    return std::any_of(forms.begin(), forms.end(),
        [&folder](const QString& form) { return PathContainment::liesIn(form, folder); });
}

bool anyIsOrLiesIn(const QStringList& forms, const QStringList& folders)
{
    return std::any_of(folders.begin(), folders.end(),
        [&forms](const QString& folder) { return anyIs(forms, folder) || anyLiesIn(forms, folder); });
}

QString absoluteVariable(const QProcessEnvironment& environment, const char* name)
{
    const QString value = environment.value(QLatin1String(name));
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// The stores `environment` names, and those at their usual places.
QList<HomeMap::Place> storesNamedBy(const QString& givenHome, const QProcessEnvironment& environment)
{
    const QString home = QDir::cleanPath(givenHome);
    QList<HomeMap::Place> stores;
    const auto add = [&stores](const QString& path, const char* words) {
        if (!path.isEmpty())
            stores.append({ HomeMap::Kind::toolStore, QDir::cleanPath(path), QString::fromUtf8(words) });
    };
    const QString goModules = absoluteVariable(environment, "GOMODCACHE");
    add(goModules, "Go's module cache");
    for (const QString& goPath : environment.value(QStringLiteral("GOPATH")).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(goPath)) add(goPath + QStringLiteral("/pkg/mod"), "Go's module cache");
    add(home + QStringLiteral("/go/pkg/mod"), "Go's module cache");
    const QString cargoSet = absoluteVariable(environment, "CARGO_HOME");
    for (const QString& cargo : { cargoSet, home + QStringLiteral("/.cargo") }) {
        if (cargo.isEmpty()) continue;
        add(cargo + QStringLiteral("/registry"), "Cargo's registry");
        add(cargo + QStringLiteral("/git"), "Cargo's git checkouts");
    }
    const QString rustupSet = absoluteVariable(environment, "RUSTUP_HOME");
    add(rustupSet, "rustup's toolchains");
    add(home + QStringLiteral("/.rustup"), "rustup's toolchains");
    add(home + QStringLiteral("/.m2/repository"), "Maven's repository");
    const QString gradleSet = absoluteVariable(environment, "GRADLE_USER_HOME");
    for (const QString& gradle : { gradleSet, home + QStringLiteral("/.gradle") }) {
        if (gradle.isEmpty()) continue;
        add(gradle + QStringLiteral("/caches"), "Gradle's caches");
        add(gradle + QStringLiteral("/wrapper"), "Gradle's wrappers");
    }
    add(home + QStringLiteral("/.npm"), "npm's cache");
    const XdgFolders xdg = XdgFolders::of(home, environment);
    add(xdg.cacheHome, "the programs' cache folder");
    add(home + QStringLiteral("/.cache"), "the programs' cache folder");
    add(home + QStringLiteral("/Library/Caches"), "the programs' cache folder");
    add(xdg.dataHome + QStringLiteral("/pnpm"), "pnpm's store");
    add(home + QStringLiteral("/Library/pnpm"), "pnpm's store");
    for (const char* manager : { "/.nvm", "/.pyenv", "/.rbenv", "/.sdkman", "/.asdf", "/.volta", "/.deno" })
        add(home + QLatin1String(manager), "a version manager's installations");
    add(xdg.dataHome + QStringLiteral("/mise"), "a version manager's installations");
    return stores;
}

} // namespace

HomeMap HomeMap::of(const QString& home, const QProcessEnvironment& environment,
    const QStringList& projectsFolders, const QStringList& scannedFolders, const QList<Place>& places)
{
    HomeMap map;
    LinkFollower links(placeAnswerSeconds);
    map.m_home = guardedForms(home, links);
    // A folder named as the home or a folder above it ("$HOME/..", "/", a link to the home) is guarded as the
    // home already; kept as a user's folder it would make all the home that folder's, and a project
    // search under it would reach the home itself.
    const auto namesTheHome = [&map](const QStringList& forms) { return anyIsOrLiesIn(map.m_home, forms); };
    for (const XdgUserFolder& folder : XdgUserFolders::of(home, environment)) {
        const QStringList forms = keptForms(folder.path, links);
        const QString words = QStringLiteral("your %1 folder").arg(folder.name);
        if (!namesTheHome(forms))
            map.m_folders.append({ forms, words, false });
        else
            map.keepLinkToHome(folder.path, words);
    }
    const auto addProjectsFolders = [&map, &namesTheHome, &links](const QStringList& paths, bool scanned) {
        for (const QString& projects : paths) {
            if (!QDir::isAbsolutePath(projects)) continue;
            const QStringList forms = keptForms(projects, links);
            if (!namesTheHome(forms))
                map.m_folders.append(
                    { forms, QStringLiteral("your projects folder"), scanned, Kind::projectsFolder });
            else
                map.keepLinkToHome(projects, QStringLiteral("your projects folder"));
        }
    };
    addProjectsFolders(projectsFolders, false);
    addProjectsFolders(scannedFolders, true);
    for (const QList<Place>& list : { toolStores(home, environment), places })
        for (const Place& place : list) {
            if (!QDir::isAbsolutePath(place.path)) continue;
            const QStringList forms = guardedForms(place.path, links);
            // A variable or a record naming the home or a folder above it (XDG_CACHE_HOME=$HOME, a store at
            // "/") names no tool's store: nothing in the home is that tool's.
            if (namesTheHome(forms)) continue;
            map.m_places.append({ forms, place.words, false, place.kind });
        }
    // The innermost place answers first: an archive copy kept inside a tool's folder is the copy.
    std::stable_sort(map.m_places.begin(), map.m_places.end(),
        [](const Guarded& a, const Guarded& b) { return a.paths.first().size() > b.paths.first().size(); });
    map.addMountedForms(links);
    return map;
}

void HomeMap::keepLinkToHome(const QString& path, const QString& words)
{
    const QString cleaned = QDir::cleanPath(path);
    if (!anyIsOrLiesIn(m_home, { cleaned })) m_linksToHome.append({ { cleaned }, words, false });
}

void HomeMap::addMountedForms(LinkFollower& links)
{
    // A bind mount shows a folder at a second place that no path or link tells: only its identity does.
    // The home or a user folder mounted inside a cache or a build folder is still the user's there. Only
    // mount points where a remover may reach count: in the home or in a tool's store. The mount table
    // tells what each mount shows (its file system and folder), so no mount point is asked: one whose
    // file system hangs (a stopped FUSE daemon, a dead network share) would stall every caller.
    const auto reachable = [this](const QString& point) {
        return anyIsOrLiesIn({ point }, m_home)
            || std::any_of(m_places.cbegin(), m_places.cend(),
                [&point](const Guarded& place) { return anyIsOrLiesIn({ point }, place.paths); });
    };
    const MountTable table = MountTable::read();
    QList<std::pair<QString, MountTable::Source>> mounted;
    for (const MountTable::Mount& mount : table.mounts()) {
        const QString path = QFile::decodeName(mount.point);
        if (!mount.shown.folder.isEmpty() && reachable(path)) mounted.append({ path, mount.shown });
    }
    if (mounted.isEmpty()) return;
    const auto addMountsOf = [&mounted, &table, &links](QStringList& forms) {
        const std::optional<QString> real = links.follow(forms.first()).real;
        if (!real) return;
        const std::optional<MountTable::Source> source = table.sourceOf(QFile::encodeName(*real));
        if (!source) return;
        for (const auto& [point, shown] : mounted)
            if (shown == *source && !forms.contains(point)) forms.append(point);
    };
    const qsizetype homeForms = m_home.size();
    addMountsOf(m_home);
    // The home shown a second time shows each of its folders there too.
    const QStringList mountedHomes = m_home.mid(homeForms);
    for (Guarded& folder : m_folders) {
        addMountsOf(folder.paths);
        const QString path = folder.paths.first();
        const auto base = std::find_if(m_home.cbegin(), m_home.cbegin() + homeForms,
            [&path](const QString& home) { return PathContainment::liesIn(path, home); });
        if (base == m_home.cbegin() + homeForms) continue;
        for (const QString& mountedHome : mountedHomes)
            folder.paths.append(mountedHome + u'/' + QDir(*base).relativeFilePath(path));
    }
}

HomeMap HomeMap::current(const QString& home)
{
    return current(home, QProcessEnvironment::systemEnvironment());
}

HomeMap HomeMap::current(const QString& givenHome, const QProcessEnvironment& environment)
{
    const QString home = givenHome.isEmpty() ? QDir::homePath() : givenHome;
    return of(home, environment, { projectsFolder(home) }, ScannedFolders::all(), HomePlaces::all());
}

QString HomeMap::projectsFolder(const QString& home)
{
    const QVariant stored = UserDefaults::standard()->value(QLatin1String(projectsFolderKey));
    return stored.typeId() == QMetaType::QString && !stored.toString().isEmpty()
        ? stored.toString()
        : home + QStringLiteral("/Code");
}

QList<HomeMap::Place> HomeMap::toolStores(const QString& home, const QProcessEnvironment& environment)
{
    QList<Place> stores = storesNamedBy(home, environment);
    for (const Place& store : storesNamedBy(home, ShellProfile::variables(home)))
        if (!stores.contains(store)) stores.append(store);
    return stores;
}

bool HomeMap::isEnvironment(const QStringList& names)
{
    return names.contains(QLatin1String("pyvenv.cfg")) || names.contains(QLatin1String("conda-meta"));
}

const QSet<QString>& HomeMap::environmentEntries()
{
    static const QSet<QString> names { QStringLiteral("pyvenv.cfg"), QStringLiteral("conda-meta"),
        QStringLiteral("bin"), QStringLiteral("include"), QStringLiteral("lib"), QStringLiteral("lib64"),
        QStringLiteral("Scripts"), QStringLiteral("Include"), QStringLiteral("Lib") };
    return names;
}

const HomeMap::Guarded* HomeMap::placeOf(const QStringList& forms) const
{
    // Sorted innermost first.
    const auto place = std::find_if(m_places.cbegin(), m_places.cend(),
        [&forms](const Guarded& candidate) { return anyIsOrLiesIn(forms, candidate.paths); });
    return place == m_places.cend() ? nullptr : &*place;
}

const HomeMap::Guarded* HomeMap::keeperOf(const QStringList& forms) const
{
    const Guarded* keeper = nullptr;
    qsizetype depth = -1;
    for (const Guarded& folder : m_folders) {
        if (folder.scanned) continue;
        for (const QString& guarded : folder.paths)
            if ((anyIs(forms, guarded) || anyLiesIn(forms, guarded)) && guarded.size() > depth) {
                keeper = &folder;
                depth = guarded.size();
            }
    }
    return keeper;
}

bool HomeMap::isUsersFolder(const QString& folder) const
{
    return std::any_of(m_folders.cbegin(), m_folders.cend(),
        [&folder](const Guarded& kept) { return anyIs(kept.paths, folder); });
}

std::optional<QString> HomeMap::environmentOf(const QStringList& forms, const QStringList& floor) const
{
    const auto aboveFloor = [&floor](const QString& folder) {
        return std::any_of(floor.begin(), floor.end(),
            [&folder](const QString& bottom) { return PathContainment::liesIn(folder, bottom); });
    };
    for (const QString& form : forms) {
        QString inner; // the entry of `folder` that `form` is or lies in
        for (QString folder = form; aboveFloor(folder); inner = folder, folder = QFileInfo(folder).path()) {
            if (!holdsEnvironment(folder)) continue;
            // An environment made in a folder of the user's or a folder scanned owns only its own entries
            // there: the folder stays the user's. One made in a project (`python -m venv .`) still makes the
            // folder an environment here, which moving would break; the scan lists the project all the same.
            if (!isUsersFolder(folder)
                || (!inner.isEmpty() && environmentEntries().contains(QFileInfo(inner).fileName())))
                return folder;
        }
    }
    return std::nullopt;
}

HomeMap::Whose HomeMap::whose(const QString& path) const
{
    const QString cleaned = QDir::cleanPath(path);
    const QStringList forms = guardedForms(cleaned);
    if (std::any_of(forms.begin(), forms.end(), [this](const QString& form) { return anyIs(m_home, form); }))
        return { Kind::home, home(), QStringLiteral("your home folder") };
    for (const QString& homeForm : m_home)
        if (std::any_of(forms.begin(), forms.end(),
                [&homeForm](const QString& form) { return PathContainment::liesIn(homeForm, form); }))
            return { Kind::aboveHome, cleaned, QStringLiteral("a folder that holds your home folder") };
    // A user folder or the projects folder is the user's whatever lies in it or names it: a marker, a
    // store's variable. Only what lies further in (a project, a store kept there) answers for itself.
    const Guarded* keeper = keeperOf(forms);
    if (keeper && std::any_of(forms.begin(), forms.end(), [keeper](const QString& form) {
            return anyIs(keeper->paths, form);
        }))
        return { keeper->kind, keeper->paths.first(), keeper->words };
    // Of a keeper and a store, the one further in answers; a store named as the keeper itself holds the
    // tool's.
    const Guarded* place = placeOf(forms);
    const bool keeperInPlace = keeper && place && anyIsOrLiesIn(keeper->paths, place->paths)
        && !anyIsOrLiesIn(place->paths, keeper->paths);
    if (place && !keeperInPlace)
        return { place->kind, place->paths.first(), place->words + u' ' + shown(place->paths.first()) };
    const QStringList& floor = keeper ? keeper->paths : m_home;
    if (std::optional<QString> environment = environmentOf(forms, floor))
        return { Kind::environment, *environment, QStringLiteral("the environment ") + shown(*environment) };
    if (std::optional<QString> project = markedProject(forms, floor))
        return { Kind::project, *project, QStringLiteral("the project ") + shown(*project) };
    for (const Guarded& folder : m_folders)
        if (anyIsOrLiesIn(forms, folder.paths)) return { folder.kind, folder.paths.first(), folder.words };
    if (anyIsOrLiesIn(forms, m_home)) return { Kind::nobody, {}, {} };
    return { Kind::outsideHome, {}, {} };
}

std::optional<QString> HomeMap::environmentOutsideProjects(const QString& path) const
{
    const Whose owner = whose(path);
    if (owner.kind != Kind::environment || enclosingProject(QFileInfo(owner.root).path()))
        return std::nullopt;
    return (owner.root == QDir::cleanPath(path) ? QStringLiteral("it is ") : QStringLiteral("it lies in "))
        + owner.words;
}

bool HomeMap::isProject(const QString& folder) const
{
    const QString cleaned = QDir::cleanPath(folder);
    if (!ProjectDetector::isProjectFolder(cleaned)) return false;
    const Whose owner = whose(cleaned);
    return owner.kind == Kind::project && guardedForms(cleaned).contains(owner.root);
}

std::optional<QString> HomeMap::enclosingProject(const QString& path) const
{
    const Whose owner = whose(path);
    if (owner.kind != Kind::project) return std::nullopt;
    return owner.root;
}

std::optional<QString> HomeMap::markedProject(const QStringList& forms, const QStringList& floor) const
{
    // The floor's resolved form answers for a path named through it.
    for (const QString& form : forms) {
        const auto base = std::find_if(floor.cbegin(), floor.cend(),
            [&form](const QString& folder) { return PathContainment::liesIn(form, folder); });
        if (base == floor.cend()) continue;
        if (std::optional<QString> project = ProjectDetector::enclosingProject(form, *base)) return project;
    }
    return std::nullopt;
}

QStringList HomeMap::neverProjects() const
{
    QStringList paths;
    for (const Guarded& place : m_places)
        paths.append(place.paths);
    paths.removeDuplicates();
    return paths;
}

QStringList HomeMap::keptFolders(Kind kind) const
{
    QStringList paths;
    for (const Guarded& folder : m_folders)
        if (!folder.scanned && folder.kind == kind) paths.append(folder.paths);
    paths.removeDuplicates();
    return paths;
}

std::optional<QString> HomeMap::takenBy(const QString& path) const
{
    const QString cleaned = QDir::cleanPath(path);
    if (anyIs(m_home, cleaned)) return QStringLiteral("it is your home folder");
    if (anyLiesIn(m_home, cleaned)) return QStringLiteral("it holds your home folder");
    for (const Guarded& link : m_linksToHome)
        if (anyIs(link.paths, cleaned)) return QStringLiteral("it is ") + link.words;
    for (const Guarded& folder : m_folders) {
        // A project scanned on its own is the project, which the door's own rule for projects decides.
        if (anyIs(folder.paths, cleaned) && !(folder.scanned && isProject(cleaned)))
            return QStringLiteral("it is ") + folder.words;
        if (anyLiesIn(folder.paths, cleaned)) return QStringLiteral("it holds ") + folder.words;
    }
    return std::nullopt;
}

std::optional<QString> HomeMap::storeRefusal(const QString& path) const
{
    if (std::optional<QString> refusal = placeRefusal(path)) return refusal;
    for (const QString& form : guardedForms(path))
        if (const std::optional<QString> project = ProjectDetector::projectNear(form, 1))
            return QStringLiteral("it holds the project ") + shown(*project);
    return std::nullopt;
}

std::optional<QString> HomeMap::placeRefusal(const QString& path) const
{
    const QStringList forms = guardedForms(path);
    for (const QString& form : forms)
        if (std::optional<QString> taken = takenBy(form)) return taken;
    for (const Guarded& folder : m_folders)
        for (const QString& guarded : folder.paths)
            if (!folder.scanned && anyLiesIn(forms, guarded))
                return QStringLiteral("it lies in ") + folder.words;
    // Nor in another program's installation, an archive copy or an environment: what lies there is theirs.
    for (const Guarded& place : m_places)
        if (place.kind != Kind::toolStore
            && std::any_of(place.paths.cbegin(), place.paths.cend(),
                [&forms](const QString& owner) { return anyLiesIn(forms, owner) || anyIs(forms, owner); }))
            return (anyIs(forms, place.paths.first()) ? QStringLiteral("it is ")
                                                      : QStringLiteral("it lies in "))
                + place.words + u' ' + shown(place.paths.first());
    if (const std::optional<QString> environment = environmentOf(forms, m_home))
        return QStringLiteral("it lies in the environment ") + shown(*environment);
    // A tool's files never lie in a project: one there is the project's own, the user's work.
    for (const QString& form : forms)
        if (const std::optional<QString> project = markedProject(QStringList { form }, m_home))
            return *project == form ? QStringLiteral("it is a project")
                                    : QStringLiteral("it lies in the project ") + shown(*project);
    return std::nullopt;
}

std::optional<QString> HomeMap::storeRefusal(const QString& what, const QString& path) const
{
    const std::optional<QString> reason = storeRefusal(path);
    if (!reason) return std::nullopt;
    return QStringLiteral("%1 %2 is left alone: %3.").arg(what, shown(QDir::cleanPath(path)), *reason);
}

bool HomeMap::isTopLevelOfHome(const QString& path) const
{
    const QFileInfo item(QDir::cleanPath(path));
    if (item.isSymLink() || !item.isDir() || item.fileName().startsWith(u'.')) return false;
    return anyIs(m_home, item.absolutePath())
        || anyIs(m_home, QFileInfo(item.absolutePath()).canonicalFilePath());
}

QString HomeMap::shown(const QString& path) const
{
    const auto base = std::find_if(m_home.cbegin(), m_home.cend(),
        [&path](const QString& home) { return PathContainment::isOrLiesIn(path, home); });
    return shown(path, base == m_home.cend() ? home() : *base);
}

QString HomeMap::shown(const QString& path, const QString& home)
{
    if (QDir::cleanPath(path) == QDir::cleanPath(home)) return QStringLiteral("~");
    return PathContainment::liesIn(path, home) ? QStringLiteral("~/") + QDir(home).relativeFilePath(path)
                                               : path;
}

} // namespace vellumtide
