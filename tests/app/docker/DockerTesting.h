#pragma once

#include "docker/DockerModel.h"
#include "services/ToastCenter.h"

#include "core/docker/FakeDocker.h"
#include "support/RecordingOpener.h"

#include <QFuture>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace mossgate::test {

inline bool finishes(const QFuture<void>& future)
{
    return QTest::qWaitFor([&future] { return future.isFinished(); }, 20'000);
}

// The counts phrase as this locale writes a list.
inline QString listed(const QStringList& parts)
{
    return QLocale().createSeparatedList(parts);
}

inline const char* const desktopPlatform = "Docker Desktop 4.41.2 (191736)";

// A Docker model over the fake client (quick engine checks), with a recorded
// opener and, when `desktop` is set, an installed Docker Desktop.
class DockerFixture : public testing::Test {
protected:
    std::unique_ptr<DockerModel> makeModel(const QStringList& arguments = {})
    {
        DockerModelOptions options;
        options.service = docker.setup();
        options.service.reportTimeout = reportTimeout;
        options.findDockerDesktop = [this] { return desktop; };
        options.opener = opener;
        options.engineChecks = 3;
        options.engineCheckIntervalMs = 10;
        return std::make_unique<DockerModel>(&toasts, QStringList { "Mossgate_Clean" } + arguments, options);
    }

    // Every invocation of a command whose first argument is `first`.
    qsizetype runsOf(const QString& first) const
    {
        qsizetype count = 0;
        for (const QStringList& arguments : docker.invocations())
            count += !arguments.isEmpty() && arguments.first() == first;
        return count;
    }

    QString toast() const { return toasts.current() ? toasts.current()->message : QString(); }

    double reportTimeout = 60; // a test of a hanging report shortens it
    vellumtide::test::FakeDocker docker;
    ToastCenter toasts;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::optional<QString> desktop;
};

} // namespace mossgate::test
