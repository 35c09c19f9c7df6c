#include "widgets/WholeOnScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <chrono>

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

bool isFittedKind(const QWidget& widget)
{
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet);
}

// A window manager places a window only after it is shown, and frames it then: what it chose is known once
// the moves that follow settle, and a window that grows (its content filled in later) can reach past the
// edge at any resize. Each is fitted again; a move the user makes afterwards is theirs. While the manager
// frames a window the platform can report it for a moment at the screen's corner (openbox: the window in a
// frame not yet placed), so a window awaiting placement is fitted only once no move has come for a while:
// fitted at once, it was sent to that corner.
class ScreenFitter : public QObject {
public:
    explicit ScreenFitter(QObject& owner)
        : QObject(&owner)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (!isFittedKind(*widget)) break;
            forget(widget);
            m_awaitingPlacement.insert(widget, nullptr);
            fitOnScreen(*widget);
            break;
        case QEvent::Move:
            if (m_awaitingPlacement.contains(widget) && widget->isVisible()) fitOncePlaced(widget);
            break;
        case QEvent::Resize:
            if (!widget->isVisible() || !isFittedKind(*widget)) break;
            if (m_awaitingPlacement.contains(widget))
                fitOncePlaced(widget);
            else
                fitOnScreen(*widget);
            break;
        case QEvent::Hide:
        case QEvent::Destroy:
            forget(widget);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr std::chrono::milliseconds placementSettles { 100 };

    void fitOncePlaced(QWidget* widget)
    {
        QTimer*& settling = m_awaitingPlacement[widget];
        if (!settling) {
            settling = new QTimer(this);
            settling->setSingleShot(true);
            settling->setInterval(placementSettles);
            connect(settling, &QTimer::timeout, this, [this, widget] {
                forget(widget);
                if (widget->isVisible()) fitOnScreen(*widget);
            });
        }
        settling->start();
    }

    void forget(const QObject* widget)
    {
        if (QTimer* settling = m_awaitingPlacement.take(widget)) {
            settling->stop();
            settling->deleteLater();
        }
    }

    // Each window shown and not yet placed, with the wait for its moves to settle once one has come.
    QHash<const QObject*, QTimer*> m_awaitingPlacement;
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

void showOver(QWidget& window, const QWidget& over)
{
    if (!window.isVisible()) {
        // A window never resized takes its size only as it is shown: it is needed now to centre it.
        if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
        const QRect place = over.frameGeometry();
        QRect frame(QPoint(), window.size());
        frame.moveCenter(place.center());
        const QScreen* screen = QGuiApplication::screenAt(place.center());
        if (!screen) screen = over.screen();
        // A position given before showing is one the window manager keeps.
        window.move(screen ? fitted(frame, screen->availableGeometry()).topLeft() : frame.topLeft());
        window.show();
    }
    window.raise();
    window.activateWindow();
}

} // namespace mossgate::WholeOnScreen
