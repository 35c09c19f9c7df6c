#include "archive/CopyVerification.h"

namespace vellumtide::CopyVerification {

namespace {

// The sums told that the trees differ; lists of their items tell where. When the original now holds
// what the copy holds, it changed after it was read for the copy.
QString firstDifference(const QString& original, const QString& copy, const DestinationDrive& drive,
    std::stop_token stop, const DirectoryOpener& opener)
{
    const auto listed = [&](const QString& folder) {
        return CopyDigest::ofTree(folder, stop, opener, {}, CopyDigest::Detail::Items, drive);
    };
    return listed(original)
        .differenceFrom(listed(copy), drive.keepsModes)
        .value_or(QStringLiteral("the original changed while it was being copied"));
}

} // namespace

Outcome check(const CopyDigest& source, const QString& original, const QString& copy,
    const DestinationDrive& drive, qint64 totalBytes, const ArchiveEventSink& emit, std::stop_token stop,
    const DirectoryOpener& opener)
{
    emit(ArchiveEvents::Verifying { 0, totalBytes });
    const CopyDigest copied = CopyDigest::ofTree(copy, stop, opener, [&](qint64 bytes) {
        emit(ArchiveEvents::Verifying { bytes, totalBytes });
    });
    if (source.sameAs(copied, drive.keepsModes)) return { copied.measure(), std::nullopt };
    return { copied.measure(), firstDifference(original, copy, drive, stop, opener) };
}

} // namespace vellumtide::CopyVerification
