/*
 * Hashes an AVD from fields that operator== compares too, so equal records hash alike; an absent
 * optional hashes as its empty value.
 */
#include "android/AndroidAVD.h"

#include <QHashFunctions>

namespace vellumtide {

size_t qHash(const AndroidAVD& avd, size_t seed)
{
    return qHashMulti(seed, avd.name, avd.url, avd.iniURL.value_or(QString()),
        avd.deviceName.value_or(QString()), avd.target.value_or(QString()),
        avd.systemImageURL.value_or(QString()), avd.sizeBytes, avd.isOutside,
        avd.lastUsedAt.value_or(QDateTime()), avd.isRunning, avd.isDataFolderMissing, avd.isRemovable);
}

} // namespace vellumtide
