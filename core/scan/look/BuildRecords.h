#pragma once

#include "scan/look/ToolRecords.h"

#include <QString>

namespace vellumtide {

// The records build tools keep in the folder they build into, read as what they say the tools wrote there.
// Each reads a few files the tool itself keeps at known places, never a walk of the folder.
namespace BuildRecords {

// CMake's build folder at `folder`: the rules it generated name the outputs of the project's own rules,
// custom commands included (Ninja's build.ninja and what it includes; Make's build.make per target, which
// CMakeFiles/Makefile2 runs, and CMakeFiles/Makefile.cmake, which names what the configure
// step wrote: configure_file's and file(GENERATE)'s outputs); Ninja's .ninja_log every output it built and
// .ninja_deps every file a compile read (a header configure_file wrote).
ToolRecords cmake(const QString& folder);

// A .NET project's bin or obj at `folder`: MSBuild's lists in the project's obj (`*.FileListAbsolute.txt`,
// every file a build wrote in bin and obj; `PublishOutputs.*.txt`, every file a publish wrote), absolute
// paths one per line.
ToolRecords msBuild(const QString& folder);

// A Python project's dist at `folder`: the project's settings name the package, so an archive there named
// `<name>-<version>.tar.gz` (or `.zip`) is the sdist the build made.
ToolRecords pythonSdists(const QString& folder);

} // namespace BuildRecords

} // namespace vellumtide
