#pragma once

#include <QHashFunctions>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// What the user's shell start-up files refer to under the home folder. Every path is built on the
// normalised home path.
struct ShellReferences {
    // Folders holding tools the shell runs; ascending, no duplicates. Not all need to exist.
    QStringList toolFolders;
    // Each mentioned file or folder, with the name of the first start-up file that mentions it.
    QMap<QString, QString> paths;

    static const ShellReferences& empty();

    // The start-up file of the first mentioned path (in ascending order) that is `folder` or lies
    // inside it. `folder` is compared as given, so pass it in the same normalised form.
    std::optional<QString> profile(const QString& referencing) const;

    bool operator==(const ShellReferences&) const = default;
};

size_t qHash(const ShellReferences& references, size_t seed = 0);

} // namespace vellumtide
