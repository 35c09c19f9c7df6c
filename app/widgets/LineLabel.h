#pragma once

#include "widgets/Palette.h"

#include <QString>
#include <QWidget>

namespace mossgate {

// One line of text in a palette colour, read when painting so that it follows the appearance. With an
// elide mode other than Qt::ElideNone the label may be narrower than its text and then shows the text
// cut at that place with an ellipsis; with Qt::ElideNone it always takes its full width. It never wraps.
class LineLabel : public QWidget {
    Q_OBJECT
public:
    LineLabel(const QString& text, const QFont& font, Color color, QWidget* parent = nullptr,
        Qt::TextElideMode elideMode = Qt::ElideNone);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    Color color() const { return m_color; }
    void setColor(Color color);
    void setAlignment(Qt::Alignment alignment);

    // The text as drawn at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A cut text shows whole in a tooltip, unless the owner gave the label a tooltip of its own.
    bool event(QEvent* event) override;

private:
    QString m_text;
    Color m_color;
    Qt::TextElideMode m_elideMode;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace mossgate
