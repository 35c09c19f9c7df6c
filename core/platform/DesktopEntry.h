#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// The keys of a freedesktop desktop entry (the "[Desktop Entry]" group of a .desktop file) that
// launching an application needs. Localised variants of keys are not read.
struct DesktopEntry {
    QString path; // the .desktop file the entry was read from
    QString type;
    QString name;
    QString icon;
    QString exec; // the Exec value with the general escapes already undone
    QString tryExec;
    bool hidden = false;
    QStringList mimeTypes; // the types the application opens, "x-scheme-handler/<scheme>" for links
    bool noDisplay = false; // installed, but not to be shown as an application of its own
    QString startupWMClass; // the window class its windows carry

    bool operator==(const DesktopEntry&) const = default;

    // Reads the file; none when it cannot be read or has no "[Desktop Entry]" group.
    static std::optional<DesktopEntry> read(const QString& path);

    // An application entry that is not hidden, has a command and whose TryExec program (when
    // given) is installed.
    bool isLaunchable() const;

    // The program and its arguments that open the given local files: Exec split by its quoting
    // rules, each file-or-URL field code standing alone replaced by the files (one argument each),
    // %i, %c and %k expanded, other field codes dropped. An application whose Exec takes no files
    // is started without them. None when Exec is empty, its quoting is malformed or nothing of it is left
    // to run.
    std::optional<QStringList> commandLine(const QStringList& files) const;
};

} // namespace vellumtide
