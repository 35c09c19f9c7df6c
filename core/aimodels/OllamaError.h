#pragma once

#include "base/Error.h"

namespace vellumtide {

// Why the ollama tool did not remove a model; the message is what the user reads.
class OllamaError : public Error {
public:
    using Error::Error;

    static OllamaError notInstalled() { return OllamaError(QStringLiteral("Ollama is not installed")); }
    static OllamaError unsafeName()
    {
        return OllamaError(QStringLiteral("Refused unsafe Ollama model name"));
    }
};

} // namespace vellumtide
