// Times the app inventory on a generated Applications folder and Library, and the Homebrew runner
// on a flood of output from the fake brew.
//
//     apps_bench generate ROOT [--apps 500] [--entries 5000] [--byhost 2000]
//     apps_bench scan ROOT [--rounds 3]
//     apps_bench runner FAKE_BREW MEGABYTES

#include "apps/AppInventory.h"
#include "apps/BrewStreamingRunner.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace vellumtide;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the high-water mark of the
// whole process and never falls, so the figure printed for a later round of scan() also covers the
// rounds before it.
double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The first match wins. The loop stops one short of the end, so a name given last, with no value
// after it, yields the fallback. Text that is not a number becomes 0 through atoi, not the
// fallback.
int option(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 0; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

void write(const QString& path, const QByteArray& contents)
{
    // QFile::open creates no missing folders, so the parent must exist first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The identifier goes into the XML unescaped, so it must hold no markup characters such as & or <.
QByteArray infoPlist(const QString& identifier, int n)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>"
        + identifier.toUtf8() + "</string><key>CFBundleName</key><string>App " + QByteArray::number(n)
        + "</string><key>CFBundleShortVersionString</key><string>1.0</string></dict></plist>\n";
}

// Every app has a folder or file in each Library folder; the rest of each folder is left-behind data
// and names that are not identifiers at all.
int generate(const QString& root, int apps, int entries, int byHost)
{
    const QString library = root + QStringLiteral("/home/Library");
    for (int n = 0; n < apps; ++n) {
        const QString id = QStringLiteral("com.vendor%1.app").arg(n);
        // Every tenth app goes one level deeper: with 500 apps, 50 land in Utilities. scan() names
        // only the Applications folder above it.
        const QString folder = root
            + (n % 10 == 0 ? QStringLiteral("/Applications/Utilities") : QStringLiteral("/Applications"));
        const QString bundle = QStringLiteral("%1/App %2.app").arg(folder).arg(n);
        write(bundle + QStringLiteral("/Contents/Info.plist"), infoPlist(id, n));
        // Eight files of 4 KB to 32 KB, 147,456 bytes per app, give the size measurement several
        // files to visit in each bundle.
        for (int f = 0; f < 8; ++f)
            write(QStringLiteral("%1/Contents/Resources/r%2").arg(bundle).arg(f),
                QByteArray(4096 * (f + 1), 'r'));
    }
    // The folder list comes from the inventory itself, so the generated Library follows it when
    // folders are added or removed.
    for (const auto& [kind, folder] : AppInventory::libraryFolders()) {
        for (int n = 0; n < entries; ++n) {
            // With 500 apps, entry 499 belongs to an installed app, 500 becomes "Plain Folder 500"
            // and 501, a multiple of 3, becomes "com.gone501.tool". With fewer entries than apps,
            // the later apps get no data here.
            const QString id = n < apps ? QStringLiteral("com.vendor%1.app").arg(n)
                : n % 3 == 0            ? QStringLiteral("com.gone%1.tool").arg(n)
                                        : QStringLiteral("Plain Folder %1").arg(n);
            // Preferences are single .plist files; the other kinds become folders holding one data
            // file.
            const QString suffix
                = kind == AppDataItem::Kind::preferences ? QStringLiteral(".plist") : QString();
            const QString path = library + QLatin1Char('/') + folder + QLatin1Char('/') + id + suffix;
            if (suffix.isEmpty())
                write(path + QStringLiteral("/data"), QByteArray(1000, 'd'));
            else
                write(path, QByteArray(300, 'p'));
        }
    }
    // The modulo spreads the files over the apps, four each with 2000 files and 500 apps, while n
    // in the name keeps them distinct. It also means apps must not be 0 when byHost is positive.
    for (int n = 0; n < byHost; ++n)
        write(library
                + QStringLiteral("/Preferences/ByHost/com.vendor%1.app.HOST-%2.plist").arg(n % apps).arg(n),
            QByteArray(200, 'b'));
    return 0;
}

int scan(const QString& root, int rounds)
{
    // These two paths must match the layout generate() writes under the same root.
    const QString home = root + QStringLiteral("/home");
    for (int round = 1; round <= rounds; ++round) {
        const auto start = Clock::now();
        const AppInventory inventory
            = AppInventory::scan(home, {}, { root + QStringLiteral("/Applications") });
        const double total = secondsSince(start);

        // Gathers the bundles, their data and the left-behind data, so that measuring the same
        // paths can be timed apart from the scan. The items total counts only data that belongs to
        // apps.
        QStringList measured;
        qint64 items = 0;
        for (const InstalledApp& app : inventory.apps) {
            measured.append(app.url);
            for (const AppDataItem& item : app.data)
                measured.append(item.url);
            items += app.data.size();
        }
        for (const OrphanedAppData& orphan : inventory.orphans)
            for (const AppDataItem& item : orphan.items)
                measured.append(item.url);
        // This pass runs after the scan has already visited the tree, so the file system cache may
        // favour it and the printed percentage is an estimate.
        const auto measureStart = Clock::now();
        AppInventory::measureSizes(measured);
        const double measuring = secondsSince(measureStart);
        std::printf(
            "round %d: scan %.3f s, %lld apps, %lld items, %lld left-behind groups; measuring %lld paths "
            "alone %.3f s (%.0f%% of the scan); peak %.1f MB\n",
            round, total, qint64(inventory.apps.size()), items, qint64(inventory.orphans.size()),
            qint64(measured.size()), measuring, 100.0 * measuring / total, peakMegabytes());
    }
    return 0;
}

int runner(const QString& fakeBrew, int megabytes)
{
    // Widening before multiplying matters: 3000 MB is 3,000,000,000 bytes, more than a 32-bit int
    // holds. Megabytes are decimal here, unlike those of peakMegabytes().
    const qint64 bytes = qint64(megabytes) * 1000 * 1000;
    qint64 lines = 0;
    BrewStreamingRunner brew;
    const auto start = Clock::now();
    // The script is passed to the Python interpreter, so it needs no execute permission, and it
    // gets its scenario and byte count through the environment. The callback only counts, which
    // keeps its own cost out of the timing.
    brew.run({ QStringLiteral("/usr/bin/python3"), { fakeBrew, QStringLiteral("update") },
                 { { QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin") },
                     { QStringLiteral("FAKE_BREW_SCENARIO"), QStringLiteral("flood") },
                     { QStringLiteral("FAKE_BREW_BYTES"), QString::number(bytes) } },
                 QStringLiteral("brew update"), 600, false },
        [&lines](const QString&) { ++lines; });
    const double seconds = secondsSince(start);
    std::printf("runner: %d MB in %.3f s (%.1f MB/s), %lld lines, peak %.1f MB\n", megabytes, seconds,
        megabytes / seconds, lines, peakMegabytes());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0)
        return generate(QString::fromLocal8Bit(argv[2]), option(argc, argv, "--apps", 500),
            option(argc, argv, "--entries", 5000), option(argc, argv, "--byhost", 2000));
    if (argc >= 3 && std::strcmp(argv[1], "scan") == 0)
        return scan(QString::fromLocal8Bit(argv[2]), option(argc, argv, "--rounds", 3));
    // The runner takes no options, so the argument count must match exactly; anything else falls
    // through to the usage text and exit code 2.
    if (argc == 4 && std::strcmp(argv[1], "runner") == 0)
        return runner(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr,
        "usage: apps_bench generate ROOT [--apps N] [--entries N] [--byhost N]\n"
        "       apps_bench scan ROOT [--rounds N]\n"
        "       apps_bench runner FAKE_BREW MEGABYTES\n");
    return 2;
}
