#pragma once

#include "widgets/Palette.h"

#include <QString>
#include <QWidget>

namespace mossgate {

// A short label of the Apps page: its text in the tint over a capsule of the tint at low opacity.
class AppTag : public QWidget {
    Q_OBJECT
public:
    AppTag(const QString& text, Color tint, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    Color tint() const { return m_tint; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString m_text;
    const Color m_tint;
};

} // namespace mossgate
