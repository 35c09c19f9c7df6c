#pragma once

#include <QStringList>

namespace vellumtide {

// Sorts paths in place, ascending by code point, so a path comes before every path it is a prefix
// of ("/a" < "/a/b" < "/a0"). Stable: equal paths keep their order.
void sortByPath(QStringList& paths);

// The order sortByPath sorts in: whether `a` comes before `b`.
bool precedesByPath(const QString& a, const QString& b);

} // namespace vellumtide
