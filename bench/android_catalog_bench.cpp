// Times the Android catalog on a generated home: the whole inventory against `du -s` of the same
// tree, and one removal on SDKs of different sizes (a removal re-reads the SDK without measuring it,
// so it should not grow with the SDK).
//
//     android_catalog_bench inventory ROOT [--ndk-files 40000] [--rounds 3]
//     android_catalog_bench removal ROOT [--files 10000] [--rounds 3]
//
// ROOT must not exist; it becomes the home (HOME and XDG_DATA_HOME point into it, so the Trash is on
// the same file system) and is removed at the end. `inventory` builds three NDKs of --ndk-files files,
// ten system images and five AVDs; `removal` builds an NDK of --files files, then per round one AVD and
// one build-tools folder to remove.

#include "android/AndroidCatalog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace Catalog = vellumtide::AndroidCatalog;
using vellumtide::AndroidAVD;
using vellumtide::AndroidComponent;
using vellumtide::AndroidInventory;

struct Options {
    QString mode;
    QString root;
    int ndkFiles = 40000;
    int files = 10000;
    int rounds = 3;
};

void write(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(contents);
}

// `count` files of 1 KB in folders of 500.
void fill(const QString& folder, int count)
{
    const QByteArray kilobyte(1024, 'n');
    for (int i = 0; i < count; ++i) {
        const QString sub = QStringLiteral("%1/lib%2").arg(folder).arg(i / 500);
        if (i % 500 == 0) QDir().mkpath(sub);
        QFile file(QStringLiteral("%1/f%2.so").arg(sub).arg(i));
        if (file.open(QIODevice::WriteOnly)) file.write(kilobyte);
    }
}

void addAVD(const QString& home, const QString& name, const QString& image)
{
    const QString avd = home + QStringLiteral("/.android/avd/");
    write(avd + name + QStringLiteral(".ini"), "path.rel=avd/" + name.toUtf8() + ".avd\n");
    write(avd + name + QStringLiteral(".avd/config.ini"), "image.sysdir.1=" + image.toUtf8() + "\n");
    write(avd + name + QStringLiteral(".avd/userdata-qemu.img"), QByteArray(1 << 20, 'u'));
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeDu(const QString& root)
{
    const auto start = Clock::now();
    QProcess du;
    du.setStandardOutputFile(QProcess::nullDevice());
    du.start(QStringLiteral("/usr/bin/du"), { QStringLiteral("-s"), root });
    du.waitForFinished(-1);
    return seconds(start);
}

int inventory(const Options& options)
{
    const QString home = options.root;
    const QString sdk = home + QStringLiteral("/Library/Android/sdk");
    for (const char* version : { "25.2.9519653", "26.1.10909125", "27.0.12077973" })
        fill(sdk + QStringLiteral("/ndk/") + QLatin1String(version), options.ndkFiles);
    for (int i = 0; i < 10; ++i) {
        const QString image = QStringLiteral("system-images/android-%1/google_apis/x86_64").arg(25 + i);
        write(sdk + u'/' + image + QStringLiteral("/system.img"), QByteArray(1 << 20, 's'));
        if (i < 5) addAVD(home, QStringLiteral("Device_%1").arg(i), image);
    }
    std::vector<double> catalog;
    std::vector<double> du;
    AndroidInventory found;
    for (int round = 0; round < options.rounds; ++round) {
        const auto start = Clock::now();
        found = Catalog::inventory(home, {});
        catalog.push_back(seconds(start));
        du.push_back(timeDu(home));
    }
    std::printf("inventory: %lld components, %lld AVDs; median %.3f s, du -s %.3f s, ratio %.2f\n",
        static_cast<long long>(found.components.size()), static_cast<long long>(found.avds.size()),
        median(catalog), median(du), median(catalog) / median(du));
    return 0;
}

int removal(const Options& options)
{
    const QString home = options.root;
    const QString sdk = home + QStringLiteral("/Library/Android/sdk");
    fill(sdk + QStringLiteral("/ndk/26.1.10909125"), options.files);
    std::vector<double> avds;
    std::vector<double> components;
    for (int round = 0; round < options.rounds; ++round) {
        const QString name = QStringLiteral("Device_%1").arg(round);
        addAVD(home, name, QStringLiteral("system-images/android-34/google_apis/x86_64"));
        write(sdk + QStringLiteral("/build-tools/34.0.%1/aapt2").arg(round), QByteArray(4096, 'b'));
        const AndroidInventory found = Catalog::inventory(home, {});
        for (const AndroidAVD& avd : found.avds) {
            if (avd.name != name) continue;
            const auto start = Clock::now();
            Catalog::removeAVD(avd, home, {});
            avds.push_back(seconds(start));
        }
        for (const AndroidComponent& component : found.components) {
            if (component.kind != vellumtide::AndroidComponentKind::buildTools) continue;
            const auto start = Clock::now();
            Catalog::remove(component, home, {});
            components.push_back(seconds(start));
        }
    }
    std::printf("removal with %d SDK files: AVD median %.1f ms, build tools median %.2f ms\n", options.files,
        1000 * median(avds), 1000 * median(components));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(
            stderr, "usage: %s inventory|removal ROOT [--ndk-files N] [--files N] [--rounds N]\n", argv[0]);
        return 2;
    }
    Options options { QString::fromLocal8Bit(argv[1]), QDir(QString::fromLocal8Bit(argv[2])).absolutePath() };
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--ndk-files")) options.ndkFiles = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--files")) options.files = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--rounds")) options.rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    if (QFileInfo::exists(options.root)) {
        std::fprintf(stderr, "%s exists; give a folder to create\n", argv[2]);
        return 2;
    }
    QDir().mkpath(options.root + QStringLiteral("/.local/share"));
    qputenv("HOME", QFile::encodeName(options.root));
    qputenv("XDG_DATA_HOME", QFile::encodeName(options.root + QStringLiteral("/.local/share")));
    const int result = options.mode == QLatin1String("inventory") ? inventory(options) : removal(options);
    QDir(options.root).removeRecursively();
    return result;
}
