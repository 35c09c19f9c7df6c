#include "widgets/ColorBinding.h"

#include <QEvent>
#include <QWidget>

namespace mossgate::ColorBinding {

namespace {

class Binding : public QObject {
public:
    Binding(QWidget* widget, QPalette::ColorRole role, Color color)
        : QObject(widget)
        , m_role(role)
        , m_color(color)
    {
        apply(widget);
        widget->installEventFilter(this);
    }

protected:
    // Checked before every paint: a new appearance repaints every widget, and the widget then paints
    // with the colour of the scheme in force.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) apply(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void apply(QWidget* widget) const
    {
        const QColor wanted = Palette::color(m_color);
        if (widget->palette().color(m_role) == wanted) return;
        QPalette palette = widget->palette();
        palette.setColor(m_role, wanted);
        widget->setPalette(palette);
    }

    QPalette::ColorRole m_role;
    Color m_color;
};

} // namespace

void bind(QWidget* widget, QPalette::ColorRole role, Color color)
{
    new Binding(widget, role, color);
}

} // namespace mossgate::ColorBinding
