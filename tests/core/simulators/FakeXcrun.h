#pragma once

#include "support/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace vellumtide::test {

// The fake xcrun (tests/fakes/xcrun) in the tools folder, answering from a copy of one recorded Xcode's
// JSON (tests/data/simulators/<recording>) that its deletions change. Every call's argv is logged.
class FakeXcrun {
public:
    explicit FakeXcrun(const QString& recording = QStringLiteral("xcode16"))
    {
        const QDir recorded(QStringLiteral(MOSSGATE_TEST_DATA_DIR "/simulators/") + recording);
        for (const QString& name : recorded.entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(recorded.filePath(name), m_state.filePath(name)));
        if (qEnvironmentVariableIsSet(stateVariable)) m_previous = qgetenv(stateVariable);
        qputenv(stateVariable, QFile::encodeName(m_state.path()));
        m_tools.add(QStringLiteral("xcrun"), "exec /usr/bin/python3 '" MOSSGATE_FAKES_DIR "/xcrun' \"$@\"\n");
    }
    ~FakeXcrun()
    {
        if (m_previous)
            qputenv(stateVariable, *m_previous);
        else
            qunsetenv(stateVariable);
    }
    FakeXcrun(const FakeXcrun&) = delete;
    FakeXcrun& operator=(const FakeXcrun&) = delete;

    // Every call so far, the words of its argv joined by spaces.
    QStringList calls() const
    {
        QFile log(m_state.filePath(QStringLiteral("calls.log")));
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void clearCalls() const { QFile::remove(m_state.filePath(QStringLiteral("calls.log"))); }
    void clearRules()
    {
        m_rules = {};
        QFile::remove(m_state.filePath(QStringLiteral("rules.json")));
    }

    // Calls whose argv starts with `prefix` exit with `code` after writing `standardError`.
    void fail(const QString& prefix, const QString& standardError, int code = 1)
    {
        QJsonObject failures = m_rules.value(QLatin1String("fail")).toObject();
        failures.insert(prefix, QJsonObject { { "stderr", standardError }, { "code", code } });
        setRule(QStringLiteral("fail"), failures);
    }
    void hang(const QString& prefix) { appendRule(QStringLiteral("hang"), prefix); }
    void printGarbage(const QString& prefix) { appendRule(QStringLiteral("garbage"), prefix); }
    // A deletion of this runtime leaves it listed for `listings` more listings, then it is gone.
    void goneAfter(const QString& runtimeID, int listings)
    {
        deletion(runtimeID, { { "goneAfter", listings } });
    }
    void neverGone(const QString& runtimeID) { deletion(runtimeID, { { "never", true } }); }
    void deletionFails(const QString& runtimeID, const QString& message)
    {
        deletion(runtimeID, { { "error", message } });
    }
    // Gives the device `udid` another name in what "simctl list -j devices" answers.
    void renameDevice(const QString& udid, const QString& name) { setDeviceField(udid, "name", name); }
    // Gives the device `udid` another data folder in what "simctl list -j devices" answers.
    void setDataPath(const QString& udid, const QString& path) { setDeviceField(udid, "dataPath", path); }

private:
    void setDeviceField(const QString& udid, const char* key, const QString& value)
    {
        QFile file(m_state.filePath(QStringLiteral("devices.json")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject listing = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonObject byRuntime = listing.value(QLatin1String("devices")).toObject();
        for (auto runtime = byRuntime.begin(); runtime != byRuntime.end(); ++runtime) {
            QJsonArray devices = runtime.value().toArray();
            for (auto device = devices.begin(); device != devices.end(); ++device) {
                QJsonObject record = device->toObject();
                if (record.value(QLatin1String("udid")).toString() != udid) continue;
                record.insert(QLatin1String(key), value);
                *device = record;
            }
            *runtime = devices;
        }
        listing.insert(QStringLiteral("devices"), byRuntime);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(listing).toJson());
    }

    static constexpr char stateVariable[] = "FAKE_XCRUN_STATE";

    void deletion(const QString& runtimeID, const QJsonObject& rule)
    {
        QJsonObject deletions = m_rules.value(QLatin1String("delete")).toObject();
        deletions.insert(runtimeID, rule);
        setRule(QStringLiteral("delete"), deletions);
    }
    void appendRule(const QString& key, const QString& prefix)
    {
        QJsonArray prefixes = m_rules.value(key).toArray();
        prefixes.append(prefix);
        setRule(key, prefixes);
    }
    void setRule(const QString& key, const QJsonValue& value)
    {
        m_rules.insert(key, value);
        QFile file(m_state.filePath(QStringLiteral("rules.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(m_rules).toJson());
    }

    QTemporaryDir m_state;
    FakeTools m_tools;
    QJsonObject m_rules;
    std::optional<QByteArray> m_previous;
};

} // namespace vellumtide::test
