#pragma once

#include "support/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

namespace vellumtide::test {

// The fake brew (tests/fakes/brew) as the tools folder's brew (a folder of its own, or one it shares with
// other fakes), logging to a fresh file. Its FAKE_BREW_* variables are cleared again on destruction.
class FakeBrew {
public:
    FakeBrew()
        : m_ownTools(std::in_place)
        , m_tools(*m_ownTools)
    {
        install();
    }
    explicit FakeBrew(FakeTools& tools)
        : m_tools(tools)
    {
        install();
    }
    ~FakeBrew()
    {
        for (const QByteArray& variable : m_variables)
            qunsetenv(variable.constData());
    }
    FakeBrew(const FakeBrew&) = delete;
    FakeBrew& operator=(const FakeBrew&) = delete;

    void set(const char* variable, const QString& value)
    {
        qputenv(variable, value.toUtf8());
        m_variables.append(variable);
    }

    const QString& path() const { return m_path; }

    // One record per invocation, then the records the scenario added (a grandchild's id).
    QList<QJsonObject> log() const
    {
        QFile file(m_log.filePath(QStringLiteral("brew.log")));
        QList<QJsonObject> records;
        if (!file.open(QIODevice::ReadOnly)) return records;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) records.append(QJsonDocument::fromJson(line).object());
        return records;
    }

    // Whether a live process is still in the group of the first invocation after a second's grace
    // (a killed one takes a moment to go). Zombies don't count: here nobody may reap an orphan.
    bool groupIsAlive() const
    {
        const QList<QJsonObject> records = log();
        if (records.isEmpty()) return false;
        const int group = records.first().value("pgid").toInt();
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (!hasLiveMember(group)) return false;
            QThread::msleep(20);
        }
        return true;
    }

private:
    void install()
    {
        m_path = m_tools.add(QStringLiteral("brew"),
            "exec /usr/bin/python3 '" + QByteArray(MOSSGATE_FAKES_DIR) + "/brew' \"$@\"\n");
        set("FAKE_BREW_LOG", m_log.filePath(QStringLiteral("brew.log")));
    }

    static bool hasLiveMember(int group)
    {
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat("/proc/" + entry + "/stat");
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = stat.readAll();
            // pid (comm) state ppid pgrp ...; comm may hold spaces, so read after its closing parenthesis.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z") return true;
        }
        return false;
    }

    std::optional<FakeTools> m_ownTools;
    FakeTools& m_tools;
    QTemporaryDir m_log;
    QString m_path;
    QByteArrayList m_variables;
};

} // namespace vellumtide::test
