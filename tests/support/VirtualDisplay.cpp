#include "support/VirtualDisplay.h"

#include <QFileInfo>

namespace vellumtide::test {

namespace {
const QString kServer = QStringLiteral("/usr/bin/Xvfb");
}

VirtualDisplay::VirtualDisplay(const QString& screen)
{
    // Without -noreset the server starts over whenever its last client leaves (a probe that looked at
    // it), and a program that connects just then finds no display and ends.
    QStringList arguments { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
        QStringLiteral("-nolisten"), QStringLiteral("tcp") };
    if (!screen.isEmpty()) arguments << QStringLiteral("-screen") << QStringLiteral("0") << screen;
    m_server.start(kServer, arguments);
    // The server writes its number once it takes connections.
    if (!m_server.waitForReadyRead(30000)) return;
    const QString number = QString::fromLatin1(m_server.readAllStandardOutput()).trimmed();
    if (!number.isEmpty()) m_name = QStringLiteral(":") + number;
}

VirtualDisplay::~VirtualDisplay()
{
    m_server.kill();
    m_server.waitForFinished();
}

bool VirtualDisplay::isInstalled()
{
    return QFileInfo::exists(kServer);
}

} // namespace vellumtide::test
