#pragma once

#include <QWidget>

namespace mossgate {

// Wrapped secondary text in a box of two lines' height; what does not fit is cut off below the second.
class DetailText : public QWidget {
public:
    explicit DetailText(QWidget* parent);

    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace mossgate
