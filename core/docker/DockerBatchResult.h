#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace vellumtide {

// What a batch of start, stop or remove commands did, item by item. An item in neither list was run
// but not confirmed by docker (an image only untagged, for instance).
struct DockerBatchResult {
    QStringList succeeded {}; // keys in the order they were processed
    QMap<QString, QString> failed {}; // key to the reason, in words

    bool operator==(const DockerBatchResult&) const = default;
};

} // namespace vellumtide
