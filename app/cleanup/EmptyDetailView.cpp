/*
 * Centres a symbol and a line of text on a plain background and picks the text from the session's
 * state. The constructor builds the layout and connects two session signals, and both lead to
 * refresh(), which works the text out anew.
 */
#include "cleanup/EmptyDetailView.h"

#include "cleanup/ScanSession.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace mossgate {

EmptyDetailView::EmptyDetailView(ScanSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_text(new LineLabel(QString(), Fonts::system(13), Color::textSecondary, this))
{
    setObjectName(QStringLiteral("EmptyDetailView"));
    m_text->setObjectName(QStringLiteral("emptyDetailText"));
    auto* symbol
        = new SymbolLabel(QStringLiteral("folder.badge.questionmark"), 36, Color::textSecondary, 36, this);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(10);
    stack->addStretch();
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    stack->addWidget(m_text, 0, Qt::AlignHCenter);
    stack->addStretch();

    connect(&session, &ScanSession::projectsChanged, this, &EmptyDetailView::refresh);
    connect(&session, &ScanSession::isScanningChanged, this, &EmptyDetailView::refresh);
    refresh();
}

void EmptyDetailView::refresh()
{
    // An empty project list says nothing final while a scan runs, so the first text also waits for
    // scanning to stop. The choice rests on both values, which is why a change of either calls
    // this.
    m_text->setText(m_session.projects().isEmpty() && !m_session.isScanning()
            ? tr("No projects found in this folder")
            : tr("Select a project"));
}

void EmptyDetailView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::color(Color::appBackground));
}

} // namespace mossgate
