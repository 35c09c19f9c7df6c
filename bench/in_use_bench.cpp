// Times the in-use check (FileUsers) on a folder of many files, as an AVD or a model folder is asked
// about before it goes: every file's identity, then every process's open files, working folder and
// memory map, against them.
//
//     in_use_bench ROOT [--files 100000] [--holders 20] [--rounds 3]
//
// ROOT must not exist; it is made, filled with --files files in folders of 1,000, and removed at the
// end. --holders copies of sleep each hold one of the files open (and work in one of its folders) while
// the check runs, so the answer names them. Prints, per round, the wall time of the check of the whole
// folder and of the working-folder check of it, and the number of processes the system had.

#include "base/FileUsers.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using bench::Clock;
using bench::millisecondsSince;
using bench::processCount;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: in_use_bench ROOT [--files N] [--holders N] [--rounds N]\n");
        return 2;
    }
    const QString root = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    int files = 100000;
    int holders = 20;
    int rounds = 3;
    bench::readNumbers(
        argc, argv, 2, { { "--files", &files }, { "--holders", &holders }, { "--rounds", &rounds } });
    if (QFileInfo::exists(root) || !QDir().mkpath(root)) {
        std::fprintf(stderr, "%s exists or can't be made\n", qPrintable(root));
        return 2;
    }
    const auto start = Clock::now();
    for (int index = 0; index < files; ++index) {
        const QString folder = root + QStringLiteral("/d%1").arg(index / 1000, 3, 10, QChar(u'0'));
        if (index % 1000 == 0) QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/f%1.img").arg(index));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "can't write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    std::printf("made %d files in %.0f ms\n", files, millisecondsSince(start));
    std::vector<std::unique_ptr<QProcess>> running;
    for (int index = 0; index < holders; ++index) {
        const QString folder
            = root + QStringLiteral("/d%1").arg((index * 1000 % files) / 1000, 3, 10, QChar(u'0'));
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(folder);
        process->setStandardInputFile(folder + QStringLiteral("/f%1.img").arg(index * 1000 % files));
        process->start(QStringLiteral("/bin/sleep"), { QStringLiteral("600") });
        process->waitForStarted();
        running.push_back(std::move(process));
    }
    int status = 0;
    for (int round = 1; round <= rounds; ++round) {
        auto begun = Clock::now();
        const vellumtide::FileUsers::Answer all
            = vellumtide::FileUsers::of({ root }, { vellumtide::FileUsers::Use::any, 600 });
        const double whole = millisecondsSince(begun);
        begun = Clock::now();
        const vellumtide::FileUsers::Answer working
            = vellumtide::FileUsers::of({ root }, { vellumtide::FileUsers::Use::workingFolder, 600 });
        const double workingOnly = millisecondsSince(begun);
        std::printf("round %d: whole folder %.0f ms (%lld users%s), working folders %.0f ms (%lld users), "
                    "%d processes\n",
            round, whole, qlonglong(all.users.size()), all.doubt ? ", a doubt" : "", workingOnly,
            qlonglong(working.users.size()), processCount());
        if (all.doubt) std::printf("  doubt: %s\n", qPrintable(*all.doubt));
        if (all.users.size() != holders || working.users.size() != holders) status = 1;
    }
    for (const auto& process : running) {
        process->kill();
        process->waitForFinished();
    }
    QDir(root).removeRecursively();
    return status;
}
