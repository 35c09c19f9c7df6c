#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// The tool that keeps a local model. Declaration order is the order of allAIModelSources(), of the
// listing and of the page's sections.
enum class AIModelSource { lmStudio, ollama, huggingFace };

// The raw value, also the source's id: "lmStudio", "ollama", "huggingFace".
QString toString(AIModelSource source);
// Only an exact, case-sensitive raw value gives a source.
std::optional<AIModelSource> aiModelSourceFromString(const QString& raw);
// "LM Studio", "Ollama", "Hugging Face".
QString displayName(AIModelSource source);
const QList<AIModelSource>& allAIModelSources();

inline size_t qHash(AIModelSource source, size_t seed = 0)
{
    return ::qHash(toString(source), seed);
}

} // namespace vellumtide
