#pragma once

#include "archive/ArchiveService.h"
#include "trash/TrashService.h"

#include <QString>

#include <optional>

namespace vellumtide {

// The end of an archive whose copy is verified and bears its name, the same for every destination.
namespace ArchiveCompletion {

// Why an archive could not end, and whether the archive list holds its copy: one it does not hold stays
// recorded as a placement in progress, which the next archive to its place or the next start finishes
// or takes back, so that it never blocks a retry.
struct Failure {
    QString message;
    bool recorded = false;
};

// Has `record` write the archive down with what the list beside the copy keeps, then moves `original`
// to the Trash: a copy that nothing records is never left as the only trace of a project. Nothing when
// both went well; else the failure in words, naming the copy by `copy` and saying where the original is.
std::optional<Failure> recordAndTrash(const RecordArchive& record, const KeptBeside& kept,
    const TrashService::Item& original, const QString& copy, const TrashService::Steps& steps = {});

// The refusal of a copy whose place already holds something under its name (`where`), with the way on.
QString nameTaken(const QString& where);

} // namespace ArchiveCompletion

} // namespace vellumtide
