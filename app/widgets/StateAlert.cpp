/*
 * Keeps at most one message box in step with an optional message. present builds the box on the
 * first message, rewrites it on later ones and deletes it when the message is gone; the QPointer
 * turns null once the box is deleted, so the next message builds a new one.
 */
#include "widgets/StateAlert.h"

#include "widgets/AlertWidth.h"

#include <QMessageBox>

namespace mossgate {

StateAlert::StateAlert(QWidget* window, QString objectName, QString title, std::function<void()> dismissed)
    : QObject(window)
    , m_window(window)
    , m_objectName(std::move(objectName))
    , m_title(std::move(title))
    , m_dismissed(std::move(dismissed))
{
}

void StateAlert::present(const std::optional<QString>& message)
{
    if (!message) {
        // Deleting without closing emits no finished signal, so m_dismissed does not run. The
        // deletion waits for the event loop, so this can be called from inside m_dismissed.
        if (m_box) m_box->deleteLater();
        return;
    }
    if (!m_box) {
        m_box = new QMessageBox(QMessageBox::Warning, m_title, m_title, QMessageBox::NoButton, m_window);
        m_box->setObjectName(m_objectName);
        m_box->setWindowModality(Qt::WindowModal);
        m_box->setAttribute(Qt::WA_DeleteOnClose);
        m_box->addButton(tr("OK"), QMessageBox::RejectRole);
        connect(m_box, &QMessageBox::finished, this, [this] { m_dismissed(); });
        // The box takes its size when it opens: with the text set only afterwards it opened too small.
        m_box->setInformativeText(*message);
        m_box->open();
        return;
    }
    m_box->setInformativeText(*message);
    AlertWidth::fit(*m_box);
    m_box->adjustSize();
}

} // namespace mossgate
