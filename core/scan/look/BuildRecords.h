#pragma once

#include "scan/look/ToolRecords.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellumtide {

// The records build tools keep in the folder they build into, read as what they say the tools wrote there.
// Each reads a few files the tool itself keeps at known places, never a walk of the folder.
namespace BuildRecords {

// CMake's build folder at `folder`, and each build kept inside it (ExternalProject's, a bootloader's), found
// by the folders the rules change into: the outputs of the rules it generated, never their inputs (Ninja's
// build.ninja, what it includes and each configuration's build-<Config>.ninja; Make's build.make targets,
// which CMakeFiles/Makefile2 runs, and what each target's clean step removes); the configure step's
// outputs (CMakeFiles/Makefile.cmake's, configure_file's); Ninja's .ninja_log every output it built, each
// as its time says it was written; an install manifest each file it put in the folder, written no later
// than the manifest.
ToolRecords cmake(const QString& folder);

// The value of the entry `name` (`CMAKE_CACHEFILE_DIR:INTERNAL`) in the bytes of a `CMakeCache.txt`.
std::optional<QString> cmakeCacheEntry(const QByteArray& cache, QByteArrayView name);

// A .NET project's bin or obj at `folder`: MSBuild's lists in the project's obj (`*.FileListAbsolute.txt`,
// every file a build wrote in bin and obj; `PublishOutputs.*.txt`, every file a publish wrote), absolute
// paths one per line of the folder the project was built in. They name files and prove nothing of their
// bytes: MSBuild rewrites outputs without rewriting its lists. Where a list names files a build wrote for a
// framework in bin (`Debug/net8.0`), it is the whole account of that place.
ToolRecords msBuild(const QString& folder);

// A Python project's dist at `folder`: the project's settings name the package, so an archive there named
// `<name>-<version>.tar.gz` (or `.zip`) is the sdist the build made.
ToolRecords pythonSdists(const QString& folder);

} // namespace BuildRecords

} // namespace vellumtide
