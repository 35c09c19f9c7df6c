#include "archive/CopyVerification.h"

namespace vellumtide::CopyVerification {

Outcome check(const CopyDigest& source, const QString& copy, qint64 totalBytes, const ArchiveEventSink& emit,
    std::stop_token stop, const DirectoryOpener& opener)
{
    emit(ArchiveEvents::Verifying { 0, totalBytes });
    const CopyDigest copied = CopyDigest::ofTree(copy, stop, opener, [&](qint64 bytes) {
        emit(ArchiveEvents::Verifying { bytes, totalBytes });
    });
    return { copied.measure(), source.differenceFrom(copied) };
}

} // namespace vellumtide::CopyVerification
