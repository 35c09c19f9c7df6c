#pragma once

#include "aimodels/AIModelCatalog.h"
#include "base/OpenFileHolders.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mossgate {

class WorkspaceOpener;

// What the AI models model reaches outside itself through. Tests replace each.
struct AIModelsModelOptions {
    // The folder the stores are found under.
    QString home;
    // The environment that names the Ollama and Hugging Face folders, read on every load and removal.
    std::function<vellumtide::AIModelCatalog::Environment()> environment;
    vellumtide::AIModelCatalog::OllamaSetup ollama;
    vellumtide::OpenFileHolders::Setup holders;
    // Where the Ollama app is installed; absent when it isn't.
    std::function<std::optional<QString>()> findOllamaApp;
    // Where there is no Ollama app to open (outside macOS), starts its server in place of opening the
    // app: the failure's words, or nothing once it was started.
    std::function<std::optional<QString>()> startServer;
    // Opens the Ollama app and reveals models in the file manager.
    std::shared_ptr<WorkspaceOpener> opener;
    // After opening the Ollama app, its server is asked this often, this far apart, before reloading.
    int ollamaChecks = 15;
    int ollamaCheckIntervalMs = 2000;

    // The process environment, the tools from the tool table, the app found by the application lookup
    // and opened by the platform's opener; outside macOS the server started by the tool itself.
    static AIModelsModelOptions standard(const QString& home);
};

} // namespace mossgate
