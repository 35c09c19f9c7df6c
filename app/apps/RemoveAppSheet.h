#pragma once

#include "apps/InstalledApp.h"
#include "base/PlatformWords.h"

#include <QDialog>
#include <QHash>
#include <QSet>

class QCheckBox;

namespace mossgate {

class AppsModel;
class LineLabel;

// The question before one application is removed: how it goes (to the Trash, or uninstalled by
// Homebrew or Flatpak), its data with a tick each (name-only matches can't be ticked), and what it frees.
// The ticks live in the model. Confirming starts the model's removal, which closes the sheet; Cancel and
// Escape close it and leave nothing pending; Return does neither. Window-modal; deletes itself once closed.
class RemoveAppSheet : public QDialog {
    Q_OBJECT
public:
    RemoveAppSheet(AppsModel& model, const vellumtide::InstalledApp& app, QWidget* parent);

    // A Homebrew app with the token of its cask, or a Flatpak: its package tool uninstalls it.
    static bool isUninstalled(const vellumtide::InstalledApp& app);
    static QString explanation(const vellumtide::InstalledApp& app);
    // What the sheet says where no data of the app was found: a search found nothing, which never proves the
    // app keeps none (macOS keeps its own words for its Library).
    static QString noDataText(const vellumtide::InstalledApp& app,
        vellumtide::PlatformWords::Platform platform = vellumtide::PlatformWords::thisPlatform);
    // Which data of the app starts ticked (`ticked`) and why the rest does not, in the words of the
    // platform's folders: where nothing is ticked, never that something is.
    static QString advice(const vellumtide::InstalledApp& app, const QSet<QString>& ticked,
        vellumtide::PlatformWords::Platform platform = vellumtide::PlatformWords::thisPlatform);

private:
    QWidget* dataSection();
    QWidget* dataRow(const vellumtide::AppDataItem& item, QWidget* parent);
    void refresh();

    AppsModel& m_model;
    const vellumtide::InstalledApp m_app;
    QHash<QString, QCheckBox*> m_checks;
    LineLabel* m_freed;
};

} // namespace mossgate
