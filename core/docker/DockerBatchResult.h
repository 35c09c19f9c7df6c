#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace vellumtide {

// What a batch of start, stop or remove commands did, item by item. An item in neither `succeeded` nor
// `failed` was run but not confirmed by docker.
struct DockerBatchResult {
    QStringList succeeded {}; // keys in the order they were processed
    QMap<QString, QString> failed {}; // key to the reason, in words
    // Images docker only untagged: the names given are gone, the image stays on disk (other images are
    // built on it, or it has other names). In neither of the lists above.
    QStringList untagged {};
    // Of the untagged images whose names could be listed just before, the names the removal did not give,
    // which keep the image: empty when every name went (the engine then keeps it for the images built on
    // it). An untagged image without an entry kept for a reason that could not be told.
    QMap<QString, QStringList> namesLeft {};

    bool operator==(const DockerBatchResult&) const = default;
};

} // namespace vellumtide
