#pragma once

#include "scan/look/ToolRecords.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vellumtide {

// What a package manager's own records say it installed in the item folder it fills: npm's hidden lockfile
// (node_modules/.package-lock.json) and the project's own lockfile (package-lock.json, yarn.lock,
// bun.lock, bun.lockb), pnpm's .modules.yaml and its store, yarn's .yarn-integrity and .yarn-state.yml name
// the packages of a node_modules; a wheel's RECORD every file pip put in an environment, as it wrote it;
// Composer's installed.json and Go's modules.txt the packages of a vendor folder, Bundler's Gemfile.lock and
// the installed gemspecs the gems in vendor/bundle. A package is named with what proves its files are as
// the install left them: the time of a record the install wrote after them (no file newer), or npm 6's fixed
// time. Reading them costs a file per package manager (a RECORD per installed distribution, a gemspec
// per gem), never a walk.
namespace PackageRecords {

// The records for the item folder at `itemPath`, by its name: a node_modules' packages, named whole, the
// caches they keep in its .cache under their names, and the links in it (a link holds nothing); an
// environment's files, one by one, its site-packages accounted for file by file; a vendor folder's packages
// and gems; Terraform's modules. A node_modules with no package manager's record and no lockfile beside it
// names no package. Empty for a folder no package manager fills.
ToolRecords of(const QString& itemPath);

// The readers of each record's text. Every path they give is below the folder the record describes, with
// '/' separators, plain (no "." or ".." part); what would lie outside it is left out.

// npm's lockfile, hidden or the project's, of any version: v1's nested `dependencies`, v2's and v3's
// `packages`. The package folders below node_modules ("rollup", "rollup/node_modules/fsevents").
QSet<QString> npmPackages(const QByteArray& lockfile);
// yarn classic's lockfile: the packages its entries install, by name, at the top of node_modules.
QSet<QString> yarnPackages(const QByteArray& lockfile);
// bun's text lockfile (JSON with comments and trailing commas): the package folders below node_modules.
QSet<QString> bunPackages(const QByteArray& lockfile);
// bun's binary lockfile (bun.lockb, bun 1.1): the package folders below node_modules its hoisted trees place.
// Nothing for a lockfile of another layout.
QSet<QString> bunBinaryPackages(const QByteArray& lockfile);
// pnpm's .modules.yaml in the node_modules at `itemPath`: its store of packages and those it hoisted.
QSet<QString> pnpmPackages(const QByteArray& modules, const QString& itemPath);
// Composer's vendor/composer/installed.json (1's list, 2's {"packages": […]}): the package folders below
// vendor.
QSet<QString> composerPackages(const QByteArray& installed);
// Go's vendor/modules.txt: the module folders below vendor.
QSet<QString> goModules(const QByteArray& modules);

// A file a wheel's RECORD names, with what the RECORD keeps of how pip wrote it.
struct WheelFile {
    QString below;
    WrittenAs written;

    bool operator==(const WheelFile&) const = default;
};

// A wheel's RECORD in the environment at `itemPath`, whose site-packages is at `sitePackages` below it;
// `recordTime` is the RECORD's own modification time (nanoseconds since the epoch), written after the files
// it names.
QList<WheelFile> wheelFiles(
    const QByteArray& record, const QString& sitePackages, const QString& itemPath, qint64 recordTime);

} // namespace PackageRecords

} // namespace vellumtide
