/*
 * Keeps one palette role of a widget on a chosen colour, set at binding and again when the widget
 * receives an application palette change.
 */
#include "ColorBinding.h"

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
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange) apply(static_cast<QWidget*>(watched));
        // The widget still has to handle the event itself.
        return false;
    }

private:
    void apply(QWidget* widget) const
    {
        // Starting from the current palette keeps the other roles as they are.
        QPalette palette = widget->palette();
        palette.setColor(m_role, Palette::color(m_color));
        widget->setPalette(palette);
    }

    QPalette::ColorRole m_role;
    Color m_color;
};

} // namespace

void bind(QWidget* widget, QPalette::ColorRole role, Color color)
{
    // The widget is the parent, so it deletes the binding with itself.
    new Binding(widget, role, color);
}

} // namespace mossgate::ColorBinding
