/*
 * Opens the confirmation sheets one at a time and checks that Return, Enter and Space all leave by
 * Cancel. Each case pairs a name with a function that builds one sheet over the fixture's models,
 * and the one parameterized test runs for every case. Within a run each key gets a new window and
 * a new sheet, because the key before has already closed its own. The test finds both buttons,
 * enables the confirming one, presses the key and then checks the signals and the models.
 */
#include "aimodels/ConfirmModelRemoveSheet.h"
#include "android/ConfirmAndroidRemoveSheet.h"
#include "app/shell/ShellFixture.h"
#include "apps/RemoveAppSheet.h"
#include "cleanup/ConfirmTrashSheet.h"
#include "docker/ConfirmDockerRemoveSheet.h"
#include "organize/ConfirmOrganizeSheet.h"
#include "simulators/ConfirmRuntimeDeleteSheet.h"

#include "support/TestNames.h"
#include "widgets/ConfirmSheetFrame.h"
#include "widgets/TintedButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// Every sheet that asks before something moves or goes: Cancel is its default button, so Return cancels
// it and nothing moves, and Space presses Cancel too, as every sheet opens with the focus on Cancel.
struct ReturnCase {
    const char* name;
    // Returns a sheet made without a parent; the test gives it a window, which then owns it.
    std::function<QDialog*(AppModels&)> open;
};

class SheetReturnKey : public ShellFixture, public testing::WithParamInterface<ReturnCase> { };

// The sheet's own button of that role; sheets on the shared frame may have renamed it.
QAbstractButton* button(QDialog& sheet, bool confirming)
{
    // Sheets on the shared frame are asked through its accessors, whatever their buttons are
    // called. The others are searched by object name, which gives null when there is no match; the
    // test asserts against that before using the buttons.
    if (auto* frame = qobject_cast<ConfirmSheetFrame*>(&sheet))
        return confirming ? static_cast<QAbstractButton*>(frame->confirmButton()) : frame->cancelButton();
    return sheet.findChild<QAbstractButton*>(
        confirming ? QStringLiteral("sheetConfirmButton") : QStringLiteral("sheetCancelButton"));
}

TEST_P(SheetReturnKey, OpensOnCancelAndReturnOrSpaceCancelsIt)
{
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space }) {
        QWidget window;
        window.show();
        // The pointer clears itself if the sheet is deleted on closing; otherwise the window
        // deletes it at the end of the round.
        QPointer<QDialog> sheet = GetParam().open(*models);
        // Setting a parent without flags would turn the dialog into a plain child widget inside
        // the window, so its own flags are passed back in.
        sheet->setParent(&window, sheet->windowFlags());
        sheet->open();
        // There is a focus widget only in an active window, so both the focus check and the key
        // press below depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        QAbstractButton* confirm = button(*sheet, true);
        QAbstractButton* cancel = button(*sheet, false);
        ASSERT_NE(confirm, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), cancel);
        // Enabled, as once the sheet has counted what follows: Return must cancel even then.
        confirm->setEnabled(true);
        QSignalSpy confirmed(confirm, &QAbstractButton::clicked);
        QSignalSpy rejected(sheet.data(), &QDialog::rejected);

        // A real key press goes to the widget with the focus. That matters for Space, which
        // presses whichever button holds it; the sheet itself is only the fallback when nothing
        // does.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), key);

        EXPECT_EQ(confirmed.count(), 0) << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(rejected.count(), 1) << QKeySequence(key).toString().toStdString() << " cancels";
        // The signals tell what the sheet did; these two tell that no work was started behind it.
        EXPECT_FALSE(models->organize().isRunning());
        EXPECT_FALSE(models->session().isTrashing());
    }
}

vellumtide::InstalledApp someApp()
{
    vellumtide::InstalledApp app;
    app.url = QStringLiteral("/opt/Some.app");
    app.name = QStringLiteral("Some");
    return app;
}

// A new confirmation sheet is covered by adding a case here. Its name must differ from the others,
// as GoogleTest refuses two equal test names in a suite.
INSTANTIATE_TEST_SUITE_P(Sheets, SheetReturnKey,
    testing::Values(
        ReturnCase { "organize_moves_projects",
            [](AppModels& models) { return new ConfirmOrganizeSheet(models.organize(), nullptr); } },
        ReturnCase { "trash_moves_to_the_trash",
            [](AppModels& models) {
                return new ConfirmTrashSheet(models.session(), TrashScope::everything(), nullptr);
            } },
        ReturnCase { "app_removal",
            [](AppModels& models) { return new RemoveAppSheet(models.apps(), someApp(), nullptr); } },
        ReturnCase { "docker_removes_permanently",
            [](AppModels& models) { return new ConfirmDockerRemoveSheet(models.docker(), nullptr); } },
        ReturnCase { "simulator_runtimes_deleted_permanently",
            [](AppModels& models) { return new ConfirmRuntimeDeleteSheet(models.simulators(), nullptr); } },
        ReturnCase { "android_items_to_the_trash",
            [](AppModels& models) { return new ConfirmAndroidRemoveSheet(models.android(), nullptr); } },
        ReturnCase { "ai_models_removed",
            [](AppModels& models) { return new ConfirmModelRemoveSheet(models.aiModels(), nullptr); } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
