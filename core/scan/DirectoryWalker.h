#pragma once

#include "base/WalkedMounts.h"
#include "scan/DirectoryReader.h"
#include "scan/Project.h"
#include "scan/ScanEvent.h"
#include "scan/ScanOptions.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <stop_token>

namespace vellumtide {

// The first stage of a scan: descends from the root, records each project folder as soon as it is
// found (folders holding marker files, and bare holders of a catalog folder outside any project and any
// user folder; never a folder of the options' `neverProjects`),
// and collects each project's candidate subfolders for the classifier. Reads only; never follows a
// symbolic link; lists each folder once.
//
// One walker serves one walk on one thread. `onEvent` receives `Progress` (for the 1st, 33rd,
// 65th … folder entered) and `ProjectDiscovered`, synchronously and in order, on the walking thread;
// it must not block for long.
class DirectoryWalker final {
public:
    struct WalkResult {
        // In the order recorded: a folder before the folders below it.
        QList<Project> projects;
        // The folders the classifier looks at, per project id; no entry for a project without any.
        QHash<QUuid, QSet<QString>> candidatesByProject;
        // The mount points below the root that did not answer within the bound, left out, in the order met.
        QStringList silentMounts;
    };

    // The deepest folder depth that is still listed; the root has depth 0.
    static constexpr int maxDepth = 12;

    // Never recorded, matched or entered, at any depth: "Library", ".Trash", ".local".
    static const QSet<QString>& alwaysSkippedNames();

    // `root` is walked in its canonical form. `opener` opens each folder (the default when null).
    DirectoryWalker(
        const QString& root, ScanOptions options, ScanEventSink onEvent, DirectoryOpener opener = {});

    // Walks once. Nothing when `stop` is requested: the walk ends before the next folder it would
    // enter and sends nothing more; events already sent stay sent. Folders that cannot be listed
    // (refused, vanished) are left out silently but still count as entered; a mount point below the root
    // that does not answer within the options' bound is left out, neither entered nor a candidate.
    std::optional<WalkResult> run(std::stop_token stop);

    const QString& root() const { return m_root; }

private:
    // Returns false when the walk was stopped.
    // `inUsersFolder`: a folder above lies in a user folder.
    bool walk(const DirectoryReader* parent, const QByteArray& rawName, const QString& path, int depth,
        const std::optional<QUuid>& parentProjectID, const std::optional<QString>& gitRepoURL,
        bool inUsersFolder);
    QUuid record(const QString& path, const QStringList& markers, const std::optional<QString>& gitRepoURL,
        const std::optional<QUuid>& parentProjectID);
    void addCandidate(const QString& path, const QUuid& projectID);
    bool shouldSkip(const QString& name, int depth) const;
    void send(const ScanEvent& event) const;

    QString m_root;
    ScanOptions m_options;
    ScanEventSink m_onEvent;
    DirectoryOpener m_opener;
    WalkedMounts m_mounts;
    std::stop_token m_stop;
    WalkResult m_result;
    qint64 m_visitedDirCount = 0;
};

} // namespace vellumtide
