#pragma once

#include <QByteArray>
#include <QString>

namespace vellumtide {

// What a finished child process left behind. Any exit code is a normal result; judging it is the caller's
// job.
struct ProcessResult {
    // The exit status of a child that exited, or the number of the signal that ended it (15 after SIGTERM).
    int exitCode = 0;
    // Everything the child wrote to standard output, in full. (Named so because stdout is a C macro.)
    QByteArray standardOutput;
    // Everything the child wrote to standard error, in full.
    QByteArray standardError;

    // Standard output decoded as UTF-8; every invalid sequence becomes U+FFFD, so decoding never fails.
    QString outputText() const { return QString::fromUtf8(standardOutput); }
    // Standard error decoded like outputText().
    QString errorText() const { return QString::fromUtf8(standardError); }

    bool operator==(const ProcessResult&) const = default;
};

} // namespace vellumtide
