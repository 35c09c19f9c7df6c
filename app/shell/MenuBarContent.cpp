/*
 * Fills the tray menu and keeps its two figures and "Rescan" true to the session. Every signal
 * leads to the one refresh(), which reads all values again, so the order of the signals does not
 * matter.
 */
#include "shell/MenuBarContent.h"

#include "cleanup/ScanSession.h"

#include "base/ByteCountFormatter.h"

#include <QApplication>

namespace mossgate {

namespace {

// A disabled action serves as a line of text. Both lines are made in the initializer list, which
// puts them above the entries added in the constructor's body.
QAction* line(QMenu* menu)
{
    QAction* action = menu->addAction(QString());
    action->setEnabled(false);
    return action;
}

} // namespace

MenuBarContent::MenuBarContent(ScanSession& session, std::function<void()> openMainWindow, QWidget* parent)
    : QMenu(parent)
    , m_session(session)
    , m_reclaimable(line(this))
    , m_caches(line(this))
{
    setObjectName(QStringLiteral("menuBarContent"));
    addAction(
        tr("Open Mossgate Dadov"), this, [openMainWindow = std::move(openMainWindow)] { openMainWindow(); });
    m_rescan = addAction(tr("Rescan"), this, &MenuBarContent::rescan);
    addSeparator();
    addAction(tr("Quit"), qApp, &QCoreApplication::quit);

    // The list works because these signals share one signature; a signal with other arguments
    // needs its own connect().
    for (const auto signal : { &ScanSession::rootURLChanged, &ScanSession::isScanningChanged,
             &ScanSession::sizeByItemChanged, &ScanSession::itemsByProjectChanged,
             &ScanSession::cacheSizeByIDChanged, &ScanSession::globalCachesChanged })
        connect(&session, signal, this, &MenuBarContent::refresh);
    refresh();
}

void MenuBarContent::rescan()
{
    // "Rescan" is disabled without a folder, but this method is public, so it checks for itself.
    if (m_session.rootURL()) m_session.startScan(*m_session.rootURL());
    m_session.scanGlobalCaches();
}

void MenuBarContent::refresh()
{
    const bool hasFolder = m_session.rootURL().has_value();
    m_reclaimable->setVisible(hasFolder);
    m_reclaimable->setText(
        tr("Reclaimable: %1").arg(vellumtide::ByteCountFormatter::string(m_session.totalReclaimableBytes())));
    const qint64 caches = m_session.totalCacheBytes();
    m_caches->setVisible(caches > 0);
    m_caches->setText(tr("Global caches: %1").arg(vellumtide::ByteCountFormatter::string(caches)));
    m_rescan->setEnabled(hasFolder && !m_session.isScanning());
}

} // namespace mossgate
