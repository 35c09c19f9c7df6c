/*
 * Draws a fixed-size square with one letter for a git change. The constructor looks up letter and
 * colour once and keeps them, so a mark stays with its kind and paintEvent() only draws.
 */
#include "agents/ChangeMark.h"

#include "widgets/Fonts.h"

#include <QPainter>

namespace mossgate {

using vellumtide::GitChange;

namespace {

constexpr int markSize = 14;
constexpr qreal markCornerRadius = 3;
constexpr qreal markFillOpacity = 0.15;

struct KindMark {
    const char* letter;
    Color color;
};

// Without a default case, compilers can warn when a new kind has no mark. A value outside the
// listed kinds must not get here, since Q_UNREACHABLE lets the compiler assume that it doesn't.
KindMark markOf(GitChange::Kind kind)
{
    switch (kind) {
    case GitChange::Kind::modified:
        return { "M", Color::warning };
    case GitChange::Kind::added:
        return { "A", Color::success };
    case GitChange::Kind::deleted:
        return { "D", Color::danger };
    case GitChange::Kind::renamed:
        return { "R", Color::accent };
    case GitChange::Kind::untracked:
        return { "?", Color::neutral };
    case GitChange::Kind::conflicted:
        return { "!", Color::danger };
    }
    Q_UNREACHABLE();
}

} // namespace

ChangeMark::ChangeMark(GitChange::Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_letter(QString::fromLatin1(markOf(kind).letter))
    , m_color(markOf(kind).color)
{
    setFixedSize(markSize, markSize);
    setFont(Fonts::monospaced(10, QFont::Bold));
}

void ChangeMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::translucent(m_color, markFillOpacity));
    painter.drawRoundedRect(QRectF(rect()), markCornerRadius, markCornerRadius);
    // The pen was off to leave the square without an outline; text needs one.
    painter.setPen(Palette::color(m_color));
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

} // namespace mossgate
