#include "scan/look/ModelWeights.h"

#include "scan/look/FileContent.h"
#include "scan/look/FolderLook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <vector>

#include <fcntl.h>

namespace vellumtide::ModelWeights {

namespace {

// The last suffix of a lower-case name, without its dot; empty for a name without one or a bare suffix
// (".pt" is a hidden file's name, not a suffix).
QString lastSuffixOf(const QString& lower)
{
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : lower.mid(dot + 1);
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

// A pickle, an HDF5 file or a NumPy archive holds a trained model only where its name or its folder's says so
// ("rf_churn.pkl", "weights.h5", "models/encoder.pkl"); elsewhere it is data ("features.pickle", "run.h5",
// "samples.npz").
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

// Whether the last folder of the path `folder` is called `name`.
bool inFolder(const QString& folder, QLatin1StringView name)
{
    return folder.endsWith(name)
        && (folder.size() == name.size() || folder[folder.size() - name.size() - 1] == QLatin1Char('/'));
}

// Python's path lists: what site-packages holds as ".pth" lists folders to search ("easy-install.pth",
// "distutils-precedence.pth", an editable install's "__editable__.app-1.0.pth"), as do the lists setuptools
// and virtualenv name so anywhere. A ".pth" elsewhere is PyTorch's.
bool isPathList(const QString& lower, const QString& folder)
{
    return inFolder(folder, QLatin1StringView("site-packages"))
        || inFolder(folder, QLatin1StringView("dist-packages")) || lower == QLatin1String("easy-install.pth")
        || lower == QLatin1String("distutils-precedence.pth") || lower == QLatin1String("_virtualenv.pth")
        || lower.startsWith(QLatin1String("__editable__")) || lower.endsWith(QLatin1String("-nspkg.pth"));
}

// A copy of a device's memory read out for keeps: "flash_dump.bin", "spi-dump.hex", "eeprom.dump",
// "flash_dump_2024-06". A database's dump keeps its own words (".dump" alone is a data set).
bool isDeviceDump(const QString& lower, const QString& suffix)
{
    static const QSet<QString> images { QString(), QStringLiteral("bin"), QStringLiteral("hex"),
        QStringLiteral("img"), QStringLiteral("raw") };
    static const QRegularExpression device(QStringLiteral("flash|rom|nand|nor|spi|firmware|fw|mem|ram"));
    if (lower.startsWith(QLatin1String("flash_dump")) || lower.startsWith(QLatin1String("flash-dump")))
        return true;
    if (!lower.contains(QLatin1String("dump"))) return false;
    return images.contains(suffix) || (suffix == QLatin1String("dump") && device.match(lower).hasMatch());
}

// Godot's web export: the page, its script, the engine's WebAssembly and the game's pack, each named
// "index.*" (or the export's name), and the icons and worklets it writes beside them under that name.
bool isWebExport(const QString& name, const QString& suffix, const QSet<QString>& siblings)
{
    static const QSet<QString> parts { QStringLiteral("pck"), QStringLiteral("wasm"), QStringLiteral("html"),
        QStringLiteral("js"), QStringLiteral("png") };
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0 || !parts.contains(suffix)) return false;
    const QStringView stem = QStringView(name).left(dot);
    const auto beside = [&](QLatin1StringView ending) {
        QString sibling;
        sibling.reserve(stem.size() + ending.size());
        sibling.append(stem).append(ending);
        return sibling == name || siblings.contains(sibling);
    };
    return beside(QLatin1StringView(".pck")) && beside(QLatin1StringView(".wasm"))
        && (beside(QLatin1StringView(".html")) || beside(QLatin1StringView(".js")));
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
    const bool executable = std::any_of(executables.cbegin(), executables.cend(),
        [&lower](const QString& ending) { return lower.endsWith(ending); });
    // Asked of every file: the stem is made only for the few names that may be an export's.
    if (!executable && suffix != QLatin1String("pck")) return false;
    const QString stem = name.left(name.size() - suffix.size() - 1);
    if (suffix == QLatin1String("pck"))
        return std::any_of(executables.cbegin(), executables.cend(),
            [&](const QString& executable) { return siblings.contains(stem + executable); });
    return siblings.contains(stem + QStringLiteral(".pck"))
        || siblings.contains(stem + QStringLiteral("_Data"));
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
    static constexpr QLatin1StringView words[] { QLatin1StringView("password"), QLatin1StringView("passwd"),
        QLatin1StringView("vault"), QLatin1StringView("secret"), QLatin1StringView("credential"),
        QLatin1StringView("api_key"), QLatin1StringView("apikey") };
    if (lower == QLatin1String(".env") || lower.startsWith(QLatin1String(".env."))
        || lower == QLatin1String(".netrc") || lower == QLatin1String(".pgpass")
        || lower == QLatin1String(".htpasswd"))
        return true;
    if (!textSuffixes.contains(suffix)) return false;
    // One pass over the name, a word compared only where its first letter stands: every text file's name is
    // asked.
    for (qsizetype at = 0; at < lower.size(); ++at) {
        const QStringView rest = QStringView(lower).sliced(at);
        if (std::any_of(std::begin(words), std::end(words), [rest](QLatin1StringView word) {
                return rest.front() == word.front() && rest.startsWith(word);
            }))
            return true;
    }
    return false;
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
bool isLightGbmModel(QByteArrayView head)
{
    return head.startsWith("tree\nversion=v");
}

bool isTerraformVariables(const QString& name)
{
    return name.endsWith(QLatin1String(".tfvars"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".tfvars.json"), Qt::CaseInsensitive);
}

// Whether a Terraform variables file gives a password, secret or token a value of its own
// ("db_password = \"hunter2\"", "\"api_token\": \"…\""), in its first bytes.
bool setsPassword(QByteArrayView head)
{
    static const QRegularExpression assignment(
        QStringLiteral(
            R"((^|\n)\s*"?[A-Za-z0-9_]*(password|passwd|secret|token|api_key)[A-Za-z0-9_]*"?\s*[=:]\s*"[^"$\n]+")"),
        QRegularExpression::CaseInsensitiveOption);
    return assignment.match(QString::fromUtf8(head)).hasMatch();
}

// The settings files a password is written into: Java's properties (a signing config's "storePassword"),
// JSON, .NET's and other XML configs (a connection string's "Password="), YAML, INI and the like.
bool isSettingsFile(const QString& suffix)
{
    static const QSet<QString> settings { QStringLiteral("properties"), QStringLiteral("json"),
        QStringLiteral("config"), QStringLiteral("xml"), QStringLiteral("yaml"), QStringLiteral("yml"),
        QStringLiteral("ini"), QStringLiteral("conf"), QStringLiteral("cfg"), QStringLiteral("toml") };
    return settings.contains(suffix);
}

// Whether settings text gives a password, a token or a secret a value: "storePassword=android",
// "\"password\": \"s3cret\"", "Server=db;Password=s3cret;", "password: s3cret", "api_token=abc123",
// "<password>s3cret</password>". An empty value, a placeholder ("${DB_PASSWORD}") or a schema's description
// of the field ("\"password\": {") gives none.
bool givesPassword(QByteArrayView head)
{
    // Most settings hold no such word: the expression runs only where one does.
    const auto holds = [&head](const char* part) {
        return ::memmem(head.data(), size_t(head.size()), part, std::strlen(part)) != nullptr;
    };
    if (!holds("assw") && !holds("ASSW") && !holds("oken") && !holds("OKEN") && !holds("ecret")
        && !holds("ECRET") && !holds("pi_key") && !holds("PI_KEY"))
        return false;
    static const QRegularExpression value(
        QStringLiteral(R"re((passw(or)?d|secret|token|api_?key)"?\s*[=:]\s*["']?[^\s"'<>;$,{}\[\]]|)re"
                       R"re(<(\w+:)?password>\s*[^<\s])re"),
        QRegularExpression::CaseInsensitiveOption);
    return value.match(QString::fromUtf8(head)).hasMatch();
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
    case UserFile::capture:
        return QStringLiteral("a signal capture");
    case UserFile::flashDump:
        return QStringLiteral("a flash dump");
    }
    Q_UNREACHABLE();
}

std::optional<UserFile> userFileKind(
    const QString& name, const QSet<QString>& siblings, const QString& folder)
{
    const QString lower = name.toLower();
    // Asked of every file the look judges: the suffix is read in place, from `lower`, which outlives it.
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    QString suffix
        = dot <= 0 ? QString() : QString::fromRawData(lower.constData() + dot + 1, lower.size() - dot - 1);
    if (isKeyName(lower)) return UserFile::keyOrCertificate;
    if (isSecretName(lower, suffix)) return UserFile::secret;
    if (isTensorFlowPart(lower)) return UserFile::trainedModel;
    // An LMDB environment keeps its data in data.mdb, which names it, beside a lock file it remakes.
    if (lower == QLatin1String("lock.mdb") && siblings.contains(QStringLiteral("data.mdb")))
        return std::nullopt;
    if ((suffix == QLatin1String("asc") || suffix == QLatin1String("sig"))
        && siblings.contains(name.left(name.size() - suffix.size() - 1)))
        return std::nullopt; // a detached signature of the file beside it ("app-1.0.jar.asc")
    if (isDeviceDump(lower, suffix)) return UserFile::flashDump;
    if (suffix == QLatin1String("bin") && siblings.contains(QStringLiteral("config.json")))
        return UserFile::trainedModel;
    if (isGameExport(name, lower, suffix, siblings) || isWebExport(name, suffix, siblings))
        return UserFile::release;
    if (isCompression(suffix)) {
        const QString inner = lastSuffixOf(lower.left(lower.size() - suffix.size() - 1));
        if (!inner.isEmpty() && inner != QLatin1String("tar") && OwnersKinds::ofSuffix(inner)) suffix = inner;
    }
    if (lower == QLatin1String("edt.pickle") && inFolder(folder, QLatin1StringView("zephyr")))
        return std::nullopt; // Zephyr's devicetree, as its build pickles it
    if (suffix == QLatin1String("pkl") || suffix == QLatin1String("pickle") || suffix == QLatin1String("h5")
        || suffix == QLatin1String("hdf5") || suffix == QLatin1String("npz"))
        return pickledOrHdf(lower, folder);
    if (suffix == QLatin1String("pth") && isPathList(lower, folder)) return std::nullopt;
    if (const std::optional<OwnersKinds::OfSuffix> kind = OwnersKinds::ofSuffix(suffix)) return kind->kind;
    return std::nullopt;
}

std::optional<UserFile> kindOfHead(const QString& name, QByteArrayView head)
{
    const QString suffix = lastSuffixOf(name.toLower());
    if (suffix == QLatin1String("txt") && isLightGbmModel(head)) return UserFile::trainedModel;
    if (isTerraformVariables(name) && setsPassword(head)) return UserFile::secret;
    if (isSettingsFile(suffix) && givesPassword(head)) return UserFile::secret;
    return std::nullopt;
}

bool headTells(const QString& name)
{
    const QString suffix = lastSuffixOf(name.toLower());
    return suffix == QLatin1String("txt") || isTerraformVariables(name) || isSettingsFile(suffix);
}

std::optional<UserFile> kindOfFile(
    const QString& path, const QString& name, const QSet<QString>& siblings, const QString& folder)
{
    if (const std::optional<UserFile> kind = userFileKind(name, siblings, folder)) return kind;
    if (!headTells(name)) return std::nullopt;
    std::optional<UserFile> told;
    FileContent::readEach(AT_FDCWD, { QFile::encodeName(path) },
        [&](size_t, const QByteArray& head) { told = kindOfHead(name, head); });
    return told;
}

bool looksGenerated(const QString& name)
{
    static const QSet<QString> suffixes { QStringLiteral("env"), QStringLiteral("in"), QStringLiteral("pre"),
        QStringLiteral("h"), QStringLiteral("hh"), QStringLiteral("hpp"), QStringLiteral("hxx"),
        QStringLiteral("inc"), QStringLiteral("c"), QStringLiteral("cc"), QStringLiteral("cpp"),
        QStringLiteral("cmake"), QStringLiteral("ninja"), QStringLiteral("mk"), QStringLiteral("make"),
        QStringLiteral("ld"), QStringLiteral("lf"), QStringLiteral("dts"), QStringLiteral("dtsi"),
        QStringLiteral("d"), QStringLiteral("dep"), QStringLiteral("stamp"), QStringLiteral("log"),
        QStringLiteral("tmp"), QStringLiteral("lock"), QStringLiteral("cache"), QStringLiteral("rsp"),
        QStringLiteral("lst") };
    static constexpr QLatin1StringView words[] { QLatin1StringView("config"), QLatin1StringView("cfg"),
        QLatin1StringView("conf"), QLatin1StringView("sdkconfig"), QLatin1StringView("kconfig"),
        QLatin1StringView("autoconf"), QLatin1StringView("args"), QLatin1StringView("flags"),
        QLatin1StringView("description"), QLatin1StringView("generated"), QLatin1StringView("settings"),
        QLatin1StringView("modules"), QLatin1StringView("manifest"), QLatin1StringView("info"),
        QLatin1StringView("runners"), QLatin1StringView("ldgen"), QLatin1StringView("devicetree"),
        QLatin1StringView("toolchain"), QLatin1StringView("compile"), QLatin1StringView("commands"),
        QLatin1StringView("depend"), QLatin1StringView("depends"), QLatin1StringView("version"),
        QLatin1StringView("build"), QLatin1StringView("project"), QLatin1StringView("stdout"),
        QLatin1StringView("stderr"), QLatin1StringView("cmake"), QLatin1StringView("ninja"),
        QLatin1StringView("flasher"), QLatin1StringView("menus") };
    if (name.startsWith(QLatin1Char('.')) || suffixes.contains(lastSuffixOf(name.toLower()))) return true;
    // Each run of letters and digits is a word: "flash_app_args", "kconfig-menus.json".
    for (qsizetype at = 0; at < name.size();) {
        qsizetype end = at;
        while (end < name.size() && name[end].isLetterOrNumber())
            ++end;
        const QStringView word = QStringView(name).sliced(at, end - at);
        if (std::any_of(std::begin(words), std::end(words),
                [&word](QLatin1StringView known) { return word.compare(known, Qt::CaseInsensitive) == 0; }))
            return true;
        at = end + 1;
    }
    return false;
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
