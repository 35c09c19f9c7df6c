/*
 * Brings a run's progress from its worker to the main thread and updates the moved project's row,
 * tick and broken environments there without waiting for a refresh.
 */
#include "organize/OrganizeModel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace mossgate {

using namespace vellumtide;

std::function<void(const OrganizeExecutor::Progress&)> OrganizeModel::progressReceiver()
{
    return [model = QPointer<OrganizeModel>(this)](const OrganizeExecutor::Progress& progress) {
        // Through the application object, which outlives the model: a model gone by then misses nothing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, progress] {
                // Checked on the main thread, where the model lives, so it can't go away between
                // the check and the call.
                if (model) model->applyProgress(progress);
            },
            Qt::QueuedConnection);
    };
}

void OrganizeModel::applyProgress(const OrganizeExecutor::Progress& progress)
{
    // Reports are queued, so one may arrive after the run has ended; it is dropped.
    if (!m_isRunning) return;
    assign(m_runProgress, std::optional(progress));
    if (!progress.movedTo) return;
    // Edited as copies, so that assign can compare them with the fields and announce only a real
    // change.
    QList<OrganizeEntry> entries = m_entries;
    auto broken = m_brokenEnvironments;
    for (OrganizeEntry& entry : entries) {
        if (entry.candidate.path != progress.source) continue;
        // With .venv in ~/src/api moved to ~/dev/api, the key is ~/dev/api and the value holds
        // ~/src/api and .venv.
        if (!entry.candidate.environments.isEmpty())
            broken.insert(*progress.movedTo, { progress.source, entry.candidate.environments });
        entry.candidate.path = *progress.movedTo;
        entry.status = { OrganizeStatus::AlreadyOrganized {} };
    }
    assign(m_brokenEnvironments, broken);
    assign(m_entries, entries);
    QSet<QString> selected = m_selectedSources;
    selected.remove(progress.source);
    assign(m_selectedSources, selected);
}

} // namespace mossgate
