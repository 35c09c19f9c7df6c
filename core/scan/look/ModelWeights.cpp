#include "scan/look/ModelWeights.h"

#include "scan/look/FolderLook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace vellumtide::ModelWeights {

namespace {

// The last suffix of a lower-case name, without its dot; empty for a name without one or a bare suffix
// (".pt" is a hidden file's name, not a suffix).
QString lastSuffixOf(const QString& lower)
{
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : lower.mid(dot + 1);
}

const QHash<QString, UserFile>& kindBySuffix()
{
    static const QHash<QString, UserFile> table = [] {
        QHash<QString, UserFile> t;
        const auto add = [&t](UserFile kind, std::initializer_list<const char*> suffixes) {
            for (const char* suffix : suffixes)
                t.insert(QString::fromLatin1(suffix), kind);
        };
        add(UserFile::trainedModel,
            { "safetensors", "ckpt", "pt", "pth", "gguf", "ggml", "onnx", "keras", "tflite", "pb", "mlmodel",
                "joblib", "ubj", "xgb", "cbm", "npz", "npy", "bst", "model" });
        add(UserFile::keyOrCertificate,
            { "pem", "key", "p12", "pfx", "jks", "keystore", "crt", "cer", "der", "csr", "ppk", "gpg",
                "asc" });
        add(UserFile::passwordDatabase, { "kdbx", "kdb", "psafe3", "opvault", "agilekeychain" });
        add(UserFile::dataSet,
            { "csv", "tsv", "parquet", "jsonl", "ndjson", "feather", "arrow", "avro", "orc", "tfrecord", "nc",
                "mat", "rdata", "rds", "rda", "qs", "fst", "dta", "sas7bdat", "bam", "cram", "bed", "bw",
                "bigwig", "h5ad", "loom", "fits", "grib", "grib2", "zarr", "jld2", "bson", "edf", "fif",
                "dcm", "czi", "nd2", "lif", "mzml", "vtk", "vtu", "sql", "dump", "fastq", "fq", "fasta", "fa",
                "fna", "vcf", "bcf", "sam", "gff", "gtf", "nii", "mgz",
                // A camera's raw image as often as an instrument's capture or a disk's image.
                "raw" });
        add(UserFile::database, { "db", "sqlite", "sqlite3", "mdb", "accdb", "duckdb" });
        add(UserFile::infrastructureState, { "tfstate" });
        add(UserFile::image,
            { "png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "exr", "hdr", "webp", "heic", "psd", "cr2",
                "nef", "dng", "blend" });
        add(UserFile::media, { "mp4", "mov", "mkv", "avi", "webm", "m4v" });
        add(UserFile::audio, { "wav", "mp3", "flac", "aiff", "aif", "m4a", "ogg", "opus" });
        add(UserFile::save, { "sav", "srm" });
        add(UserFile::document,
            { "pdf", "doc", "docx", "odt", "ods", "odp", "xls", "xlsx", "ppt", "pptx", "pages", "numbers",
                "rtf", "epub", "ipynb", "rmd", "qmd" });
        add(UserFile::archive, { "zip", "tar", "gz", "tgz", "bz2", "xz", "zst", "7z", "rar", "dmg", "iso" });
        // An iOS app as exported for the store or testers: signed, it is no build output.
        add(UserFile::release, { "ipa" });
        return t;
    }();
    return table;
}

// TensorFlow writes a checkpoint as "model.ckpt-1000.index" beside "model.ckpt-1000.data-00000-of-00001",
// and a saved model as "saved_model.pb" beside "variables/variables.data-00000-of-00001".
bool isTensorFlowPart(const QString& lower)
{
    static const QRegularExpression dataShard(QStringLiteral("\\.data-\\d{5}-of-\\d{5}$"));
    // The shard's pattern runs only on a name that holds its fixed part: every file of a look is asked.
    return lower.contains(QLatin1String(".ckpt"))
        || (lower.contains(QLatin1String(".data-")) && dataShard.match(lower).hasMatch());
}

// A pickle or an HDF5 file holds a trained model only where its name or its folder's says so
// ("rf_churn.pkl", "weights.h5", "models/encoder.pkl"); elsewhere it is data ("edt.pickle", "run.h5").
bool saysModel(const QString& lower)
{
    static const QRegularExpression words(QStringLiteral(
        "model|weight|checkpoint|ckpt|clf|classifier|regressor|estimator|forecast|predictor|forest|booster|"
        "encoder|scaler|"
        "vectori[sz]er|pipeline|(^|[^a-z])(rf|xgb|lgbm|svm|knn)([^a-z]|$)"));
    return words.match(lower).hasMatch();
}

std::optional<UserFile> pickledOrHdf(const QString& lower, const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return saysModel(lower) || saysModel(folder.mid(slash + 1).toLower()) ? UserFile::trainedModel
                                                                          : UserFile::dataSet;
}

// What compresses a file without changing what it is: "reads.fastq.gz" is reads, "site.tar.gz" an archive.
bool isCompression(const QString& suffix)
{
    static const QSet<QString> compressions { QStringLiteral("gz"), QStringLiteral("bz2"),
        QStringLiteral("xz"), QStringLiteral("zst"), QStringLiteral("lz4"), QStringLiteral("bgz") };
    return compressions.contains(suffix);
}

// A game's export: Godot's pack beside the executable it ships with ("game.pck" and "game.x86_64" or
// "game.exe"), or an executable beside Unity's data folder ("Game_Data").
bool isGameExport(
    const QString& name, const QString& lower, const QString& suffix, const QSet<QString>& siblings)
{
    static const QStringList executables { QStringLiteral(".x86_64"), QStringLiteral(".x86_32"),
        QStringLiteral(".arm64"), QStringLiteral(".exe") };
    const QString stem = name.left(name.size() - suffix.size() - 1);
    if (suffix == QLatin1String("pck"))
        return std::any_of(executables.cbegin(), executables.cend(),
            [&](const QString& executable) { return siblings.contains(stem + executable); });
    const bool executable = std::any_of(executables.cbegin(), executables.cend(),
        [&lower](const QString& ending) { return lower.endsWith(ending); });
    return executable
        && (siblings.contains(stem + QStringLiteral(".pck"))
            || siblings.contains(stem + QStringLiteral("_Data")));
}

// Files that hold passwords and tokens by their names: ".env", "vault_pass", "db-password.txt", ".netrc" …
// Only plain text and settings files: a package's "PasswordHasher.php" is code, not a password.
// `suffix` is the last suffix of the lower-case name `lower`.
bool isSecretName(const QString& lower, const QString& suffix)
{
    static const QSet<QString> textSuffixes { QString(), QStringLiteral("txt"), QStringLiteral("yml"),
        QStringLiteral("yaml"), QStringLiteral("json"), QStringLiteral("ini"), QStringLiteral("conf"),
        QStringLiteral("cfg"), QStringLiteral("toml"), QStringLiteral("env"), QStringLiteral("enc"),
        QStringLiteral("properties"), QStringLiteral("xml") };
    static const QStringList words { QStringLiteral("password"), QStringLiteral("passwd"),
        QStringLiteral("vault"), QStringLiteral("secret"), QStringLiteral("credential"),
        QStringLiteral("api_key"), QStringLiteral("apikey") };
    if (lower == QLatin1String(".env") || lower.startsWith(QLatin1String(".env."))
        || lower == QLatin1String(".netrc") || lower == QLatin1String(".pgpass")
        || lower == QLatin1String(".htpasswd"))
        return true;
    return textSuffixes.contains(suffix)
        && std::any_of(
            words.cbegin(), words.cend(), [&lower](const QString& word) { return lower.contains(word); });
}

// An SSH key pair ("id_rsa", "id_ed25519", "id_ecdsa.pub") or a private key by its name (Vagrant's
// "private_key").
bool isKeyName(const QString& lower)
{
    const bool plain = !lower.contains(QLatin1Char('.')) || lower.endsWith(QLatin1String(".pub"));
    return plain
        && ((lower.startsWith(QLatin1String("id_")) && lower.size() > 3)
            || lower.contains(QLatin1String("private_key")) || lower.contains(QLatin1String("privatekey")));
}

// LightGBM saves a model as text that begins with a "tree" line and its format's version; a ".txt" is
// taken for one only by what it holds, never by its name.
bool isLightGbmModel(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(16).startsWith("tree\nversion=v");
}

bool isTerraformVariables(const QString& name)
{
    return name.endsWith(QLatin1String(".tfvars"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".tfvars.json"), Qt::CaseInsensitive);
}

// Whether a Terraform variables file gives a password, secret or token a value of its own
// ("db_password = \"hunter2\"", "\"api_token\": \"…\""), in its first bytes.
bool setsPassword(const QString& path)
{
    static const QRegularExpression assignment(
        QStringLiteral(
            R"((^|\n)\s*"?[A-Za-z0-9_]*(password|passwd|secret|token|api_key)[A-Za-z0-9_]*"?\s*[=:]\s*"[^"$\n]+")"),
        QRegularExpression::CaseInsensitiveOption);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return assignment.match(QString::fromUtf8(file.read(16 * 1024))).hasMatch();
}

QSet<QString> namesOf(const std::vector<DirectoryEntry>& entries)
{
    QSet<QString> names;
    for (const DirectoryEntry& entry : entries)
        if (const std::optional<QString> name = entry.name()) names.insert(*name);
    return names;
}

Look found(const QString& file, UserFile kind)
{
    return { Finding::usersFile, file, kind };
}

} // namespace

QString describe(UserFile kind)
{
    switch (kind) {
    case UserFile::trainedModel:
        return QStringLiteral("a trained model");
    case UserFile::keyOrCertificate:
        return QStringLiteral("a key or certificate");
    case UserFile::secret:
        return QStringLiteral("a password or secret");
    case UserFile::dataSet:
        return QStringLiteral("a data set");
    case UserFile::database:
        return QStringLiteral("a database");
    case UserFile::infrastructureState:
        return QStringLiteral("an infrastructure state file");
    case UserFile::image:
        return QStringLiteral("an image or render");
    case UserFile::media:
        return QStringLiteral("a video");
    case UserFile::audio:
        return QStringLiteral("an audio recording");
    case UserFile::save:
        return QStringLiteral("a save");
    case UserFile::document:
        return QStringLiteral("a document");
    case UserFile::archive:
        return QStringLiteral("an archive");
    case UserFile::passwordDatabase:
        return QStringLiteral("a password database");
    case UserFile::release:
        return QStringLiteral("a release build");
    case UserFile::coreDump:
        return QStringLiteral("a core dump");
    }
    Q_UNREACHABLE();
}

std::optional<UserFile> userFileKind(
    const QString& name, const QSet<QString>& siblings, const QString& folder)
{
    const QString lower = name.toLower();
    QString suffix = lastSuffixOf(lower);
    if (isKeyName(lower)) return UserFile::keyOrCertificate;
    if (isSecretName(lower, suffix)) return UserFile::secret;
    if (isTensorFlowPart(lower)) return UserFile::trainedModel;
    // An LMDB environment keeps its data in data.mdb, which names it, beside a lock file it remakes.
    if (lower == QLatin1String("lock.mdb") && siblings.contains(QStringLiteral("data.mdb")))
        return std::nullopt;
    if (suffix == QLatin1String("bin") && siblings.contains(QStringLiteral("config.json")))
        return UserFile::trainedModel;
    if (isGameExport(name, lower, suffix, siblings)) return UserFile::release;
    if (isCompression(suffix)) {
        const QString inner = lastSuffixOf(lower.left(lower.size() - suffix.size() - 1));
        if (!inner.isEmpty() && inner != QLatin1String("tar") && kindBySuffix().contains(inner))
            suffix = inner;
    }
    if (suffix == QLatin1String("pkl") || suffix == QLatin1String("pickle") || suffix == QLatin1String("h5")
        || suffix == QLatin1String("hdf5"))
        return pickledOrHdf(lower, folder);
    const auto kind = kindBySuffix().constFind(suffix);
    if (kind == kindBySuffix().cend()) return std::nullopt;
    return *kind;
}

std::optional<UserFile> kindOfFile(
    const QString& path, const QString& name, const QSet<QString>& siblings, const QString& folder)
{
    if (const std::optional<UserFile> kind = userFileKind(name, siblings, folder)) return kind;
    if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) && isLightGbmModel(path))
        return UserFile::trainedModel;
    if (isTerraformVariables(name) && setsPassword(path)) return UserFile::secret;
    return std::nullopt;
}

bool namesSecret(const QString& name)
{
    const QString lower = name.toLower();
    return isSecretName(lower, lastSuffixOf(lower));
}

bool isWeightsFile(const QString& name, const QSet<QString>& siblings)
{
    return userFileKind(name, siblings) == UserFile::trainedModel;
}

QString Look::why() const
{
    switch (finding) {
    case Finding::none:
        return {};
    case Finding::usersFile:
        return QStringLiteral("holds %1, %2")
            .arg(file, kind ? describe(*kind) : QStringLiteral("a file of yours"));
    case Finding::unknown:
        return QStringLiteral("could not be looked through whole, so it may hold files of yours");
    }
    Q_UNREACHABLE();
}

Look lookIn(const QString& path, const DirectoryOpener& opener, int limit)
{
    const QFileInfo item(QDir::cleanPath(path));
    if (item.isSymLink()) return {};
    if (!item.isDir()) {
        if (!item.exists()) return {};
        DirectoryReader parent = DirectoryReader::open(item.absolutePath(), opener);
        const std::optional<UserFile> kind
            = kindOfFile(item.filePath(), item.fileName(), namesOf(parent.entries()), item.absolutePath());
        return kind ? found(item.fileName(), *kind) : Look {};
    }
    Look look;
    const auto visit = [&](const FolderLook::Folder& folder) {
        const QSet<QString> names = namesOf(folder.entries);
        for (const DirectoryEntry& entry : folder.entries) {
            const std::optional<QString> name = entry.name();
            // A file whose name has no text form can't be told apart from the user's.
            if (!name) return FolderLook::Step::stop;
            if (entry.type == DirectoryEntry::Type::directory
                || entry.type == DirectoryEntry::Type::symbolicLink)
                continue;
            if (const std::optional<UserFile> kind
                = kindOfFile(*folder.path + u'/' + *name, *name, names, *folder.path)) {
                look = found(folder.below->isEmpty() ? *name : *folder.below + u'/' + *name, *kind);
                return FolderLook::Step::stop;
            }
        }
        return FolderLook::Step::enter;
    };
    const FolderLook::End end = FolderLook({ .maxEntries = limit }, opener).run(item.filePath(), visit).end;
    if (end == FolderLook::End::everything) return {};
    if (end == FolderLook::End::stopped && look.finding == Finding::usersFile) return look;
    return { Finding::unknown };
}

} // namespace vellumtide::ModelWeights
