#include "scan/NestedRepositories.h"

#include <vector>

namespace vellumtide::NestedRepositories {

namespace {

// One folder on the way down: its entries, the next one to look at, and its path as text (nothing when a
// name on the way has no text form: a repository found there could not be named).
struct OpenLevel {
    std::vector<DirectoryEntry> entries;
    DirectoryReader reader;
    std::optional<QString> path;
    size_t next = 0;
};

} // namespace

std::optional<QStringList> find(
    const QString& folder, const DirectoryOpener& opener, Wanted wanted, int limit)
{
    QStringList found;
    qint64 read = 0;
    std::vector<OpenLevel> levels;
    // One descriptor per level, each folder entered through its parent's: names that have no text form are
    // looked into too.
    const auto enter = [&](DirectoryReader reader, std::optional<QString> path) {
        std::vector<DirectoryEntry> entries = reader.entries();
        if (!reader.isOpen() || reader.listingError() != 0) return false;
        read += qint64(entries.size());
        if (read > limit) return false;
        levels.push_back({ std::move(entries), std::move(reader), std::move(path) });
        return true;
    };
    if (!enter(DirectoryReader::open(folder, opener), folder)) return std::nullopt;
    while (!levels.empty()) {
        OpenLevel& level = levels.back();
        if (level.next == level.entries.size()) {
            levels.pop_back();
            continue;
        }
        const DirectoryEntry& entry = level.entries[level.next++];
        if (entry.rawName == ".git") {
            if (!level.path) return std::nullopt;
            found.append(*level.path);
            if (wanted == Wanted::first) return found;
        } else if (entry.type == DirectoryEntry::Type::directory) {
            const std::optional<QString> name = entry.name();
            std::optional<QString> path
                = level.path && name ? std::optional(*level.path + QLatin1Char('/') + *name) : std::nullopt;
            DirectoryReader child = level.reader.openChild(entry.rawName, opener);
            if (!enter(std::move(child), std::move(path))) return std::nullopt;
        }
    }
    return found;
}

} // namespace vellumtide::NestedRepositories
