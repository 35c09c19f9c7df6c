#pragma once

#include "archive/ArchivePlatform.h"
#include "archive/ArchivesModel.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

class QMessageBox;

namespace mossgate {

class ArchiveRecordRow;
class RowStack;
class StateAlert;
template <typename Key, typename Row> class KeyedRows;

// The archived-projects page: a header, then the empty state or one row per archived project, newest
// first. It asks before a restore to the original place (the window shows the restore's progress), and
// shows the model's failures in the alert "Archive".
// While on screen it has the model look at the records' folders again every few seconds, so a drive
// plugged in or out shows up without the window waiting on the disk.
class ArchivedView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds lookInterval { 5 };

    ArchivedView(ArchivesModel& model, ArchivePlatform platform, QWidget* parent = nullptr);
    ~ArchivedView() override;

    QList<ArchiveRecordRow*> rows() const;
    // Asks "Restore <name>?" before restoring `record` to the folder it came from.
    void confirmRestore(const vellumtide::ArchiveRecord& record);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* header();
    QWidget* emptyState();
    void showRecords();

    ArchivesModel& m_model;
    const ArchivePlatform m_platform;
    QWidget* m_empty;
    RowStack* m_list;
    std::unique_ptr<KeyedRows<QUuid, ArchiveRecordRow>> m_rows;
    StateAlert* m_error; // the list's
    StateAlert* m_restoreFailed;
    QPointer<QMessageBox> m_confirmation;
    QTimer m_looks;
};

} // namespace mossgate
