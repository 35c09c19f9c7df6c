/*
 * Builds the errors of the Android catalog: each factory pairs a kind with a bare payload and a
 * full sentence for the user. The constructor is private, so the factories are the way in and keep
 * the two texts in step. A caller can take the payload alone, as the running check does when it
 * stores why an AVD's state can't be told.
 */
#include "android/AndroidCatalogError.h"

namespace vellumtide {

AndroidCatalogError::AndroidCatalogError(Kind kind, QString payload, QString message)
    : Error(std::move(message))
    , m_kind(kind)
    , m_payload(std::move(payload))
{
}

AndroidCatalogError AndroidCatalogError::requiredComponent(const QString& displayName)
{
    return { Kind::requiredComponent, displayName,
        displayName + QStringLiteral(" is required and cannot be removed.") };
}

AndroidCatalogError AndroidCatalogError::imageInUse(const QStringList& avdNames)
{
    // The payload is the joined text, not a list: two AVDs give "A, B" in both places.
    const QString names = avdNames.join(QStringLiteral(", "));
    return { Kind::imageInUse, names, QStringLiteral("This system image is used by AVDs: ") + names + u'.' };
}

AndroidCatalogError AndroidCatalogError::runningAVD(const QString& name)
{
    return { Kind::runningAVD, name,
        QStringLiteral("AVD ") + name + QStringLiteral(" is running. Stop it before removing it.") };
}

AndroidCatalogError AndroidCatalogError::invalidLocation(const QString& path)
{
    return { Kind::invalidLocation, path, QStringLiteral("Refused unsafe Android location: ") + path + u'.' };
}

AndroidCatalogError AndroidCatalogError::refusedFolder(const QString& words)
{
    // The words are already a whole sentence, so they serve as payload and message unchanged.
    return { Kind::refusedFolder, words, words };
}

AndroidCatalogError AndroidCatalogError::missingItem(const QString& pathOrName)
{
    return { Kind::missingItem, pathOrName,
        QStringLiteral("Android item no longer exists or its registration changed: ") + pathOrName + u'.' };
}

AndroidCatalogError AndroidCatalogError::processCheckFailed(const QString& reason)
{
    return { Kind::processCheckFailed, reason,
        QStringLiteral("Cannot verify whether the AVD is running: ") + reason + u'.' };
}

AndroidCatalogError AndroidCatalogError::trashFailed(const QString& lines)
{
    // With several lines, the closing full stop follows the last one only.
    return { Kind::trashFailed, lines,
        QStringLiteral("Could not move Android items to the Trash: ") + lines + u'.' };
}

} // namespace vellumtide
