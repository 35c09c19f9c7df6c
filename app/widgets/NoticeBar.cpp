/*
 * Mirrors the head of a queue it reaches only through two callbacks. A click asks the queue to
 * drop its first notice and changes nothing here; the bar moves on when sync() runs. The
 * constructor syncs too, so `first` must be callable by then.
 */
#include "widgets/NoticeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace mossgate {

NoticeBar::NoticeBar(const QString& name, Queue queue, QWidget* parent)
    : QFrame(parent)
    , m_queue(std::move(queue))
    , m_text(new QLabel(this))
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    m_text->setObjectName(name + QStringLiteral("Text"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* dismiss = new QPushButton(tr("Dismiss"), this);
    // The name "diskNotice" gives "dismissDiskNotice".
    dismiss->setObjectName(QStringLiteral("dismiss") + name.left(1).toUpper() + name.mid(1));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_text, 1);
    layout->addWidget(dismiss, 0, Qt::AlignTop);
    connect(dismiss, &QPushButton::clicked, this, [this] { m_queue.dismissFirst(); });
    sync();
}

QString NoticeBar::text() const
{
    // isHidden() tells only whether the bar itself is hidden, so a window not yet shown still
    // yields the text.
    return isHidden() ? QString() : m_text->text();
}

void NoticeBar::sync()
{
    const QString first = m_queue.first();
    setHidden(first.isEmpty());
    m_text->setText(first);
}

} // namespace mossgate
