#pragma once

#include "docker/DockerService.h"

#include "support/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace vellumtide::test {

// The fake docker client (tests/fakes/docker) in a tools folder of its own, with a fresh state folder.
// It answers from the recorded outputs in tests/data/docker and logs every invocation's arguments.
// Behaviours are chosen with its FAKE_DOCKER_* variables, which are cleared again on destruction.
class FakeDocker {
public:
    FakeDocker()
    {
        m_path = m_tools.add(QStringLiteral("docker"),
            "exec /usr/bin/python3 '" + QByteArray(MOSSGATE_FAKES_DIR) + "/docker' \"$@\"\n");
        set("FAKE_DOCKER_STATE", m_state.path());
    }
    ~FakeDocker()
    {
        // A command told to hang waits for this, so none outlives its test, whatever its bound was.
        QFile released(QDir(m_state.path()).filePath(QStringLiteral("released")));
        released.open(QIODevice::WriteOnly);
        for (const QByteArray& variable : m_variables)
            qunsetenv(variable.constData());
    }
    FakeDocker(const FakeDocker&) = delete;
    FakeDocker& operator=(const FakeDocker&) = delete;

    void set(const char* variable, const QString& value)
    {
        qputenv(variable, value.toUtf8());
        m_variables.append(variable);
    }

    const QString& path() const { return m_path; }

    // Answers from the recording of images built on one another (see RecordedDocker::base).
    void useImagesWithParents()
    {
        set("FAKE_DOCKER_REPORT", QStringLiteral("system-df-v-parents.json"));
        set("FAKE_DOCKER_IMAGES", QStringLiteral("image-ls-parents.jsonl"));
        set("FAKE_DOCKER_INSPECT", QStringLiteral("image-inspect-parents.json"));
    }

    // The service's setup for this fake. Its time limits are long enough that no answer meets them on a
    // busy machine; a test of a hang shortens only the limit of the command it hangs, which never answers
    // before its test ends, so that limit is always the one met.
    DockerService::Setup setup() const
    {
        constexpr double seconds = 60;
        return { .candidates = QStringList { m_path },
            .versionTimeout = seconds,
            .contextTimeout = seconds,
            .reportTimeout = seconds,
            .itemTimeout = seconds,
            .pruneTimeout = seconds,
            .systemRoot = systemRoot(),
            .stop = {} };
    }

    // The folder the service reads as the system's root, to tell how an engine starts: empty (no service
    // manager knows one) until a test fills it.
    QString systemRoot() const { return QDir(m_state.path()).filePath(QStringLiteral("system-root")); }

    // Every invocation's arguments, in order.
    QList<QStringList> invocations() const
    {
        QFile log(QDir(m_state.path()).filePath(QStringLiteral("argv.log")));
        QList<QStringList> list;
        if (!log.open(QIODevice::ReadOnly)) return list;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            QStringList arguments;
            for (const QJsonValue& argument : QJsonDocument::fromJson(line).array())
                arguments.append(argument.toString());
            list.append(arguments);
        }
        return list;
    }

    // The invocations of commands that change something (start, stop and the removals).
    QList<QStringList> changes() const
    {
        static const QStringList changing { "start", "stop", "rm", "rmi", "volume", "builder" };
        QList<QStringList> list;
        for (const QStringList& arguments : invocations())
            if (!arguments.isEmpty() && changing.contains(arguments.first())) list.append(arguments);
        return list;
    }

private:
    FakeTools m_tools;
    QTemporaryDir m_state;
    QString m_path;
    QList<QByteArray> m_variables;
};

// The ids of the recorded snapshot (tests/data/docker/system-df-v.json).
namespace RecordedDocker {
inline const QString webImage
    = QStringLiteral("sha256:4b5e57f6eb2f42b9039b3d1e13929295f231749c510cbe341cd68036d9af97e2");
inline const QString danglingImage
    = QStringLiteral("sha256:4ca2d821beb2180774b4d96011ad6855c4e75d3e628c413c5a8751a6d7cff082");
inline const QString anonymousVolume
    = QStringLiteral("34c41fbdc29212b80cc168444d4e46cec0a550d26c43ab3e10e8b51af73190b1");

// The recording of images built on one another (system-df-v-parents.json): "base:1" is the parent of
// "worker:1" and, through a step of its build that no listing shows, of "app:1", which a container
// uses; "old:1" stands alone.
inline const QString baseImage
    = QStringLiteral("sha256:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
inline const QString buildStepImage
    = QStringLiteral("sha256:5555555555555555555555555555555555555555555555555555555555555555");
} // namespace RecordedDocker

} // namespace vellumtide::test
