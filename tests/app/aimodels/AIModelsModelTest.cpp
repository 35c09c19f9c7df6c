/*
 * Runs AIModelsModel on model stores in a temporary home, with a fake Ollama and a real check for
 * open files, and compares its reports with what is left on disk. A typical removal test loads the
 * model, selects by id, changes something on disk or in a process, waits for removeSelected(),
 * then reads failures(), the toast, the Trash and the calls made to Ollama. Futures go through
 * finishes(), which keeps the event loop turning. makeModel() takes holders, startServer and
 * ollamaChecks as they are at that moment, so they are set before it.
 */
#include "aimodels/AIModelsModel.h"
#include "aimodels/ModelRow.h"
#include "aimodels/OllamaServer.h"
#include "widgets/LineLabel.h"

#include "app/aimodels/AIModelsTesting.h"

#include "base/ByteCountFormatter.h"
#include "support/PatientBounds.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::AIModelSource;
using vellumtide::ByteCountFormatter::string;

using AIModelsModelTest = AIModelsFixture;

namespace {
// Where each entry of the home's Trash came from, below `folder`, sorted.
QStringList inTrashBelow(const QString& folder)
{
    QStringList paths;
    // The original path is in file name bytes and has to be decoded before it is made relative. An
    // entry from outside `folder` is not dropped: it comes out as a path starting with "../", so
    // an exact comparison also fails on a file trashed from elsewhere.
    for (const vellumtide::test::TrashEntry& entry :
        vellumtide::test::readTrash(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash"))
        paths.append(QDir(folder).relativeFilePath(QFile::decodeName(entry.originalPath)));
    // The plain sort is case sensitive and puts capitals first, so expected lists have README.md
    // before config.json.
    paths.sort();
    return paths;
}
} // namespace

TEST_F(AIModelsModelTest, LoadListsTheStoresAndCountsSharedOllamaDataOnce)
{
    auto model = makeModel();
    // No load has run yet, so the subtitle names the sources; the count takes its place after the
    // load.
    EXPECT_EQ(model->subtitle(), "LM Studio, Ollama, Hugging Face");
    ASSERT_TRUE(finishes(model->load()));
    EXPECT_EQ(model->subtitle(), "9 models");
    EXPECT_TRUE(model->isOllamaRunning());
    const auto inOllama = model->models(AIModelSource::ollama);
    ASSERT_EQ(inOllama.size(), 3);
    // Adding up the rows counts the shared weights once for each of the two tags that use them,
    // while the figure for the source counts them once. If two tags of 10 share a file of 8, the
    // rows give 20 and the source 12.
    qint64 naive = 0;
    for (const auto& item : inOllama)
        naive += item.sizeBytes;
    EXPECT_EQ(model->sizeBytes(AIModelSource::ollama), naive - vellumtide::test::allocated(stores.weights));
}

TEST_F(AIModelsModelTest, AnEmptyHomeHasNoLocalModels)
{
    // Models is in the list because the fixture's LM Studio models lie there, outside .lmstudio;
    // removing just the dot folders would leave some to be listed.
    for (const char* store : { "Models", ".lmstudio", ".cache", ".ollama" })
        ASSERT_TRUE(QDir(stores.path(store)).removeRecursively());
    EXPECT_EQ(loadedModel()->subtitle(), "No local models");
}

TEST_F(AIModelsModelTest, ASelectedOllamaModelIsDroppedWhenItsServerStops)
{
    auto model = loadedModel();
    select(*model, { qwen, latest });
    // Toggling the same model twice selects and deselects it, so the two chosen before must be
    // what is left.
    model->toggle(listed(*model, orgName));
    model->toggle(listed(*model, orgName));
    EXPECT_EQ(model->selectedIDs(), (QSet<QString> { qwen, latest }));
    // One selected tag that shares data is enough; the LM Studio model beside it does not change
    // the answer.
    EXPECT_TRUE(model->selectionSharesOllamaData());
    // The selection is corrected by the next load, which finds the server gone. The LM Studio
    // model needs no server to be removed and stays selected.
    ollama.setRunning(false);
    ASSERT_TRUE(finishes(model->load()));
    EXPECT_EQ(model->selectedIDs(), QSet<QString> { qwen });
    EXPECT_FALSE(model->canSelect(listed(*model, latest)));
}

TEST_F(AIModelsModelTest, DryRunOnlySaysWhatItWouldRemove)
{
    auto model = loadedModel({ "--ai-models-dry-run" });
    select(*model, { qwen, eightB });
    // Read before the removal, because even a dry run empties the selection this figure is summed
    // over.
    const qint64 frees = model->selectedFreesBytes();
    ASSERT_TRUE(finishes(model->removeSelected()));
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Dry run: would remove 2 models and free " + string(frees) + ".");
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::info);
    EXPECT_TRUE(model->selectedIDs().isEmpty());
    // Both ways out are checked: nothing went to the Trash, and Ollama was not asked to remove its
    // tag.
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_TRUE(ollama.calls().filter("rm").isEmpty());
}

TEST_F(AIModelsModelTest, NothingSelectedRemovesNothing)
{
    auto model = loadedModel();
    // With an empty selection the future must still finish, or a caller waiting on it would hang.
    ASSERT_TRUE(finishes(model->removeSelected()));
    EXPECT_FALSE(toasts.current());
    EXPECT_FALSE(model->isRemoving());
}

// The Trash's door asks who uses a model's folder, with all it holds: a program holding a file open or
// working in the folder keeps it, named with its id.
TEST_F(AIModelsModelTest, AModelAnAppUsesIsLeftAloneAndTheRestGo)
{
    for (const bool workingInside : { false, true }) {
        auto model = loadedModel();
        const QString folder = QFileInfo(stores.qwenGGUF).path();
        // One of the two arguments is filled in each pass: first the program holds the weights
        // file open, then it works in the model's folder with no file of it open.
        const vellumtide::test::HoldingProcess holder(
            "lms-server", workingInside ? folder : QString(), workingInside ? QString() : stores.qwenGGUF);
        // Without a running holder the model would simply be moved, and the checks below would
        // fail for a reason that has nothing to do with the model.
        ASSERT_TRUE(holder.isRunning());
        select(*model, { qwen });
        ASSERT_TRUE(finishes(model->removeSelected()));
        EXPECT_EQ(model->failures(),
            QStringList { QStringLiteral("Qwen-7B-GGUF: Not moved: in use by lms-server (process %1)")
                              .arg(holder.pid()) });
        EXPECT_TRUE(trashed().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(stores.qwenGGUF));
    }
    // The holder of each pass is gone by now. This removal takes a model no program used, and the
    // exact Trash list shows that the one refused earlier was not taken along.
    auto model = loadedModel();
    select(*model, { orgName });
    ASSERT_TRUE(finishes(model->removeSelected()));
    EXPECT_EQ(trashed(), QStringList { "models--org--name" });
    ASSERT_TRUE(toasts.current());
    // Compared up to the bracket, since the size that follows depends on what the files take up on
    // disk.
    EXPECT_TRUE(toasts.current()->message.startsWith("Moved 1 model ("));
}

// Once the alert is closed, the kept model's row still says why, through every load, and its bytes leave the
// page's figure, for as long as the program the door found runs; after that it counts and says nothing.
TEST_F(AIModelsModelTest, AKeptModelKeepsItsReasonOnItsRowWhileItsProgramRuns)
{
    auto model = loadedModel();
    const qint64 before = model->removableBytes(AIModelSource::lmStudio);
    // Held by pointer so that the program can be ended in the middle of the test, while the model
    // lives on.
    auto holder
        = std::make_unique<vellumtide::test::HoldingProcess>("lms-server", QString(), stores.qwenGGUF);
    ASSERT_TRUE(holder->isRunning());
    select(*model, { qwen });
    ASSERT_TRUE(finishes(model->removeSelected()));
    // Does what closing the alert does. The reason on the row has to be stored apart from
    // failures(), or it would vanish here.
    model->clearFailures();
    // The same words as the failure line but without "Qwen-7B-GGUF: " in front, as the row already
    // shows the name.
    const QString words = QStringLiteral("Not moved: in use by lms-server (process %1)").arg(holder->pid());

    // Two loads, because a reason carried over once could still be lost when the list is built
    // again.
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(finishes(model->load()));
        const vellumtide::AIModel kept = listed(*model, qwen);
        EXPECT_EQ(model->keptBecause(kept), words) << "load " << load;
        ModelRow row(*model, kept);
        EXPECT_EQ(row.findChild<LineLabel*>("modelNote")->text(), words);
        EXPECT_FALSE(model->selectedIDs().contains(qwen));
        // The kept model is still listed but no longer counted as removable: with 100 before and a
        // kept model of 30, the figure is 70.
        EXPECT_EQ(model->removableBytes(AIModelSource::lmStudio), before - kept.sizeBytes);
        EXPECT_EQ(model->keptCount(AIModelSource::lmStudio), 1);
    }

    // Ends the program. The reason is not withdrawn at once but at the next load, which also puts
    // the model's bytes back into the figure.
    holder.reset();
    ASSERT_TRUE(finishes(model->load()));
    EXPECT_EQ(model->keptBecause(listed(*model, qwen)), std::nullopt);
    EXPECT_EQ(model->removableBytes(AIModelSource::lmStudio), before);
}

TEST_F(AIModelsModelTest, AnOllamaModelItsServerHoldsOpenIsLeftAlone)
{
    auto model = loadedModel();
    // Holding a file open needs a real path, so a tag without a largest file stops the test here
    // instead of leaving the holder with an empty name.
    const QString blob = vellumtide::AIModelCatalog::largestFile(listed(*model, latest)).value_or(QString());
    ASSERT_FALSE(blob.isEmpty());
    const vellumtide::test::FileHolder holder(blob, "ollama");
    select(*model, { latest });
    ASSERT_TRUE(finishes(model->removeSelected()));
    // The wording differs from that for a folder: it names the program without its process id and
    // says what to do, since quitting or unloading frees the model.
    EXPECT_EQ(
        model->failures(), QStringList { "llama3:latest: ollama has it open. Quit or unload it first." });
    // The check comes before the request, so a refused tag never reaches Ollama as an rm.
    EXPECT_TRUE(ollama.calls().filter("rm").isEmpty());
}

TEST_F(AIModelsModelTest, AnUnanswerableCheckLeavesEveryModelAlone)
{
    // Zero seconds make the check give up before it has an answer. It must be set before
    // loadedModel(), which hands the holders setup to the model.
    holders.timeout = 0;
    auto model = loadedModel();
    select(*model, { qwen, latest });
    ASSERT_TRUE(finishes(model->removeSelected()));
    // No answer counts as "in use", for the folder bound for the Trash and for the Ollama tag
    // alike. The two take different paths and so word the refusal differently.
    EXPECT_EQ(model->failures(),
        (QStringList { "Qwen-7B-GGUF: Not moved: could not tell whether a program uses it: the check did not "
                       "finish within 0 seconds",
            "llama3:latest: cannot verify whether an app has it open: the check did not finish within 0 "
            "seconds." }));
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_TRUE(ollama.calls().filter("rm").isEmpty());
    // A toast reports what was removed; here nothing was, and the failures speak alone.
    EXPECT_FALSE(toasts.current());
}

TEST_F(AIModelsModelTest, FailuresOfOllamaAndOfAMissingFolderAreLines)
{
    auto model = loadedModel();
    // The error ends in a line break, as a tool prints it; the expected line below has none, so
    // the model must trim it to keep one line per failure.
    ollama.failRemovalsWith("Error: model is in use by a running request\n");
    select(*model, { latest, qwen });
    // Removed after select(), which needs the model in the listing. The model in memory now points
    // at a folder that no longer exists.
    ASSERT_TRUE(QDir(stores.lmStudioRoot()).removeRecursively());
    ASSERT_TRUE(finishes(model->removeSelected()));
    // The lines do not follow the order of ticking: the Ollama tag was ticked first, yet the LM
    // Studio line comes first.
    EXPECT_EQ(model->failures(),
        (QStringList { "Qwen-7B-GGUF: its folder could not be found.",
            "llama3:latest: Error: model is in use by a running request" }));
    EXPECT_FALSE(toasts.current());
}

TEST_F(AIModelsModelTest, AFolderSwappedForALinkIsNotTrashed)
{
    auto model = loadedModel();
    const auto item = listed(*model, qwen);
    select(*model, { qwen });
    const QString moved = stores.path("elsewhere");
    // The folder moves away and a link takes its old path. Looking through the link would still
    // show the listed files, so the removal has to look at the path itself to notice the swap.
    ASSERT_TRUE(QDir().rename(item.url, moved));
    ASSERT_TRUE(QFile::link(moved, item.url));
    ASSERT_TRUE(finishes(model->removeSelected()));
    EXPECT_EQ(model->failures(),
        QStringList { "Qwen-7B-GGUF: it is no longer a model folder inside its models folder." });
    EXPECT_TRUE(trashed().isEmpty());
    // The files behind the link must survive too, not just the link.
    EXPECT_TRUE(QFileInfo::exists(moved + "/qwen-7b.Q4.gguf"));
}

TEST_F(AIModelsModelTest, AModelThatBecameAProjectIsLeftAlone)
{
    auto model = loadedModel();
    select(*model, { qwen });
    const QString folder = listed(*model, qwen).url;
    // git init adds .git and leaves the model's files as they were. execute() gives the exit code,
    // or a negative number when git cannot be started, so 0 shows that the repository is there.
    ASSERT_EQ(QProcess::execute("git", { "init", "-q", folder }), 0);
    ASSERT_TRUE(finishes(model->removeSelected()));
    EXPECT_EQ(model->failures(),
        QStringList {
            "Qwen-7B-GGUF: Not moved: its folder changed since it was listed: .git in it is not the "
            "model's. Reload to remove it." });
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(stores.qwenGGUF));
}

// A repository and notes put into a model's folder after the listing, where the listing held nothing back,
// at the top or deep in what the store lays out: the model stays whole and names them, and the model of
// the removal that did not change goes.
TEST_F(AIModelsModelTest, WhatWasPutIntoAModelsFolderSinceTheListingKeepsIt)
{
    const QString mlx = "lmStudio:mlx-community/Llama-3-MLX";
    auto model = loadedModel();
    QMap<QString, QMap<QString, QByteArray>> before;
    // One addition lies at the top of an LM Studio folder, the other three levels down in a hub
    // entry, where a look at the top level alone would miss it.
    for (const auto& [id, within] :
        { std::pair { qwen, QString("experiments") }, { orgName, "snapshots/r1/lab" } }) {
        const vellumtide::AIModel changed = listed(*model, id);
        // A model with kept files goes file by file. With none, the folder moves as a whole and
        // would carry later additions along, which is the case wanted here.
        ASSERT_TRUE(changed.keptFiles.isEmpty()) << qPrintable(id);
        const QString repository = changed.url + u'/' + within;
        ASSERT_TRUE(QDir().mkpath(repository));
        ASSERT_EQ(QProcess::execute("git", { "init", "-q", repository }), 0);
        QFile notes(changed.url + "/NOTES.md");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("mine\n") == 5);
        notes.close();
        // Taken after the additions, so the comparison at the end covers the user's new files as
        // well as the model's.
        before.insert(id, vellumtide::test::treeDigest(changed.url, {}));
    }
    // No load has run since the additions, so the selection still rests on the old listing.
    select(*model, { qwen, orgName, mlx });

    ASSERT_TRUE(finishes(model->removeSelected()));

    // What is named is the entry at the top of the model's folder: the repository in
    // snapshots/r1/lab is reported as snapshots, while experiments is reported as itself.
    EXPECT_EQ(model->failures(),
        QStringList({ "Qwen-7B-GGUF: Not moved: its folder changed since it was listed: NOTES.md, "
                      "experiments "
                      "in it are not the model's. Reload to remove it.",
            "org/name: Not moved: its folder changed since it was listed: NOTES.md, snapshots in it are not "
            "the model's. Reload to remove it." }));
    EXPECT_EQ(trashed(), QStringList { "Llama-3-MLX" });
    // listed() fails the test for an id that is gone, so this also shows that both refused models
    // are still in the list.
    for (const QString& id : before.keys())
        EXPECT_EQ(vellumtide::test::treeDigest(listed(*model, id).url, {}), before.value(id))
            << qPrintable(id);
    ASSERT_TRUE(toasts.current());
    EXPECT_TRUE(toasts.current()->message.startsWith("Moved 1 model ("))
        << qPrintable(toasts.current()->message);
}

TEST_F(AIModelsModelTest, AModelsFolderInDocumentsIsNamedAndNothingInItIsListedOrRemoved)
{
    auto model = loadedModel();
    // Selected while the store is still in its old place; the settings change after that, so the
    // removal must notice it by itself.
    select(*model, { qwen });
    stores.home.writeFile(".lmstudio/settings.json", R"({"downloadsFolder": "~/Documents"})");
    stores.home.writeFile("Documents/Work/Reports/q3.pdf", "report");
    // The model folder really is moved into Documents, so an empty list below means that the
    // folder was refused, not that there was nothing to find.
    const QString moved = stores.path("Documents/lmstudio-community");
    ASSERT_TRUE(QDir().rename(stores.path("Models/lmstudio-community"), moved));
    ASSERT_TRUE(finishes(model->removeSelected()));
    // The line is about the store and not about the selected model, because the whole folder is
    // refused.
    EXPECT_EQ(model->failures(),
        QStringList { "LM Studio's models folder ~/Documents is left alone: it is your Documents folder." });
    EXPECT_TRUE(trashed().isEmpty());
    // The test does not call load() again: the removal has read the stores anew, and the refusal
    // is now also in refusedStores().
    EXPECT_TRUE(model->models(AIModelSource::lmStudio).isEmpty());
    EXPECT_EQ(model->refusedStores(),
        QStringList { "LM Studio's models folder ~/Documents is left alone: it is your Documents folder." });
    EXPECT_TRUE(QFileInfo::exists(moved + "/Qwen-7B-GGUF/qwen-7b.Q4.gguf"));
}

TEST_F(AIModelsModelTest, StartingOllamaWithoutItsAppSaysSo)
{
    // ollamaApp and startServer are left unset, so an app is looked for and none is found.
    auto model = loadedModel();
    ASSERT_TRUE(finishes(model->startOllama()));
    EXPECT_EQ(model->startFailure(),
        "The Ollama app was not found. Start the Ollama server another way (for example `ollama serve`), "
        "then "
        "reload.");
    EXPECT_TRUE(model->failures().isEmpty()) << "a failed start is not a failed removal";
    EXPECT_FALSE(model->isStartingOllama());
    EXPECT_TRUE(opener->calls.isEmpty());
}

TEST_F(AIModelsModelTest, StartingOllamaOpensItsAppWaitsForTheServerAndReloads)
{
    ollama.setRunning(false);
    // The path need not exist: the opener just records it and sets the fake server running.
    ollamaApp = "/usr/share/applications/ollama.desktop";
    auto model = loadedModel();
    EXPECT_FALSE(model->isOllamaRunning());
    const QFuture<void> starting = model->startOllama();
    // Checked before the event loop turns, so the flag must be set within the call itself, early
    // enough to hold off a second click.
    EXPECT_TRUE(model->isStartingOllama());
    // A second call during a start returns a finished future and does nothing; the single entry in
    // opener->calls below confirms that the app was opened once.
    EXPECT_TRUE(model->startOllama().isFinished());
    ASSERT_TRUE(finishes(starting));
    EXPECT_EQ(opener->calls, QStringList { "open /usr/share/applications/ollama.desktop" });
    EXPECT_TRUE(model->isOllamaRunning());
    EXPECT_FALSE(model->isStartingOllama());
}

TEST_F(AIModelsModelTest, WithoutAnAppTheServerIsStartedByTheToolThenWaitedFor)
{
    ollama.setRunning(false);
    // Stands in for the search for an app. An empty result means the start went through; a text
    // would be the reason it failed.
    startServer = [this] {
        return vellumtide::OllamaServer::start(
            vellumtide::AIModelCatalog::OllamaSetup::standard(), stores.home.path());
    };
    // The started server answers once its process runs, which a busy machine may take a while to do.
    ollamaChecks = static_cast<int>(vellumtide::test::kPatientSeconds * 1000 / 10);
    // The division by 10 above matches the 10 ms between checks set in makeModel(): a bound of 30
    // seconds, say, gives 3000 checks. The number and the starter are handed over here, so both
    // have to be set by now.
    auto model = loadedModel();
    ASSERT_TRUE(finishes(model->startOllama()));
    EXPECT_TRUE(model->isOllamaRunning());
    EXPECT_FALSE(model->startFailure());
    EXPECT_TRUE(opener->calls.isEmpty()) << "no app is opened";
}

TEST_F(AIModelsModelTest, AServerThatNeverAnswersEndsTheWaitQuietly)
{
    ollama.setRunning(false);
    ollamaApp = "/usr/share/applications/ollama.desktop";
    // The app opens but no server comes up, so the wait runs to its bound of three checks.
    opener->startsServer = false;
    auto model = loadedModel();
    ASSERT_TRUE(finishes(model->startOllama()));
    // One list call from the first load, three from the wait (ollamaChecks), and one from the load
    // that ends it.
    EXPECT_EQ(ollama.calls().filter("list").size(), 1 + 3 + 1);
    EXPECT_FALSE(model->isOllamaRunning());
    EXPECT_TRUE(model->failures().isEmpty());
}

// A model folder the user also keeps their data and notes in: only the model's own files go, each on its
// own, and the Trash gives them back where they were.
TEST_F(AIModelsModelTest, AModelGoesWithItsOwnFilesAndTheUsersFilesStay)
{
    const QString folder = stores.home.filePath("Models/me/tuned-7B");
    stores.home.writeFile("Models/me/tuned-7B/tuned.Q4.gguf", vellumtide::test::ModelStores::bytes(64));
    stores.home.writeFile("Models/me/tuned-7B/config.json", "{}");
    stores.home.writeFile("Models/me/tuned-7B/README.md", "# card\n");
    stores.home.writeFile("Models/me/tuned-7B/training-data.jsonl", "{\"q\": 1}\n");
    stores.home.writeFile("Models/me/tuned-7B/NOTES.md", "mine\n");
    // The Trash is left out of the digest, because putting files back need not leave it as it was
    // before.
    const QMap<QString, QByteArray> before
        = vellumtide::test::treeDigest(stores.home.path(), { ".local/share/Trash" });
    auto model = loadedModel();
    const vellumtide::AIModel tuned = listed(*model, "lmStudio:me/tuned-7B");
    // The weights, config.json and README.md count as the model's; what is not recognised is kept
    // and listed by full path, in sorted order.
    EXPECT_EQ(tuned.keptFiles, QStringList({ folder + "/NOTES.md", folder + "/training-data.jsonl" }));
    // The size covers what would go, so the two kept files add nothing to it.
    EXPECT_EQ(tuned.sizeBytes,
        vellumtide::test::allocated(folder + "/tuned.Q4.gguf")
            + vellumtide::test::allocated(folder + "/config.json")
            + vellumtide::test::allocated(folder + "/README.md"));

    select(*model, { tuned.id });
    ASSERT_TRUE(finishes(model->removeSelected()));

    EXPECT_EQ(model->failures(), QStringList());
    // Three entries instead of one folder: moving the folder itself would have taken the user's
    // files with it.
    EXPECT_EQ(inTrashBelow(stores.home.path()),
        QStringList({ "Models/me/tuned-7B/README.md", "Models/me/tuned-7B/config.json",
            "Models/me/tuned-7B/tuned.Q4.gguf" }));
    EXPECT_TRUE(QFileInfo::exists(folder + "/NOTES.md"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/training-data.jsonl"));
    EXPECT_EQ(vellumtide::test::putBackEverything(stores.home.dataHome() + "/Trash"), QStringList());
    // An equal digest shows that the files are back in their old places and that the kept ones
    // were not touched meanwhile.
    EXPECT_EQ(vellumtide::test::treeDigest(stores.home.path(), { ".local/share/Trash" }), before);
}

// A hub entry the user also keeps their notes and data in, beside one they made by hand and a data set of
// their own table: only what the hub laid out goes, the row says what stays and dates the download, and
// the Trash gives everything back where it was.
TEST_F(AIModelsModelTest, AHubEntryGoesWithTheHubsFilesAndTheUsersFilesStay)
{
    const QString hub = ".cache/huggingface/hub/";
    const QString entry = hub + "models--me--tuned";
    // 64 and 40 hex digits are the lengths of the hub's names for large blobs and for revisions. A
    // repeated letter has the right shape without hashing anything.
    const QString digest(64, u'e');
    const QString revision(40, u'f');
    stores.home.writeFile(entry + "/blobs/" + digest, vellumtide::test::ModelStores::bytes(48));
    // The link is relative to its own folder: two steps up from snapshots/<revision> is the entry,
    // and blobs/<digest> lies below that.
    stores.home.makeSymlink(entry + "/snapshots/" + revision + "/model.safetensors", "../../blobs/" + digest);
    stores.home.writeFile(entry + "/refs/main", revision.toUtf8());
    stores.home.writeFile(entry + "/.no_exist/" + revision + "/tokenizer.json");
    stores.home.writeFile(entry + "/TRAINING-NOTES.md", "lr 3e-4\n");
    stores.home.writeFile(entry + "/train-data.jsonl", "{\"q\": 1}\n");
    // Made by hand: a plain file where the hub would put a link, under a name that is no revision,
    // with no blobs or refs. It must not be listed.
    stores.home.writeFile(hub + "models--me--mine/snapshots/main/model.safetensors", "mine");
    stores.home.writeFile(hub + "models--me--mine/TRAINING-NOTES.md", "mine\n");
    stores.home.writeFile(hub + "datasets--me--survey/survey.csv", "a,b\n1,2\n");
    // The files around it were written just now, so "3 days ago" in the row can only come from the
    // blob's time.
    QFile blob(stores.home.filePath(entry + "/blobs/" + digest));
    ASSERT_TRUE(blob.open(QIODevice::ReadWrite));
    // setFileTime() works on an open file, hence the open before and the close after. It is done
    // before the digest, so the digest is of the final state.
    ASSERT_TRUE(
        blob.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));
    blob.close();
    const QMap<QString, QByteArray> before
        = vellumtide::test::treeDigest(stores.home.path(), { ".local/share/Trash" });
    auto model = loadedModel();
    for (const vellumtide::AIModel& item : model->models(AIModelSource::huggingFace))
        EXPECT_FALSE(item.id.contains("--me--mine") || item.id.contains("--me--survey"))
            << qPrintable(item.id);
    const vellumtide::AIModel tuned = listed(*model, "huggingFace:models--me--tuned");
    const QString folder = stores.home.filePath(entry);
    EXPECT_EQ(tuned.keptFiles, QStringList({ folder + "/TRAINING-NOTES.md", folder + "/train-data.jsonl" }));
    // The parts are joined by a middle dot: the publisher taken from the entry's name, the date,
    // and the note on what stays, which appears because keptFiles is not empty.
    EXPECT_EQ(ModelRow::detailText(tuned),
        "me \u00B7 downloaded 3 days ago \u00B7 only the model's files go; your TRAINING-NOTES.md, "
        "train-data.jsonl stay");

    select(*model, { tuned.id });
    ASSERT_TRUE(finishes(model->removeSelected()));

    EXPECT_EQ(model->failures(), QStringList());
    // The hub's four top folders go whole, one Trash entry for each, while the two user files
    // beside them stay. The paths are relative to the entry this time.
    EXPECT_EQ(inTrashBelow(folder), QStringList({ ".no_exist", "blobs", "refs", "snapshots" }));
    EXPECT_EQ(vellumtide::test::putBackEverything(stores.home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(vellumtide::test::treeDigest(stores.home.path(), { ".local/share/Trash" }), before);
}
