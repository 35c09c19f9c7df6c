#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

namespace mossgate {

// How pages show and order sizes that arrive while things are measured.
namespace MeasuredSize {

// The shared byte-count text, or "…" (one ellipsis character) while `bytes` is absent.
QString text(std::optional<qint64> bytes);

// The measured size of `key`, absent while `sizes` has no entry for it.
template <typename Key> std::optional<qint64> of(const QHash<Key, qint64>& sizes, const Key& key)
{
    const auto found = sizes.constFind(key);
    return found == sizes.cend() ? std::nullopt : std::optional<qint64>(*found);
}

// `list` largest first, by a stable sort: things of equal size keep their order, and unmeasured ones
// (`sizeOf` gives no value) come after every measured one, also after one measured at 0 bytes.
template <typename T, typename SizeOf> QList<T> largestFirst(QList<T> list, SizeOf sizeOf)
{
    const auto key = [&sizeOf](const T& value) { return sizeOf(value).value_or(-1); };
    std::stable_sort(list.begin(), list.end(), [&key](const T& a, const T& b) { return key(a) > key(b); });
    return list;
}

} // namespace MeasuredSize

} // namespace mossgate
