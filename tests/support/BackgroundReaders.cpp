/*
 * Waits up to 30 seconds for Qt's global thread pool to finish its work.
 */
#include "support/BackgroundReaders.h"

#include <QThreadPool>

namespace vellumtide::test {

void waitForBackgroundReaders()
{
    QThreadPool::globalInstance()->waitForDone(30'000);
}

} // namespace vellumtide::test
