#include "support/HoldingProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace vellumtide::test {

HoldingProcess::HoldingProcess(const QString& name, const QString& workingFolder, const QString& heldFile)
{
    const QString program = m_folder.filePath(name);
    if (!QFile::copy(QStringLiteral("/bin/sleep"), program)) return;
    QFile::setPermissions(program, QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    m_process.setProgram(program);
    m_process.setArguments({ QStringLiteral("3600") });
    if (!workingFolder.isEmpty()) m_process.setWorkingDirectory(workingFolder);
    if (!heldFile.isEmpty()) m_process.setStandardInputFile(heldFile);
    m_process.start();
    if (!m_process.waitForStarted()) return;
    // The kernel names the process after its program once it runs it, a moment after the start is told
    // (its folder and file are its own from then on too): until then it is still a copy of this one, which
    // nothing may take for the program. On a busy machine that moment may be long in coming.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(m_process.processId()));
    const QByteArray named = QFile::encodeName(name).left(15);
    QElapsedTimer waited;
    waited.start();
    while (!waited.hasExpired(120000)) {
        m_ready = comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == named;
        if (m_ready) return;
        comm.close();
        QThread::msleep(10);
    }
}

HoldingProcess::~HoldingProcess()
{
    m_process.kill();
    m_process.waitForFinished();
}

} // namespace vellumtide::test
