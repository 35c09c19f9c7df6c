#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace vellumtide::test {

// A temporary tools folder whose executables stand in for outside programs (see ToolPaths). While the object
// lives, MOSSGATE_TOOLS_DIR names the folder; on destruction the earlier value (or its absence) comes back.
// Create it on the test's own thread before any run that should see the fakes.
//
//     FakeTools tools;
//     tools.add("docker", "echo 'Docker version 25.0.3'\n");
//     // ToolPaths::path(ToolPaths::Tool::docker) is now tools.folder() + "/docker"
class FakeTools {
public:
    FakeTools();
    ~FakeTools();
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    // Writes an executable /bin/sh script called `name` that runs `script`; returns its path. The script
    // sees the tool's arguments as "$@". Writing the same name again replaces the script.
    QString add(const QString& name, const QByteArray& script);

    // Writes a file called `name` that is not executable, so that lookups must pass over it.
    QString addNonExecutable(const QString& name);

    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    std::optional<QByteArray> m_previous;
};

} // namespace vellumtide::test
