#pragma once

#include "organize/OutsideRecord.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

namespace vellumtide {

// The records outside projects that name folders by path: Vagrant's machine index (its machines' project
// folders and states) and the JetBrains IDEs' recent projects. Read once, then asked per folder.
namespace OutsideRecords {

// One folder a record names.
struct Naming {
    QString folder; // normalised
    OutsideRecord record;
    bool operator==(const Naming&) const = default;
};

// What the records under `home` name: `VAGRANT_HOME` (else `~/.vagrant.d`)
// `data/machine-index/index`, and `options/recentProjects.xml` of every JetBrains IDE's configuration
// folder (`~/.config/JetBrains/<IDE>`, `~/Library/Application Support/JetBrains/<IDE>`). A file that can't
// be read or parsed names nothing.
QList<Naming> read(const QString& home, const QProcessEnvironment& environment);

// The records that name `folder` or a folder inside it, one per file, in the order read; in use where
// any of that file's names is.
QList<OutsideRecord> naming(const QList<Naming>& read, const QString& folder);

} // namespace OutsideRecords

} // namespace vellumtide
