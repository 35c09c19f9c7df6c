#pragma once

#include "services/FolderPicker.h"

#include <QWidget>

#include <optional>

class QStackedLayout;

namespace mossgate {

class AppModels;
class MainSplitView;
class StateAlert;
class WelcomeView;

// The main window's content: the split view once a projects folder is set, else the onboarding while it is
// active, else the welcome screen. It owns the one action that chooses the projects folder, and each time it
// comes on screen it applies the stored appearance and then the "--scan-root" option.
class ContentView : public QWidget {
    Q_OBJECT
public:
    ContentView(AppModels& models, FolderChooser chooser, QWidget* parent = nullptr);

    // Asks for a folder and scans it, or explains in an alert why it is refused.
    void pickFolder();
    // Scans `folder`, or explains in that alert why it is refused.
    void scanFolder(const QString& folder);

    QWidget* currentScreen() const;
    MainSplitView* splitView() const { return m_split; }
    WelcomeView* welcome() const { return m_welcome; }
    // The refusal shown in the alert "Cannot scan this folder", while it is up.
    const std::optional<QString>& pickError() const { return m_pickError; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void chooseScreen();
    void applyAppearance();
    void applyScanRootArgument();
    void setPickError(const std::optional<QString>& error);

    AppModels& m_models;
    FolderChooser m_chooser;
    QStackedLayout* m_screens;
    WelcomeView* m_welcome;
    QWidget* m_onboarding;
    MainSplitView* m_split;
    StateAlert* m_cannotScan;
    std::optional<QString> m_pickError;
};

} // namespace mossgate
