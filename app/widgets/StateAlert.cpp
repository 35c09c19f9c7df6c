#include "widgets/StateAlert.h"

#include "widgets/AlertWidth.h"

#include <QLabel>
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
        showPlain(*message);
        m_box->open();
        return;
    }
    showPlain(*message);
    AlertWidth::fit(*m_box);
    m_box->adjustSize();
}

// The words name folders and programs as they are: Qt would read a name that looks like a tag ("web<b>01") as
// markup, showing it otherwise and running every line into one.
void StateAlert::showPlain(const QString& message)
{
    m_box->setInformativeText(message);
    if (auto* label = m_box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

} // namespace mossgate
