/*
 * Fills in the options for use on a real machine. On macOS it sets findOllamaApp and elsewhere
 * startServer, which decides whether launchOllama opens an app or starts a server.
 */
#include "aimodels/AIModelsModelOptions.h"

#include "aimodels/OllamaServer.h"
#include "platform/ApplicationLookup.h"
#include "platform/SystemWorkspaceOpener.h"

#include <QProcessEnvironment>

namespace mossgate {

AIModelsModelOptions AIModelsModelOptions::standard(const QString& home)
{
    AIModelsModelOptions options;
    options.home = home;
    options.environment = [] {
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        vellumtide::AIModelCatalog::Environment environment;
        // Copied name by name into the catalog's own type, afresh on each call.
        for (const QString& name : system.keys())
            environment.insert(name, system.value(name));
        return environment;
    };
    options.ollama = vellumtide::AIModelCatalog::OllamaSetup::standard();
    options.holders = vellumtide::OpenFileHolders::Setup::standard();
#ifdef Q_OS_MACOS
    options.findOllamaApp = [] {
        return vellumtide::ApplicationLookup::applicationPath(
            QStringLiteral("com.electron.ollama"), vellumtide::ApplicationLookup::standardRoots());
    };
#else
    // Copies the setup as it is now, so options.ollama must be filled in before this.
    options.startServer
        = [setup = options.ollama, home] { return vellumtide::OllamaServer::start(setup, home); };
#endif
    options.opener = std::make_shared<SystemWorkspaceOpener>();
    return options;
}

} // namespace mossgate
