/*
 * Draws the step marks from one animated position, which setCurrent() moves to the new index and
 * each animation tick repaints.
 */
#include "onboarding/StepIndicator.h"

#include "widgets/Palette.h"

#include <QCoreApplication>
#include <QPainter>

namespace mossgate {

StepIndicator::StepIndicator(int count, QWidget* parent)
    : QWidget(parent)
    , m_count(count)
{
    setObjectName(QStringLiteral("stepIndicator"));
    // One long capsule of 18, then a gap of 6 and a short capsule of 6 for each further step:
    // three steps need 42.
    setFixedSize(18 + (m_count - 1) * (6 + 6), 6);
    m_slide.setDuration(200);
    m_slide.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant&) { update(); });
}

void StepIndicator::setCurrent(int index)
{
    m_slide.stop();
    // The first call starts at its own target, so nothing slides. A later one starts where the
    // marks are drawn now, even in the middle of a slide.
    m_slide.setStartValue(m_shown < 0 ? qreal(index) : position());
    m_slide.setEndValue(qreal(index));
    m_shown = index;
    m_slide.start();
    setAccessibleName(
        QCoreApplication::translate("OnboardingView", "Step %1 of %2").arg(index + 1).arg(m_count));
}

void StepIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    qreal x = 0;
    for (int index = 0; index < m_count; ++index) {
        // Halfway from 0 to 1 both capsules have nearness 0.5 and width 12, so their sum stays 24.
        const qreal nearness = qMax(0.0, 1 - qAbs(index - position()));
        const qreal width = 6 + 12 * nearness;
        painter.setBrush(nearness >= 0.5 ? Palette::color(Color::accent)
                                         : Palette::translucent(Color::textSecondary, 0.3));
        painter.drawRoundedRect(QRectF(x, 0, width, 6), 3, 3);
        x += width + 6;
    }
}

qreal StepIndicator::position() const
{
    const QVariant value = m_slide.currentValue();
    return value.isValid() ? value.toReal() : qreal(qMax(m_shown, 0));
}

} // namespace mossgate
