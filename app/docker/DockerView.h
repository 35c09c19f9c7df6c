#pragma once

#include "docker/DockerSnapshot.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace mossgate {

class BusyIndicator;
class ConfirmDockerRemoveSheet;
class DockerModel;
class DockerRow;
class LineLabel;
class ToolFootprints;
class SectionCard;
class SelectionSummary;
class StateAlert;
class TintedButton;

// The Docker page: a header with the selection and the remove button, the sizes of images, containers,
// volumes, build cache and Docker's disk image, then either a notice (not installed, not running, a
// failed report) or the build-cache card and a section each for images, containers and volumes.
// Nothing is removed from the page itself: the selection goes through the confirmation sheet, the
// build cache after its alert.
class DockerView : public QWidget {
    Q_OBJECT
public:
    DockerView(DockerModel& model, ToolFootprints& footprints, QWidget* parent = nullptr);

    // The rows of the three sections, in order.
    QList<DockerRow*> rows() const;
    // The sheet or alert while it is up.
    ConfirmDockerRemoveSheet* removalSheet() const;
    QMessageBox* pruneAlert() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildStatistics();
    QWidget* buildEngineBlock();
    QWidget* buildCacheCard();
    SectionCard* buildSection(const QString& name, const QString& title, const QString& help);
    void render();
    void renderHeader();
    void renderStatistics();
    void renderEngine();
    static QString stoppedEngineText(const vellumtide::DockerStatus& status);
    void renderContents();
    // The alert's figure follows the snapshot while it is up.
    void renderPruneAlert();
    void showSnapshot(const vellumtide::DockerSnapshot& snapshot);
    void confirmRemoval();
    void confirmPrune();
    void reload();

    DockerModel& m_model;
    ToolFootprints& m_footprints;
    // Header
    SelectionSummary* m_selection = nullptr;
    TintedButton* m_remove = nullptr;
    // Statistics
    QHBoxLayout* m_metrics = nullptr;
    QWidget* m_diskImage = nullptr;
    LineLabel* m_diskImageBytes = nullptr;
    BusyIndicator* m_working = nullptr;
    QPushButton* m_selectUnused = nullptr;
    QToolButton* m_reload = nullptr;
    // Engine
    QWidget* m_engine = nullptr;
    QWidget* m_notInstalled = nullptr;
    QWidget* m_notRunning = nullptr;
    QLabel* m_notRunningText = nullptr;
    QWidget* m_notPermitted = nullptr;
    BusyIndicator* m_starting = nullptr;
    QPushButton* m_startDesktop = nullptr;
    QWidget* m_loadFailed = nullptr;
    QLabel* m_loadErrorText = nullptr;
    // Contents
    QWidget* m_cacheCard = nullptr;
    LineLabel* m_cacheDetail = nullptr;
    LineLabel* m_cacheBytes = nullptr;
    QPushButton* m_clearCache = nullptr;
    SectionCard* m_images = nullptr;
    SectionCard* m_containers = nullptr;
    SectionCard* m_volumes = nullptr;
    QList<DockerRow*> m_rows;
    std::optional<vellumtide::DockerSnapshot> m_shown;
    // What is presented over the page
    QPointer<ConfirmDockerRemoveSheet> m_sheet;
    QPointer<QMessageBox> m_pruneAlert;
    StateAlert* m_failures = nullptr;
};

} // namespace mossgate
