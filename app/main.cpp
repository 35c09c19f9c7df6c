#include "VellumtideApp.h"

#include "base/UserDefaults.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mossgate Dadov"));
    QApplication::setDesktopFileName(QString::fromLatin1(vellumtide::UserDefaults::currentIdentifier));
    mossgate::VellumtideApp app({ .arguments = QApplication::arguments() });
    return application.exec();
}
