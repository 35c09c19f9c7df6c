#pragma once

#include "docker/DockerSnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The readers of what docker reports about its disk use. Pure functions; safe on any thread.
namespace vellumtide::DockerService {

// One element of a report section: each key's value as text (null values left out).
using ReportRow = QHash<QString, QString>;

// The verbose report ("system df -v" as JSON): the images, containers and volumes, sorted, and the
// build cache folded into one summary; `imageTotalBytes` stays absent. A section that is not an array
// of objects reads as empty. Throws an Error in words when the output is not JSON, and
// DockerServiceError::commandFailed when its top level is not an object.
DockerSnapshot parseSystemDF(const QByteArray& output);

// The image listing ("image ls --no-trunc", a JSON object per line): each image id's
// "repository:tag" names, in line order, each once. Unreadable lines are skipped.
QHash<QString, QStringList> parseImageReferences(const QString& output);

// The short summary ("system df", a JSON object per line): the size of the first "Images" line with a
// text size, or absent when there is none.
std::optional<qint64> parseImagesTotal(const QString& output);

// Each image's parent id from "image inspect"'s JSON array (its "Id" and "Parent"), keyed by the image's
// id; an image without a parent maps to an empty text. Elements it can't read are skipped; a text that is
// no array gives none.
QHash<QString, QString> parseImageParents(const QString& output);

// The sizes of an image's layers from "image history --human=false" (a JSON object per line, its "Size"
// in bytes), newest first, the empty ones (a step that changed no file) left out. Unreadable lines are
// skipped.
QList<qint64> parseLayerSizes(const QString& output);

// How much of an image's layers the build cache keeps too: the layers whose size reads as that of a shared
// entry of the cache, each entry matched to one layer at most. The report links no entry to a layer and
// writes sizes to three digits, so a layer of like size may be taken for one the cache keeps: the figure
// errs on the side of keeping.
qint64 bytesKeptByBuildCache(const QList<qint64>& layerBytes, QList<qint64> sharedEntryBytes);

DockerImage parseImage(const ReportRow& row);
DockerContainer parseContainer(const ReportRow& row);
DockerVolume parseVolume(const ReportRow& row);

} // namespace vellumtide::DockerService
