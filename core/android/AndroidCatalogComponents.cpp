/*
 * Lists what is installed in an SDK folder, giving each component its name, version, size, date,
 * the AVDs that boot from it and the files at its top that are not the package's. `components`
 * first gathers candidate folders by their place in the tree, then keeps those that pass
 * `isPackageFolder`, and only then builds a record, so no time goes into measuring a folder that
 * is dropped. Names and versions come from source.properties where it has them and from the
 * folder's path otherwise. `holdsSdkFolders` stands apart from that path: it only tests whether a
 * folder has the usual SDK entries.
 */
#include "android/AndroidCatalog.h"

#include "android/AndroidPaths.h"
#include "scan/ProjectDetector.h"
#include "scan/SizeCalculator.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

namespace vellumtide::AndroidCatalog {

namespace {

using Kind = AndroidComponentKind;

// Folders holding one component per subfolder, then folders that are one component each.
constexpr std::pair<Kind, const char*> perSubfolder[] = {
    { Kind::platform, "platforms" },
    { Kind::buildTools, "build-tools" },
    { Kind::ndk, "ndk" },
    { Kind::sources, "sources" },
    { Kind::cmake, "cmake" },
};
constexpr std::pair<Kind, const char*> wholeFolder[] = {
    { Kind::emulator, "emulator" },
    { Kind::platformTools, "platform-tools" },
};

// The system image's text ends in a space because `fallbackName` puts the API level straight after
// it; the other kinds get their space there.
QString baseName(Kind kind)
{
    switch (kind) {
    case Kind::systemImage:
        return QStringLiteral("Android ");
    case Kind::platform:
        return QStringLiteral("Platform");
    case Kind::buildTools:
        return QStringLiteral("Build Tools");
    case Kind::ndk:
        return QStringLiteral("NDK");
    case Kind::sources:
        return QStringLiteral("Sources");
    case Kind::cmake:
        return QStringLiteral("CMake");
    case Kind::emulator:
        return QStringLiteral("Emulator");
    case Kind::platformTools:
        return QStringLiteral("Platform Tools");
    }
    // The switch has no default, so compilers that warn about unhandled enum values point here
    // when a kind is added. In a release build, getting to this line is undefined behaviour.
    Q_UNREACHABLE();
}

// "android-" and a decimal integer (an optional sign and digits only).
bool isNumberedAndroidFolder(const QString& name)
{
    // "android-34" passes; "android-34-ext8" and a preview's letter name do not.
    static const QString prefix = QStringLiteral("android-");
    if (!name.startsWith(prefix)) return false;
    QStringView rest = QStringView(name).mid(prefix.size());
    // One sign at most is dropped, so "android-+" leaves nothing and fails below.
    if (rest.startsWith(u'+') || rest.startsWith(u'-')) rest = rest.mid(1);
    // `all_of` is true for an empty range, so the emptiness test is what rejects a bare
    // "android-". The comparison takes ASCII digits only, where `QChar::isDigit` would let other
    // scripts' digits through.
    return !rest.isEmpty()
        && std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString fallbackName(Kind kind, const QString& folder, const QHash<QString, QString>& properties)
{
    const QString name = AndroidPaths::lastComponent(folder);
    if (kind == Kind::systemImage) {
        // The folder is system-images/<api>/<tag>/<abi>, so the tag is one level up and the API
        // level two. Each part falls back on its own: with no properties,
        // android-33/google_apis/arm64-v8a gives "Android 33 google_apis (arm64-v8a)".
        const QString tagFolder = AndroidPaths::parentOf(folder);
        const QString apiFolder = AndroidPaths::lastComponent(AndroidPaths::parentOf(tagFolder));
        const QString level = properties.value(
            QStringLiteral("AndroidVersion.ApiLevel"), QString(apiFolder).remove(QStringLiteral("android-")));
        const QString tag = properties.value(
            QStringLiteral("SystemImage.TagDisplay"), AndroidPaths::lastComponent(tagFolder));
        const QString abi = properties.value(QStringLiteral("SystemImage.Abi"), name);
        return baseName(kind) + level + u' ' + tag + QStringLiteral(" (") + abi + u')';
    }
    // These two kinds have one folder per SDK, whose name would only repeat the base name. The
    // others need it to be told apart: build-tools/34.0.0 becomes "Build Tools 34.0.0".
    if (kind == Kind::emulator || kind == Kind::platformTools) return baseName(kind);
    return baseName(kind) + u' ' + name;
}

std::optional<QString> versionOf(Kind kind, const QString& folder, const QHash<QString, QString>& properties)
{
    // The package's own revision wins for every kind; the folder names below are a substitute for
    // it.
    if (const auto found = properties.constFind(QStringLiteral("Pkg.Revision")); found != properties.cend())
        return *found;
    // A folder called "emulator" or "platform-tools" tells no version, so none is given.
    if (kind == Kind::emulator || kind == Kind::platformTools) return std::nullopt;
    // The API folder's name is kept whole, "android-33", unlike in the display name, where the
    // prefix is cut.
    if (kind == Kind::systemImage)
        return AndroidPaths::lastComponent(AndroidPaths::parentOf(AndroidPaths::parentOf(folder)));
    return AndroidPaths::lastComponent(folder);
}

QStringList usersOf(const QString& image, const QList<AndroidAVD>& avds)
{
    // Both sides go through the same resolving before they are compared, so two spellings of one
    // folder count as the same image. An AVD that names no image is passed over.
    const QString resolvedImage = AndroidPaths::resolvedOrStandardized(image);
    QStringList names;
    for (const AndroidAVD& avd : avds)
        if (avd.systemImageURL && AndroidPaths::resolvedOrStandardized(*avd.systemImageURL) == resolvedImage)
            names.append(avd.name);
    std::sort(names.begin(), names.end(), AndroidPaths::scalarLess);
    return names;
}

// What the SDK manager leaves in every package it installs; a folder without either is not a package,
// whatever its place in the tree. A repository or a project is the user's work, whatever it holds.
bool isPackageFolder(const QString& folder)
{
    // `isRealItem` does not follow links, so a link named source.properties does not make a folder
    // a package.
    return (isRealItem(AndroidPaths::joined(folder, QStringLiteral("source.properties")), false)
               || isRealItem(AndroidPaths::joined(folder, QStringLiteral("package.xml")), false))
        && !ProjectDetector::isProjectFolder(folder);
}

// What the top of an SDK package is made of: its record, its programs, libraries and archives of
// classes, its properties, disk images and descriptors, and its notices. A folder is the package's layout.
bool isPackagesOwn(const QString& path)
{
    // Compared with the part after the last dot, in lower case: "a.JAR" is found, while "a.tar.gz"
    // is looked up as "gz" and is not.
    static const QSet<QString> suffixes { QStringLiteral("jar"), QStringLiteral("so"), QStringLiteral("dll"),
        QStringLiteral("exe"), QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("sh"),
        QStringLiteral("py"), QStringLiteral("prop"), QStringLiteral("properties"), QStringLiteral("aidl"),
        QStringLiteral("xml"), QStringLiteral("json"), QStringLiteral("img"), QStringLiteral("qcow2"),
        QStringLiteral("ini"), QStringLiteral("cfg"), QStringLiteral("conf"), QStringLiteral("rules"),
        QStringLiteral("textproto"), QStringLiteral("dat"), QStringLiteral("bin"), QStringLiteral("mk"),
        QStringLiteral("cmake") };
    // The word may be followed by parts that each begin with a dash, an underscore or a dot:
    // "NOTICE.txt" and "LICENSE-2.0" match, "readme (1).txt" does not.
    static const QRegularExpression notice(
        QStringLiteral("^(notice|licen[cs]e|readme|changelog|kernel)([-_.][[:alnum:]]+)*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QFileInfo entry(path);
    // This comes before the name tests, so links and folders pass whatever they are called.
    if (entry.isSymLink() || entry.isDir()) return true;
    if (suffixes.contains(entry.suffix().toLower()) || notice.match(entry.fileName()).hasMatch()) return true;
    // A file without a suffix must be executable to count as a program; a plain text file called
    // "notes" is reported as someone else's.
    return entry.suffix().isEmpty() && entry.isExecutable();
}

// The entries at the top of a package folder that are none of its kinds of files, hidden ones too.
QStringList othersFilesIn(const QString& folder)
{
    // The System flag brings in dangling links and special files, which `QDir` otherwise leaves
    // out. `remove` refuses a package while this list has entries and names the first, so the
    // sorting keeps that message steady.
    const QDir dir(folder);
    QStringList others;
    for (const QString& name :
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = AndroidPaths::joined(folder, name);
        if (!isPackagesOwn(path)) others.append(path);
    }
    return others;
}

// Zero stands for "not measured" as well as for a failed measurement; a folder that can't be sized
// still gets its record.
qint64 measured(const QString& folder, Measure measure, std::stop_token stop)
{
    if (measure == Measure::nothing) return 0;
    try {
        return SizeCalculator::size(folder, std::move(stop));
    } catch (const std::exception&) {
        return 0;
    }
}

AndroidComponent component(Kind kind, const QString& folder, const QList<AndroidAVD>& avds, Measure measure,
    const std::stop_token& stop)
{
    const QHash<QString, QString> properties
        = readProperties(AndroidPaths::joined(folder, QStringLiteral("source.properties")));
    AndroidComponent result;
    result.kind = kind;
    // The fallback is an ordinary argument, so it is worked out even when the package has a
    // description; it must therefore cope with every kind and with empty properties.
    result.displayName = properties.value(QStringLiteral("Pkg.Desc"), fallbackName(kind, folder, properties));
    result.version = versionOf(kind, folder, properties);
    result.url = folder;
    result.sizeBytes = measured(folder, measure, stop);
    result.modifiedAt = AndroidPaths::modifiedAt(folder);
    // The other kinds keep an empty list, since an AVD is matched to a system image alone.
    if (kind == Kind::systemImage) result.avdNames = usersOf(folder, avds);
    result.othersFiles = othersFilesIn(folder);
    return result;
}

} // namespace

bool holdsSdkFolders(const QString& folder)
{
    // A plain file counts as much as a folder here, and one of the names is enough; adb's key,
    // though, overrules them all.
    const auto holds = [&folder](const QStringList& names) {
        return std::any_of(names.cbegin(), names.cend(),
            [&](const QString& name) { return QFileInfo::exists(AndroidPaths::joined(folder, name)); });
    };
    // An SDK may keep the emulators' folder inside it, but never adb's key: that is ~/.android's.
    return !holds({ QStringLiteral("adbkey") })
        && holds({ QStringLiteral("platform-tools"), QStringLiteral("cmdline-tools"),
            QStringLiteral("build-tools"), QStringLiteral("tools"), QStringLiteral("licenses") });
}

QList<AndroidComponent> components(
    const QString& sdkRoot, const QList<AndroidAVD>& avds, Measure measure, std::stop_token stop)
{
    QList<std::pair<Kind, QString>> entries;
    // An SDK without system-images yields no entries here, because `subdirectories` answers a
    // missing folder with an empty list.
    for (const QString& api : subdirectories(AndroidPaths::joined(sdkRoot, QStringLiteral("system-images"))))
        for (const QString& tag : subdirectories(api))
            for (const QString& abi : subdirectories(tag))
                entries.append({ Kind::systemImage, abi });
    for (const auto& [kind, name] : perSubfolder) {
        // Platforms and sources must be called "android-<number>"; build tools, NDK and CMake
        // folders may have any name.
        const bool numbered = kind == Kind::platform || kind == Kind::sources;
        for (const QString& folder : subdirectories(AndroidPaths::joined(sdkRoot, QLatin1String(name))))
            if (!numbered || isNumberedAndroidFolder(AndroidPaths::lastComponent(folder)))
                entries.append({ kind, folder });
    }
    // `isRealItem` looks at the entry itself, so an emulator folder that is a link is not listed.
    for (const auto& [kind, name] : wholeFolder)
        if (const QString folder = AndroidPaths::joined(sdkRoot, QLatin1String(name));
            isRealItem(folder, true))
            entries.append({ kind, folder });
    QList<AndroidComponent> result;
    // The place in the tree only proposes a folder; the package record inside it decides.
    for (const auto& [kind, folder] : entries)
        if (isPackageFolder(folder)) result.append(component(kind, folder, avds, measure, stop));
    return result;
}

} // namespace vellumtide::AndroidCatalog
