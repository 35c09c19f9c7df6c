#pragma once

#include "support/FakeTools.h"
#include "support/HoldingProcess.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vellumtide::test {

// Allocated bytes of one file, never a link's target.
inline qint64 allocated(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_blocks) * 512 : 0;
}

// The three stores in a temporary home: LM Studio through its settings, a Hugging Face hub cache and an
// Ollama models folder with manifests under two hosts.
//
// LM Studio (~/Models, named by .lmstudio/settings.json): lmstudio-community/Qwen-7B-GGUF (a gguf, a
// safetensors and a config), mlx-community/Llama-3-MLX (safetensors), plus a hidden publisher.
// Hugging Face: models--org--name (a blob, a snapshot link to it, refs), datasets--org--data, models--single,
// and entries with bad names. Ollama: library/llama3 tags "latest" and "8b" share one weights blob and each
// has its own config; hf.co/bartowski/qwen:Q4 names a blob that is missing.
struct ModelStores {
    TempHome home;
    QString weights; // the shared Ollama weights blob
    QString latestConfig;
    QString qwenGGUF;

    static QByteArray bytes(int kib) { return QByteArray(kib * 1024, 'w'); }
    static QString digest(char c) { return QStringLiteral("sha256:") + QString(64, QLatin1Char(c)); }
    static QString blobName(char c) { return QStringLiteral("sha256-") + QString(64, QLatin1Char(c)); }

    ModelStores()
    {
        home.writeFile(".lmstudio/settings.json", R"({"downloadsFolder": "~/Models", "theme": 3})");
        qwenGGUF = home.writeFile("Models/lmstudio-community/Qwen-7B-GGUF/qwen-7b.Q4.gguf", bytes(96));
        home.writeFile("Models/lmstudio-community/Qwen-7B-GGUF/extra.safetensors", bytes(8));
        home.writeFile("Models/lmstudio-community/Qwen-7B-GGUF/config.json", "{}");
        home.writeFile("Models/mlx-community/Llama-3-MLX/model.SAFETENSORS", bytes(40));
        home.writeFile("Models/.hidden-publisher/model/x.gguf", bytes(4));

        const QString hub = ".cache/huggingface/hub/";
        home.writeFile(hub + "models--org--name/blobs/abc123", bytes(32));
        home.makeSymlink(hub + "models--org--name/snapshots/r1/model.safetensors", "../../blobs/abc123");
        home.writeFile(hub + "models--org--name/refs/main", "r1");
        home.writeFile(hub + "datasets--org--data/blobs/d1", bytes(12));
        home.makeSymlink(hub + "datasets--org--data/snapshots/r1/part.safetensors", "../../blobs/d1");
        home.writeFile(hub + "models--single/blobs/s1", bytes(4));
        home.makeSymlink(hub + "models--single/snapshots/r/w.gguf", "../../blobs/s1");
        home.writeFile(hub + "models--org--name--x/blobs/x1", bytes(4));
        home.makeSymlink(hub + "models--org--name--x/snapshots/r/m.safetensors", "../../blobs/x1");
        home.makeDir(hub + "models--/blobs");
        home.makeDir(hub + "models----nothing/blobs");
        home.makeDir(hub + "spaces--org--app/blobs");

        const QString ollama = ".ollama/models/";
        weights = home.writeFile(ollama + "blobs/" + blobName('a'), bytes(80));
        latestConfig = home.writeFile(ollama + "blobs/" + blobName('b'), bytes(4));
        home.writeFile(ollama + "blobs/" + blobName('c'), bytes(8));
        home.writeFile(ollama + "blobs/" + blobName('e'), bytes(16));
        writeManifest(
            ollama + "manifests/registry.ollama.ai/library/llama3/latest", digest('b'), { digest('a') });
        writeManifest(
            ollama + "manifests/registry.ollama.ai/library/llama3/8b", digest('c'), { digest('a') });
        writeManifest(ollama + "manifests/hf.co/bartowski/qwen/Q4", digest('e'), { digest('f') });
        home.writeFile(ollama + "manifests/registry.ollama.ai/library/broken/latest", "not json");
    }

    void writeManifest(const QString& relative, const QString& config, const QStringList& layers)
    {
        QByteArray json
            = "{\"schemaVersion\":2,\"config\":{\"digest\":\"" + config.toUtf8() + "\"},\"layers\":[";
        for (qsizetype i = 0; i < layers.size(); ++i)
            json += (i ? "," : "") + QByteArray("{\"digest\":\"") + layers[i].toUtf8() + "\",\"size\":1}";
        home.writeFile(relative, json + "]}");
    }

    QString path(const QString& relative) const { return home.filePath(relative); }
    QString lmStudioRoot() const { return path("Models"); }
    QString hub() const { return path(".cache/huggingface/hub"); }
    QString ollamaRoot() const { return path(".ollama/models"); }
};

// A copy of sleep called `name` holding `file` open on its standard input, as an app holds weights open.
class FileHolder : public HoldingProcess {
public:
    FileHolder(const QString& file, const QString& name)
        : HoldingProcess(name, {}, file)
    {
        EXPECT_TRUE(isRunning());
    }
};

// The fake ollama of tests/fakes in the tools folder, removing manifests from `modelsFolder`.
class FakeOllama {
public:
    explicit FakeOllama(const QString& modelsFolder, bool running = true)
    {
        QFile models(m_state.filePath(QStringLiteral("models")));
        EXPECT_TRUE(models.open(QIODevice::WriteOnly));
        models.write(QFile::encodeName(modelsFolder));
        models.close();
        setRunning(running);
        m_tools.add(QStringLiteral("ollama"),
            "FAKE_OLLAMA_STATE='" + QFile::encodeName(m_state.path())
                + "' exec '" MOSSGATE_FAKES_DIR "/ollama' \"$@\"\n");
    }

    void setRunning(bool running)
    {
        QFile flag(m_state.filePath(QStringLiteral("running")));
        if (running)
            EXPECT_TRUE(flag.open(QIODevice::WriteOnly));
        else
            flag.remove();
    }
    void failRemovalsWith(const QByteArray& standardError)
    {
        QFile fail(m_state.filePath(QStringLiteral("fail")));
        EXPECT_TRUE(fail.open(QIODevice::WriteOnly));
        fail.write(standardError);
    }
    QStringList calls() const
    {
        QFile log(m_state.filePath(QStringLiteral("calls.log")));
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    FakeTools& tools() { return m_tools; }
    QString statePath(const QString& name) const { return m_state.filePath(name); }

private:
    QTemporaryDir m_state;
    FakeTools m_tools;
};

} // namespace vellumtide::test
