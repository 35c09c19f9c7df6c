#pragma once

#include "cleanup/SidebarSelection.h"
#include "shell/ToastView.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QSplitter;
class QVBoxLayout;

namespace mossgate {

class AppModels;
class SidebarView;
class StateAlert;

// The main window's screen once a projects folder is set: the sidebar beside the page of the session's
// selection, with what belongs to the whole window (the appearance menu, the support folder's notice, the
// toasts, the sheets of a running archive or restore and the alerts of failed archive and trash runs). Each
// time it comes on screen it loads every feature: the global caches and six feature loads start at once;
// then, in order, the agents' history reload, the running scan and a refresh of Organize with both; then the
// six loads end the task.
class MainSplitView : public QWidget {
    Q_OBJECT
public:
    // `onPick` lets the user choose another projects folder. `toastCountdown` times the toasts' stay on
    // screen (a timer when none is given).
    MainSplitView(AppModels& models, std::function<void()> onPick, QWidget* parent = nullptr,
        std::unique_ptr<ToastView::Countdown> toastCountdown = nullptr);

    SidebarView* sidebar() const { return m_sidebar; }
    QWidget* detailPage() const { return m_page; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the detail shows; a new key means a new page.
    struct PageKey {
        std::optional<SidebarSelection> selection;
        bool projectFound = false;
        bool operator==(const PageKey&) const = default;
    };

    QWidget* buildDetailColumn();
    void routeDetail();
    void showScanInset();
    // The sheet of each run that moves a project (an archive, a restore) while it runs.
    void presentRunSheets();
    void presentSheet(
        QDialog*& sheet, bool running, const QString& name, const std::function<QWidget*(QWidget*)>& content);
    void startLoading();

    AppModels& m_models;
    SidebarView* m_sidebar;
    QSplitter* m_splitter = nullptr;
    QVBoxLayout* m_pageHolder = nullptr;
    QWidget* m_scanInset = nullptr;
    QWidget* m_page = nullptr;
    std::optional<PageKey> m_pageKey;
    QDialog* m_archiveSheet = nullptr;
    QDialog* m_restoreSheet = nullptr;
    StateAlert* m_archiveFailed = nullptr;
    StateAlert* m_trashFailed = nullptr;
    int m_loadingRun = 0; // bumped when the view leaves the screen, which ends
                          // the loading task's steps
};

} // namespace mossgate
