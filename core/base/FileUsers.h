#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellumtide {

class WalkWitness;

// Which processes use given files and folders, read from /proc by identity: a process's open files
// (each descriptor's mount and inode, from /proc/<pid>/fdinfo), its working and root folders and the
// files it maps, against the mount and inode of each file asked about. No name a tool prints is matched
// (a folder whose name holds a newline, or a non-ASCII name under the C locale, is the folder it is), and
// nothing on another mount is ever asked: a hung file system (a stopped FUSE daemon, a dead network
// share) is never touched unless a file asked about lies on it. The answer fails closed: a process that
// can't be read, a folder that can't be listed, or a check that doesn't finish within its bound is a
// doubt, never "nobody". Only a process the kernel refuses to show (another user's, or one with rights
// this process lacks) is passed over: what this user runs, the kernel shows.
namespace FileUsers {

enum class Use {
    // Any use: an open file, the working or root folder, a mapped file.
    any,
    // Only a process's working folder, as where a shell or an agent works: the folder asked about or any
    // folder below it (a process working in it when it moved still does). A folder that is not there has
    // nobody working in it.
    workingFolder,
};

struct Options {
    Use use = Use::any;
    // Seconds the whole check may take; for Asking, the longest each path's gathering may go without a step
    // forward (a folder or file reached): a bound for silence, never for size, so that a large tree still
    // being read goes on however long it takes, and one stuck where a file system stopped answering does not.
    double timeout = 10;
    // For Asking: seconds one reading of every process may take (a busy machine runs many).
    double readingTimeout = 10;
    // Called with each folder at or below a path asked about, on the check's own thread, right before it is
    // listed: a test's way to make one item slow.
    std::function<void(const QByteArray& folder)> listing = {};
};

struct User {
    qint64 pid = 0;
    QString command; // the kernel's name of the process (/proc/<pid>/comm), at most 15 bytes
    QList<int> targets; // indices of the paths asked about that it uses, ascending, each once

    bool operator==(const User&) const = default;
};

struct Answer {
    // The processes (this one left out) using any of the paths, by process id.
    QList<User> users;
    // Why the users can't be known ("the file system at /mnt/drive did not answer within 10 seconds");
    // the users are then empty.
    std::optional<QString> doubt;

    bool operator==(const Answer&) const = default;
};

struct WorkingFolder {
    qint64 pid = 0;
    QString command; // as in User
    QString path; // the folder as the kernel names it (/proc/<pid>/cwd): links resolved, nothing escaped

    bool operator==(const WorkingFolder&) const = default;
};

struct WorkingFolders {
    // Every other process's working folder, by process id.
    QList<WorkingFolder> processes;
    // Why they can't be known; the list is then empty.
    std::optional<QString> doubt;
};

// The working folder of every process but this one, read from /proc (no file system is asked); a process
// whose folder can't be read is a doubt, one the kernel refuses to show is passed over. At most `timeout`
// seconds.
WorkingFolders workingFolders(double timeout = 10, std::stop_token stop = {});

// The processes using each of `paths` (absolute): the file or folder itself, and, for a folder, every
// file and folder below it (links are not followed; a link is not used by a process). Blocks until it
// knows, at most `options.timeout` seconds or until `stop` is asked: call it on a worker. A path that is
// missing is a doubt, except for `Use::workingFolder`.
Answer of(const QStringList& paths, const Options& options = {}, std::stop_token stop = {});

// The positions of those of `workingFolders` (each as the kernel names a process's working folder, as
// `workingFolders()` lists them) that are `folder` or lie below it, told apart by the file system and folder
// the mount table says each shows, as `of` with `Use::workingFolder` does: a folder reached through a link
// (a home whose /home leads to another disk) or a bind mount's second name is the folder it shows. `folder`
// is resolved through its links (one that can't be counts as written); no file system is asked about the
// working folders.
QList<qsizetype> workingInside(const QString& folder, const QStringList& workingFolders);

// A walk through a path that its caller makes anyway (the size walk that measures what goes, with a look
// riding on it), run in place of the asking's own listing of the path's files, on the gathering's thread and
// under its bound (each folder and file it reaches is a step forward): it shows the asking every folder and
// file it meets (WalkWitness) and lets what the asking throws end it. It must hold (by value, or shared with
// its caller) all it uses: one left behind on a file system that does not answer ends on its own, or never.
using Walk = std::function<void(WalkWitness& witness)>;

// Paths asked about in runs: each path's files are gathered as it is added, for as long as that advances (on
// one thread for all of them, until one goes silent), and every process is read once for the paths added
// since the last reading. A process that has not run since the batch's last reading (every thread waiting, its
// processor time unchanged, its start and name the same) keeps the files found open and mapped then, unread;
// any other is read whole, each of its descriptors anew, under whatever number (the first reading of a batch
// reads everything). A path whose gathering runs `Options::timeout` seconds without a step forward is a doubt
// for it alone: the mount it was read on is asked itself (MountAnswers), and only a mount that does not answer
// either is named and left silent, so that the paths after it on that mount are not asked again; where the
// mount answers, the place that hung is named ("… did not answer within 10 seconds") and the mount keeps being
// asked (one stuck file is not its disk).
class Asking {
public:
    explicit Asking(Options options = {}, std::stop_token stop = {});
    ~Asking();
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

    // Gathers the files of `path` (absolute); why its users can't be known, or nothing. With a `walk` (for
    // Use::any), they are the files it shows, each on the mount of `path` (a walk that does not cross into
    // another), and what it passes by is gathered as without one; the walk has ended when this returns
    // nothing, and may not have otherwise.
    std::optional<QString> add(const QString& path, Walk walk = {});

    // The answer of `of({ path })` for each path added since the last reading, in their order, from a reading
    // of every process made now; each user's target is 0.
    QList<Answer> answers();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace FileUsers

} // namespace vellumtide
