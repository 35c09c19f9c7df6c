#include "scan/look/OwnersKinds.h"

#include <QHash>

#include <initializer_list>

namespace vellumtide::OwnersKinds {

namespace {

const QHash<QString, OfSuffix>& table()
{
    static const QHash<QString, OfSuffix> t = [] {
        QHash<QString, OfSuffix> rows;
        const auto add = [&rows](OfSuffix what, std::initializer_list<const char*> suffixes) {
            for (const char* suffix : suffixes)
                rows.insert(QString::fromLatin1(suffix), what);
        };
        add({ Kind::trainedModel },
            { "safetensors", "ckpt", "pt", "pth", "gguf", "ggml", "onnx", "keras", "tflite", "pb", "mlmodel",
                "joblib", "ubj", "xgb", "cbm", "npy", "bst", "model" });
        // A key or a keystore is told by its content wherever it lies, also where a tool's cache may hold
        // any name.
        add({ Kind::keyOrCertificate, true }, { "key", "p8", "p12", "pfx", "jks", "keystore", "ppk" });
        add({ Kind::keyOrCertificate, true, Half::either }, { "pem", "der" });
        add({ Kind::keyOrCertificate, false, Half::publicHalf }, { "crt", "cer", "csr" });
        add({ Kind::keyOrCertificate }, { "gpg", "asc" });
        add({ Kind::passwordDatabase }, { "kdbx", "kdb", "psafe3", "opvault", "agilekeychain" });
        add({ Kind::dataSet },
            { "csv", "tsv", "parquet", "jsonl", "ndjson", "feather", "arrow", "avro", "orc", "tfrecord", "nc",
                "mat", "rdata", "rds", "rda", "qs", "fst", "dta", "sas7bdat", "bam", "cram", "bed", "bw",
                "bigwig", "h5ad", "loom", "fits", "grib", "grib2", "zarr", "jld2", "bson", "edf", "fif",
                "dcm", "czi", "nd2", "lif", "mzml", "vtk", "vtu", "sql", "dump", "fastq", "fq", "fasta", "fa",
                "fna", "vcf", "bcf", "sam", "gff", "gtf", "nii", "mgz",
                // A camera's raw image as often as an instrument's capture or a disk's image.
                "raw" });
        // So is a database, also under a name a tool's cache might give its own files.
        add({ Kind::database, true }, { "db", "sqlite", "sqlite3", "db3", "duckdb", "ddb" });
        add({ Kind::database }, { "mdb", "accdb" });
        add({ Kind::infrastructureState }, { "tfstate" });
        add({ Kind::image },
            { "png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "exr", "hdr", "webp", "heic", "psd", "cr2",
                "nef", "dng", "blend" });
        add({ Kind::media }, { "mp4", "mov", "mkv", "avi", "webm", "m4v" });
        add({ Kind::audio }, { "wav", "mp3", "flac", "aiff", "aif", "m4a", "ogg", "opus" });
        add({ Kind::save }, { "sav", "srm" });
        // sigrok's sessions, value change dumps, Saleae Logic's captures of either version.
        add({ Kind::capture }, { "sr", "vcd", "logicdata", "sal" });
        add({ Kind::document },
            { "pdf", "doc", "docx", "odt", "ods", "odp", "xls", "xlsx", "ppt", "pptx", "pages", "numbers",
                "rtf", "epub", "ipynb", "rmd", "qmd" });
        add({ Kind::archive }, { "zip", "tar", "gz", "tgz", "bz2", "xz", "zst", "7z", "rar", "dmg", "iso" });
        // An iOS app as exported for the store or testers: signed, it is no build output.
        add({ Kind::release }, { "ipa" });
        return rows;
    }();
    return t;
}

} // namespace

std::optional<OfSuffix> ofSuffix(const QString& suffix)
{
    const auto row = table().constFind(suffix);
    if (row == table().cend()) return std::nullopt;
    return *row;
}

std::optional<Kind> ofFolder(const QString& lowerName)
{
    // A chunked array store: its chunks and their metadata are one data set.
    if (lowerName.endsWith(QLatin1String(".zarr")) || lowerName.endsWith(QLatin1String(".n5")))
        return Kind::dataSet;
    return std::nullopt;
}

bool outlivesItsName(Kind kind)
{
    switch (kind) {
    case Kind::image:
    case Kind::media:
    case Kind::audio:
    case Kind::archive:
    case Kind::release:
        return false;
    default:
        return true;
    }
}

} // namespace vellumtide::OwnersKinds
