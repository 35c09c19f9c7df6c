#pragma once

#include "footprint/DevToolUsage.h"
#include "footprint/EnvironmentDirectory.h"

#include <QList>
#include <QString>

#include <stop_token>

namespace vellumtide {

// What Docker, local AI models and Android keep in a home folder, never counting a folder that is, holds
// or lies inside a global developer cache (those are shown as caches), one its tool's page refuses to
// read (a models folder or an SDK at a user folder or the projects folder), one a setting names away from
// the tool's own place that holds nothing the tool keeps (another program's folder), nor the same bytes
// twice.
namespace DevToolFootprint {

// One folder to measure.
struct Location {
    DevToolArea area = DevToolArea::docker;
    QString label;
    // As located, links not resolved: what the component shows.
    QString url;
    // Links resolved and "." and ".." removed: what is compared and measured.
    QString resolved;

    bool operator==(const Location&) const = default;
};

// The tools' folders that exist under `home` (or where `environment` points), in area order and, within
// an area, in the order they are looked for. Reads the file system but measures nothing, so a caller can
// measure the folders in parallel afterwards.
QList<Location> locations(const QString& home, const EnvironmentMap& environment);

// The component a location gives: its folder's allocated bytes, 0 when measuring fails or `stop` ends it.
// Blocks for the walk.
DevToolComponent measured(const Location& location, std::stop_token stop = {});

// The components grouped into one usage per area, in area order, each keeping the order given. Areas
// without a component are left out.
QList<DevToolUsage> usages(const QList<Location>& locations, const QList<DevToolComponent>& components);

} // namespace DevToolFootprint

} // namespace vellumtide
