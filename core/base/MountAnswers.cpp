#include "base/MountAnswers.h"

#include "base/BoundedWork.h"

#include <QHash>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>

namespace vellumtide::MountAnswers {

namespace {

using Listing = BoundedWork::Slot<QList<QByteArray>>;

struct Asked {
    std::shared_ptr<Listing> listing;
    std::chrono::steady_clock::time_point since;
};

// The listings under way or done, by folder. Never destroyed: a thread stuck in a file system may come
// back after the program's statics are gone.
struct Listings {
    std::mutex mutex;
    QHash<QByteArray, Asked> byFolder;
};

Listings& listings()
{
    static auto* const all = new Listings;
    return *all;
}

QList<QByteArray> listedNames(const QByteArray& folder)
{
    QList<QByteArray> found;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.constData()), ::closedir);
    if (!directory) return found;
    while (const dirent* entry = ::readdir(directory.get()))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            found.append(QByteArray(entry->d_name));
    return found;
}

// The listing of `folder` under way, else a new one.
Asked listingOf(const QByteArray& folder)
{
    Listings& all = listings();
    const std::lock_guard lock(all.mutex);
    Asked& known = all.byFolder[folder];
    bool underWay = false;
    if (known.listing) {
        const std::lock_guard listed(known.listing->mutex);
        underWay = !known.listing->done;
    }
    // One that came back is asked again: the mount may have gone away or come back meanwhile.
    if (!underWay)
        known = { BoundedWork::start<QList<QByteArray>>(
                      [folder](const BoundedWork::Place&) { return listedNames(folder); }),
            std::chrono::steady_clock::now() };
    return known;
}

std::optional<QList<QByteArray>> awaitedNames(const Asked& asked, double timeout, std::stop_token stop)
{
    // The bound counts from when the folder was asked: one that has not answered an earlier caller for
    // longer is not waited for again.
    const double waited
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked.since).count();
    const BoundedWork::Outcome<QList<QByteArray>> outcome
        = BoundedWork::waitFor(asked.listing, timeout - waited, std::move(stop));
    if (outcome.ending != BoundedWork::Ending::finished) return std::nullopt;
    return outcome.result;
}

} // namespace

std::optional<QList<QByteArray>> names(const QByteArray& folder, double timeout, std::stop_token stop)
{
    if (timeout <= 0) return std::nullopt;
    return awaitedNames(listingOf(folder), timeout, std::move(stop));
}

QList<std::optional<QList<QByteArray>>> namesInEach(
    const QList<QByteArray>& folders, double timeout, std::stop_token stop)
{
    QList<std::optional<QList<QByteArray>>> answers(folders.size());
    if (timeout <= 0) return answers;
    // All are asked before any is waited for, so that the wait for all is one bound, not one each.
    QList<Asked> asked;
    for (const QByteArray& folder : folders)
        asked.append(listingOf(folder));
    for (qsizetype i = 0; i < asked.size(); ++i)
        answers[i] = awaitedNames(asked[i], timeout, stop);
    return answers;
}

} // namespace vellumtide::MountAnswers
