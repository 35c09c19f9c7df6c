#pragma once

#include "base/Descriptor.h"
#include "base/FileLock.h"
#include "trash/TrashFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stop_token>

#ifndef Q_OS_MACOS

namespace vellumtide {

// The Trash records (info files) a batch is writing, listed in the support folder before each is made, so
// that a batch cut short (a kill, a crash) leaves no record without its item for long: the next start (and a
// put-back) removes each record of a batch that no longer runs whose item never arrived in the Trash.
//
// Each batch has a list of its own and holds a lock of the list's own while it runs: a clean-up reads only a
// list whose lock it can take, that is one whose batch is gone, in this process or another. A record is
// removed only when its info file still holds the very text the batch wrote (another program that took the
// name since writes its own item's path and time) and the Trash certainly holds no item under its name.
class RecordsInProgress {
public:
    // The list folder in the application-support folder of the user's home folder.
    RecordsInProgress();
    explicit RecordsInProgress(QString folder);
    // The batch has ended: its list goes, and its lock with it.
    ~RecordsInProgress();
    RecordsInProgress(const RecordsInProgress&) = delete;
    RecordsInProgress& operator=(const RecordsInProgress&) = delete;

    // Lists the record `name` (without ".trashinfo") about to be made in `trash` with `text`. A list that
    // can't be written is let go: the batch moves as before, and only a kill would leave that record behind.
    void noting(const TrashFolder& trash, const QByteArray& name, const QByteArray& text);
    // Makes the lines listed so far durable, before the records they name are.
    void sync();

    // Removes, for every list whose batch is gone, each record whose item never arrived, then the list; a
    // record on a drive that is not there or does not answer stays listed for the next time. How many records
    // it removed.
    static int cleanUp(std::stop_token stop = {});
    static int cleanUp(const QString& folder, std::stop_token stop = {});

    // The folder of lists in the support folder of the user's home folder.
    static QString standardFolder();

private:
    bool open();

    QString m_folder;
    QString m_list; // this batch's, once a line is listed
    QStringList m_made; // the folders made for it, deepest first
    FileLock m_lock;
    Descriptor m_file;
    bool m_unsynced = false;
};

} // namespace vellumtide

#endif
