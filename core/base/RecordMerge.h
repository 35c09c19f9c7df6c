#pragma once

#include <QHash>
#include <QList>

#include <optional>
#include <type_traits>
#include <utility>

namespace vellumtide::RecordMerge {

// What is done with the records of a store kept in another place.
enum class Mode {
    add, // those this store lacks are added; a record already here is never changed
    readBack, // nothing changes: only whether every one is here
};

// What a store holds of the records of a store kept in another place.
enum class Outcome {
    whole, // every one of them, as it is there
    differs, // a record of the same identity differs here, or (reading back) one is missing
    unreadable, // the other store does not decode, so its records can't be told
};

// The records of `other` against `records`, by the identity `key` gives (one qHash takes). Each record
// is found by its identity's hash, so that stores of tens of thousands of records merge in one pass; of
// records that share an identity, the first stands for them all.
template <typename Record, typename Key>
Outcome merge(QList<Record>& records, const QList<Record>& other, Key key, Mode mode)
{
    using Identity = std::decay_t<decltype(key(std::declval<const Record&>()))>;
    QHash<Identity, qsizetype> held;
    held.reserve(records.size() + (mode == Mode::add ? other.size() : 0));
    for (qsizetype index = records.size() - 1; index >= 0; --index)
        held.insert(key(records[index]), index);
    Outcome outcome = Outcome::whole;
    for (const Record& record : other) {
        const auto found = held.constFind(key(record));
        if (found != held.cend()) {
            if (!(records[*found] == record)) outcome = Outcome::differs;
        } else if (mode == Mode::add) {
            held.insert(key(record), records.size());
            records.append(record);
        } else {
            outcome = Outcome::differs;
        }
    }
    return outcome;
}

// The same for a store whose records are the values of a map, identified by their keys.
template <typename Key, typename Value>
Outcome merge(QHash<Key, Value>& records, const QHash<Key, Value>& other, Mode mode)
{
    const auto entries = [](const QHash<Key, Value>& map) {
        QList<std::pair<Key, Value>> list;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            list.append({ it.key(), it.value() });
        return list;
    };
    QList<std::pair<Key, Value>> held = entries(records);
    const Outcome outcome = merge(
        held, entries(other), [](const auto& entry) { return entry.first; }, mode);
    for (const auto& [key, value] : held)
        records.insert(key, value);
    return outcome;
}

// A store's side of the merge: `other` is the other place's records (nothing when they don't decode),
// `load` reads this store's records, and `update` changes them under the store's lock (a function given
// the change). With a `key`, records are matched by the identity it gives; without, the records are a map.
template <typename Records, typename Load, typename Update, typename... Key>
Outcome into(const std::optional<Records>& other, Mode mode, Load load, Update update, Key... key)
{
    if (!other) return Outcome::unreadable;
    if (mode == Mode::readBack) {
        Records records = load();
        return merge(records, *other, key..., mode);
    }
    Outcome outcome = Outcome::whole;
    update([&](Records& records) { outcome = merge(records, *other, key..., mode); });
    return outcome;
}

} // namespace vellumtide::RecordMerge
