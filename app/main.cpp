/*
 * Starts the application in stages, each of which can end it early. The command line is answered
 * first, then QApplication is created under a guard, then the single-instance claim decides
 * whether this process goes on. Only the first instance creates VellumtideApp and enters the event
 * loop.
 */
#include "platform/CommandLine.h"
#include "platform/PlatformStartGuard.h"
#include "services/HomeDirectory.h"
#include "settings/SettingsLayout.h"
#include "shell/RefusedStart.h"
#include "shell/SingleInstance.h"
#include "shell/VellumtideApp.h"
#include "widgets/Icons.h"

#include "base/UserDefaults.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <optional>

namespace {

const QString versionText = QStringLiteral("Mossgate Dadov " MOSSGATE_VERSION " (" MOSSGATE_BUILD_NUMBER ")");

// Plain Qt string conversion works before QApplication exists, which the early answers rely on.
QStringList argumentList(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// --help, --version, a mistyped option or platform and a missing display are answered before Qt looks for a
// display.
std::optional<int> answerCommandLine(const QStringList& arguments)
{
    mossgate::CommandLine::Request request = mossgate::CommandLine::parse(arguments, versionText);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each check runs only while no exit code is set, so the first one with an answer decides.
    if (!request.exitCode)
        request = mossgate::CommandLine::unknownPlatform(
            arguments, environment, mossgate::CommandLine::installedPlatforms());
    if (!request.exitCode) request = mossgate::CommandLine::requireDisplay(arguments, environment);
    if (!request.exitCode) return std::nullopt;
    // Code 0, an answer that was asked for, goes to stdout; other codes go to stderr.
    std::fputs(request.text.toLocal8Bit().constData(), *request.exitCode == 0 ? stdout : stderr);
    return request.exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList arguments = argumentList(argc, argv);
    if (const std::optional<int> exitCode = answerCommandLine(arguments)) return *exitCode;
    // A display that is named but can't be reached is known only once Qt tries it.
    std::optional<mossgate::PlatformStartGuard> startGuard(std::in_place,
        mossgate::CommandLine::unreachableDisplay(arguments, QProcessEnvironment::systemEnvironment()).text,
        arguments);
    QApplication application(argc, argv);
    // The guard has to span the QApplication constructor and is dropped as soon as that returns.
    startGuard.reset();
    QApplication::setApplicationName(QStringLiteral("Mossgate Dadov"));
    QApplication::setApplicationVersion(QStringLiteral(MOSSGATE_VERSION));
    application.setProperty(
        mossgate::SettingsLayout::buildNumberProperty, QStringLiteral(MOSSGATE_BUILD_NUMBER));
    QApplication::setDesktopFileName(QString::fromLatin1(vellumtide::UserDefaults::currentIdentifier));
    // A bare X server names no icon theme; the freedesktop icons are still there to be found.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    QApplication::setWindowIcon(mossgate::Icons::application());
    mossgate::SingleInstance instance(mossgate::resolvedHomeDirectory());
    // A start handed over to the running instance counts as success and exits with 0. An
    // unanswered or refused claim is reported and exits with 1.
    switch (instance.claim(QApplication::arguments())) {
    case mossgate::SingleInstance::Role::first:
        break;
    case mossgate::SingleInstance::Role::handedOver:
        return 0;
    case mossgate::SingleInstance::Role::unanswered:
    case mossgate::SingleInstance::Role::refused:
        mossgate::RefusedStart::tell(instance.refusal(), mossgate::RefusedStart::hasScreen());
        return 1;
    }
    mossgate::VellumtideApp app({ .arguments = QApplication::arguments() });
    // Lets later starts reach the running app. `instance` is declared before `app`, so it outlives
    // it.
    QObject::connect(
        &instance, &mossgate::SingleInstance::laterStart, &app, &mossgate::VellumtideApp::takeLaterStart);
    return application.exec();
}
