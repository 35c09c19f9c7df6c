/*
 * Opens settings files by identifier and gives callers a checked save and a way to keep values
 * that did not decode. Callers own the QSettings returned by domain() and pass it back to save()
 * and setAside().
 */
#include "base/UserDefaults.h"

#include "base/StoredFile.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

namespace vellumtide::UserDefaults {

std::unique_ptr<QSettings> domain(const QString& identifier)
{
#ifdef Q_OS_MACOS
    const QString file
        = QDir::homePath() + QStringLiteral("/Library/Preferences/") + identifier + QStringLiteral(".plist");
    return std::make_unique<QSettings>(file, QSettings::NativeFormat);
#else
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return std::make_unique<QSettings>(
        config + QLatin1Char('/') + identifier + QStringLiteral(".ini"), QSettings::IniFormat);
#endif
}

std::unique_ptr<QSettings> standard()
{
    return domain(QString::fromLatin1(currentIdentifier));
}

void save(QSettings& defaults, const QString& what)
{
    // QSettings holds changes in memory and reports a failed write only through its status, so the
    // sync has to come before the check.
    defaults.sync();
    if (defaults.status() != QSettings::NoError)
        throw StoredFile::WriteError(QStringLiteral("Could not save %1. Nothing was changed.").arg(what), 0);
}

QString setAside(QSettings& defaults, const QString& key)
{
    const QVariant stored = defaults.value(key);
    const QString prefix = key + QStringLiteral(".unreadable-");
    // Reusing an equal copy keeps repeated calls for the same bad value from piling up keys. The
    // value under the original key is left in place.
    for (const QString& earlier : defaults.allKeys())
        if (earlier.startsWith(prefix) && defaults.value(earlier) == stored) return earlier;
    const QString stamped
        = prefix + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // Another value set aside within the same second keeps its key.
    QString aside = stamped;
    for (int attempt = 1; defaults.contains(aside); ++attempt)
        aside = stamped + u'-' + QString::number(attempt);
    defaults.setValue(aside, stored);
    defaults.sync();
    return aside;
}

} // namespace vellumtide::UserDefaults
