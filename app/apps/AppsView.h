#pragma once

#include "base/PlatformWords.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace mossgate {

class AppRow;
class AppsModel;
class BrewCard;
class BusyIndicator;
class LeftoversCard;
class RemoveAppSheet;
class RowStack;
class StateAlert;

// The Apps page: a header with what apps and their data take, the Homebrew card where brew is
// installed, the installed apps largest first (each expands to its Library data), and the data left
// behind by removed apps. It loads the model when first shown, presents the remove sheet while the model
// has a removal pending, and shows the model's failure lines in one alert.
class AppsView : public QWidget {
    Q_OBJECT
public:
    explicit AppsView(AppsModel& model, QWidget* parent = nullptr);

    // A card's title over its wrapping subtitle, padded as the cards' first row.
    static QWidget* sectionHeading(const QString& title, const QString& subtitle, QWidget* parent);
    // Secondary text that wraps onto as many lines as it needs, never cut short.
    static QLabel* wrappedText(const QString& text, int points, QWidget* parent);
    // What the page holds and what removing does, in the platform's terms.
    static QString introduction(
        vellumtide::PlatformWords::Platform platform = vellumtide::PlatformWords::thisPlatform);
    // What the installed apps card says when a load found none.
    static QString noAppsText(
        vellumtide::PlatformWords::Platform platform = vellumtide::PlatformWords::thisPlatform);
    // Where there is a system package manager: that its apps are left to it.
    static QString systemPackagesNote();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* headerCard();
    void refresh();
    void showFigures();
    void showApps();
    void showSheet();
    void showFailures();

    AppsModel& m_model;
    QSet<QString> m_expandedApps;
    QHBoxLayout* m_figures = nullptr;
    BusyIndicator* m_loading = nullptr;
    QToolButton* m_reload = nullptr;
    BrewCard* m_brew = nullptr;
    RowStack* m_appList;
    QWidget* m_appListHeading;
    QHash<QString, AppRow*> m_appRows;
    QPointer<QLabel> m_noApps;
    LeftoversCard* m_leftovers;
    QPointer<RemoveAppSheet> m_sheet;
    StateAlert* m_failures;
    qsizetype m_failuresShown = 0;
    // A removal refused before anything was tried is no failure.
    StateAlert* m_refusal;
};

} // namespace mossgate
