/*
 * Lists the places where a user's standard folders may be, combining the usual English names with
 * what user-dirs.dirs in the configuration folder says. For each key, of() adds the usual path
 * first and then passes every line of the file to namedPath(), which returns an empty string for
 * lines that don't apply.
 */
#include "base/XdgUserFolders.h"

#include "base/XdgFolders.h"

#include <QDir>
#include <QFile>

#include <array>
#include <utility>

namespace vellumtide::XdgUserFolders {

namespace {

// The keys of user-dirs.dirs ("XDG_<key>_DIR") with the folder's usual name.
constexpr std::array<std::pair<const char*, const char*>, 8> userFolderKeys { {
    { "DESKTOP", "Desktop" },
    { "DOCUMENTS", "Documents" },
    { "DOWNLOAD", "Downloads" },
    { "MUSIC", "Music" },
    { "PICTURES", "Pictures" },
    { "VIDEOS", "Videos" },
    { "PUBLICSHARE", "Public" },
    { "TEMPLATES", "Templates" },
} };

// The file's lines are shell assignments, `XDG_DOCUMENTS_DIR="$HOME/Documents"`; the value is "$HOME/…"
// or an absolute path.
QString namedPath(const QByteArray& line, const QByteArray& key, const QString& home)
{
    const QByteArray prefix = "XDG_" + key + "_DIR=";
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith(prefix)) return {};
    QString value = QString::fromUtf8(trimmed.mid(prefix.size()));
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    if (value == QLatin1String("$HOME"))
        value = home;
    else if (value.startsWith(QLatin1String("$HOME/")))
        value = home + value.mid(5);
    // "$HOME" is five characters, so mid(5) above keeps the slash. Values with other variables or
    // relative paths end here.
    if (!QDir::isAbsolutePath(value)) return {};
    return QDir::cleanPath(value);
}

} // namespace

QList<XdgUserFolder> of(const QString& home, const QProcessEnvironment& environment)
{
    const QString base = QDir::cleanPath(home);
    QFile file(XdgFolders::of(base, environment).configHome + QStringLiteral("/user-dirs.dirs"));
    // A file that can't be opened gives no lines, which leaves just the usual folders.
    const QList<QByteArray> lines
        = file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    QList<XdgUserFolder> folders;
    for (const auto& [key, usualName] : userFolderKeys) {
        const QString name = QString::fromLatin1(usualName);
        folders.append({ name, base + u'/' + name });
        for (const QByteArray& line : lines) {
            const QString path = namedPath(line, key, base);
            // An entry set to the home folder itself is how user-dirs.dirs marks a folder as
            // disabled. With home /home/u, "$HOME/Docs" for DOCUMENTS adds /home/u/Docs after
            // /home/u/Documents, both named Documents.
            if (!path.isEmpty() && path != base && path != folders.last().path)
                folders.append({ name, path });
        }
    }
    return folders;
}

} // namespace vellumtide::XdgUserFolders
