#include "widgets/WholeOnScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace mossgate::WholeOnScreen {

namespace {

QScreen* screenOf(const QWidget& window)
{
    if (QScreen* under = QGuiApplication::screenAt(window.frameGeometry().center())) return under;
    return window.screen();
}

void fitOnScreen(QWidget& window)
{
    const QScreen* screen = screenOf(window);
    if (!screen) return;
    const QRect frame = window.frameGeometry();
    const QRect inside = fitted(frame, screen->availableGeometry());
    if (inside == frame) return;
    const QSize chrome = frame.size() - window.size();
    const QSize size = (inside.size() - chrome).expandedTo(window.minimumSize());
    if (size != window.size()) window.resize(size);
    window.move(inside.topLeft());
}

class ScreenFitter : public QObject {
public:
    explicit ScreenFitter(QObject& owner)
        : QObject(&owner)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet))
            fitOnScreen(*widget);
        return false;
    }
};

} // namespace

QRect fitted(const QRect& frame, const QRect& available)
{
    if (!available.isValid()) return frame;
    const QSize size = frame.size().boundedTo(available.size());
    const int x = std::clamp(frame.x(), available.left(), available.right() - size.width() + 1);
    const int y = std::clamp(frame.y(), available.top(), available.bottom() - size.height() + 1);
    return { QPoint(x, y), size };
}

void fitEveryWindow(QObject& owner)
{
    new ScreenFitter(owner);
}

} // namespace mossgate::WholeOnScreen
