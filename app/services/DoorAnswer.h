#pragma once

#include "base/RunningProcess.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace mossgate {

// What the Trash's door answered of an item it kept, kept for the item's row across the listings that
// follow for as long as it still holds: a program it found at work in the item holds while that very
// process runs; any other answer holds while the listing itself finds the item as the door did.
struct DoorAnswer {
    QString words;
    // The programs the words name as using the item, as they ran right after the door asked.
    QList<vellumtide::RunningProcess> holders;

    // The answer of `words`, with the processes they name that still run under the name they give (read
    // from /proc: call it on a worker, right after the door answered).
    static DoorAnswer of(const QString& words);
    // Whether the door kept the item for the programs at work in it.
    bool namesHolders() const { return !holders.isEmpty(); }
    // Whether one of them still runs (reads /proc: call it on a worker).
    bool isHeld() const;

    bool operator==(const DoorAnswer&) const = default;
};

// The keys of `answers` that name holders of which none runs any more (reads /proc: call it on a worker).
template <typename Key> QSet<Key> unheld(const QHash<Key, DoorAnswer>& answers)
{
    QSet<Key> gone;
    for (auto answer = answers.cbegin(); answer != answers.cend(); ++answer)
        if (answer->namesHolders() && !answer->isHeld()) gone.insert(answer.key());
    return gone;
}

} // namespace mossgate
