#pragma once

#include "aimodels/AIModelCatalog.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide::OllamaServer {

// The folders where the user's service manager looks for a user unit named "ollama.service", in its order.
QStringList userUnitFolders(const QString& home);

// Starts the Ollama server where there is no Ollama app to open: the user's own "ollama" service when one
// is installed (`systemctl --user start ollama`), else `ollama serve`, detached in a session of its own so
// that it outlives the application and never shares its terminal. Returns at once, without waiting for the
// server to answer; the words of the failure when it could not be started.
std::optional<QString> start(const AIModelCatalog::OllamaSetup& setup, const QString& home);

} // namespace vellumtide::OllamaServer
