#pragma once

#include "scan/DirectoryReader.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace vellumtide {

// Trained model weights: the user's work wherever they lie. A training run may have taken days, and no
// build, install or clone brings its output back, so a folder holding weights is never pre-selected and a
// project holding them where git ignores them is never offered as re-clonable.
namespace ModelWeights {

// The most entries a look reads: enough for a build folder, bounded so that a look never becomes a second
// walk of a large tree.
inline constexpr int lookLimit = 20'000;

// What a look found.
enum class Finding {
    none, // every folder was read to the end and holds no weights
    weights,
    unknown, // a folder could not be read or the limit was reached: it may hold some
};

// Whether the file `name`, in a folder whose entries are `siblings`, is model weights by its name: the
// formats of the common frameworks (safetensors, PyTorch, GGUF, ONNX, Keras and HDF5, TensorFlow,
// TensorFlow Lite, Core ML, joblib), a TensorFlow checkpoint's parts, and a ".bin" beside the model's
// "config.json".
bool isWeightsFile(const QString& name, const QSet<QString>& siblings);

// Whether a folder called `name` is one a project's own programs write their output to, where weights may
// be: a name the artifact catalog knows only at medium tier ("out", "output", "build", ".cache" …). A
// folder only its tool writes (node_modules, a virtual environment, target beside Cargo.toml) is not.
bool isLookedIn(const QString& name);

// Looks for weights at and below `path` (a folder, or a file judged by its name), never following a link,
// reading at most `limit` entries.
Finding lookIn(const QString& path, const DirectoryOpener& opener = {}, int limit = lookLimit);

} // namespace ModelWeights

} // namespace vellumtide
