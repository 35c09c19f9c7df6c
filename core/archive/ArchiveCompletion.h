#pragma once

#include "archive/ArchiveService.h"
#include "trash/TrashService.h"

#include <QString>

#include <optional>

namespace vellumtide {

// The end of an archive whose copy is verified and bears its name, the same for every destination.
namespace ArchiveCompletion {

// Has `record` write the archive down with what the list beside the copy keeps, then moves `original`
// to the Trash: a copy that nothing records is never left as the only trace of a project. Nothing when
// both went well; else the failure in words, naming the copy by `copy` and saying where the original is.
std::optional<QString> recordAndTrash(const RecordArchive& record, const KeptBeside& kept,
    const TrashService::Item& original, const QString& copy, const TrashService::Steps& steps = {});

} // namespace ArchiveCompletion

} // namespace vellumtide
