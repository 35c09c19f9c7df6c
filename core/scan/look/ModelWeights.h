#pragma once

#include "scan/DirectoryReader.h"
#include "scan/look/OwnersKinds.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <optional>

namespace vellumtide {

// Files that are the user's work wherever they lie: trained model weights first of all (a training run may
// have taken days), and keys, secrets, data sets, renders, recordings, documents and archives. No build,
// install or clone brings them back, so a folder holding one is never pre-selected and a project holding
// one where git ignores it is never offered as re-clonable.
namespace ModelWeights {

// The most entries a look reads: enough for a build folder, bounded so that a look never becomes a second
// walk of a large tree.
inline constexpr int lookLimit = 20'000;

// What a file of the user's is.
using UserFile = OwnersKinds::Kind;

// The kind in a few words, with its article: "a trained model", "an image or render" …
QString describe(UserFile kind);

// What the file `name`, in a folder whose entries are `siblings` and whose path is `folder` (any part of it,
// relative or not), is by its name; nothing for a file a build or an install makes. Trained models in the
// formats of the common frameworks (safetensors, PyTorch, GGUF, ONNX, Keras, TensorFlow and its checkpoints'
// parts, TensorFlow Lite, Core ML, joblib, XGBoost, CatBoost, NumPy arrays, a ".bin" beside the model's
// "config.json"; a pickle, an HDF5 file or a NumPy archive only where its name or its folder's says it is a
// model, else data), keys and certificates ("*.pem", "*.key", "id_*", a "private_key" …), password databases,
// password, vault and secret files, data sets, databases, Terraform's state, images and renders, video,
// audio, saves, documents, archives, releases (an exported iOS app, a game's export beside its executable or
// as a web page), signal captures and devices' memory dumps. A detached signature beside the file it signs,
// Python's
// ".pth" path lists and Zephyr's pickled devicetree are none of them.
// A compressed file is the kind of what it compresses ("reads.fastq.gz" is data). A LightGBM model is a
// ".txt" and is known only by what it holds (see kindOfFile).
std::optional<UserFile> userFileKind(
    const QString& name, const QSet<QString>& siblings, const QString& folder = {});

// What the file `name` is by `head`, its first bytes, where its name leaves that to what it holds: a ".txt"
// that holds a LightGBM model, a Terraform variables file that sets a password, a settings file
// (".properties",
// ".json", ".config", ".yaml" …) that gives a password a value.
std::optional<UserFile> kindOfHead(const QString& name, QByteArrayView head);

// Whether kindOfHead may tell anything of a file named `name`.
bool headTells(const QString& name);

// userFileKind, then kindOfHead, reading the file at `path` where its name leaves it open.
std::optional<UserFile> kindOfFile(
    const QString& path, const QString& name, const QSet<QString>& siblings, const QString& folder = {});

// Whether `name` reads as a file a tool or a framework writes for itself (its settings, arguments,
// descriptions, logs, generated headers, hidden state: "config.env", "flash_args", "sdkconfig.h",
// "project_description.json") rather than one a person names ("calibration.json"). It only orders what
// a look names first: it vouches for nothing.
bool looksGenerated(const QString& name);

// Whether `name` says outright that the file holds a password or secret (".env", ".netrc", a text file whose
// name holds "password", "secret", "credential" …): no tool writes one into its cache under such a name.
bool namesSecret(const QString& name);

// Whether `name` is trained model weights by its name (userFileKind says trainedModel).
bool isWeightsFile(const QString& name, const QSet<QString>& siblings);

// What a look found.
enum class Finding {
    none, // every folder was read to the end and holds nothing of the user's
    usersFile,
    // A folder could not be read, another disk is mounted inside, or the limit was reached: it may hold some.
    unknown,
};

struct Look {
    Finding finding = Finding::none;
    // The first file of the user's found, relative to the folder looked in (its name for a file), and what
    // it is; set only for `usersFile`.
    QString file = {};
    std::optional<UserFile> kind = std::nullopt;

    // Why the folder may hold the user's work, in words that complete "it …" ("holds ca-key.pem, a key or
    // certificate"); empty for `none`.
    QString why() const;

    bool operator==(const Look&) const = default;
};

// Looks for files of the user's at and below `path` (a folder, or a file judged by its name and, for a
// ".txt", its first bytes), never following a link, reading at most `limit` entries. Another disk mounted
// inside is not looked through: `unknown`.
Look lookIn(const QString& path, const DirectoryOpener& opener = {}, int limit = lookLimit);

} // namespace ModelWeights

} // namespace vellumtide
