// Times the carrying over of the support folder at start when both places hold large stores: the archive
// list and the Organize journal each with RECORDS records in the earlier folder and as many in the current
// one, half of them shared.
//
//     support_carry_bench HOME [--records 10000]
//
// HOME is made afresh. It prints the wall time of the carry-over and exits non-zero when a store does not
// hold every record of both places afterwards.

#include "archive/ArchiveCatalog.h"
#include "base/AppSupport.h"
#include "organize/OrganizeJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vellumtide;

// records is the number in each store of each folder, not the total: the default saves 10,000
// archives and 10,000 runs in both places.
struct Options {
    QString home;
    int records = 10'000;
};

// Accepts a single option name; strcmp is non-zero for any other, which ends in the usage text. If
// --records is given twice, the last value holds.
std::optional<Options> parse(int argc, char** argv)
{
    if (argc < 2) return std::nullopt;
    Options options { QDir(QString::fromLocal8Bit(argv[1])).absolutePath() };
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--records")) return std::nullopt;
        options.records = std::atoi(argv[i + 1]);
    }
    return options;
}

// A fixed start in UTC instead of the current time, so a record built twice from the same index
// has the same date.
const QDateTime firstDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);

// Each field follows from the index alone, so two calls with overlapping ranges yield equal
// records with equal ids for the overlap. That is how main makes the shared half.
QList<ArchiveRecord> archives(int from, int count)
{
    QList<ArchiveRecord> records;
    for (int index = from; index < from + count; ++index) {
        ArchiveRecord record;
        // Pads the index with zeros to the 12 digits of a UUID's last group: 42 ends in
        // 000000000042. Decimal digits are valid hexadecimal ones, so the text parses.
        record.id = QUuid::fromString(QStringLiteral("{20000000-0000-0000-0000-%1}").arg(index, 12, 10, QChar(u'0')));
        record.name = QStringLiteral("project-%1").arg(index);
        record.originalPath = QStringLiteral("/home/user/Code/project-%1").arg(index);
        // This path and the one above are only text in the record; the benchmark creates neither.
        record.location = ArchiveLocations::Folder { QStringLiteral("/media/drive/Archive") };
        record.archivedAt = firstDate.addSecs(index);
        records.append(record);
    }
    return records;
}

// Built like the archives, from the index alone, with another id prefix so that a run and an
// archive never share an id.
QList<OrganizeRun> runs(int from, int count)
{
    QList<OrganizeRun> runs;
    for (int index = from; index < from + count; ++index) {
        OrganizeRun run;
        run.id = QUuid::fromString(QStringLiteral("{10000000-0000-0000-0000-%1}").arg(index, 12, 10, QChar(u'0')));
        run.date = firstDate.addSecs(index);
        // Gives each run three moves with their own paths: run 7 has sources 7-0, 7-1 and 7-2.
        for (int move = 0; move < 3; ++move)
        {
            MoveRecord record;
            record.source = QStringLiteral("/home/user/old/%1-%2").arg(index).arg(move);
            record.destination = QStringLiteral("/home/user/Code/%1-%2").arg(index).arg(move);
            run.moves.append(record);
        }
        runs.append(run);
    }
    return runs;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: support_carry_bench HOME [--records N]\n");
        return 2;
    }
    const QString& home = options->home;
    // Clears HOME with all it holds, so the counts at the end rest only on what this run saves.
    QDir(home).removeRecursively();
    // Only the first of the earlier folders is filled, and the list must not be empty for
    // constFirst.
    const QString earlier = AppSupport::earlierFolders(home).constFirst();
    const QString current = AppSupport::folder(home, QProcessEnvironment());
    QDir().mkpath(earlier);
    QDir().mkpath(current);
    // The offset of the current folder's records. With 10,000, the earlier folder holds 0 to 9,999
    // and the current one 5,000 to 14,999, so 5,000 to 9,999 lie in both.
    const int half = options->records / 2;
    const auto catalog = [](const QString& folder) {
        return ArchiveCatalog { folder + u'/' + QLatin1String(ArchiveCatalog::fileName) };
    };
    // Takes the file name from the path that the journal class itself builds, so the bench follows
    // if that name changes.
    const auto journal = [](const QString& folder) {
        return OrganizeJournal { folder + u'/' + QFileInfo(OrganizeJournal::in(QStringLiteral("/")).url).fileName() };
    };
    catalog(earlier).save(archives(0, options->records));
    catalog(current).save(archives(half, options->records));
    journal(earlier).save(runs(0, options->records));
    journal(current).save(runs(half, options->records));

    // Tells the migration which files to merge rather than merely move: a file name, a label and a
    // function that merges the other file into the given one. The names must be those the stores
    // were saved under above.
    const QList<AppSupport::MergedStore> stores {
        { QLatin1String(ArchiveCatalog::fileName), QStringLiteral("archived projects"),
            [](const QString& other, const QString& file, RecordMerge::Mode mode) {
                return ArchiveCatalog { file }.merge(other, mode);
            } },
        { QFileInfo(journal(current).url).fileName(), QStringLiteral("Organize runs"),
            [](const QString& other, const QString& file, RecordMerge::Mode mode) {
                return OrganizeJournal { file }.merge(other, mode);
            } },
    };
    // Saving the stores is done before the clock starts and loading them for the check comes after
    // it stops, so only the migration is timed.
    const Clock::time_point start = Clock::now();
    const AppSupport::Migration migration = AppSupport::migrateFolder(home, stores);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("carry-over of %d + %d records in each of 2 stores: %.3f s\n", options->records,
        options->records, seconds);
    if (migration.failure) std::printf("failure: %s\n", qPrintable(*migration.failure));

    // The size of the union: with 10,000 it is 15,000. It holds for odd counts too: 5 gives half =
    // 2, ranges 0 to 4 and 2 to 6, and 7 distinct records.
    const qsizetype expected = options->records + half;
    // Loads both stores afresh from the current folder, so the check rests on what was written and
    // not on the migration's own report.
    const qsizetype archived = catalog(current).load().records.size();
    const qsizetype journaled = journal(current).load().runs.size();
    std::printf("archive list: %lld records, journal: %lld runs (expected %lld each)\n",
        static_cast<long long>(archived), static_cast<long long>(journaled), static_cast<long long>(expected));
    // The counts must match exactly, so shared records kept twice fail the run just as lost ones
    // do.
    return archived == expected && journaled == expected && !migration.failure ? 0 : 1;
}
