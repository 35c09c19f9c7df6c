#pragma once

#include "apps/AppDataNames.h"

#include <QList>
#include <QString>

namespace vellumtide {

// The names of the applications removed from this home, kept in the support folder: once an app and its
// launchers are gone, what it left in the data folders is still known by the names it used.
namespace RemovedApps {

// <support folder>/removed-apps.json.
QString path(const QString& home);

// The apps recorded, in the order they were removed; a record that does not decode is skipped. Empty when
// there is no list or it can't be read.
QList<AppDataNames> load(const QString& home);

// Records the names of an app just removed, in place of an earlier record of the same name. A list that
// does not decode is set aside first. Throws StoredFile::WriteError, or Error, in words when it can't be
// written; the list then stays as it was.
void add(const QString& home, const AppDataNames& names);

} // namespace RemovedApps

} // namespace vellumtide
