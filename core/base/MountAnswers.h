#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <stop_token>

namespace vellumtide {

// Whether a mount point answers (a stopped FUSE daemon, a dead network share never does): its entries
// are listed on a thread of its own, within a bound. While an earlier listing of the same folder has not
// come back, a caller waits for that one instead of starting another, and only for what is left of the
// bound since it began: a mount that never answers holds one thread however often it is asked, and is
// waited for once.
namespace MountAnswers {

// The names in `folder` (without "." and ".."); nothing when it did not answer within `timeout` seconds
// or `stop` was asked. A folder that can't be opened answers, with no
// names: the file system gave an answer.
std::optional<QList<QByteArray>> names(const QByteArray& folder, double timeout, std::stop_token stop = {});

// The names in each of `folders`, in their order, as `names` gives them; all are asked at once, so that
// several drives that do not answer cost one bound, not one each.
QList<std::optional<QList<QByteArray>>> namesInEach(
    const QList<QByteArray>& folders, double timeout, std::stop_token stop = {});

} // namespace MountAnswers

} // namespace vellumtide
