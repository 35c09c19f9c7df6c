#pragma once

#include "apps/InstalledApp.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace mossgate {

class AppsModel;

// One installed application: disclosure, icon, name over version and last use, source tag, the total
// over the app/data split, Remove (not for Apple's apps) and Show in the file manager. A click on the
// header expands it to its Library data when it has any.
class AppRow : public QWidget {
    Q_OBJECT
public:
    AppRow(AppsModel& model, const vellumtide::InstalledApp& app, std::function<void()> toggle,
        QWidget* parent = nullptr);

    const vellumtide::InstalledApp& app() const { return m_app; }
    void setExpanded(bool expanded);
    bool isExpanded() const;

    // "2.1 · opened just now", "never opened, or not recorded".
    static QString subtitle(const vellumtide::InstalledApp& app);
    // What in a home app's folder may be the user's, by name within the folder ("notes.md, id_ed25519 and
    // 2 more"); empty when nothing is.
    static QString mayBeUsersNamed(const vellumtide::InstalledApp& app);
    // The app's picture, `side` pixels square: its bundle's own, and for a Flatpak or a home app the apps
    // symbol in the text colour, since a generic file or folder picture hardly shows.
    static QWidget* picture(const vellumtide::InstalledApp& app, int side, QWidget* parent);
    // "downloaded", "App Store"…, with its tint.
    static QString sourceTag(vellumtide::AppSource source);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* header();
    void refresh();

    AppsModel& m_model;
    const vellumtide::InstalledApp m_app;
    const std::function<void()> m_toggle;
    QWidget* m_header = nullptr;
    QToolButton* m_disclosure = nullptr;
    QToolButton* m_remove = nullptr;
    QWidget* m_data;
};

} // namespace mossgate
