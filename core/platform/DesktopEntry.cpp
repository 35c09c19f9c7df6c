/*
 * Reads a freedesktop desktop entry and turns its Exec line into a command to start. read fills
 * the fields from the main group with value escapes already resolved; isLaunchable judges those
 * fields and the TryExec program; commandLine splits Exec by its quoting and then puts in files,
 * icon, name and path. Splitting comes before expansion, so a file name or application name with
 * blanks or quotes stays one argument.
 */
#include "platform/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vellumtide {

namespace {

const QString mainGroup = QStringLiteral("[Desktop Entry]");

// Replaces each marker and the character after it by what `replace` gives for that character; a
// marker at the very end stays as it is.
template <typename Replace> QString expandSequences(const QString& text, QChar marker, Replace replace)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Stepping over the character after the marker keeps it from being read as a marker
        // itself: "%%f" gives "%" and then a plain "f", not a file code.
        if (text.at(i) == marker && i + 1 < text.size())
            result += replace(text.at(++i));
        else
            result += text.at(i);
    }
    return result;
}

// The escapes every string value may carry (\s \n \t \r \\).
QString unescapeValue(const QString& raw)
{
    return expandSequences(raw, QLatin1Char('\\'), [](QChar code) -> QString {
        switch (code.unicode()) {
        case 's':
            return QStringLiteral(" ");
        case 'n':
            return QStringLiteral("\n");
        case 't':
            return QStringLiteral("\t");
        case 'r':
            return QStringLiteral("\r");
        default:
            // Covers the escaped backslash; an unknown escape loses its backslash and keeps the
            // character.
            return code;
        }
    });
}

// Splits Exec into arguments: blanks separate, double quotes group, and inside quotes a backslash
// escapes '"', '`', '$' and '\'. Returns none for an unterminated quote.
std::optional<QStringList> splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument from no argument at all: `a "" b` gives three arguments,
    // while several blanks in a row add none. Quotes may also start within a word, so `--x="a b"`
    // becomes the single argument `--x=a b`.
    bool hasArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"'))
                inQuotes = false;
            else if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current += exec.at(++i);
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            hasArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (hasArgument) arguments.append(current);
            current.clear();
            hasArgument = false;
        } else {
            current += c;
            hasArgument = true;
        }
    }
    // An open quote makes the whole line unusable, since there is no telling where the argument
    // ends; commandLine then gives none.
    if (inQuotes) return std::nullopt;
    if (hasArgument) arguments.append(current);
    return arguments;
}

// Holds for an argument that is nothing but the code. One inside a longer argument, as in
// "--file=%f", goes to expandInline, which drops the code and leaves "--file=".
bool isFileCode(const QString& argument)
{
    static const QStringList codes
        = { QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"), QStringLiteral("%U") };
    return codes.contains(argument);
}

// Expands the field codes that may appear inside an argument: %% and %c, %k; others vanish.
QString expandInline(const QString& argument, const DesktopEntry& entry)
{
    return expandSequences(argument, QLatin1Char('%'), [&entry](QChar code) -> QString {
        switch (code.unicode()) {
        case '%':
            return QStringLiteral("%");
        case 'c':
            return entry.name;
        case 'k':
            return entry.path;
        default:
            return {};
        }
    });
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    DesktopEntry entry;
    entry.path = path;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A later group, such as a "[Desktop Action new-window]" with its own Name and Exec,
            // switches reading off, so its keys can't overwrite the application's.
            inMainGroup = line == mainGroup;
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || line.startsWith(QLatin1Char('#')) || equals <= 0) continue;
        // Keys must match exactly, so a translated "Name[de]" is passed over and the plain Name
        // stays. A key given twice keeps its last value.
        const QString key = line.left(equals).trimmed();
        // Exec is unescaped twice, here as a value and later in splitExec as a quoted argument:
        // `"\\$x"` in the file becomes `"\$x"` here and `$x` in the command.
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Type"))
            entry.type = value;
        else if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("TryExec"))
            entry.tryExec = value;
        else if (key == QLatin1String("Hidden"))
            entry.hidden = value == QLatin1String("true");
        else if (key == QLatin1String("MimeType"))
            entry.mimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if (key == QLatin1String("NoDisplay"))
            entry.noDisplay = value == QLatin1String("true");
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = value;
    }
    // A main group without keys still gives an entry; whether it is usable is left to
    // isLaunchable.
    if (!sawMainGroup) return std::nullopt;
    return entry;
}

bool DesktopEntry::isLaunchable() const
{
    // noDisplay is not looked at: such an entry is kept out of menus but can still be started, for
    // instance as a MIME handler.
    if (hidden || type != QLatin1String("Application") || exec.isEmpty()) return false;
    if (tryExec.isEmpty()) return true;
    // An absolute TryExec is tested as it stands; a bare name is looked up in PATH.
    if (QFileInfo(tryExec).isAbsolute()) return QFileInfo(tryExec).isExecutable();
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}

std::optional<QStringList> DesktopEntry::commandLine(const QStringList& files) const
{
    const std::optional<QStringList> split = splitExec(exec);
    if (!split || split->isEmpty()) return std::nullopt;
    QStringList command;
    // Each file becomes an argument of its own: "edit --new %F" with two files gives four
    // arguments. "%i" adds two arguments, or none without an icon. An argument that expands to
    // nothing, such as "%c" without a name, is left out, but one written as "" in Exec is kept
    // because it was empty from the start.
    for (const QString& argument : *split) {
        if (isFileCode(argument))
            command += files;
        else if (argument == QLatin1String("%i") && !icon.isEmpty())
            command += { QStringLiteral("--icon"), icon };
        else if (const QString expanded = expandInline(argument, *this);
                 !expanded.isEmpty() || argument.isEmpty())
            command += expanded;
    }
    // Exec made only of field codes with nothing to give ("%F" without files, "%d") names no program.
    if (command.isEmpty()) return std::nullopt;
    return command;
}

} // namespace vellumtide
