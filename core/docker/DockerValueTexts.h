#pragma once

#include "docker/DockerContainer.h"
#include "docker/DockerImage.h"
#include "docker/DockerVolume.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// The readers of the value texts docker prints (sizes, dates, counts, labels) and the orders in which
// images, containers and volumes are listed. Pure functions; safe on any thread.
namespace vellumtide::DockerService {

// "1.2GB", "523.4kB", "2.4GB (50%)", "1e+03MB" to bytes; 0 for anything unreadable, for a bare number
// without a unit, and for 2^63 bytes or more.
qint64 parseSize(const QString& text);

// "2024-01-15 10:23:45.123 +0100 CET" to an instant in UTC (fractional seconds dropped); absent when
// unreadable.
std::optional<QDateTime> parseDate(const QString& text);

// A decimal integer ("+2", "-1", " 3 "); 0 when absent or unreadable.
qint64 parseCount(const std::optional<QString>& text);

// "a=1,b=x=y,c" to its keys and values; a later key replaces an earlier one.
QHash<QString, QString> parseLabels(const QString& text);
std::optional<QString> composeProject(const QHash<QString, QString>& labels);

// `left + right`, held at the largest (or smallest) count rather than overflowing.
qint64 saturatingAdd(qint64 left, qint64 right);

// Strict orders for a stable sort: larger unique size first then display name; running first then
// name; larger size first then name. Texts compare by code point after canonical normalisation.
bool imageComesFirst(const DockerImage& left, const DockerImage& right);
bool containerComesFirst(const DockerContainer& left, const DockerContainer& right);
bool volumeComesFirst(const DockerVolume& left, const DockerVolume& right);

} // namespace vellumtide::DockerService
