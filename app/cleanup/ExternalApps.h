#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace vellumtide::ApplicationLookup {
struct SearchRoots;
}

namespace mossgate {

class WorkspaceOpener;

// The few applications a project folder can be opened in, and which of them are installed.
namespace ExternalApps {

struct Target {
    QString id; // the application's bundle identifier; also the target's identity in menus
    QString name;
    QString icon; // a platform symbol name
    QString appURL; // where the application was found: its bundle, or its desktop entry

    bool operator==(const Target&) const = default;
};

size_t qHash(const Target& target, size_t seed = 0);

inline constexpr const char* finderIdentifier = "com.apple.finder";

// The installed targets in the fixed order file manager (Finder on macOS, elsewhere named after the
// default application for folders), VS Code, Cursor, GitHub Desktop, iTerm, looked up once on first use
// (safely from any thread) and kept for the life of the process: an application installed or removed later is
// noticed at the next launch.
const QList<Target>& available();

// The targets installed under the given search roots, in the same order; looked up afresh.
QList<Target> installedTargets(const vellumtide::ApplicationLookup::SearchRoots& roots);

// Shows the folder in the target: the file manager reveals it in its parent folder, any other target is
// handed the folder to open. Nothing is reported, whatever the outcome.
void open(const Target& target, const QString& folder);
void open(const Target& target, const QString& folder, WorkspaceOpener& opener);

} // namespace ExternalApps

} // namespace mossgate
