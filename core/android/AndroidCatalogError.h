#pragma once

#include "base/Error.h"

#include <QStringList>

namespace vellumtide {

// Why an Android item is not listed as removable or was not removed; the message is the user's text.
class AndroidCatalogError : public Error {
public:
    enum class Kind {
        requiredComponent,
        imageInUse,
        runningAVD,
        invalidLocation,
        refusedFolder,
        missingItem,
        processCheckFailed,
        trashFailed,
    };

    static AndroidCatalogError requiredComponent(const QString& displayName);
    static AndroidCatalogError imageInUse(const QStringList& avdNames);
    static AndroidCatalogError runningAVD(const QString& name);
    static AndroidCatalogError invalidLocation(const QString& path);
    // `words` say why the SDK folder or the AVD home is left alone (`AndroidCatalog::sdkRefusal`).
    static AndroidCatalogError refusedFolder(const QString& words);
    static AndroidCatalogError missingItem(const QString& pathOrName);
    static AndroidCatalogError processCheckFailed(const QString& reason);
    // `lines` are the Trash's or the file system's messages, joined with line breaks.
    static AndroidCatalogError trashFailed(const QString& lines);

    Kind kind() const { return m_kind; }
    // What the case carries: a name, a path, a reason or the joined lines.
    const QString& payload() const { return m_payload; }

private:
    AndroidCatalogError(Kind kind, QString payload, QString message);

    Kind m_kind;
    QString m_payload;
};

} // namespace vellumtide
