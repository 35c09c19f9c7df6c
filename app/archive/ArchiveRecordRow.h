#pragma once

#include "archive/ArchivesModel.h"

#include <QWidget>

#include <functional>

class QMenu;
class QPushButton;
class QToolButton;

namespace mossgate {

class LineLabel;
class SymbolLabel;
class TagCapsule;
struct ArchivePlatform;

// One archived project on the archived-projects page: where its copy lives, its badge ("restored …"
// or "drive not connected"), a button that shows a reachable folder copy, and its restore control:
// "Restore" (back to the original place, after the page asks; its menu restores elsewhere) while the
// original place is free, else only "Restore To…". Its context menu removes it from the list.
// What it shows comes from the record, the model's last look at its folders and whether a restore
// runs; it reads the disk never itself. Where the copy's drive could not keep permissions or links, a
// line says that a list beside the copy keeps them.
class ArchiveRecordRow : public QWidget {
    Q_OBJECT
public:
    // `onRestore` asks for the restore to the original place.
    ArchiveRecordRow(ArchivesModel& model, const ArchivePlatform& platform, std::function<void()> onRestore,
        QWidget* parent = nullptr);

    // Shows `record` as the model knows it now.
    void showRecord(const vellumtide::ArchiveRecord& record);

    // The symbol of a record's location: "server.rack", "externaldrive" or "folder".
    static QString symbolOf(const vellumtide::ArchiveRecord& record);

    // The row's context menu, with its one entry "Remove from List"; the caller owns it.
    QMenu* makeContextMenu();

private:
    QWidget* restoreControl();
    void showRestoreControl(const vellumtide::ArchiveRecord& record);
    void chooseFolderAndRestore();

    ArchivesModel& m_model;
    const ArchivePlatform& m_platform;
    std::optional<vellumtide::ArchiveRecord> m_record;
    SymbolLabel* m_symbol;
    LineLabel* m_name;
    LineLabel* m_sessions;
    TagCapsule* m_badge;
    LineLabel* m_origin;
    LineLabel* m_location;
    LineLabel* m_keptBeside;
    QToolButton* m_reveal;
    QToolButton* m_restore;
    QPushButton* m_restoreTo;
};

} // namespace mossgate
