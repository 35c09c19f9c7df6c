#pragma once

#include "widgets/Palette.h"

#include <QString>
#include <QWidget>

namespace mossgate {

// A short word of a row in a capsule: the text in the tint over a faded fill of the same tint. Its
// size follows the text, so a row's layout never cuts it.
class TagCapsule : public QWidget {
    Q_OBJECT
public:
    TagCapsule(const QString& text, Color tint, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    Color tint() const { return m_tint; }
    void setTint(Color tint);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Color m_tint;
};

} // namespace mossgate
