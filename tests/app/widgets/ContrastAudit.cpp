#include "app/widgets/ContrastAudit.h"

#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace mossgate::test {

namespace {

constexpr double textContrast = 4.5;
constexpr double graphicContrast = 3.0;

double luminance(const QColor& color)
{
    // Audits compare every pixel of a window; the colours in it are few.
    static QHash<QRgb, double> known;
    if (const auto found = known.constFind(color.rgb()); found != known.cend()) return *found;
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

// The colour most pixels of `area` have: what is painted behind whatever sits on it.
QColor background(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > mostCount) std::tie(most, mostCount) = std::tuple(it.key(), it.value());
    return QColor::fromRgb(most);
}

// The pixel of `area` that stands out most from `behind`: the core of a glyph's stem or an icon's
// stroke, where anti-aliasing no longer blends it into the background.
QColor strongest(const QImage& image, const QRect& area, const QColor& behind)
{
    QColor best = behind;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y) | 0xff000000);
            if (contrastRatio(pixel, behind) > contrastRatio(best, behind)) best = pixel;
        }
    return best;
}

struct Sample {
    QRect area; // in window pixels
    QRect surroundings; // where the background is read; the area when empty
    double needed;
    const char* what;
};

QString describe(const QWidget& widget)
{
    QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                                 : widget.objectName();
    if (const auto* symbol = qobject_cast<const SymbolLabel*>(&widget))
        name += QStringLiteral(" \"%1\"").arg(symbol->symbol());
    if (const auto* line = qobject_cast<const LineLabel*>(&widget))
        name += QStringLiteral(" \"%1\"").arg(line->text().left(40));
    if (const auto* label = qobject_cast<const QLabel*>(&widget); label && !label->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(label->text().left(40));
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget);
        button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text().left(40));
    return name;
}

// Whether `widget` is drawn faded on purpose, as a row is while the work on it runs: like a disabled
// control, it is meant to recede.
bool faded(const QWidget& widget, const QWidget& window)
{
    for (const QWidget* at = &widget; at && at != &window; at = at->parentWidget()) {
        const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(at->graphicsEffect());
        if (effect && effect->isEnabled() && effect->opacity() < 1) return true;
    }
    return false;
}

// The part of `widget` its ancestors leave in view (a scroll area clips its rows), in window pixels.
// Unlike visibleRegion(), it does not depend on whether the window is exposed.
QRect shownArea(const QWidget& widget, const QWidget& window)
{
    QRect area(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    for (const QWidget* at = widget.parentWidget(); at && at != &window; at = at->parentWidget())
        area &= QRect(at->mapTo(&window, QPoint(0, 0)), at->size());
    return area;
}

// Whether what `widget` shows in `area` is enough to read: a scroll area may leave a row or two of it in
// view at its edge, where no glyph and no stroke shows whole.
bool showsALine(const QWidget& widget, const QRect& area)
{
    const int line = std::min(widget.height(), widget.fontMetrics().height());
    return !area.isEmpty() && area.height() >= line;
}

// The parts a widget that paints its own graphics declares (its "graphicParts" property, rectangles in its
// coordinates) must stand out 3:1 from what lies behind the widget, read from its parent's area.
QList<Sample> declaredGraphics(const QWidget& widget, const QWidget& window)
{
    QList<Sample> found;
    const QWidget* parent = widget.parentWidget();
    const QRect behind = parent && parent != &window ? shownArea(*parent, window) : QRect();
    const QPoint origin = widget.mapTo(&window, QPoint(0, 0));
    for (const QVariant& part : widget.property("graphicParts").toList())
        found.append({ part.toRect().translated(origin) & shownArea(widget, window), behind, graphicContrast,
            "graphic" });
    return found;
}

QList<Sample> samples(const QWidget& widget, const QRect& area)
{
    QList<Sample> found;
    if (const auto* line = qobject_cast<const LineLabel*>(&widget)) {
        if (!line->shownText().trimmed().isEmpty()) found.append({ area, {}, textContrast, "text" });
    } else if (const auto* symbol = qobject_cast<const SymbolLabel*>(&widget)) {
        if (!symbol->symbol().isEmpty()) found.append({ area, {}, graphicContrast, "icon" });
    } else if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (!label->text().trimmed().isEmpty())
            found.append({ area, {}, textContrast, "text" });
        else if (!label->pixmap().isNull())
            found.append({ area, {}, graphicContrast, "icon" });
    } else if (const auto* check = qobject_cast<const QCheckBox*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(check);
        const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        found.append({ box.translated(area.topLeft()), area, graphicContrast, "checkbox border" });
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (!button->text().isEmpty())
            found.append({ area, {}, textContrast, "text" });
        else if (!button->icon().isNull())
            found.append({ area, {}, graphicContrast, "icon" });
    }
    return found;
}

// A chosen option among others shown beside it (checkable buttons of one exclusive group; radio buttons
// carry their own mark) has to stand out from each of them by its fill, 3:1 as any graphic.
QStringList choiceFailures(const QAbstractButton& chosen, const QWidget& window, const QImage& image)
{
    QStringList failures;
    const QButtonGroup* group = chosen.group();
    if (!chosen.isChecked() || !group || !group->exclusive() || qobject_cast<const QRadioButton*>(&chosen))
        return failures;
    const QRect area = shownArea(chosen, window).intersected(image.rect());
    if (area.isEmpty()) return failures;
    const QColor fill = background(image, area);
    for (const QAbstractButton* other : group->buttons()) {
        if (other == &chosen || !other->isVisibleTo(&window)) continue;
        const QRect otherArea = shownArea(*other, window).intersected(image.rect());
        if (!showsALine(*other, otherArea)) continue;
        const QColor otherFill = background(image, otherArea);
        const double ratio = contrastRatio(fill, otherFill);
        if (ratio + 0.005 >= graphicContrast) continue;
        failures.append(QStringLiteral("%1 chosen: %2 beside %3 on %4 is %5:1, needs %6:1")
                            .arg(describe(chosen), fill.name(), describe(*other), otherFill.name())
                            .arg(ratio, 0, 'f', 2)
                            .arg(graphicContrast));
    }
    return failures;
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    // Values, not std::minmax's references to the two temporaries.
    const double one = luminance(first);
    const double other = luminance(second);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

QStringList contrastFailures(QWidget& window)
{
    const QImage image = window.grab().toImage();
    QStringList failures;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Another window (an alert over this one) is not in this window's picture.
        if (widget->window() != window.window() || faded(*widget, window)) continue;
        if (!widget->isVisibleTo(&window) || !widget->isEnabled()) continue;
        const QRect area = shownArea(*widget, window).intersected(image.rect());
        if (!showsALine(*widget, area)) continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            failures += choiceFailures(*button, window, image);
        for (const Sample& sample : samples(*widget, area) + declaredGraphics(*widget, window)) {
            const QRect inside = sample.area.intersected(image.rect());
            if (inside.isEmpty()) continue;
            const QColor behind
                = background(image, sample.surroundings.isEmpty() ? inside : sample.surroundings);
            const QColor drawn = strongest(image, inside, behind);
            const double ratio = contrastRatio(drawn, behind);
            if (ratio + 0.005 >= sample.needed) continue;
            failures.append(
                QStringLiteral("%1 %2: %3 on %4 is %5:1, needs %6:1")
                    .arg(describe(*widget), QLatin1String(sample.what), drawn.name(), behind.name())
                    .arg(ratio, 0, 'f', 2)
                    .arg(sample.needed));
        }
    }
    return failures;
}

} // namespace mossgate::test
