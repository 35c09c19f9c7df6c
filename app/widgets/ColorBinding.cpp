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

    QPalette::ColorRole role() const { return m_role; }

    void rebind(QWidget* widget, Color color)
    {
        m_color = color;
        apply(widget);
    }

protected:
    // Checked before every paint: a new appearance repaints every widget, and the widget then paints
    // with the colour of the scheme in force.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A new application palette arrives before the repaint: the widget fills its background before
        // its paint event, so waiting for that would paint one frame in the old colour.
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint || type == QEvent::PaletteChange
            || type == QEvent::ApplicationPaletteChange)
            apply(static_cast<QWidget*>(watched));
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
    // A second filter for the role would fight the first on every paint, each setting its own colour.
    for (QObject* child : widget->children()) {
        auto* binding = dynamic_cast<Binding*>(child);
        if (binding && binding->role() == role) return binding->rebind(widget, color);
    }
    new Binding(widget, role, color);
}

} // namespace mossgate::ColorBinding
