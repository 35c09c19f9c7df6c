/*
 * Reduces the users that FileUsers finds to a sorted list of distinct command names, so two
 * processes of one command give one entry.
 */
#include "base/OpenFileHolders.h"

#include "base/FileUsers.h"

#include <QSet>

#include <algorithm>

namespace vellumtide::OpenFileHolders {

Answer of(const QStringList& paths, const Setup& setup, std::stop_token stop)
{
    const FileUsers::Answer found
        = FileUsers::of(paths, { FileUsers::Use::any, setup.timeout }, std::move(stop));
    // Users found alongside a doubt are dropped, so a partial list is not taken for a whole one.
    if (found.doubt) return { {}, found.doubt };
    QSet<QString> names;
    for (const FileUsers::User& user : found.users)
        names.insert(user.command);
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end());
    return { sorted, std::nullopt };
}

} // namespace vellumtide::OpenFileHolders
