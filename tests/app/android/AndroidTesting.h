/*
 * Gives the Android model and page tests a shared fixture: an Android home, a toast centre,
 * removal steps and a recording opener, wired into models by makeModel(). Tests arrange the home
 * and the steps first, then make a model and wait on its futures.
 */
#pragma once

#include "android/AndroidModel.h"
#include "services/ToastCenter.h"

#include "core/android/AndroidHome.h"
#include "support/RecordingOpener.h"

#include <QFuture>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace mossgate::test {

// Runs the event loop while waiting, so queued work can complete, and gives false after 20
// seconds.
inline bool finishes(const QFuture<void>& future)
{
    return QTest::qWaitFor([&future] { return future.isFinished(); }, 20'000);
}

// An Android model over a home of its own (the AndroidHome fixture), with no Android variables in its
// environment and a recording opener.
class AndroidFixture : public testing::Test {
protected:
    std::unique_ptr<AndroidModel> makeModel(const QStringList& arguments = {})
    {
        AndroidModelOptions options;
        options.home = android.home.path();
        options.environment = [] { return vellumtide::AndroidCatalog::Environment {}; };
        options.steps = steps;
        options.opener = opener;
        return std::make_unique<AndroidModel>(&toasts, QStringList { "Mossgate_Clean" } + arguments, options);
    }

    QString toast() const { return toasts.current() ? toasts.current()->message : QString(); }

    vellumtide::test::AndroidHome android;
    // Copied into the options by makeModel(), so replace a step before making the model.
    vellumtide::AndroidCatalog::RemovalSteps steps = vellumtide::AndroidCatalog::RemovalSteps::standard();
    ToastCenter toasts;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
};

} // namespace mossgate::test
