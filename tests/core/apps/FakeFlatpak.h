#pragma once

#include "support/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace vellumtide::test {

// The fake flatpak (tests/fakes/flatpak) in a tools folder, with no application installed until a test
// installs one. Its FAKE_FLATPAK_* variables are cleared again on destruction.
class FakeFlatpak {
public:
    explicit FakeFlatpak(FakeTools& tools)
    {
        tools.add(QStringLiteral("flatpak"),
            "exec /usr/bin/python3 '" + QByteArray(MOSSGATE_FAKES_DIR) + "/flatpak' \"$@\"\n");
        qputenv("FAKE_FLATPAK_APPS", QFile::encodeName(m_state.filePath(QStringLiteral("apps.json"))));
        qputenv("FAKE_FLATPAK_LOG", QFile::encodeName(m_state.filePath(QStringLiteral("flatpak.log"))));
    }
    ~FakeFlatpak()
    {
        for (const char* variable : { "FAKE_FLATPAK_APPS", "FAKE_FLATPAK_LOG", "FAKE_FLATPAK_SCENARIO" })
            qunsetenv(variable);
    }
    FakeFlatpak(const FakeFlatpak&) = delete;
    FakeFlatpak& operator=(const FakeFlatpak&) = delete;

    // Lists the application as installed, deployed in `folder` (which the fake deletes on uninstall).
    void install(const QString& id, const QString& name, const QString& version, const QString& installation,
        const QString& folder)
    {
        QJsonArray apps = installed();
        apps.append(QJsonObject { { "application", id }, { "name", name }, { "version", version },
            { "branch", "stable" }, { "installation", installation },
            { "size", QString::fromUtf8("1.5\u00a0MB") }, { "folder", folder } });
        QFile file(m_state.filePath(QStringLiteral("apps.json")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(QJsonDocument(apps).toJson());
    }

    // Deploys the application into <installationFolder>/app/<id> with a program of `bytes`, as flatpak lays
    // it out, and lists it; returns that folder.
    QString deploy(const QString& id, const QString& name, const QString& version,
        const QString& installation, const QString& installationFolder, qint64 bytes)
    {
        const QString folder = installationFolder + "/app/" + id;
        const QString program = folder + "/x86_64/stable/active/files/bin/program";
        QDir().mkpath(QFileInfo(program).path());
        QFile file(program);
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(bytes, 'x'));
        install(id, name, version, installation, folder);
        return folder;
    }

    // "fail" or "polkit-denied" (see the fake).
    void scenario(const char* name) { qputenv("FAKE_FLATPAK_SCENARIO", name); }

    // The argument lists flatpak was run with, in order.
    QList<QStringList> runs() const
    {
        QList<QStringList> argvs;
        QFile file(m_state.filePath(QStringLiteral("flatpak.log")));
        if (!file.open(QIODevice::ReadOnly)) return argvs;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                argvs.append(QJsonDocument::fromJson(line).object().value("argv").toVariant().toStringList());
        return argvs;
    }

private:
    QJsonArray installed() const
    {
        QFile file(m_state.filePath(QStringLiteral("apps.json")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array()
                                              : QJsonArray();
    }

    QTemporaryDir m_state;
};

} // namespace vellumtide::test
