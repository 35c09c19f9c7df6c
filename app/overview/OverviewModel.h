#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace mossgate {

// The developer tools whose footprint the overview measures.
enum class DevToolArea { docker, aiModels, android };

// One measured folder of a tool ("Ollama" and its models folder).
struct DevToolComponent {
    QString label;
    QString url;
    qint64 bytes = 0;
    bool operator==(const DevToolComponent&) const = default;
};

// The measured footprint of one tool.
struct DevToolUsage {
    DevToolArea area;
    qint64 bytes = 0;
    // At most one per label.
    QList<DevToolComponent> components;

    qint64 totalBytes() const { return bytes; }
    bool operator==(const DevToolUsage&) const = default;
};

// The capacity of the home volume.
struct DiskSpace {
    qint64 total = 0;
    qint64 available = 0;
    bool operator==(const DiskSpace&) const = default;
};

// The overview page's model: the developer tools' footprints and the home volume's capacity.
class OverviewModel : public QObject {
    Q_OBJECT
public:
    // `home` is the folder under which it measures.
    explicit OverviewModel(QString home, QObject* parent = nullptr);

    // Measures again; the future ends when the results are stored.
    QFuture<void> refresh();

    const QList<DevToolUsage>& tools() const { return m_tools; }
    // Absent until the first measurement, and after one that failed.
    const std::optional<DiskSpace>& disk() const { return m_disk; }
    bool hasLoaded() const { return m_hasLoaded; }
    const QString& home() const { return m_home; }

    // The first measured usage of `area`; none before the first measurement or when the tool has
    // nothing on disk.
    std::optional<DevToolUsage> usage(DevToolArea area) const;

Q_SIGNALS:
    void changed();

private:
    QString m_home;
    QList<DevToolUsage> m_tools;
    std::optional<DiskSpace> m_disk;
    bool m_hasLoaded = false;
};

} // namespace mossgate
