/*
 * Works out where the SDK and the AVDs live and reads folders and property files there.
 * `isRealItem` is the gate the others go through: a link is not accepted in place of the folder or
 * file asked for, so linked folders are neither walked nor validated. The readers answer something
 * missing or unreadable with an empty result, while `validate` throws, because it guards removals.
 */
#include "android/AndroidCatalog.h"

#include "android/AndroidCatalogError.h"
#include "android/AndroidPaths.h"
#include "base/PathContainment.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace vellumtide::AndroidCatalog {

namespace {

// A variable's value as a folder; nothing when it is unset or empty.
std::optional<QString> environmentDirectory(const QString& name, const Environment& environment)
{
    const QString value = environment.value(name);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

bool isLineBreak(QChar c)
{
    // The range covers line feed, vertical tab, form feed and carriage return. A CR LF pair thus
    // ends two lines, the second empty, which `readProperties` skips.
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isHorizontalSpace(QChar c)
{
    // The tab is named apart because Unicode counts it as a control character, not a space
    // separator; the no-break space is covered by the category.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text[start]))
        ++start;
    while (end > start && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

std::optional<QString> decodedText(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = input.readAll();
    // Stateless makes a sequence cut off at the end of the file an error instead of holding it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when the result is converted to a `QString`. With `auto` here, `hasError`
    // would be asked before anything was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// `unique_ptr` calls this only for a non-null pointer, so a failed `opendir` is never closed.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

Environment processEnvironment()
{
    Environment environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        environment.insert(key, system.value(key));
    return environment;
}

Locations locations(const QString& home, const Environment& environment)
{
    // ANDROID_HOME wins over ANDROID_SDK_ROOT, and an empty variable counts as unset, so the next
    // choice gets its turn.
    std::optional<QString> sdk = environmentDirectory(QStringLiteral("ANDROID_HOME"), environment);
    if (!sdk) sdk = environmentDirectory(QStringLiteral("ANDROID_SDK_ROOT"), environment);
    const auto avdHome = environmentDirectory(QStringLiteral("ANDROID_AVD_HOME"), environment);
    QString sdkRoot = sdk.value_or(AndroidPaths::joined(home, QStringLiteral("Library/Android/sdk")));
    // Only the guessed default is tested on disk; a path from the environment is taken as it
    // stands. With neither default folder there, the Library one is returned, so the result may
    // name a folder that does not exist.
    if (!sdk) {
        const QString studioDefault = AndroidPaths::joined(home, QStringLiteral("Android/Sdk"));
        if (!isRealItem(sdkRoot, true) && isRealItem(studioDefault, true)) sdkRoot = studioDefault;
    }
    return { sdkRoot, avdHome.value_or(AndroidPaths::joined(home, QStringLiteral(".android/avd"))) };
}

bool isRealItem(const QString& path, bool directory)
{
    struct stat info { };
    // `lstat` describes a link itself, not its target, so a link is neither a folder nor a regular
    // file here.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

void validate(const QString& item, const QString& root, bool directory)
{
    // Both must hold: the item lies inside the root, and it is itself of the kind asked for.
    if (!PathContainment::liesInResolved(item, root) || !isRealItem(item, directory))
        throw AndroidCatalogError::invalidLocation(item);
}

QStringList children(const QString& folder)
{
    if (!isRealItem(folder, true)) return {};
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir) return {};
    QStringList names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        // Besides hidden entries this drops "." and "..", which `readdir` also returns.
        if (!name.startsWith(u'.')) names.append(name);
    }
    // `readdir` promises no order.
    std::sort(names.begin(), names.end(), AndroidPaths::scalarLess);
    QStringList paths;
    for (const QString& name : names)
        paths.append(AndroidPaths::joined(folder, name));
    return paths;
}

QStringList subdirectories(const QString& folder)
{
    QStringList folders;
    for (const QString& child : children(folder))
        if (isRealItem(child, true)) folders.append(child);
    return folders;
}

QHash<QString, QString> readProperties(const QString& file)
{
    QHash<QString, QString> properties;
    if (!isRealItem(file, false)) return properties;
    const std::optional<QString> text = decodedText(file);
    if (!text) return properties;
    qsizetype start = 0;
    // The loop runs one step past the end, so a last line without a line break is read too.
    for (qsizetype at = 0; at <= text->size(); ++at) {
        if (at < text->size() && !isLineBreak(text->at(at))) continue;
        const QString line = trimmed(QStringView(*text).mid(start, at - start));
        // Moved before the checks below, so that a skipped line does not run into the next.
        start = at + 1;
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'!') || line.startsWith(u';'))
            continue;
        // The first equals sign splits the line: "a=b=c" gives the key "a" and the value "b=c".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        const QString key = trimmed(QStringView(line).left(equals));
        const QString value = trimmed(QStringView(line).mid(equals + 1));
        // A key without a value is left out, so callers' defaults apply to it; of a repeated key
        // the last value stays.
        if (!key.isEmpty() && !value.isEmpty()) properties.insert(key, value);
    }
    return properties;
}

} // namespace vellumtide::AndroidCatalog
