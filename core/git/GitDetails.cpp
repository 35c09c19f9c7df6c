/*
 * Supplies the shared details of a folder without a repository, shortens a remote's address for
 * display and hashes details.
 */
#include "git/GitDetails.h"

#include <QStringList>

namespace vellumtide {

const GitDetails& GitDetails::notARepo()
{
    static const GitDetails details {};
    return details;
}

std::optional<QString> GitDetails::remoteDisplayName() const
{
    if (!remoteURL || remoteURL->isEmpty()) return std::nullopt;
    const QString& text = *remoteURL;

    QString path = text;
    bool hostRemoved = false;
    if (const qsizetype scheme = text.indexOf(QLatin1String("://")); scheme >= 0) {
        const QString rest = text.mid(scheme + 3);
        if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
            path = rest.mid(slash + 1);
            hostRemoved = true;
        } else {
            // With no slash after the host there is no path, so the host itself becomes the name.
            path = rest;
        }
    } else if (text.contains(QLatin1Char('@'))) {
        // The scp-like form "git@host:team/app.git" has its path after the first colon.
        if (const qsizetype colon = text.indexOf(QLatin1Char(':')); colon >= 0) {
            path = text.mid(colon + 1);
            hostRemoved = true;
        }
    }

    if (path.endsWith(QLatin1String(".git"))) path.chop(4);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);

    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    // Two pieces are shown only once a host was cut off; a local "/srv/app" gives just "app".
    if (hostRemoved && pieces.size() >= 2)
        return pieces[pieces.size() - 2] + QLatin1Char('/') + pieces.last();
    return pieces.last();
}

size_t qHash(const GitDetails& details, size_t seed)
{
    // An absent branch hashes like an empty one; that is a permitted collision, since equality
    // still tells them apart.
    size_t h = qHashMulti(seed, details.status, details.branch.value_or(QString()),
        details.remoteURL.value_or(QString()),
        details.lastCommitDate ? details.lastCommitDate->toMSecsSinceEpoch() : -1, details.stashCount);
    for (const GitChange& change : details.changes)
        h = qHash(change, h);
    return h;
}

} // namespace vellumtide
