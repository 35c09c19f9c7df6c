#pragma once

#include "scan/GlobalCacheOwnership.h"

#include <QString>

namespace vellumtide {

// A Maven repository cleared by artifact version: only a version Maven downloaded goes, never one it
// installed from this computer (`mvn install`, `install:install-file`), whose only copy it may be.
namespace GlobalCacheMavenVersions {

// The version folders below `top` (a top entry of the repository `repository`, both canonical) that Maven
// downloaded and that hold only Maven's files: a folder `<artifact>/<version>` holding
// "<artifact>-….pom" and a "_remote.repositories" that names a repository for each of its files. What stays
// is named by its path below the repository: a version installed locally (a file recorded with no
// repository, or a "maven-metadata-local.xml" naming it), one with no record of a download, one holding
// files Maven doesn't make, a repository or project met on the way, another disk, what can't be read.
// A top entry where no version goes and nothing is named stays as "not this cache's own", unless it holds
// nothing but folders (a group whose downloads were cleared): then it is neither named nor a unit. Past its
// bound the walk stops and names the top entry; what it took before that goes.
GlobalCacheOwnership::Sorting sort(const QString& repository, const QString& top);

} // namespace GlobalCacheMavenVersions

} // namespace vellumtide
