#pragma once

#include "aimodels/AIModelSource.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellumtide {

// One model a local AI tool keeps on disk.
struct AIModel {
    // The source's raw value, ':' and a key of the source: "lmStudio:<publisher>/<model>",
    // "ollama:<name>", "huggingFace:<entry folder>". Selections are kept as sets of these.
    QString id;
    AIModelSource source = AIModelSource::lmStudio;
    // The name shown and, for Ollama, the name its tool knows the model by.
    QString name;
    // The LM Studio publisher folder or the Hugging Face organisation; never for Ollama.
    std::optional<QString> publisher;
    // "GGUF", "MLX", "safetensors" or "dataset"; absent when nothing tells.
    std::optional<QString> format;
    // What removal acts on and the page reveals: the LM Studio model folder, the Ollama manifest,
    // the Hugging Face hub entry.
    QString url;
    // Allocated bytes of the model's data.
    qint64 sizeBytes = 0;
    // What removing this model alone frees: less than sizeBytes for an Ollama model whose blobs other
    // manifests share.
    qint64 freesBytes = 0;
    std::optional<QDateTime> modifiedAt;
    // Some of an Ollama model's blobs are missing; never set for the other sources.
    bool isIncomplete = false;
    // What in an LM Studio model's folder or a Hugging Face entry is not the model's (the user's data,
    // notes, a folder of theirs): it stays, and only the model's own files go, each on its own; the sizes
    // count those alone. Empty when the folder holds the model alone and goes whole.
    QStringList keptFiles;

    bool operator==(const AIModel&) const = default;
};

size_t qHash(const AIModel& model, size_t seed = 0);

} // namespace vellumtide
