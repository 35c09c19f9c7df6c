/*
 * Runs the Docker page and its model over the real docker client and compares the figures on
 * screen with docker's own reports and with the bytes on disk. The fixture fills an engine of its
 * own in SetUp; a test then adds what it needs and calls open(), which builds the model and the
 * page and waits for the first load. One test runs the client under an account the socket refuses,
 * and the last one points it at a socket that does not exist. Where the engine or a suitable
 * client is not to be had, the tests go through the skip macro.
 */
#include "docker/DockerModel.h"
#include "docker/DockerView.h"
#include "overview/OverviewModel.h"
#include "services/ToastCenter.h"
#include "widgets/FigureCell.h"
#include "widgets/LineLabel.h"

#include "app/cleanup/ScanSessionFakes.h"
#include "base/ByteCountFormatter.h"
#include "docker/DockerService.h"
#include "support/DockerEngine.h"
#include "support/FakeTools.h"
#include "support/ToolFailure.h"
#include "support/WidgetTesting.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::DockerStatus;
using vellumtide::ByteCountFormatter::string;
using vellumtide::test::runTool;
using vellumtide::test::systemTool;

namespace {

// docker's own size text ("1.988MB", "300kB", "0B"), read here apart from the application's reader.
qint64 dockerBytes(const QString& text)
{
    static const QRegularExpression size(QStringLiteral("^([0-9.]+)\\s*(B|kB|MB|GB|TB)$"));
    // Only the part before the first space is read, so a text such as "1.2GB (50%)" counts as
    // "1.2GB".
    const QRegularExpressionMatch match = size.match(text.section(u' ', 0, 0));
    // Text that cannot be read gives -1, which differs from a real "0B".
    if (!match.hasMatch()) return -1;
    const QHash<QString, double> units { { "B", 1 }, { "kB", 1e3 }, { "MB", 1e6 }, { "GB", 1e9 },
        { "TB", 1e12 } };
    // The units are decimal: "1.988MB" is 1.988 times 1,000,000, so 1,988,000. Rounding matters
    // because the product of doubles can fall just below the whole number.
    return qRound64(match.captured(1).toDouble() * units.value(match.captured(2)));
}

QString figure(const QWidget& page, const char* cell)
{
    return child<FigureCell>(page, QLatin1String(cell))->valueLabel()->text();
}

// An engine of the test's own with an imported image, a FROM scratch build, a stopped container and a
// volume holding data; the page and its model over the real client.
class DockerWithARealEngine : public testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.isRunning()) MOSSGATE_SKIP_WHEN_REFUSED(engine.failure().toStdString());
        ASSERT_TRUE(engine.importBusybox()) << engine.failure().toStdString();
        ASSERT_TRUE(engine.docker({ "volume", "create", "blob-data" })) << engine.failure().toStdString();
        // The container is removed once it ends, and its 300,000 bytes stay behind in the volume.
        ASSERT_TRUE(engine.docker({ "run", "--rm", "--network", "none", "-v", "blob-data:/data",
            "busybox:test", "/bin/busybox", "sh", "-c", "head -c 300000 /dev/urandom > /data/blob" }))
            << engine.failure().toStdString();
        // Created but never started. It gives the page a stopped container and keeps busybox:test
        // in use.
        ASSERT_TRUE(engine.docker(
            { "create", "--name", "idle", "--network", "none", "busybox:test", "/bin/busybox", "true" }))
            << engine.failure().toStdString();
        QFile note(context.filePath("note.txt"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(QByteArray(50'000, 'n'));
        note.close();
        QFile file(context.filePath("Dockerfile"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("FROM scratch\nCOPY note.txt /\n");
        file.close();
        // The docker client inherits this from the test process. 0 picks the classic builder, so
        // the layer of this image is not shared with the build cache.
        qputenv("DOCKER_BUILDKIT", "0");
        ASSERT_TRUE(engine.docker({ "build", "-q", "-t", "scratch-built:1", context.path() }))
            << engine.failure().toStdString();
        qunsetenv("DOCKER_BUILDKIT");
    }

    void open()
    {
        model
            = std::make_unique<DockerModel>(&toasts, QStringList { "Mossgate_Clean" }, DockerModelOptions {});
        view = std::make_unique<DockerView>(*model, overview);
        view->resize(900, 900);
        view->show();
        // Both conditions are needed: a first load may be done while a further pass is still
        // running.
        ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isLoading(); }));
    }

    // docker's short report: each type's size and what it can reclaim.
    QHash<QString, QJsonObject> summary()
    {
        // Docker prints one JSON object per line. The empty piece after the last line end parses
        // to an empty object and is skipped, and a failed command gives an empty table.
        QHash<QString, QJsonObject> types;
        for (const QByteArray& line :
            engine.docker({ "system", "df", "--format", "{{json .}}" }).value_or("").split('\n'))
            if (const QJsonObject object = QJsonDocument::fromJson(line).object(); !object.isEmpty())
                types.insert(object.value("Type").toString(), object);
        return types;
    }

    // Members are destroyed in reverse order, so the view goes before the model and the overview
    // it refers to, and the engine goes last.
    vellumtide::test::DockerEngine engine;
    QTemporaryDir context;
    ToastCenter toasts;
    OverviewModel overview { QDir::tempPath() };
    std::unique_ptr<DockerModel> model;
    std::unique_ptr<DockerView> view;
};

TEST_F(DockerWithARealEngine, ThePagesFiguresAreDockersOwn)
{
    open();
    ASSERT_TRUE(model->status() && model->status()->isRunning())
        << model->loadError().value_or("").toStdString();
    EXPECT_FALSE(model->loadError());
    EXPECT_FALSE(model->isDesktopEngine()) << "a system's own engine";

    const QJsonObject verbose = QJsonDocument::fromJson(
        engine.docker({ "system", "df", "-v", "--format", "{{json .}}" }).value_or(""))
                                    .object();
    // The expected total is added up from the verbose report, one volume at a time.
    qint64 volumeBytes = 0;
    for (const QJsonValue volume : verbose.value("Volumes").toArray())
        volumeBytes += dockerBytes(volume.toObject().value("Size").toString());
    const QHash<QString, QJsonObject> types = summary();
    // The page has one row for each image, container and volume docker lists.
    EXPECT_EQ(view->rows().size(),
        verbose.value("Images").toArray().size() + verbose.value("Containers").toArray().size()
            + verbose.value("Volumes").toArray().size());
    EXPECT_EQ(
        figure(*view, "imagesCell"), string(dockerBytes(types.value("Images").value("Size").toString())));
    EXPECT_EQ(figure(*view, "volumesCell"), string(volumeBytes));
    // Keeps the comparison above from passing with two zeros. The limit lies a little under the
    // 300,000 bytes written, as docker's text is rounded.
    EXPECT_GT(volumeBytes, 290'000) << "the volume's data is counted";
    EXPECT_EQ(child<LineLabel>(*view, "buildCacheBytes")->text(),
        string(dockerBytes(types.value("Build Cache").value("Reclaimable").toString())));
    EXPECT_EQ(figure(*view, "buildCacheCell"), child<LineLabel>(*view, "buildCacheBytes")->text())
        << "the header counts the build cache as its card does";
    saveScreenshot(*view, "docker-real-engine");

    ASSERT_TRUE(settle([this] { return !model->isPruning(); }));
    model->pruneBuildCache();
    // The figures change only with the load that follows the prune, so both have to be over.
    ASSERT_TRUE(settle([this] { return !model->isPruning() && !model->isLoading(); }));
    // Docker is asked again, since the table read above dates from before the clear.
    EXPECT_EQ(child<LineLabel>(*view, "buildCacheBytes")->text(),
        string(dockerBytes(summary().value("Build Cache").value("Reclaimable").toString())))
        << "after a clear, what docker reports then";
    EXPECT_EQ(figure(*view, "buildCacheCell"), child<LineLabel>(*view, "buildCacheBytes")->text());
}

// The bytes under a folder as du counts them, apparent sizes.
qint64 bytesUnder(const QString& folder)
{
    QByteArray output;
    // runTool returns the failure as text, so an empty result means success. The output is the
    // size, a tab and the folder: "4096", tab, "/x" gives 4096.
    if (!runTool(QStringLiteral("du"), { QStringLiteral("-sb"), folder }, 120000, &output).isEmpty())
        return -1;
    return output.split('\t').value(0).toLongLong();
}

// BuildKit keeps an image's layers as build-cache records too (docker marks them shared): removing the
// image leaves them on disk. The page's figure is what the engine's data root gives back.
TEST_F(DockerWithARealEngine, LayersTheBuildCacheSharesAreNotCountedAsFreed)
{
    const QTemporaryDir buildKitContext;
    for (const auto& [name, size] : { std::pair { "a.bin", 400'000 }, std::pair { "b.bin", 200'000 } }) {
        QFile file(buildKitContext.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(size, '\0');
        // Fixed content that varies from byte to byte. The first term alone would repeat every 256
        // bytes; the second adds one more after each 251, so the blocks differ.
        for (qsizetype at = 0; at < bytes.size(); ++at)
            bytes[at] = static_cast<char>((at * 7919 + at / 251) & 0xff);
        file.write(bytes);
    }
    QFile dockerfile(buildKitContext.filePath("Dockerfile"));
    ASSERT_TRUE(dockerfile.open(QIODevice::WriteOnly));
    dockerfile.write("FROM scratch\nCOPY a.bin /\nCOPY b.bin /\n");
    dockerfile.close();
    // Debian's 20.10 client builds with BuildKit itself; a newer one wants the buildx plugin.
    QString failure = QStringLiteral("no docker client here builds with BuildKit");
    bool built = false;
    qputenv("DOCKER_BUILDKIT", "1");
    // Tries the clients in turn until one builds the image. If none does, the last failure is the
    // reason given for the skip.
    for (const QString& client : QStringList { systemTool("docker"), "/usr/bin/docker" }) {
        failure = runTool(client, { "build", "-q", "-t", "cached:1", buildKitContext.path() }, 300000);
        if ((built = failure.isEmpty())) break;
    }
    // Cleared whether or not a build worked, so the page's own docker commands run without it.
    qunsetenv("DOCKER_BUILDKIT");
    if (!built) MOSSGATE_SKIP_WHEN_REFUSED(failure.toStdString());

    open();
    model->selectUnusedImages();
    QStringList selected;
    for (const vellumtide::DockerImage& image : model->selectedImages())
        selected << image.displayName();
    selected.sort();
    // busybox:test is not among them, because the idle container was made from it.
    ASSERT_EQ(selected, (QStringList { "cached:1", "scratch-built:1" }));
    // Read before the removal, which empties the selection.
    const qint64 figure = model->selectedBytes();
    EXPECT_GE(figure, 50'000) << "the classic build's layer, which no cache keeps";
    const qint64 before = bytesUnder(engine.dataRoot());
    model->removeSelected();
    ASSERT_TRUE(settle([this] { return !model->isRemoving() && !model->isLoading(); }));
    // A tick left over would mean that an image was not removed, and the bytes below would then
    // compare different things.
    ASSERT_TRUE(model->selectedImages().isEmpty()) << model->failures().join(u'\n').toStdString();
    const qint64 shrink = before - bytesUnder(engine.dataRoot());
    // The figure may fall short of what the disk gives back by less than 100,000 bytes, but never
    // exceed it. With a figure of 50,000, a shrink of 120,000 passes. If the 600,000 shared bytes
    // were counted the figure would be about 650,000, far above what goes.
    EXPECT_LE(figure, shrink) << "never more than goes";
    // What else goes is the engine's bookkeeping: an image's config, a layer's folders.
    EXPECT_LT(shrink - figure, 100'000) << "the layer the cache keeps, 600 kB, no longer counted";
}

TEST_F(DockerWithARealEngine, ASocketClosedToTheAccountIsNotAStoppedEngine)
{
    // The real client, run as an account the engine's socket refuses.
    vellumtide::test::FakeTools tools;
    // The script changes to user and group 65534 with no further groups, then runs the real client
    // with the same arguments. It must be in place before open(), whose first load runs docker.
    tools.add("docker",
        "exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups '"
            + vellumtide::test::systemTool("docker").toUtf8() + "' \"$@\"\n");
    open();
    EXPECT_EQ(model->status(), DockerStatus::notPermitted());
    auto* notice = child<QWidget>(*view, "notPermittedNotice");
    EXPECT_TRUE(notice->isVisible());
    // Starting an engine would not help an account without access, so neither the card for a
    // stopped engine nor its button may show.
    EXPECT_FALSE(child<QWidget>(*view, "notRunningCard")->isVisible());
    EXPECT_FALSE(child<QWidget>(*view, "startDockerDesktopButton")->isVisible());
    saveScreenshot(*view, "docker-socket-refused");
}

// Docker's client alone, wherever the application finds it (Docker's own packages put it in /usr/bin, its
// static builds in /usr/local/bin), with no engine behind it: what a machine whose Docker runs elsewhere has.
TEST(DockerWithoutAnEngine, SaysWhereNoEngineAnswers)
{
    const std::optional<QString> client = vellumtide::DockerService::dockerExecutable({});
    if (!client) MOSSGATE_SKIP_WHEN_REFUSED("no docker client");
    const QTemporaryDir nowhere;
    // An optional keeps a variable that was set but empty apart from one that was not set, so the
    // end of the test can put back exactly what was there.
    const std::optional<QByteArray> previous
        = qEnvironmentVariableIsSet("DOCKER_HOST") ? std::optional(qgetenv("DOCKER_HOST")) : std::nullopt;
    // Nothing ever creates this socket in the new temporary folder, so no engine can answer there.
    qputenv("DOCKER_HOST", "unix://" + QFile::encodeName(nowhere.filePath("docker.sock")));
    ToastCenter toasts;
    OverviewModel overview { QDir::tempPath() };
    // The client found above is the only candidate, so the model runs that same one.
    DockerModel model(&toasts, { "Mossgate_Clean" },
        DockerModelOptions { .service = { .candidates = QStringList { *client } } });
    DockerView view(model, overview);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(settle([&model] { return model.hasLoaded() && !model.isLoading(); }));
    EXPECT_EQ(model.status().value_or(DockerStatus {}).kind, DockerStatus::Kind::notRunning);
#ifndef Q_OS_MACOS
    // The address is the client's own answer; an engine elsewhere than the system's socket is not the
    // service manager's to start.
    EXPECT_EQ(child<QLabel>(view, "notRunningText")->text(),
        QStringLiteral("Docker's client was found, but no engine answers at unix://%1, so its images and "
                       "containers cannot be listed.")
            .arg(nowhere.filePath("docker.sock")));
    EXPECT_FALSE(child<QWidget>(view, "startDockerDesktopButton")->isVisible());
#endif
    saveScreenshot(view, "docker-no-engine");
    if (previous)
        qputenv("DOCKER_HOST", *previous);
    else
        qunsetenv("DOCKER_HOST");
}

} // namespace
