#pragma once

#include "agents/AgentLocations.h"
#include "agents/CodexTransaction.h"
#include "agents/RelinkReport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace vellumtide {

namespace relink {
struct FileEdit;
}

// What a relink is about to rewrite, kept before its first write: the bytes of every outside file it
// replaces and the Codex values it changes. Its undo finds the backup again from the relink's report and
// its two paths, and puts back exactly what that relink changed; a failed commit puts back everything.
//
// Kept in "relink-backups" beside the folder ledger, one folder (0700) per relink with the copies (0600):
// the Claude configuration file holds sign-in tokens. Everything is synced to disk before it is used.
// A backup goes once its relink is undone or can no longer be; none is kept longer than 30 days: those
// older go at start-up (pruneExpired) and before every new backup.
class RelinkBackup {
public:
    struct File {
        QString path;
        bool isDesktopSession = false;
        QByteArray before; // the bytes the relink began from
        QByteArray afterHash; // SHA-256 of the bytes it wrote
    };

    // The reason in words when the backup could not be made whole.
    static std::variant<RelinkBackup, QString> create(const AgentLocations& locations, const QString& from,
        const QString& to, const QList<relink::FileEdit>& edits, const QList<CodexRow>& rows);
    // The backup of the relink from `from` to `to` that returned `report`.
    static std::optional<RelinkBackup> find(
        const AgentLocations& locations, const RelinkReport& report, const QString& from, const QString& to);

    // Removes the backup of that relink, and those of the same paths whose relink was cut short before
    // it recorded a report: none of them can be undone any more.
    static void forget(
        const AgentLocations& locations, const RelinkReport& report, const QString& from, const QString& to);

    // Removes every backup made more than 30 days ago, undone or not.
    static void pruneExpired(const AgentLocations& locations);

    // Records the relink's final report, by which find() knows this backup (until then it holds none, so
    // the backup of a relink cut short is never taken for another's). False when it could not.
    bool seal(const std::optional<RelinkReport>& report);
    void remove();

    const QList<File>& files() const { return m_files; }
    // The kept file of `path`; nothing when the relink did not rewrite it.
    const File* file(const QString& path) const;
    const QList<CodexRow>& rows() const { return m_rows; }

    static QByteArray hash(const QByteArray& bytes);

private:
    QString m_folder;
    QString m_from;
    QString m_to;
    QList<File> m_files;
    QList<CodexRow> m_rows;
};

} // namespace vellumtide
