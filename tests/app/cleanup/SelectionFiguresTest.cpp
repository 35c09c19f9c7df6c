/*
 * Checks that the selection footer and the trash confirmation sheet show the space the disk would
 * really give back, which differs from the sum of item sizes once files have several hard links.
 * Set-up writes real files, measures them and passes the results to the session as scan events,
 * then opens both views on that session. The tests toggle items and compare the label texts with
 * figures worked out from the same measurements.
 */
#include "app/cleanup/CleanupViewTesting.h"

#include "cleanup/ConfirmTrashSheet.h"
#include "cleanup/SelectionFooter.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"
#include "scan/FreedSpace.h"
#include "scan/SizeCalculator.h"

#include <QLabel>

#include <unistd.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {

// Three projects on disk in a fresh home, every item measured and ticked by the scan: Skyforge's `Saved` and
// `Intermediate` hold plain files; ripfind's `target` holds a file linked twice inside it, as cargo links a
// binary into `deps`, and one linked from web's `node_modules` too.
class SelectionFiguresTest : public CleanupViewTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = home.makeDir("projects");
        home.writeFile("projects/Skyforge/Saved/Logs/run.log", QByteArray(30'000, 's'));
        home.writeFile("projects/Skyforge/Intermediate/obj.o", QByteArray(50'000, 'i'));
        const QString binary
            = home.writeFile("projects/ripfind/target/debug/ripfind", QByteArray(70'000, 'r'));
        home.makeDir("projects/ripfind/target/debug/deps");
        // Both links must exist before anything is measured, because the measurement has to see
        // how many names a file has. A failed assertion in SetUp keeps the test body from running.
        ASSERT_EQ(
            ::link(qPrintable(binary), qPrintable(home.filePath("projects/ripfind/target/debug/deps/rf-1"))),
            0);
        const QString shared
            = home.writeFile("projects/web/node_modules/pkg/index.js", QByteArray(20'000, 'w'));
        ASSERT_EQ(
            ::link(qPrintable(shared), qPrintable(home.filePath("projects/ripfind/target/index.js"))), 0);

        const Project skyforge = makeProject(root + "/Skyforge");
        const Project ripfind = makeProject(root + "/ripfind");
        const Project web = makeProject(root + "/web");
        items = { makeItem(skyforge, "Saved"), makeItem(skyforge, "Intermediate"),
            makeItem(ripfind, "target"), makeItem(web, "node_modules") };
        std::vector<ScanEvent> events { Events::ProjectDiscovered { skyforge },
            Events::ProjectDiscovered { ripfind }, Events::ProjectDiscovered { web },
            Events::ItemsClassified { skyforge.id, { items[0], items[1] } },
            Events::ItemsClassified { ripfind.id, { items[2] } },
            Events::ItemsClassified { web.id, { items[3] } } };
        for (const CleanableItem& item : items) {
            const Measurement measured = SizeCalculator::measurement(item.url);
            // The measurement is kept under the sheet's row id as well as sent to the session, so
            // the expected totals can be worked out without asking the session.
            measurements.insert(rowID(item), measured);
            events.push_back(Events::SizeUpdated { item.id, measured.bytes, measured.linked });
        }
        startScan(root, events);
        ASSERT_EQ(session.selectedItemIDs().size(), items.size()) << "the scan ticks every safe item";

        // The window owns the footer and the sheet. It is a member of this fixture and so is
        // destroyed before the base fixture's session, which both views were given.
        footer = new SelectionFooter(session, &window);
        window.resize(800, 600);
        window.show();
        sheet = new ConfirmTrashSheet(session, TrashScope::everything(), &window);
        sheet->open();
    }

    static QString rowID(const CleanableItem& item)
    {
        // This must match the form of the sheet's row ids exactly: no braces, upper case. With
        // another form the lookups in `measurements` would find nothing and return empty
        // measurements.
        return item.id.toString(QUuid::WithoutBraces).toUpper();
    }

    // What the disk gives back for the sheet's lines, counted from their measurements alone.
    qint64 freedByRows() const
    {
        // All rows go into one FreedSpace, so a file whose links are spread over two ticked rows
        // is recognised as wholly freed. Adding up the rows one by one would miss that.
        FreedSpace freed;
        for (const ConfirmTrashSheet::DoomedRow& row : sheet->rows())
            freed.set(row.id, measurements.value(row.id));
        return freed.bytes();
    }
    qint64 sumOfRows() const
    {
        // The plain sum counts each link again, and a row without a size adds nothing. The sheet
        // owes an explanation when this differs from freedByRows().
        qint64 sum = 0;
        for (const ConfirmTrashSheet::DoomedRow& row : sheet->rows())
            sum += row.size.value_or(0);
        return sum;
    }
    QString text(const char* name) const
    {
        // The figures may sit in either kind of label, so both are tried. The name has to belong
        // to one that exists in the window.
        if (const auto* line = window.findChild<LineLabel*>(QLatin1String(name))) return line->text();
        return window.findChild<QLabel*>(QLatin1String(name))->text();
    }

    // Checks every figure of the footer and the sheet against the sheet's lines, after `step`.
    void expectFiguresFollow(const QString& step)
    {
        SCOPED_TRACE(step.toStdString());
        footer->refresh(); // as the sidebar does at its next interval
        const qsizetype rows = sheet->rows().size();
        ASSERT_EQ(rows, session.selectedItemIDs().size());
        const QString freed = ByteCountFormatter::string(freedByRows());
        EXPECT_EQ(text("sheetTotalLabel"), freed);
        EXPECT_EQ(footer->isVisibleTo(&window), rows > 0) << "the footer shows while anything is ticked";
        if (rows > 0) {
            EXPECT_EQ(text("selectionBytes"), freed);
            // The space after the word matters: "1 item " does not match "1 items".
            EXPECT_TRUE(
                text("selectionCount").startsWith(QString::number(rows) + (rows == 1 ? " item " : " items ")))
                << text("selectionCount").toStdString();
        }
        const QString note = text("sheetTotalNote");
        if (sumOfRows() == freedByRows()) {
            EXPECT_EQ(note, QString());
        } else {
            EXPECT_TRUE(note.startsWith("The sizes above add up to " + ByteCountFormatter::string(sumOfRows())
                + "; moving them frees " + freed + ", since "))
                << note.toStdString();
        }
    }

    vellumtide::test::TempHome home;
    QWidget window;
    QString root;
    QList<CleanableItem> items;
    QHash<QString, Measurement> measurements; // by the sheet's row id
    SelectionFooter* footer = nullptr;
    ConfirmTrashSheet* sheet = nullptr;
};

} // namespace

// The first loop unticks down to nothing, with web the last one left, and the second ticks
// everything again. The final order takes web before target, so that target is left alone instead.
TEST_F(SelectionFiguresTest, FooterAndSheetFollowEveryTickAndUntick)
{
    expectFiguresFollow("as the scan ticked them");
    for (const CleanableItem& item : items) {
        session.toggleItem(item);
        expectFiguresFollow("after unticking " + item.name);
    }
    for (const CleanableItem& item : items) {
        session.toggleItem(item);
        expectFiguresFollow("after ticking " + item.name);
    }
    // The linked pair across ripfind and web apart: each alone leaves the other's link behind.
    for (const int index : { 0, 1, 3, 2 }) {
        session.toggleItem(items[index]);
        expectFiguresFollow("after unticking " + items[index].name + " again");
    }
}

// The sheet's sentence gives only the reasons that hold for what is ticked: with web's node_modules ticked
// too, the file ripfind's target shares with it is linked from nowhere else.
TEST_F(SelectionFiguresTest, TheTotalsSentenceSaysOnlyWhatIsSoOfTheTickedFiles)
{
    const QString figures = "The sizes above add up to %1; moving them frees %2";
    // The sums are read when the lambda is called, so each expectation follows the ticks of that
    // moment.
    const auto expected = [&](const QString& why) {
        return figures.arg(ByteCountFormatter::string(sumOfRows()), ByteCountFormatter::string(freedByRows()))
            + why;
    };
    // In content bytes, the rows add up to 260,000 and free 170,000: target counts its 70,000
    // binary twice, and the 20,000 shared file appears in both target and web. With web unticked
    // it is 240,000 against 150,000, as the shared file now stays. With only target unticked, the
    // double binary is gone and one reason remains.
    EXPECT_EQ(text("sheetTotalNote"), expected(", since a file with several links takes its space once."));
    session.toggleItem(items[3]);
    EXPECT_EQ(text("sheetTotalNote"),
        expected(", since a file with several links takes its space once, and one also linked from elsewhere "
                 "stays."));
    session.toggleItem(items[3]);
    session.toggleItem(items[2]);
    EXPECT_EQ(text("sheetTotalNote"), expected(", since a file also linked from elsewhere stays."));
}

TEST_F(SelectionFiguresTest, ALineThatFreesLessThanItsSizeSaysWhy)
{
    QHash<QString, QString> notes;
    for (const ConfirmTrashSheet::DoomedRow& row : sheet->rows())
        notes.insert(row.path, row.note);
    // Each line is judged alone, even while everything is ticked. In content bytes, target frees
    // only its 70,000 binary and web frees nothing, although the two together also free the shared
    // file.
    const auto frees = [this](const CleanableItem& item) {
        return "Frees " + ByteCountFormatter::string(FreedSpace::of(measurements.value(rowID(item))));
    };
    EXPECT_EQ(notes.value("Skyforge/Saved"), QString());
    EXPECT_EQ(notes.value("ripfind/target"),
        frees(items[2])
            + ": 1 file is linked twice inside it and counted once; 1 stays linked from elsewhere");
    EXPECT_EQ(notes.value("web/node_modules"), frees(items[3]) + ": 1 file stays linked from elsewhere");
    EXPECT_FALSE(text("sheetTotalNote").isEmpty()) << "the sizes count the linked binary twice";
    saveScreenshot(*sheet, QStringLiteral("review-linked"));
}
