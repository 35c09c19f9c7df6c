/*
 * Tests the widget that draws a transfer's progress and the sheet that shows it for a running
 * session. The first tests hand TransferProgressView its ArchiveProgress values directly and read
 * the child widgets back by object name. The ArchiveProgressSheetTest cases go through the session
 * instead: they start an archive, send events through the fake `archives`, and wait with settle
 * until the session's archiveProgress has changed before they look at the sheet.
 */
#include "archive/TransferProgressView.h"

#include "archive/ArchiveProgressSheet.h"

#include "app/cleanup/ScanSessionFakes.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"
#include "widgets/LineLabel.h"
#include "widgets/UndismissableSheet.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// One progress value and what the view must show for it. `cancellable` is checked twice: as the
// button's enabled state and as the number of clicks that reach the cancel callback.
struct FormCase {
    const char* name;
    ArchiveProgress progress;
    const char* form; // the object name of the row shown
    const char* text; // its status text, or the byte line
    bool cancellable;
};

class TransferProgressFormTest : public testing::TestWithParam<FormCase> { };

} // namespace

TEST_P(TransferProgressFormTest, ShowsOneFormOfProgress)
{
    const FormCase& row = GetParam();
    int cancels = 0;
    TransferProgressView view("The archived copy is never touched.", [&] { ++cancels; });
    view.setTitle("Restoring app");
    view.showProgress(row.progress);
    const auto* forms = child<QStackedWidget>(view, "progressForms");
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->currentWidget()->objectName(), row.form);
    // The forms keep their text in different labels, so the label is looked up by the expected
    // row. A new form needs an entry here as well as a case in the table.
    const QHash<QString, QString> lines { { "copyingRow", "transferBytes" },
        { "statusRow", "transferStatus" }, { "checkingRow", "verificationBytes" },
        { "verifyingRow", "verifyingText" } };
    const QString shown = child<LineLabel>(view, lines.value(row.form))->text();
    EXPECT_EQ(shown, row.text);
    auto* cancel = child<QPushButton>(view, "cancelTransferButton");
    EXPECT_EQ(cancel->isEnabled(), row.cancellable);
    // A click on a disabled QPushButton does nothing, so the count stays 0 in the verifying cases.
    cancel->click();
    EXPECT_EQ(cancels, row.cancellable ? 1 : 0);
    EXPECT_EQ(child<LineLabel>(view, "transferTitle")->text(), "Restoring app");
    EXPECT_EQ(view.width(), TransferProgressView::sheetWidth);
}

// In these cases a total of 0 gives the status row and a larger total the copying row; the sixth
// value, the verifying flag, turns them into verifyingRow and checkingRow. The fifth value is a
// status text in the status row but a file's path while copying. Sizes read in decimal units:
// 1'500'000 is 1.5 MB.
INSTANTIATE_TEST_SUITE_P(Forms, TransferProgressFormTest,
    testing::Values(
        FormCase { "nothing measured yet", { {}, "app", 0, 0, {}, false }, "statusRow", "Preparing…", true },
        FormCase { "a status text", { {}, "app", 0, 0, "Connecting to smb://nas/team…", false }, "statusRow",
            "Connecting to smb://nas/team…", true },
        FormCase { "copying", { {}, "app", 1'500'000, 20'000'000, "src/big.bin", false }, "copyingRow",
            "1.5 MB of 20 MB", true },
        FormCase { "verifying without a measure", { {}, "app", 0, 0, {}, true }, "verifyingRow",
            "Verifying the copy…", false },
        FormCase { "verifying with its own progress",
            { {}, "app", 20'000'000, 20'000'000, {}, true, 12'000'000 }, "checkingRow",
            "12 MB of 20 MB checked", false }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(TransferProgressViewTest, AFullCopyFillsTheBarAndALongPathIsCutInItsMiddle)
{
    TransferProgressView view("note", {});
    // 90 characters, with the long run of x in the middle, so that an elided text can still keep
    // the first folder and the file name.
    const QString path = "packages/" + QString(60, u'x') + "/deep/inside/file.bin";
    view.showProgress({ {}, "app", 7, 7, path, false });
    // The widths and the elided text depend on the layout, which is settled only once the view is
    // shown and its events are processed.
    view.show();
    QCoreApplication::processEvents();
    const auto* bar = child<QProgressBar>(view, "transferBar");
    EXPECT_EQ(bar->value(), bar->maximum());
    const auto* shownPath = child<LineLabel>(view, "transferPath");
    EXPECT_LE(shownPath->width(), TransferProgressView::pathWidth);
    EXPECT_TRUE(shownPath->shownText().startsWith("packages/"));
    EXPECT_TRUE(shownPath->shownText().endsWith("file.bin"));
    EXPECT_TRUE(shownPath->shownText().contains(u'…'));
}

TEST(TransferProgressViewTest, EscapeDoesNotCloseTheSheet)
{
    QWidget window;
    window.resize(700, 400);
    window.show();
    UndismissableSheet sheet(&window);
    auto* layout = new QVBoxLayout(&sheet);
    layout->addWidget(new TransferProgressView("note", {}));
    sheet.open();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&sheet, &escape);
    // QDialog answers Escape by calling reject, which normally hides the dialog. Calling it
    // directly as well covers other ways of rejecting the sheet; the one check below stands for
    // both.
    sheet.reject();
    EXPECT_TRUE(sheet.isVisible());
}

class ArchiveProgressSheetTest : public ScanSessionTest { };

TEST_F(ArchiveProgressSheetTest, FollowsTheSessionsArchiveThroughEachStage)
{
    const vellumtide::Project app = makeProject("/code/app");
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sheet = new ArchiveProgressSheet(session, &holder);
    layout->addWidget(sheet);
    holder.show();
    EXPECT_FALSE(sheet->isVisible()) << "nothing while no archive runs";

    session.archiveToFolder(app, "/media/bob/USB/MossgateArchive");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(child<LineLabel>(*sheet, "transferTitle")->text(), "Archiving app");
    EXPECT_EQ(child<LineLabel>(*sheet, "transferFootnote")->text(),
        "The original stays untouched until the copy is verified.");
    saveScreenshot(holder, "archive-sheet-preparing");

    // 8 MiB of 20 MiB, which the label gives in decimal units: 8'388'608 is 8.4 MB and 20'971'520
    // is 21 MB.
    archives.send({ vellumtide::ArchiveEvents::Progress { 8'388'608, 20'971'520, "assets/video.bin" } });
    ASSERT_TRUE(settle([&] { return session.archiveProgress()->copiedBytes > 0; }));
    EXPECT_EQ(child<LineLabel>(*sheet, "transferBytes")->text(), "8.4 MB of 21 MB");
    saveScreenshot(holder, "archive-sheet-copying");

    // The first event has checked nothing yet, so waiting for checkedBytes above 0 means the
    // second one has arrived. 10'485'760 is half of the total, hence the bar at half its maximum.
    archives.send({ vellumtide::ArchiveEvents::Verifying { 0, 20'971'520 },
        vellumtide::ArchiveEvents::Verifying { 10'485'760, 20'971'520 } });
    ASSERT_TRUE(settle([&] { return session.archiveProgress()->checkedBytes > 0; }));
    EXPECT_FALSE(child<QPushButton>(*sheet, "cancelTransferButton")->isEnabled());
    EXPECT_EQ(child<QStackedWidget>(*sheet, "progressForms")->currentWidget()->objectName(), "checkingRow");
    EXPECT_EQ(child<LineLabel>(*sheet, "verificationBytes")->text(), "10.5 MB of 21 MB checked");
    const auto* bar = child<QProgressBar>(*sheet, "verificationBar");
    EXPECT_EQ(bar->value(), bar->maximum() / 2);
    saveScreenshot(holder, "archive-sheet-verifying");

    // A failure ends the archive too: archiveProgress becomes empty, and the sheet must hide with
    // it.
    archives.send({ vellumtide::ArchiveEvents::Failed { "stop" } });
    ASSERT_TRUE(settle([&] { return !session.archiveProgress(); }));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ArchiveProgressSheetTest, CancelEndsTheWaitForAShare)
{
    mounter->folder = "/nowhere";
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    auto* sheet = new ArchiveProgressSheet(session, &holder);
    layout->addWidget(sheet);
    holder.show();
    session.archive(makeProject("/code/app"),
        { QUuid::createUuid(), vellumtide::SavedDestination::Kind::smb, "NAS", "smb://nas.local/team", {}, {},
            {} });
    EXPECT_EQ(child<LineLabel>(*sheet, "transferStatus")->text(), "Connecting to smb://nas.local/team…");
    saveScreenshot(holder, "archive-sheet-connecting");
    child<QPushButton>(*sheet, "cancelTransferButton")->click();
    EXPECT_EQ(session.archiveProgress(), std::nullopt);
    // The cancel has already cleared the progress. Running the held pauses now shows that no step
    // left over from the wait still starts the archive.
    pauses.runAll();
    EXPECT_TRUE(archives.starts.empty());
}
