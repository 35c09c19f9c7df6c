/*
 * Mirrors the head of the notice queue in one label and keeps no copy of it. Dismiss acts on the
 * queue itself, whose change signal comes back to sync(), the one place that sets text and
 * visibility.
 */
#include "shell/SupportFolderNoticeBar.h"

#include "shell/SupportFolderNotices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace mossgate {

SupportFolderNoticeBar::SupportFolderNoticeBar(SupportFolderNotices& notices, QWidget* parent)
    : QFrame(parent)
    , m_notices(notices)
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("supportFolderNotice"));
    setFrameShape(QFrame::StyledPanel);
    m_text->setObjectName(QStringLiteral("supportFolderNoticeText"));
    m_text->setWordWrap(true);
    // A notice with < or & in it, as a folder path may have, shows as written instead of being
    // read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* dismiss = new QPushButton(tr("Dismiss"), this);
    dismiss->setObjectName(QStringLiteral("dismissSupportFolderNotice"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_text, 1);
    layout->addWidget(dismiss, 0, Qt::AlignTop);
    connect(dismiss, &QPushButton::clicked, &notices, &SupportFolderNotices::dismissFirst);
    connect(&notices, &SupportFolderNotices::pendingChanged, this, &SupportFolderNoticeBar::sync);
    // Notices posted before this connection signalled nobody here, so the starting state is read
    // once.
    sync();
}

QString SupportFolderNoticeBar::text() const
{
    // Unlike isVisible(), isHidden() stays false for a shown bar whose window isn't on screen yet.
    return isHidden() ? QString() : m_text->text();
}

void SupportFolderNoticeBar::sync()
{
    const auto& pending = m_notices.pending();
    setHidden(pending.isEmpty());
    m_text->setText(pending.isEmpty() ? QString() : pending.constFirst().text);
}

} // namespace mossgate
