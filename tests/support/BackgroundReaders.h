#pragma once

namespace vellumtide::test {

// Waits, for a bounded time, for the work a test started off the window's thread (a git state read again
// after a removal, a holder measured again) before the test's folders go: a reader must not see them
// vanish, as libgit2 keeps what it opened when a repository's objects go under it. The bound lets a test
// program end where a read is stuck on a mount that does not answer.
void waitForBackgroundReaders();

} // namespace vellumtide::test
