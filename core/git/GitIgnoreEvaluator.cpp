#include "git/GitIgnoreEvaluator.h"

#include "scan/ArtifactCatalog.h"

#include <algorithm>

namespace vellumtide::GitIgnoreEvaluator {

QSet<QString> checkIgnore(const QStringList& candidates, const QString& folder, std::stop_token stop,
    double timeout, const QStringList& filterDrivers)
{
    if (candidates.isEmpty()) return {};
    QByteArray input;
    for (const QString& candidate : candidates)
        input += candidate.toUtf8() + '\0';
    const std::optional<ProcessResult> result = GitClient::answer(
        { "check-ignore", "--stdin", "-z" }, folder, input, std::move(stop), timeout, filterDrivers);
    if (!result) return {};
    const QStringList ignored = GitClient::entries(result->standardOutput);
    return QSet<QString>(ignored.begin(), ignored.end());
}

std::optional<QStringList> ignoredFolders(
    const QString& folder, std::stop_token stop, double timeout, const QStringList& filterDrivers)
{
    const std::optional<ProcessResult> result = GitClient::answer(
        { "ls-files", "--others", "--ignored", "--exclude-standard", "--directory", "-z" }, folder,
        std::nullopt, std::move(stop), timeout, filterDrivers);
    if (!result) return std::nullopt;
    QStringList kept;
    for (const QString& entry : GitClient::entries(result->standardOutput))
        if (!liesInKnownFolder(entry)) kept.append(entry);
    return kept;
}

bool liesInKnownFolder(const QString& entry)
{
    const QStringList names = entry.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(
        names.begin(), names.end(), [](const QString& name) { return ArtifactCatalog::isKnown(name); });
}

} // namespace vellumtide::GitIgnoreEvaluator
