#pragma once

#include "organize/OutsideRecord.h"

#include "base/WalkedMounts.h"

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

// A record that was not read: a step to it lies on a drive that did not answer (a home's configuration on a
// stopped FUSE drive).
struct Unread {
    QString file; // the record's file, or the folder that holds such records
    QString kind; // as `OutsideRecord::kind`
    QString drive; // the mount point of the drive that did not answer
    bool operator==(const Unread&) const = default;
};

struct Read {
    QList<Naming> namings;
    QList<Unread> unread;
    bool operator==(const Read&) const = default;
};

// What the records under `home` name: `VAGRANT_HOME` (else `~/.vagrant.d`)
// `data/machine-index/index`, and `options/recentProjects.xml` of every JetBrains IDE's configuration
// folder (`~/.config/JetBrains/<IDE>`, `~/Library/Application Support/JetBrains/<IDE>`). A file that can't
// be read or parsed names nothing. Each step to a record, links followed, is taken only on a drive that
// answers within `driveAnswerSeconds`; a record behind one that does not is unread.
Read read(const QString& home, const QProcessEnvironment& environment,
    double driveAnswerSeconds = WalkedMounts::defaultTimeout);

// The records that name `folder` or a folder inside it, one per file, in the order read; in use where
// any of that file's names is.
QList<OutsideRecord> naming(const QList<Naming>& read, const QString& folder);

} // namespace OutsideRecords

} // namespace vellumtide
