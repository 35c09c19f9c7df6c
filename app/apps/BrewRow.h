#pragma once

#include "apps/BrewOutdatedItem.h"

#include <QWidget>

class QPushButton;
class QStackedLayout;

namespace mossgate {

class AppsModel;
class BusyIndicator;

// One outdated formula or cask: its name over "installed → current", a "pinned" tag, and then the first
// that applies of "needs your password" with Copy Command, "Updated", or the Update button (a spinner
// while its upgrade runs; disabled while any Homebrew work runs and for a pinned item).
class BrewRow : public QWidget {
    Q_OBJECT
public:
    BrewRow(AppsModel& model, const vellumtide::BrewOutdatedItem& item, QWidget* parent = nullptr);

    const vellumtide::BrewOutdatedItem& item() const { return m_item; }

private:
    void refresh();

    AppsModel& m_model;
    const vellumtide::BrewOutdatedItem m_item;
    QWidget* m_password;
    QPushButton* m_copy;
    QWidget* m_updated;
    QPushButton* m_update;
    BusyIndicator* m_upgrading;
};

} // namespace mossgate
