#pragma once

#include <QString>

#include <optional>

namespace vellumtide {

// The kinds of file that are the owner's wherever they lie, and the one table that tells them by suffix: the
// look, the model catalog and the reader of first bytes all ask it, so that a suffix means one thing to all
// of them. A new kind, or a new suffix of a kind, is taught here.
namespace OwnersKinds {

enum class Kind {
    trainedModel,
    keyOrCertificate,
    secret,
    dataSet,
    database,
    infrastructureState,
    image,
    media, // a video
    audio,
    save, // a game's or a program's saved state
    document,
    archive,
    passwordDatabase,
    release, // a signed or shipped build: an exported iOS app, a game's export
    coreDump,
    capture, // a logic analyser's or a simulation's signals over time
    flashDump, // a device's memory read out
};

// Which half of a key pair a suffix says a file is.
enum class Half {
    none, // no key pair's
    either, // a PEM or DER file: a certificate or a private key, as its name or its first bytes tell
    publicHalf, // a certificate, or a request for one
};

// What a suffix says of a file.
struct OfSuffix {
    Kind kind;
    // Only its first bytes tell what it holds (a key's or a database's format, whatever its name says), so
    // it is read wherever it lies, also where a tool keeps only its own bookkeeping.
    bool toldByContent = false;
    Half half = Half::none;
};

// What the suffix `suffix` (lower case, without its dot: "pem", "sqlite3") says; nothing for a suffix no
// kind of the owner's wears.
std::optional<OfSuffix> ofSuffix(const QString& suffix);

// A folder that is one file of the owner's by its suffix (a Zarr or N5 store: chunks of one data set), and
// its kind; nothing for any other folder's name (lower case).
std::optional<Kind> ofFolder(const QString& lowerName);

// Whether the owner's kind `kind`, in a file a tool's record names without proving its bytes (a name in a
// list), is still the owner's: what a program writes after its tool (a database, a data set, a capture, a
// dump), keys and secrets, documents and models. An image, a recording or an archive a rule names is the
// rule's output.
bool outlivesItsName(Kind kind);

} // namespace OwnersKinds

} // namespace vellumtide
