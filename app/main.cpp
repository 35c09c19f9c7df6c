#include "settings/SettingsLayout.h"
#include "shell/VellumtideApp.h"

#include "base/UserDefaults.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mossgate Dadov"));
    QApplication::setApplicationVersion(QStringLiteral(MOSSGATE_VERSION));
    application.setProperty(mossgate::SettingsLayout::buildNumberProperty, QStringLiteral(MOSSGATE_BUILD_NUMBER));
    QApplication::setDesktopFileName(QString::fromLatin1(vellumtide::UserDefaults::currentIdentifier));
    // A bare X server names no icon theme; the freedesktop icons are still there to be found.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    mossgate::VellumtideApp app({ .arguments = QApplication::arguments() });
    return application.exec();
}
