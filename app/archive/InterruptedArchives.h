#pragma once

#include "archive/CopiesInProgress.h"

#include <QObject>
#include <QString>

#include <functional>

namespace mossgate {

// The hidden copies that archives cut short (a crash, a kill) left behind are removed at start-up, and
// the user hears of it once.
namespace InterruptedArchives {

using CleanUp = std::function<vellumtide::CopiesInProgress::Cleanup()>;
using Tell = std::function<void(const QString& text)>;

// Runs `cleanUp` on a worker (a server may be slow to answer) and, back on `context`'s thread, gives
// `notice` one line naming what was removed or taken back and each restore kept, and `alert` one naming,
// with full path and size, each copy that could not be removed, each that an earlier version left, each
// whole copy kept that the archive list does not hold and each placement on a server that could be
// neither finished nor taken back. Says nothing when there was nothing to do.
void start(QObject* context, CleanUp cleanUp, Tell notice, Tell alert);

// The notice's and the alert's texts for a clean-up; empty when there is nothing to say.
QString noticeText(const vellumtide::CopiesInProgress::Cleanup& cleanup);
QString alertText(const vellumtide::CopiesInProgress::Cleanup& cleanup);

} // namespace InterruptedArchives

} // namespace mossgate
