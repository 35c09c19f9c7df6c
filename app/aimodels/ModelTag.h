#pragma once

#include "widgets/Palette.h"

#include <QString>
#include <QWidget>

namespace mossgate {

// A short label of a model row: its text in the tint over a capsule of the tint at low opacity.
class ModelTag : public QWidget {
    Q_OBJECT
public:
    ModelTag(const QString& text, Color tint, QWidget* parent = nullptr);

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
