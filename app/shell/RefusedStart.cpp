/*
 * Reports a refused start on standard error first and then, if asked, in a modal alert that blocks
 * the caller until it is closed; the platform plugin's name tells whether windows can be seen.
 */
#include "shell/RefusedStart.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace mossgate::RefusedStart {

void tell(const QString& words, bool window)
{
    std::fprintf(stderr, "%s\n", qPrintable(words));
    if (!window) return;
    QMessageBox alert(QMessageBox::Critical, QObject::tr("Mossgate Dadov"), words, QMessageBox::Ok);
    alert.setObjectName(QStringLiteral("refusedStart"));
    alert.exec();
}

bool hasScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace mossgate::RefusedStart
