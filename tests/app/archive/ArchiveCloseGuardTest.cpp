#include "archive/ArchiveCloseGuard.h"

#include "app/shell/ShellFixture.h"
#include "shell/MainSplitView.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// How the user tries to leave while a project is archived, and what the question offers.
struct LeavingCase {
    const char* name;
    std::function<void(QWidget* window, QWidget* sheet)> leave;
    const char* stop; // the question's button that stops the archive
    bool windowCloses; // once the archive has stopped
};

void sendQuit(QWidget*, QWidget*)
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
}

const LeavingCase kLeavingCases[] = {
    { "the window's close button", [](QWidget* window, QWidget*) { window->close(); }, "Stop and Close",
        true },
    { "the application's Quit", sendQuit, "Stop and Quit", false },
    { "Ctrl+Q in the sheet",
        [](QWidget*, QWidget* sheet) {
            sheet->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
        },
        "Stop and Quit", false },
};

class ArchiveCloseGuardTest : public ShellFixture, public testing::WithParamInterface<LeavingCase> {
protected:
    void SetUp() override
    {
        const QString root = folder(QStringLiteral("Code"));
        models->session().startScan(root);
        finishScan(ProjectsFixture(root).events());
        view = std::make_unique<MainSplitView>(*models, [] {});
        view->resize(1200, 760);
        view->show();
        new ArchiveCloseGuard(models->session(), view.get());
        project = models->session().projects().constFirst();
        models->session().trackArchive(project,
            archives.stream(project.url, QStringLiteral("/Volumes/Backup")),
            vellumtide::ArchiveLocations::Folder { QStringLiteral("/Volumes/Backup/") + project.name });
        sheet = view->findChild<QDialog*>(QStringLiteral("archiveSheet"));
    }

    // The question that came up, once it is on screen.
    QMessageBox* question() const
    {
        QMessageBox* asked = nullptr;
        settle([&] {
            for (QMessageBox* box : view->findChildren<QMessageBox*>(QStringLiteral("stopArchiveQuestion")))
                if (box->isVisible()) asked = box;
            return asked != nullptr;
        });
        return asked;
    }

    std::unique_ptr<MainSplitView> view;
    vellumtide::Project project;
    QDialog* sheet = nullptr;
};

std::string leavingName(const testing::TestParamInfo<LeavingCase>& info)
{
    return vellumtide::test::caseName(info.param.name);
}

} // namespace

// Leaving while the copy runs asks first: keeping on changes nothing; stopping cancels the run and
// leaves once it has ended.
TEST_P(ArchiveCloseGuardTest, LeavingWhileACopyRunsAsksWhetherToStopIt)
{
    ASSERT_TRUE(sheet && sheet->isVisible());
    GetParam().leave(view.get(), sheet);
    QMessageBox* asked = question();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text(), "Stop archiving " + project.name + "?");
    asked->findChild<QPushButton*>(QStringLiteral("keepArchivingButton"))->click();
    EXPECT_TRUE(models->session().archiveProgress().has_value());
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(archives.starts.back().run->cancelled);

    GetParam().leave(view.get(), sheet);
    asked = question();
    ASSERT_TRUE(asked);
    auto* stop = asked->findChild<QPushButton*>(QStringLiteral("stopArchiveButton"));
    EXPECT_EQ(stop->text(), GetParam().stop);
    stop->click();

    EXPECT_TRUE(archives.starts.back().run->cancelled);
    EXPECT_FALSE(models->session().archiveProgress().has_value());
    EXPECT_TRUE(settle([this] { return view->isVisible() != GetParam().windowCloses; }));
}

INSTANTIATE_TEST_SUITE_P(Ways, ArchiveCloseGuardTest, testing::ValuesIn(kLeavingCases), leavingName);

// Without an archive the window closes as it always does.
TEST_F(ArchiveCloseGuardTest, WithoutACopyTheWindowClosesWithoutAQuestion)
{
    models->session().cancelArchive();
    ASSERT_FALSE(models->session().archiveProgress().has_value());
    view->close();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(view->findChild<QMessageBox*>(QStringLiteral("stopArchiveQuestion")));
}
