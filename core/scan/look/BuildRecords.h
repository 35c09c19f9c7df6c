#pragma once

#include "scan/look/CMakeBuild.h"
#include "scan/look/ToolRecords.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellumtide {

// The records build tools keep in the folder they build into, read as what they say the tools wrote there.
// Each reads a few files the tool itself keeps at known places, never a walk of the folder.
namespace BuildRecords {

// CMake's build folder at `folder`, and each build kept inside it (one per configuration, board or preset,
// ExternalProject's, a bootloader's, Zephyr's domains), found by their caches (`builds`, as
// `CMakeBuild::inside` gives them) and by the folders the rules change into: the
// outputs of the rules it generated, never their inputs (Ninja's build.ninja, what it includes and each
// configuration's build-<Config>.ninja; Make's build.make targets, which CMakeFiles/Makefile2 runs, and what
// each target's clean step removes); the configure step's outputs (CMakeFiles/Makefile.cmake's; under Ninja,
// where the project's own CMake code writes them); Ninja's .ninja_log each output it built at the time it
// noted for that very output, where the file bears it; an image by the digest ESP-IDF keeps of it
// (`.bin_timestamp`). Lists of names (Make's, the clean lists, an install manifest) name files without
// saying how they were written.
ToolRecords cmake(const QString& folder, const QList<CMakeBuild::Inside>& builds);
ToolRecords cmake(const QString& folder);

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
