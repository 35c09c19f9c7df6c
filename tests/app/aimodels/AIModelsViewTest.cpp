/*
 * Shows AIModelsView over a model on the fixture's stores and checks that what the page says and
 * lets the user click agrees with that model. open() makes both and waits for the first load; the
 * tests then find widgets by object name, click them, wait for the model to settle and read the
 * labels again. Those object names are therefore a contract with the view. Changes to a store or
 * the server reach the page through a load, so expected figures are read from the model, not
 * written down as numbers. The last tests check static text functions without a page.
 */
#include "aimodels/AIModelsView.h"

#include "aimodels/ConfirmModelRemoveSheet.h"
#include "aimodels/ModelRow.h"
#include "app/aimodels/AIModelsTesting.h"
#include "app/cleanup/CleanupViewTesting.h"
#include "widgets/LineLabel.h"
#include "widgets/TagCapsule.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"
#include "support/TestNames.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::AIModel;
using vellumtide::AIModelSource;
using vellumtide::ByteCountFormatter::string;

namespace {

// The page over a model of its own, on the stores of the fixture.
class AIModelsViewTest : public AIModelsFixture {
protected:
    // Settings such as holders and startServer must be in place before this call, because
    // makeModel() hands them over.
    void open(const QStringList& arguments = {})
    {
        model = makeModel(arguments);
        view = std::make_unique<AIModelsView>(*model);
        view->resize(900, 1000);
        view->show();
        // Nothing here calls load(), so the view has to start it. hasLoaded() is part of the
        // condition because isLoading() is also false before a load has begun.
        ASSERT_TRUE(QTest::qWaitFor([this] { return model->hasLoaded() && !model->isLoading(); }, 20'000));
    }

    // Searches the view's present rows on each call, so a test that asks again after a reload does
    // not hold on to an old row. An unknown id is recorded as a failure and gives null.
    ModelRow* row(const QString& id) const
    {
        for (ModelRow* shown : view->rows())
            if (shown->item().id == id) return shown;
        ADD_FAILURE() << "no row " << id.toStdString();
        return nullptr;
    }

    // Goes through the check box and not model->toggle(), so the wiring between them is tested
    // too. A second tick undoes the first, and click() does nothing on a disabled box.
    void tick(const QString& id) const { row(id)->findChild<QCheckBox*>("modelCheckBox")->click(); }

    // The block is named after its source, and its labels are told apart by their order: part 0
    // holds the bytes, part 1 the caption. A new LineLabel put before them in the block would
    // shift both. Without a block the text is empty.
    QString figure(AIModelSource source, qsizetype part = 0) const
    {
        const auto* block = view->findChild<QWidget*>(vellumtide::toString(source) + "Figure");
        return block ? block->findChildren<LineLabel*>().at(part)->text() : QString();
    }
    QString caption(AIModelSource source) const { return figure(source, 1); }
    // The note under the row's name, empty while it is hidden.
    QString note(const QString& id) const
    {
        // isVisibleTo() asks whether the label would show if its row did, so the answer does not
        // depend on the window or on scrolling.
        const auto* label = row(id)->findChild<LineLabel*>("modelNote");
        return label->isVisibleTo(row(id)) ? label->text() : QString();
    }

    // The view works on a reference to the model. Members are destroyed in reverse order, so
    // declaring the view second makes it go first.
    std::unique_ptr<AIModelsModel> model;
    std::unique_ptr<AIModelsView> view;
};

} // namespace

TEST_F(AIModelsViewTest, ThreeSourcesWithSharedDataAndFormats)
{
    open();
    EXPECT_EQ(view->rows().size(), 9);
    EXPECT_FALSE(child<QWidget>(*view, "emptyCard")->isVisible());
    EXPECT_EQ(figure(AIModelSource::ollama), string(model->sizeBytes(AIModelSource::ollama)));
    const auto* shared = row(latest)->findChild<TagCapsule*>("statusTag");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->text(), "shares data");
    // The row shows what removing the tag frees, the tooltip the whole size: for a tag of 10 with
    // 8 shared, the row says 2 and the tooltip 10.
    EXPECT_EQ(shared->toolTip(),
        string(row(latest)->item().sizeBytes)
            + " in total; the rest is shared with other Ollama models and stays.");
    EXPECT_EQ(
        row(latest)->findChild<LineLabel*>("modelSize")->text(), string(row(latest)->item().freesBytes));
    const auto* incomplete = row("ollama:hf.co/bartowski/qwen:Q4")->findChild<TagCapsule*>("statusTag");
    ASSERT_TRUE(incomplete);
    EXPECT_EQ(incomplete->text(), "incomplete download");
    EXPECT_EQ(row(qwen)->findChild<TagCapsule*>("formatTag")->text(), "GGUF");
    // A complete model that shares nothing has no status tag at all, not an empty one.
    EXPECT_FALSE(row(qwen)->findChild<TagCapsule*>("statusTag"));
    EXPECT_FALSE(child<QPushButton>(*view, "startOllamaButton")->isVisible());
    // The models folders hold the user's own merges as well as downloads: none is promised back.
    for (const QLabel* label : child<QWidget>(*view, "aiModelsHeaderCard")->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("Any model can be downloaded again")) << label->text();
    saveScreenshot(*view, "aimodels-three-sources");

    tick(latest);
    EXPECT_EQ(child<TintedButton>(*view, "removeModelsButton")->text(), "Remove 1 Model");
    // The selection's figure adds up freed bytes too, so shared data is not promised.
    EXPECT_EQ(child<LineLabel>(*view, "selectedBytesLabel")->text(), string(row(latest)->item().freesBytes));
    // The opener records the path instead of opening a file manager, which lets the test compare
    // it with the model's own folder.
    row(qwen)->findChild<QToolButton*>("revealButton")->click();
    EXPECT_EQ(opener->calls, QStringList { "reveal " + row(qwen)->item().url });
}

TEST_F(AIModelsViewTest, OllamaStoppedOffersToStartIt)
{
    // Stopped before the page opens, so the first load already finds no server.
    ollama.setRunning(false);
    open();
    auto* box = row(latest)->findChild<QCheckBox*>("modelCheckBox");
    EXPECT_FALSE(box->isEnabled());
    const QString why = "Only Ollama can remove it, and Ollama is not running. Start it first.";
    EXPECT_EQ(note(latest), why);
    EXPECT_EQ(box->toolTip(), why);
    // The models are still listed, but none of them can be removed now, so the figure counts none;
    // it returns once the server runs.
    EXPECT_EQ(figure(AIModelSource::ollama), "0 bytes");
    EXPECT_TRUE(row(qwen)->findChild<QCheckBox*>("modelCheckBox")->isEnabled());
    EXPECT_EQ(note(qwen), QString());
    const auto* ollamaSection = child<QWidget>(*view, "ollamaSection");
    EXPECT_EQ(ollamaSection->findChild<LineLabel*>("sectionFooter")->text(),
        "Ollama is not running. Start it to remove models.");
    // This button and the section above are used again after the reload, so the view must keep
    // them and change their state; the rows are looked up afresh.
    auto* start = child<QPushButton>(*view, "startOllamaButton");
    EXPECT_TRUE(start->isVisible());
    saveScreenshot(*view, "aimodels-ollama-stopped");

    // Can be set after open(), because findOllamaApp reads this member when it is called and not
    // when the model is made.
    ollamaApp = "/usr/share/applications/ollama.desktop";
    start->click();
    // The server answers before the start is over, so both conditions are needed: the labels below
    // are right once the closing load is done.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return model->isOllamaRunning() && !model->isStartingOllama(); }, 20'000));
    EXPECT_FALSE(start->isVisible());
    EXPECT_EQ(ollamaSection->findChild<LineLabel*>("sectionFooter")->text(),
        "Ollama removes the model; data files other models share stay.");
    EXPECT_TRUE(row(latest)->findChild<QCheckBox*>("modelCheckBox")->isEnabled());
    EXPECT_EQ(note(latest), QString());
    EXPECT_EQ(figure(AIModelSource::ollama), string(model->sizeBytes(AIModelSource::ollama)));
    EXPECT_EQ(caption(AIModelSource::ollama), "Ollama, 3 models");
}

// On a computer without Ollama its models are listed, but no button of the page frees them: the page's
// figure, the sidebar's and the overview's leave them out, and each row says why it can't be ticked.
TEST_F(AIModelsViewTest, WithoutOllamaItsModelsAreListedButNeitherCountedNorTickable)
{
    ollama.setRunning(false);
    // Takes away the fake tool itself, which is a different case from a server that is merely
    // stopped: there is nothing left to start.
    ASSERT_TRUE(QFile::remove(ollama.tools().folder() + "/ollama"));
    // The search may still find a real ollama on the machine running the test, and then the case
    // cannot be set up.
    if (vellumtide::AIModelCatalog::ollamaBinary()) GTEST_SKIP() << "this computer has an ollama of its own";
    open();
    ASSERT_EQ(model->models(AIModelSource::ollama).size(), 3);
    // The files are measured all the same. Only the page's figure, checked next, leaves them out.
    EXPECT_GT(model->sizeBytes(AIModelSource::ollama), 0);

    EXPECT_EQ(figure(AIModelSource::ollama), "0 bytes");
    EXPECT_EQ(caption(AIModelSource::ollama), "Ollama, 3 models not counted: only Ollama removes them");
    // usage() is built from the same model, so it has to drop the whole Ollama component, not list
    // it with zero bytes.
    const vellumtide::DevToolUsage usage = model->usage();
    QStringList counted;
    for (const vellumtide::DevToolComponent& component : usage.components)
        counted << component.label;
    EXPECT_EQ(counted, (QStringList { "LM Studio", "Hugging Face" }));
    // The total must equal the two remaining sources; any Ollama bytes slipping in would make it
    // larger.
    EXPECT_EQ(usage.totalBytes(),
        model->sizeBytes(AIModelSource::lmStudio) + model->sizeBytes(AIModelSource::huggingFace));
    EXPECT_EQ(child<QWidget>(*view, "ollamaSection")->findChild<LineLabel*>("sectionFooter")->text(),
        "Ollama was not found on this computer, and only Ollama removes its models.");
    EXPECT_FALSE(child<QPushButton>(*view, "startOllamaButton")->isVisible()) << "nothing to start";

    const QString why = "Only Ollama can remove it, and Ollama was not found on this computer.";
    for (const vellumtide::AIModel& listed : model->models(AIModelSource::ollama)) {
        SCOPED_TRACE(listed.id.toStdString());
        auto* box = row(listed.id)->findChild<QCheckBox*>("modelCheckBox");
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->toolTip(), why);
        EXPECT_EQ(note(listed.id), why);
        // Sends mouse events to the box as a user would, where tick() calls click(); a disabled
        // box must ignore these as well.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_TRUE(model->selectedIDs().isEmpty());
    EXPECT_EQ(note(qwen), QString());
    saveScreenshot(*view, "aimodels-without-ollama");
}

TEST_F(AIModelsViewTest, RemovingThroughTheSheetTrashesFoldersAndAsksOllamaForOneTag)
{
    open();
    // Copies, taken while the rows exist: after the removal the rows are gone, but their sizes and
    // paths are still needed for the comparison.
    const AIModel lmStudio = row(qwen)->item();
    const AIModel hub = row(orgName)->item();
    const AIModel tag = row(latest)->item();
    tick(qwen);
    tick(orgName);
    tick(latest);
    child<TintedButton>(*view, "removeModelsButton")->click();
    auto* sheet = view->findChild<ConfirmModelRemoveSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTitle")->text(), "Remove 3 models?");
    // The selection is split by where it goes: two folders to the Trash, where space returns
    // later, and one tag that Ollama deletes for good.
    EXPECT_EQ(child<QLabel>(*sheet, "sheetExplanation")->text(),
        "2 models go to the Trash; the space comes back when you empty it. Ollama removes its model "
        "permanently. A model an app has open is left alone.");
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetFreesLabel")->text(), "Frees at least");
    // Adds the freed bytes of the three, not their full sizes, since the weights shared with the
    // other tag stay.
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTotalLabel")->text(),
        string(lmStudio.freesBytes + hub.freesBytes + tag.freesBytes));
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTrashNote")->text(), "(the Trash part once emptied)");
    EXPECT_EQ(child<TintedButton>(*sheet, "sheetConfirmButton")->text(), "Remove");
    EXPECT_EQ(sheet->findChildren<QWidget*>("doomedModelRow").size(), 3);
    saveScreenshot(*sheet, "aimodels-removal-sheet");

    child<TintedButton>(*sheet, "sheetConfirmButton")->click();
    // The toast alone is not enough to wait for: the rows and sizes below are read once
    // isRemoving() has fallen as well.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return toasts.current().has_value() && !model->isRemoving(); }, 20'000));
    EXPECT_EQ(trashed(), (QStringList { "Qwen-7B-GGUF", "models--org--name" }));
    // One rm with one tag, so Ollama decides which data files go.
    EXPECT_EQ(ollama.calls().filter("rm"), QStringList { "rm llama3:latest" });
    // The weights are still used by llama3:8b and stay on disk, while the removed tag's own file
    // is gone.
    EXPECT_TRUE(QFileInfo::exists(stores.weights));
    EXPECT_FALSE(QFileInfo::exists(tag.url));
    // With the other tag gone nothing is shared any more, so removing this one would now free its
    // whole size.
    const AIModel other = listed(*model, eightB);
    EXPECT_EQ(other.freesBytes, other.sizeBytes);
    // The two amounts are kept apart because they are freed at different times: the folders when
    // the Trash is emptied, the tag already.
    EXPECT_EQ(toasts.current()->message,
        "Moved 2 models (" + string(lmStudio.freesBytes + hub.freesBytes)
            + ") to the Trash; the space comes back when you empty it. Removed 1 Ollama model, freed "
            + string(tag.freesBytes) + ".");
    EXPECT_TRUE(model->failures().isEmpty());
    // Nine rows less the three removed.
    EXPECT_EQ(view->rows().size(), 6);
}

TEST_F(AIModelsViewTest, FailuresShowInOneAlertThatClearsThem)
{
    // A check that has no time to answer refuses both models, a simple way to get two failures at
    // once. It has to be set before open().
    holders.timeout = 0;
    open();
    tick(qwen);
    tick(orgName);
    // Called on the model directly, past the sheet: the alert must follow the model's failures,
    // whoever started the removal.
    ASSERT_TRUE(finishes(model->removeSelected()));
    auto* alert = view->findChild<QMessageBox*>("failuresAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Some models were not removed");
    // Two failures in one text are two lines, so there is one line break between them and none at
    // the end.
    EXPECT_EQ(alert->informativeText().count('\n'), 1);
    alert->buttons().first()->click();
    // Closing the alert is what clears the failures, and it may take a turn of the event loop,
    // hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->failures().isEmpty(); }, 5'000));
}

TEST_F(AIModelsViewTest, AFailedStartHasAnAlertOfItsOwn)
{
    ollama.setRunning(false);
    // A returned text is the reason the start failed. Set before open(), since makeModel() passes
    // the starter on.
    startServer = [] { return std::optional<QString>("Failed to connect to bus: No medium found"); };
    open();
    child<QPushButton>(*view, "startOllamaButton")->click();
    // The starter returns its error at once and the alert is looked for without waiting, so it
    // must be up by the time the click returns.
    auto* alert = view->findChild<QMessageBox*>("startFailureAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Ollama could not be started");
    EXPECT_EQ(alert->informativeText(), "Failed to connect to bus: No medium found");
    // A failed start must not be shown as a failed removal, so the other alert stays away.
    EXPECT_FALSE(view->findChild<QMessageBox*>("failuresAlert"));
    saveScreenshot(*alert, "aimodels-start-failure");
    alert->buttons().first()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->startFailure(); }, 5'000));
}

TEST_F(AIModelsViewTest, TheHeaderFiguresFollowTheReload)
{
    open();
    const qint64 before = model->sizeBytes(AIModelSource::lmStudio);
    EXPECT_EQ(figure(AIModelSource::lmStudio), string(before));
    // Deleted behind the page's back, so the old figure stands until the reload.
    ASSERT_TRUE(QDir(stores.lmStudioRoot() + "/lmstudio-community/Qwen-7B-GGUF").removeRecursively());

    child<QToolButton>(*view, "reloadButton")->click();
    // This relies on the click having set isLoading() before it returns. hasLoaded() is no help
    // here, as it has been true since open().
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isLoading(); }, 20'000));

    // Checked first, because two equal but stale figures would pass the comparison that follows.
    EXPECT_LT(model->sizeBytes(AIModelSource::lmStudio), before);
    EXPECT_EQ(figure(AIModelSource::lmStudio), string(model->sizeBytes(AIModelSource::lmStudio)))
        << "the page's own figure, not a measurement taken before the reload";
}

TEST(AIModelsViewTexts, TheRemoveButtonCountsTheSelection)
{
    // With nothing selected the label has no number; otherwise the count decides between "Model"
    // and "Models".
    EXPECT_EQ(AIModelsView::removeLabel(0), "Remove");
    EXPECT_EQ(AIModelsView::removeLabel(3), "Remove 3 Models");
}

struct SheetCase {
    // Becomes part of the test's name through caseName(), as GoogleTest does not accept spaces
    // there.
    const char* name;
    // Models that go to the Trash; byOllama counts those Ollama deletes itself. Either may be
    // zero, and then its sentence is left out.
    qsizetype trashed;
    qsizetype byOllama;
    const char* explanation;
};

class ModelSheetExplanationTest : public testing::TestWithParam<SheetCase> { };

TEST_P(ModelSheetExplanationTest, NamesWhereEachPartGoes)
{
    EXPECT_EQ(ConfirmModelRemoveSheet::explanation(GetParam().trashed, GetParam().byOllama),
        GetParam().explanation);
}

// The cases cover one and several on both sides. With 3 and 2 both sentences appear in the plural;
// with 0 and 0 just the closing sentence about open models is left.
INSTANTIATE_TEST_SUITE_P(Cases, ModelSheetExplanationTest,
    testing::Values(
        SheetCase { "one to the Trash", 1, 0,
            "This model goes to the Trash; the space comes back when you empty it. A model an app has "
            "open is left alone." },
        SheetCase { "one Ollama", 0, 1,
            "Ollama removes its model permanently. A model an app has open is left alone." },
        SheetCase { "both kinds", 3, 2,
            "3 models go to the Trash; the space comes back when you empty it. Ollama removes 2 models "
            "permanently. A model an app has open is left alone." },
        SheetCase { "nothing", 0, 0, "A model an app has open is left alone." }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(ModelRowTexts, DetailLineAlwaysEndsWithTheDate)
{
    // A default item has neither publisher nor date, so the line is the fallback for the date
    // alone, with no separator in front.
    AIModel item;
    EXPECT_EQ(ModelRow::detailText(item), "date unknown");
    item.publisher = "org";
    EXPECT_EQ(ModelRow::detailText(item), "org \u00B7 date unknown");
    // The date comes last here because the item has no kept files; with some, a note on what stays
    // would follow it.
    item.modifiedAt = QDateTime::currentDateTimeUtc().addDays(-3);
    // Only the hub's layout shows a download: the user's own LM Studio model ("My own fine-tune") or one
    // Ollama made from a local file was never downloaded.
    for (const auto& [source, said] :
        { std::pair { AIModelSource::huggingFace, "org \u00B7 downloaded 3 days ago" },
            std::pair { AIModelSource::lmStudio, "org \u00B7 modified 3 days ago" },
            std::pair { AIModelSource::ollama, "org \u00B7 modified 3 days ago" } }) {
        // Nothing but the source changes between the passes, so it alone decides between
        // "downloaded" and "modified".
        item.source = source;
        EXPECT_EQ(ModelRow::detailText(item), QString::fromUtf8(said));
    }
    // One is the singular case; zero takes the plural like larger counts.
    EXPECT_EQ(ConfirmModelRemoveSheet::title(1), "Remove 1 model?");
    EXPECT_EQ(ConfirmModelRemoveSheet::title(0), "Remove 0 models?");
}
