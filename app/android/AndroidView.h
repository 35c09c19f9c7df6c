#pragma once

#include "android/AndroidInventory.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace mossgate {

class AndroidModel;
class AndroidRow;
class BusyIndicator;
class ConfirmAndroidRemoveSheet;
class SectionCard;
class SelectionSummary;
class StateAlert;
class TintedButton;

// The Android page: a header with the selection, the Move button, the emulators' and the SDK's
// totals and Reload; once loaded, a notice when nothing is installed, else the Emulators card and one
// card per kind of SDK package. Nothing is removed from the page itself: the selection goes through
// the confirmation sheet, and what a removal left shows in an alert.
class AndroidView : public QWidget {
    Q_OBJECT
public:
    explicit AndroidView(AndroidModel& model, QWidget* parent = nullptr);

    // The rows of the Emulators card, then of the kind cards, in order.
    QList<AndroidRow*> rows() const { return m_rows; }
    // The sheet while it is up.
    ConfirmAndroidRemoveSheet* removalSheet() const;
    // A figure's caption, which says how many of what is listed its bytes leave out, as they can't be
    // removed here (each row says why): "6 emulators, 4 not counted: they can't be removed here".
    static QString figureCaption(const QString& listed, qsizetype notCounted);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFigures();
    SectionCard* buildSection(const QString& name, const QString& title, const QString& footer);
    void render();
    void renderHeader();
    void renderFigures();
    void showInventory(const vellumtide::AndroidInventory& inventory);
    void confirmRemoval();

    AndroidModel& m_model;
    SelectionSummary* m_selection = nullptr;
    TintedButton* m_move = nullptr;
    QHBoxLayout* m_figures = nullptr;
    BusyIndicator* m_working = nullptr;
    QToolButton* m_reload = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_sdkRefusal = nullptr; // why the SDK folder or the AVD home was not read
    SectionCard* m_emulators = nullptr;
    QHash<vellumtide::AndroidComponentKind, SectionCard*> m_kindSections;
    QList<AndroidRow*> m_rows;
    std::optional<vellumtide::AndroidInventory> m_shown;
    QPointer<ConfirmAndroidRemoveSheet> m_sheet;
    StateAlert* m_failures = nullptr;
};

} // namespace mossgate
