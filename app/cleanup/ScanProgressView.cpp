/*
 * Shows a running scan as a one-row bar whose labels mirror the session's project count and
 * current path, and whose button ends the scan through cancelScan(). The view keeps no copy of the
 * scan's state: the session's signals carry no values, so showCount and showPath read them afresh
 * each time. The session is held by reference and has to outlive the view.
 */
#include "cleanup/ScanProgressView.h"

#include "cleanup/ScanSession.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace mossgate {

namespace {
constexpr int progressSpacing = 10;
constexpr int progressHorizontalPadding = 14;
constexpr int progressVerticalPadding = 8;
constexpr int spinnerDiameter = 16;
} // namespace

ScanProgressView::ScanProgressView(ScanSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_count(new LineLabel({}, Fonts::figures(11, QFont::Medium), Color::textPrimary, this))
    , m_path(new LineLabel({}, Fonts::monospaced(11), Color::textSecondary, this, Qt::ElideMiddle))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("ScanProgressView"));
    m_count->setObjectName(QStringLiteral("scanCountLabel"));
    m_path->setObjectName(QStringLiteral("scanPathLabel"));
    m_cancel->setObjectName(QStringLiteral("cancelScanButton"));
    // Keeps Enter from pressing Cancel should the bar ever sit in a dialog, where Qt makes push
    // buttons auto-default.
    m_cancel->setAutoDefault(false);
    m_cancel->setFont(Fonts::system(11));
    auto* spinner = new BusyIndicator(spinnerDiameter, this);
    spinner->setObjectName(QStringLiteral("scanSpinner"));

    auto* row = new QHBoxLayout(this);
    // One point more below for the border line along the bottom edge.
    row->setContentsMargins(progressHorizontalPadding, progressVerticalPadding, progressHorizontalPadding,
        progressVerticalPadding + 1);
    row->setSpacing(progressSpacing);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    // The only widget with a stretch factor: the path takes the spare width while spinner, count
    // and button keep theirs.
    row->addWidget(m_path, 1, Qt::AlignVCenter);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(m_cancel, &QPushButton::clicked, this, [this] { m_session.cancelScan(); });
    connect(&session, &ScanSession::projectsChanged, this, &ScanProgressView::showCount);
    connect(&session, &ScanSession::currentPathChanged, this, &ScanProgressView::showPath);
    // The signals report only later changes, so the labels are filled once here with what the
    // session already holds.
    showCount();
    showPath();
}

QString ScanProgressView::countText(qsizetype projectCount)
{
    return QStringLiteral("%1 project%2 found").arg(projectCount).arg(projectCount == 1 ? "" : "s");
}

void ScanProgressView::showCount()
{
    m_count->setText(countText(m_session.projects().size()));
}

void ScanProgressView::showPath()
{
    m_path->setText(m_session.currentPath());
}

void ScanProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::color(Color::surfaceSecondary));
    // Drawn after the background, which would otherwise cover it. At a height of 33 the line is
    // pixel row 32, inside the extra point of the bottom margin.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::color(Color::border));
}

} // namespace mossgate
