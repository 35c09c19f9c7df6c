/*
 * Builds the projects that archive tests copy, reduces tree snapshots to what a given drive can
 * keep, and records the events of a run for later questions. The snapshot helpers work on the text
 * of each item, where a file reads "file", permissions, time, hash and perhaps the names that
 * share it. The event log hands out sinks that may be called from another thread, and answers from
 * a copy taken under the lock.
 */
#include "core/archive/ArchiveFixtures.h"

#include "support/GitRepoBuilder.h"

#include "archive/ArchiveCatalog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <stdexcept>
#include <sys/stat.h>

namespace vellumtide::test {

QString makeProject(const QString& parent)
{
    GitRepoBuilder repo;
    repo.write(".env", "SECRET=1\n")
        .write(".config/settings.json", "{}\n")
        .write("src/main.cpp", "int main() {}\n")
        .write("big.bin", QByteArray(20 * 1024 * 1024, 'x'))
        .write("run.sh", "#!/bin/sh\necho run\n")
        .commit("first");
    // Mode 0750. This and the folders and links below come after the commit, so they exist in the
    // working tree alone.
    QFile::setPermissions(repo.filePath("run.sh"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    QDir(repo.path()).mkpath("empty/inner");
    QFile::link("src/main.cpp", repo.filePath("main-link"));
    QFile::link("/etc/hostname", repo.filePath("absolute-link"));
    QFile::link("nowhere", repo.filePath("dangling-link"));
    const QString project = parent + "/my 'demo' project";
    // The repository is built elsewhere and moved here whole; a rename that fails, as it does for
    // a folder between two file systems, throws.
    if (!QDir().mkpath(parent) || !QDir().rename(repo.path(), project))
        throw std::runtime_error("cannot place the project in " + parent.toStdString());
    return project;
}

QString makeStickProject(const QString& parent)
{
    const QString project = parent + "/stick demo";
    if (!QDir().mkpath(project + "/src/empty"))
        throw std::runtime_error("cannot make the project in " + parent.toStdString());
    makeFile(project + "/src/main.cpp", 3000);
    makeFile(project + "/big.bin", 3 * 1024 * 1024);
    makeFile(project + "/run.sh", 20);
    // chmod sets these modes exactly, whatever the umask of the test run.
    if (::chmod(QFile::encodeName(project + "/run.sh").constData(), 0750) != 0
        || ::chmod(QFile::encodeName(project + "/src").constData(), 0700) != 0)
        throw std::runtime_error("cannot set the modes in " + project.toStdString());
    return project;
}

// Needs a project with a "src" folder on a file system that tells upper from lower case; elsewhere
// the second file would replace the first. The sentence returned names these files, so the two
// must change together.
QString addNamesAStickRefuses(const QString& project)
{
    makeFile(project + "/src/Makefile", 10);
    makeFile(project + "/src/makefile", 20);
    makeFile(project + "/a:b", 30);
    return "Nothing was copied, as this drive cannot hold every name of the folder: a:b holds a character "
           "this drive refuses; src/makefile and src/Makefile are the same name on this drive. Rename them "
           "and try again.";
}

void makeFile(const QString& path, qint64 size)
{
    QFile file(path);
    // ASSERT_TRUE leaves this function only: the failure is recorded, but the caller carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size)) << path.toStdString();
}

QMap<QByteArray, QString> withoutTimes(QMap<QByteArray, QString> snapshot)
{
    for (QString& item : snapshot) {
        QStringList words = item.split(u' ');
        // Turns "file mode time hash" into "file mode hash"; folders and links pass unchanged.
        if (words.first() == u"file") words.removeAt(2);
        item = words.join(u' ');
    }
    return snapshot;
}

QMap<QByteArray, QString> withoutSharedNames(QMap<QByteArray, QString> snapshot)
{
    for (QString& item : snapshot) {
        const qsizetype shared = item.indexOf(QLatin1String(" one file with "));
        if (shared >= 0) item.truncate(shared);
    }
    return snapshot;
}

// Gives up quietly after 3000 rounds of 5 ms, about 15 seconds, and then still sleeps for the
// settle time. Hidden entries count, so a copy under a dotted name is noticed.
void waitForContent(const QString& folder, int settle)
{
    const QDir dir(folder);
    for (int i = 0;
         i < 3000 && dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); ++i)
        QThread::msleep(5);
    QThread::msleep(settle);
}

// Needs the times still in place: after withoutTimes, the two words dropped from a file would be
// its mode and its hash. Links keep their whole text, other kinds just their first word.
QMap<QByteArray, QString> contentOf(const QMap<QByteArray, QString>& snapshot)
{
    QMap<QByteArray, QString> content;
    for (auto item = snapshot.cbegin(); item != snapshot.cend(); ++item) {
        QStringList words = item.value().split(u' ');
        // A file keeps its hash and the other names it has: "file <hash>[ one file with …]".
        if (words.first() == u"file") words.remove(1, 2);
        content.insert(item.key(),
            words.first() == u"link" || words.first() == u"file" ? words.join(u' ') : words.first());
    }
    return content;
}

// The sink holds the shared state and not the log itself, so it stays valid after the log is gone.
ArchiveEventSink EventLog::sink()
{
    return [shared = m_shared](const ArchiveEvent& event) {
        const std::lock_guard lock(shared->mutex);
        shared->events.push_back(event);
    };
}

std::vector<ArchiveEvent> EventLog::events() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->events;
}

// Looks at the last event alone, so a failure followed by anything else gives an empty text.
QString EventLog::failure() const
{
    const auto all = events();
    if (all.empty()) return {};
    const auto* failed = std::get_if<ArchiveEvents::Failed>(&all.back());
    return failed ? failed->message : QString();
}

QString EventLog::finished() const
{
    const std::optional<ArchiveEvents::Finished> done = finishedEvent();
    return done ? done->destinationDescription : QString();
}

std::optional<ArchiveEvents::Finished> EventLog::finishedEvent() const
{
    const auto all = events();
    if (all.empty()) return std::nullopt;
    if (const auto* done = std::get_if<ArchiveEvents::Finished>(&all.back())) return *done;
    return std::nullopt;
}

// Walks past the Progress events, then the Verifying ones, and requires exactly one event after
// them. Progress, Verifying, Finished passes with i at 2 of 3; Progress, Finished fails for want
// of a check; an empty log fails as 0 + 1 is not 0.
bool EventLog::inOrder() const
{
    const auto all = events();
    size_t i = 0;
    while (i < all.size() && std::holds_alternative<ArchiveEvents::Progress>(all[i]))
        ++i;
    const size_t firstVerifying = i;
    while (i < all.size() && std::holds_alternative<ArchiveEvents::Verifying>(all[i]))
        ++i;
    const bool verifying = i > firstVerifying;
    if (i + 1 != all.size()) return false;
    if (std::holds_alternative<ArchiveEvents::Finished>(all[i])) return verifying;
    return std::holds_alternative<ArchiveEvents::Failed>(all[i]);
}

// The paths are captured by value, as the step runs after this call has returned. Saving replaces
// the whole list, so the catalog ends up with this one record.
RecordArchive recordingInto(const QString& catalogPath, const QString& original, const QString& copy)
{
    return [=](const KeptBeside&) {
        ArchiveCatalog { catalogPath }.save(
            { { QUuid::createUuid(), QFileInfo(copy).fileName(), original, ArchiveLocations::Folder { copy },
                QDateTime::currentDateTimeUtc(), 0, std::nullopt, std::nullopt } });
    };
}

QString trashedPath(const QString& dataHome, const QString& name)
{
    return dataHome + "/Trash/files/" + name;
}

} // namespace vellumtide::test
