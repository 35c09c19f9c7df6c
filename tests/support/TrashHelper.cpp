/*
 * Returns text fixed at compile time by the MOSSGATE_TRASH_HELPER macro.
 */
#include "support/TrashHelper.h"

namespace vellumtide::test {

QString trashHelper()
{
    return QStringLiteral(MOSSGATE_TRASH_HELPER);
}

} // namespace vellumtide::test
