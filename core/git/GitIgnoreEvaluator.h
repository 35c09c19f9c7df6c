#pragma once

#include "git/GitClient.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellumtide::GitIgnoreEvaluator {

// Of `candidates` (paths inside the repository at `folder`), those that git's ignore rules exclude, each
// written exactly as given, so callers compare them with their own paths. Never throws: an empty list (git
// does not run), no ignored candidate, and any git failure (launch, time limit, stop, error) all give the
// empty set; a failure never marks anything as ignored.
// `filterDrivers` are the repository's, to switch off (GitClient::run).
QSet<QString> checkIgnore(const QStringList& candidates, const QString& folder, std::stop_token stop = {},
    double timeout = GitClient::defaultTimeout, const QStringList& filterDrivers = {});

// The ignored entries git lists in `folder` (relative to it as git writes them; a folder ends in "/" and is
// listed once, not its contents), in git's order, minus every entry that is, or lies in, a folder whose name
// the artifact catalog knows (built-in or user rule, any tier). Never throws; nothing when git gives no
// answer (not a repository, a failure, a time limit or a stop), which is not the same as an empty list.
std::optional<QStringList> ignoredFolders(const QString& folder, std::stop_token stop = {},
    double timeout = GitClient::defaultTimeout, const QStringList& filterDrivers = {});

// Whether a name on the relative path `entry` is one the artifact catalog knows.
bool liesInKnownFolder(const QString& entry);

} // namespace vellumtide::GitIgnoreEvaluator
