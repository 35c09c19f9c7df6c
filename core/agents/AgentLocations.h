#pragma once

#include "agents/EditorStorage.h"

#include <QList>
#include <QString>

namespace vellumtide {

// Every place below one home folder where the coding agents keep their records, plus the application's
// own Claude folder ledger. The one list of these locations: readers and the relinker take them from here.
struct AgentLocations {
    // Composes the locations below `home`; touches no disk. No environment variable or setting moves them.
    explicit AgentLocations(const QString& home);

    QString claudeProjects;
    QString claudeDesktopSessions;
    QString claudeConfig;
    QString codexHome;
    // Codex's settings, with the folders it trusts.
    QString codexConfig;
    // The specified editor folders first; on Linux each editor's own .config folder follows them.
    QList<EditorStorage> editorStorages;
    QString claudeFolderLedger;

    bool operator==(const AgentLocations&) const = default;
};

} // namespace vellumtide
