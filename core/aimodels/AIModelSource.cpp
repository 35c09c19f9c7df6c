/*
 * Keeps the texts of the model sources in one table that toString, displayName and the reverse
 * lookup share. The enum's number is the table's index, so the rows must stay in the enum's
 * declaration order.
 */
#include "aimodels/AIModelSource.h"

namespace vellumtide {

namespace {
struct Names {
    AIModelSource source;
    const char* raw;
    const char* display;
};

constexpr Names names[] = {
    { AIModelSource::lmStudio, "lmStudio", "LM Studio" },
    { AIModelSource::ollama, "ollama", "Ollama" },
    { AIModelSource::huggingFace, "huggingFace", "Hugging Face" },
};

const Names& namesOf(AIModelSource source)
{
    // No bounds check: ollama is 1 and reads the second row, so a new source needs its own row
    // here.
    return names[static_cast<int>(source)];
}
} // namespace

QString toString(AIModelSource source)
{
    return QLatin1String(namesOf(source).raw);
}

std::optional<AIModelSource> aiModelSourceFromString(const QString& raw)
{
    for (const Names& entry : names)
        if (raw == QLatin1String(entry.raw)) return entry.source;
    return std::nullopt;
}

QString displayName(AIModelSource source)
{
    return QLatin1String(namesOf(source).display);
}

const QList<AIModelSource>& allAIModelSources()
{
    static const QList<AIModelSource> all { AIModelSource::lmStudio, AIModelSource::ollama,
        AIModelSource::huggingFace };
    return all;
}

} // namespace vellumtide
