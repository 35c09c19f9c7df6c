#pragma once

#include "widgets/Palette.h"

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace mossgate {

class LineLabel;
class RowStack;
class TintedButton;

// The frame of a sheet that asks before items go: a title, an explanation, what goes (the body a sheet
// adds), and a footer with the totals a sheet adds, Cancel and a confirm button in the danger tint.
// Cancel is the default button and no button is an auto-default one, so Return cancels wherever the focus
// is, and the sheet opens with the focus on Cancel, so Space never confirms either; Cancel and Escape
// reject. It is window-modal over its parent's
// window and deletes itself once closed: presenters show it with open(). Confirming is the sheet's own:
// it connects to confirmButton(). A sheet calls addFooter() once; body parts added before it come before
// the buttons in the focus chain.
class ConfirmSheetFrame : public QDialog {
    Q_OBJECT
public:
    // Point sizes: the title's, and the explanation's and buttons'.
    struct TextSizes {
        int title = 16;
        int text = 12;
    };

    static constexpr int maximumListHeight = 260;

    // Lays out a row of the list: what every sheet's rows share, its padding and spacing.
    static QHBoxLayout* listRowLine(QWidget* row);

    QPushButton* cancelButton() const { return m_cancel; }
    TintedButton* confirmButton() const { return m_confirm; }

protected:
    // `confirmTint` is the danger colour for what cannot be taken back; a sheet whose action can be undone
    // may choose another.
    ConfirmSheetFrame(
        const QString& confirmText, TextSizes sizes, QWidget* parent, Color confirmTint = Color::danger);

    LineLabel* titleLabel() const { return m_title; }
    QLabel* explanationLabel() const { return m_explanation; }
    // The footer's left part, 5 points between its items.
    QHBoxLayout* totals() const { return m_totals; }

    // Puts the footer below everything else; its buttons join the focus chain here.
    void addFooter();
    // Puts `body` below the explanation and the bodies added before, above the footer.
    void addBody(QWidget* body);
    // Adds a scrolling list of rows on the secondary surface as the body and returns it; the scroll
    // area is scrollArea(). An empty name leaves that widget unnamed.
    RowStack* addScrollingList(const QString& listName, const QString& scrollAreaName = {});
    QScrollArea* scrollArea() const { return m_scroll; }
    // Makes the list exactly as tall as its rows, up to maximumListHeight.
    void fitListHeight();
    // The space between Cancel and the confirm button; 14 points unless set.
    void setButtonGap(int gap);

private:
    LineLabel* m_title;
    QLabel* m_explanation;
    TintedButton* m_confirm;
    QPushButton* m_cancel;
    QVBoxLayout* m_column;
    QHBoxLayout* m_footer;
    QHBoxLayout* m_totals;
    QScrollArea* m_scroll = nullptr;
    RowStack* m_list = nullptr;
};

} // namespace mossgate
