#pragma once

#include <QString>

namespace vellumtide::test {

// The application's stand-in for a batch to the Trash cut short (tests/helpers/trash_helper.cpp).
QString trashHelper();

} // namespace vellumtide::test
