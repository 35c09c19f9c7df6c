#pragma once

#include "base/ProcessResult.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace mossgate {

// Whether a key-based ssh login to a server works, as one line for the user: "Connected" or why not.
namespace ConnectionTest {

inline constexpr double defaultTimeout = 20;
inline constexpr int shownErrorLength = 90; // user-perceived characters of ssh's complaint

// Why `user` or `host` must not reach ssh, as the status to show; nothing when both may. On top of the
// archive's check (no empty field, no leading '-', no '@' in the user, no control characters), a blank in
// either or a ':' in the user would name another account or host.
std::optional<QString> refusal(const QString& user, const QString& host);

// ssh's arguments for logging in to `target` (user@host) in batch mode and running "echo OK".
QStringList arguments(const QString& target);

// The status for ssh's answer; no result when ssh could not be started or did not end in time.
QString status(const QString& target, const std::optional<vellumtide::ProcessResult>& result);

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int count);

// Runs the test with ssh from ToolPaths, blocking until ssh ends, `timeout` seconds pass or `stop` is
// requested (ssh's process group is then ended). Call it off the main thread.
QString run(const QString& user, const QString& host, double timeout, std::stop_token stop);

} // namespace ConnectionTest

} // namespace mossgate
