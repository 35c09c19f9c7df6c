#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// One image of the engine, identified by `id`.
struct DockerImage {
    QString id {}; // as the disk-usage report gives it
    QString repository {}; // "<none>" for an image without a name
    QString tag {}; // may be "<none>"
    std::optional<QDateTime> createdAt {};
    qint64 sizeBytes = 0;
    // The part of sizeBytes only this image holds, what its removal frees: neither another image nor the
    // build cache shares it.
    qint64 uniqueBytes = 0;
    qint64 containerCount = 0;
    // Every "repository:tag" naming this id, each once, in the order of the image listing; empty for an
    // image without a name or when the listing was not available.
    QStringList references {};
    // How many other images of the report are built on this one, as the engine records an image's parent
    // (the classic builder does; 0 when the engine's details were not available). Docker keeps such an
    // image when it is removed and only takes its name.
    qint64 childImageCount = 0;

    // "repository:tag" (even for a "<none>" tag); for a dangling image, its id without "sha256:", cut to
    // 12 characters.
    QString displayName() const;
    bool isDangling() const { return repository == QLatin1String("<none>"); }
    // The names removed together with the first one.
    qsizetype extraReferenceCount() const { return references.isEmpty() ? 0 : references.size() - 1; }
    // Neither a container nor another image stands on it.
    bool isUnused() const { return containerCount == 0 && childImageCount == 0; }

    bool operator==(const DockerImage&) const = default;
};

} // namespace vellumtide
