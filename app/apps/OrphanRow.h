#pragma once

#include "base/PlatformWords.h"

#include "apps/InstalledApp.h"

#include <QWidget>

#include <functional>

class QCheckBox;

namespace mossgate {

class SymbolLabel;
class WorkspaceOpener;

// The left-behind Library data of one identifier: a checkbox, the identifier over how many places hold
// its data, and their total. A click on the header outside the checkbox lists the items; the checkbox
// only asks the page to flip the selection and shows what the page then passes back.
class OrphanRow : public QWidget {
    Q_OBJECT
public:
    OrphanRow(const vellumtide::OrphanedAppData& orphan, WorkspaceOpener& opener,
        std::function<void()> toggleSelection, std::function<void()> toggle, QWidget* parent = nullptr);

    const vellumtide::OrphanedAppData& orphan() const { return m_orphan; }
    void setState(bool isExpanded, bool isSelected);
    bool isExpanded() const;
    bool isSelected() const;

    // "1 location in your Library", "3 locations in your Library"; elsewhere, where the data lies in the
    // home folder's own places too, "… in your home folder".
    static QString countLine(qsizetype items,
        vellumtide::PlatformWords::Platform platform = vellumtide::PlatformWords::thisPlatform);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const vellumtide::OrphanedAppData m_orphan;
    const std::function<void()> m_toggle;
    QWidget* m_header;
    QCheckBox* m_check;
    SymbolLabel* m_chevron;
    QWidget* m_items;
};

} // namespace mossgate
