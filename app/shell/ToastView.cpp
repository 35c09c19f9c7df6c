/*
 * Shows the toast center's current message in a capsule and decides how long it stays.
 * Construction, show and hide events and currentChanged all lead to sync(), which settles the
 * countdown in retime(), then rebuilds `lines` and repositions the widget in place(). `onScreen`
 * says whether a message may be timed, and `timedId` names the one being timed. Painting uses the
 * lines stored by sync(), so a new message has to pass through it before its text can appear.
 */
#include "shell/ToastView.h"

#include "widgets/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <utility>

namespace mossgate {

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 9;
constexpr int maximumLines = 2;
constexpr qreal rimOpacity = 0.6;

class TimerCountdown final : public ToastView::Countdown {
public:
    TimerCountdown()
    {
        timer.setSingleShot(true);
        // The timer is also the context object, so the connection ends with it.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { finished(); });
    }

    void start(std::chrono::milliseconds duration, std::function<void()> done) override
    {
        finished = std::move(done);
        timer.start(duration);
    }
    void cancel() override { timer.stop(); }

private:
    QTimer timer;
    std::function<void()> finished;
};

QFont toastFont(QFont font)
{
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    return font;
}

// Wraps the message within `width` and keeps the first lines; the last kept line ends in an ellipsis
// when text remains, line breaks of the message included.
QStringList wrappedLines(const QString& message, const QFont& font, qreal width)
{
    QString text = message;
    // QTextLayout breaks at a line separator, not at '\n'. One character replaces one, so
    // positions in `text` still match the message.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // A word wider than the line is split inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList kept;
    int lastStart = 0;
    bool truncated = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A valid third line proves that text remains. It is never laid out, as the loop stops
        // here.
        if (kept.size() == maximumLines) {
            truncated = true;
            break;
        }
        line.setLineWidth(width);
        lastStart = line.textStart();
        kept << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (truncated) {
        // Cuts again from the start of the last kept line to the end of the message, with breaks
        // turned into spaces so that it stays one line: "a\nb\nc" keeps "a" and "b", then the last
        // becomes "b c".
        const QString rest = text.mid(lastStart).replace(QChar::LineSeparator, QLatin1Char(' '));
        kept.last() = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    return kept;
}

QColor rimColor(ToastCenter::Toast::Style style)
{
    QColor color
        = Palette::color(style == ToastCenter::Toast::Style::success ? Color::success : Color::accent);
    color.setAlphaF(rimOpacity);
    return color;
}

} // namespace

// `parent` is dereferenced here and must not be null. In the initializers `countdown` means the
// parameter, so a null one is replaced by the timer. The final sync() picks up a message posted
// before the view existed.
ToastView::ToastView(ToastCenter& toasts, QWidget* parent, std::unique_ptr<Countdown> countdown)
    : QWidget(parent)
    , toasts(toasts)
    , countdown(countdown ? std::move(countdown) : std::make_unique<TimerCountdown>())
{
    setObjectName(QStringLiteral("toastView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(toastFont(font()));
    parent->installEventFilter(this);
    connect(&toasts, &ToastCenter::currentChanged, this, &ToastView::sync);
    sync();
}

void ToastView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A minimised window reports its widgets hidden spontaneously; a message stays on it meanwhile.
    if (event->spontaneous()) return;
    // Set before sync(), which reads it to decide whether the message may be timed.
    onScreen = true;
    sync();
}

void ToastView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    onScreen = false;
    sync();
}

void ToastView::sync()
{
    const std::optional<ToastCenter::Toast>& toast = toasts.current();
    retime(onScreen && toast ? std::optional(toast->id) : std::nullopt);
    // Ending a countdown can dismiss the message, so the lines follow what is current after it.
    const std::optional<ToastCenter::Toast>& shown = toasts.current();
    lines
        = shown ? wrappedLines(shown->message, font(), maximumWidth - 2 * horizontalPadding) : QStringList();
    place();
    update();
}

// Keyed on the shown message's id: a new id restarts the full lifetime. A countdown that ends early
// still dismisses its own id, which clears the message only if it is still the current one (the view
// left the screen) and does nothing once a newer message replaced it.
void ToastView::retime(const std::optional<QUuid>& shownId)
{
    if (shownId == timedId) return;
    // `timedId` is emptied before dismiss(), so a sync() set off by that call finds no countdown
    // left to end.
    if (const std::optional<QUuid> ended = std::exchange(timedId, std::nullopt)) {
        countdown->cancel();
        toasts.dismiss(*ended);
    }
    if (!shownId) return;
    timedId = shownId;
    countdown->start(lifetime, [this, id = *shownId] {
        // Cleared first, so that the change caused by dismissing is not taken for a countdown
        // ended early. The id is captured by value because `timedId` no longer holds it.
        timedId.reset();
        toasts.dismiss(id);
    });
}

// Lines are wrapped to a fixed 668 points (700 less 2 * 16), whatever the parent's width, so a
// resize needs a new position but no new wrapping.
void ToastView::place()
{
    if (lines.isEmpty()) {
        // Shrunk to nothing instead of hidden: hiding would run hideEvent(), clear `onScreen` and
        // leave the next message untimed.
        setGeometry(parentWidget()->width() / 2, parentWidget()->height(), 0, 0);
        return;
    }
    const QFontMetricsF metrics(font());
    qreal textWidth = 0;
    for (const QString& line : std::as_const(lines))
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    // Rounded up so the text is not clipped: a widest line of 200.3 gives 201 + 32 = 233. In a
    // parent 800 wide, that capsule starts at (800 - 233) / 2 = 283.
    const QSize size(qCeil(textWidth) + 2 * horizontalPadding,
        qCeil(metrics.lineSpacing() * lines.size()) + 2 * verticalPadding);
    const QWidget* area = parentWidget();
    setGeometry((area->width() - size.width()) / 2, area->height() - bottomSpacing - size.height(),
        size.width(), size.height());
    raise();
}

void ToastView::paintEvent(QPaintEvent*)
{
    const std::optional<ToastCenter::Toast>& toast = toasts.current();
    if (!toast || lines.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = rect();
    const qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(Color::surfaceSecondary));
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setPen(QPen(rimColor(toast->style), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the one-point rim falls inside the widget.
    painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    painter.setPen(Palette::color(Color::textPrimary));
    const qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    QRectF lineRect(0, verticalPadding, width(), lineHeight);
    for (const QString& line : std::as_const(lines)) {
        painter.drawText(lineRect, Qt::AlignHCenter | Qt::AlignVCenter, line);
        lineRect.translate(0, lineHeight);
    }
}

bool ToastView::eventFilter(QObject* watched, QEvent* event)
{
    // The parent's resize is only observed; the base class returns false, so the parent still
    // handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

} // namespace mossgate
