#pragma once

#include <QByteArray>
#include <QVariant>

namespace vellumtide {

namespace PropertyList {

// Parses a property list in any of the platform's formats (XML or binary). Dictionaries become
// QVariantMap, arrays QVariantList, strings QString, data QByteArray, dates QDateTime (UTC) and
// numbers and booleans the matching scalar. Bytes that are no property list give an invalid QVariant.
QVariant parse(const QByteArray& bytes);

} // namespace PropertyList

} // namespace vellumtide
