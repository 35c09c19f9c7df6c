#pragma once

#include "aimodels/AIModelsModel.h"
#include "services/ToastCenter.h"

#include "core/aimodels/ModelStoreFixture.h"
#include "support/RecordingOpener.h"

#include <QDir>
#include <QFuture>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace mossgate::test {

inline bool finishes(const QFuture<void>& future)
{
    return QTest::qWaitFor([&future] { return future.isFinished(); }, 20'000);
}

// An opener that, like the Ollama app, starts the server when it is opened.
class OllamaAppOpener final : public WorkspaceOpener {
public:
    explicit OllamaAppOpener(vellumtide::test::FakeOllama& ollama)
        : m_ollama(ollama)
    {
    }
    void reveal(const QString& path) override { calls.append("reveal " + path); }
    void open(const QString&, const QString&) override { }
    void openURL(const QUrl& url) override { calls.append("url " + url.toString()); }
    void openApplication(const QString& applicationPath) override
    {
        calls.append("open " + applicationPath);
        if (startsServer) m_ollama.setRunning(true);
    }

    bool startsServer = true;
    QStringList calls;

private:
    vellumtide::test::FakeOllama& m_ollama;
};

// The three stores in a temporary home, the fake ollama answering over them, the real in-use check, and
// a model reading them with quick checks of the Ollama server.
class AIModelsFixture : public testing::Test {
protected:
    std::unique_ptr<AIModelsModel> makeModel(const QStringList& arguments = {})
    {
        AIModelsModelOptions options;
        options.home = stores.home.path();
        options.environment = [] { return vellumtide::AIModelCatalog::Environment {}; };
        options.ollama = vellumtide::AIModelCatalog::OllamaSetup::standard();
        options.holders = holders;
        options.findOllamaApp = [this] { return ollamaApp; };
        if (startServer) options.startServer = startServer;
        options.opener = opener;
        options.ollamaChecks = ollamaChecks;
        options.ollamaCheckIntervalMs = 10;
        return std::make_unique<AIModelsModel>(&toasts, arguments, options);
    }

    std::unique_ptr<AIModelsModel> loadedModel(const QStringList& arguments = {})
    {
        auto model = makeModel(arguments);
        EXPECT_TRUE(finishes(model->load()));
        return model;
    }

    vellumtide::AIModel listed(const AIModelsModel& model, const QString& id) const
    {
        for (const vellumtide::AIModel& item : model.models())
            if (item.id == id) return item;
        ADD_FAILURE() << "not listed: " << id.toStdString();
        return {};
    }

    void select(AIModelsModel& model, const QStringList& ids) const
    {
        for (const QString& id : ids)
            model.toggle(listed(model, id));
    }

    // What the home Trash holds, by plain name order.
    QStringList trashed() const
    {
        QStringList names = QDir(stores.home.dataHome() + "/Trash/files")
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end());
        return names;
    }

    vellumtide::test::ModelStores stores;
    vellumtide::test::FakeOllama ollama { stores.ollamaRoot() };
    vellumtide::OpenFileHolders::Setup holders = vellumtide::OpenFileHolders::Setup::standard();
    ToastCenter toasts;
    std::optional<QString> ollamaApp;
    std::function<std::optional<QString>()> startServer; // none: the app is looked for and opened
    // Few, for the tests of a server that never answers; a test whose case is not that bound waits as long
    // as a loaded machine may take to start a server.
    int ollamaChecks = 3;
    std::shared_ptr<OllamaAppOpener> opener = std::make_shared<OllamaAppOpener>(ollama);
};

inline const QString qwen = QStringLiteral("lmStudio:lmstudio-community/Qwen-7B-GGUF");
inline const QString orgName = QStringLiteral("huggingFace:models--org--name");
inline const QString latest = QStringLiteral("ollama:llama3:latest");
inline const QString eightB = QStringLiteral("ollama:llama3:8b");

} // namespace mossgate::test
