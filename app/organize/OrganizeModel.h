#pragma once

#include "agents/AgentHistoryIndex.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <functional>

namespace mossgate {

class ToastCenter;

// The Organize page's model: gathers scattered projects into one projects folder and relinks agent
// history whose project folder has gone.
class OrganizeModel : public QObject {
    Q_OBJECT
public:
    // What a refresh plans from: the agents' history index and the scanned top-level project paths.
    struct Inputs {
        vellumtide::AgentHistoryIndex index;
        QStringList projectPaths;
    };

    explicit OrganizeModel(ToastCenter* toasts, QObject* parent = nullptr);

    // Awaited after Organize has changed the disk.
    std::function<QFuture<void>()> onFilesystemChanged;
    // Called with a moved project's new path.
    std::function<void(const QString& path)> selectAfterMove;
    // Read once per refresh; without it a refresh does nothing.
    std::function<Inputs()> inputs;
    // The archived projects' paths, read when planning.
    std::function<QStringList()> archivedPaths;

    // Rebuilds the plan from `inputs`; the future ends when the new plan is stored.
    QFuture<void> refresh();

    // False until the first refresh has finished.
    bool hasLoaded() const { return m_hasLoaded; }
    // The planned moves that are ready to run.
    const QStringList& readyEntries() const { return m_readyEntries; }
    // Agent histories whose project folder has gone.
    const QStringList& orphans() const { return m_orphans; }
    // The folder scattered projects are gathered into.
    QString destinationRoot() const { return {}; }
    // The home folder Organize works under.
    QString home() const { return {}; }
    // `path` as the user reads it, the home folder shown as "~".
    QString displayPath(const QString&) const { return {}; }

Q_SIGNALS:
    void changed();

private:
    ToastCenter* m_toasts;
    bool m_hasLoaded = false;
    QStringList m_readyEntries;
    QStringList m_orphans;
};

} // namespace mossgate
