#include "archive/SavedDestination.h"

#include <QUrl>

namespace vellumtide {

namespace {
// The last component of a URL path as Foundation names it: trailing slashes are ignored, and a
// path of slashes only is "/" itself.
QString lastPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0) return path.isEmpty() ? QString() : QStringLiteral("/");
    const qsizetype start = path.lastIndexOf(u'/', end - 1) + 1;
    return path.mid(start, end - start);
}
} // namespace

std::optional<QString> SavedDestination::shareName() const
{
    if (kind != Kind::smb) return std::nullopt;
    const QUrl url(smbURL, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString component = lastPathComponent(url.path(QUrl::FullyDecoded));
    if (component.isEmpty()) return std::nullopt;
    return component;
}

} // namespace vellumtide
