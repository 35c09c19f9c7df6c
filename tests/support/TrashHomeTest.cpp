/*
 * The constructor only keeps the relative paths; SetUp makes the folders, after a fatal assertion
 * that the home is valid.
 */
#include "support/TrashHomeTest.h"

#include <utility>

namespace vellumtide::test {

TrashHomeTest::TrashHomeTest(QString rootPath, QString outsidePath)
    : m_rootPath(std::move(rootPath))
    , m_outsidePath(std::move(outsidePath))
{
}

void TrashHomeTest::SetUp()
{
    ASSERT_TRUE(home.isValid());
    root = home.makeDir(m_rootPath);
    if (!m_outsidePath.isEmpty()) outside = home.makeDir(m_outsidePath);
}

} // namespace vellumtide::test
