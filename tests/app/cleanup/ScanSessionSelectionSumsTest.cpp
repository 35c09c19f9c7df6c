/*
 * Checks a session's sums over its ticked items against a recount made from its raw items, ticks
 * and sizes. The fixture scripts a scan of two nested projects, and the tests change it by ticks,
 * measured sizes and new classifications. After a change, kept() asks the session, recounted()
 * works the answer out anew, and the two Sums must match. Events are applied asynchronously, so
 * send() waits for them before anything is compared.
 */
#include "app/cleanup/ScanSessionFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {

struct Sums {
    qsizetype count = 0;
    qint64 bytes = 0;
    int places = 0;
    QStringList paths; // sorted

    bool operator==(const Sums&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Sums;
// otherwise a mismatch prints raw bytes.
void PrintTo(const Sums& sums, std::ostream* out)
{
    *out << sums.count << " items, " << sums.bytes << " bytes, " << sums.places
         << " places: " << sums.paths.join(QLatin1Char(' ')).toStdString();
}

// The whole selection as defined, counted from scratch: every ticked item the session holds, shortest path
// first, leaving out one that lies at or inside an item kept before it.
Sums recounted(const ScanSession& session)
{
    QList<CleanableItem> ticked;
    for (const QList<CleanableItem>& items : session.itemsByProject())
        for (const CleanableItem& item : items)
            if (session.selectedItemIDs().contains(item.id)) ticked.append(item);
    // A folder's path is shorter than that of anything in it, so the folder is decided on first.
    // The stable sort leaves the earlier of two equal paths in front, and that one is kept.
    std::stable_sort(ticked.begin(), ticked.end(),
        [](const CleanableItem& a, const CleanableItem& b) { return a.url.size() < b.url.size(); });
    QList<CleanableItem> kept;
    for (const CleanableItem& item : ticked)
        if (std::none_of(kept.cbegin(), kept.cend(), [&item](const CleanableItem& earlier) {
                // The added slash keeps siblings apart: /r/app/build-tools starts with
                // /r/app/build but not with /r/app/build/.
                return item.url == earlier.url || item.url.startsWith(earlier.url + u'/');
            }))
            kept.append(item);
    Sums sums;
    QSet<QUuid> places;
    for (const CleanableItem& item : kept) {
        sums.bytes += session.sizeByItem().value(item.id);
        places.insert(item.projectID);
        sums.paths.append(item.url);
    }
    sums.count = kept.size();
    sums.places = int(places.size());
    sums.paths.sort();
    return sums;
}

Sums kept(const ScanSession& session)
{
    const TrashScope everything = TrashScope::everything();
    Sums sums { session.selectedItemCount(everything), session.selectedBytes(everything),
        session.selectedPlaceCount(), {} };
    for (const CleanableItem& item : session.selectedItems(everything))
        sums.paths.append(item.url);
    sums.paths.sort();
    return sums;
}

// Two projects, the second inside the first, whose items nest within them; the outer project is offered whole
// too, and that item holds the inner project with its items.
class ScanSessionSelectionSumsTest : public ScanSessionTest {
protected:
    void SetUp() override
    {
        session.startScan("/r");
        send({ Events::ProjectDiscovered { outer }, Events::ProjectDiscovered { inner } });
        classify(outer);
        classify(inner);
    }

    // Sends events to the running scan and waits until the session has applied them.
    void send(std::vector<ScanEvent> events)
    {
        // A fresh marker can't be mistaken for one from an earlier call. It goes last, so once it
        // is the current path the events before it have been applied.
        const QString marker = QStringLiteral("/marker/") + QUuid::createUuid().toString();
        events.push_back(Events::Progress { marker });
        engine.send(events);
        ASSERT_TRUE(settle([&] { return session.currentPath() == marker; }));
    }

    // New items (new ids) for the project's paths, as a second classification would give.
    void classify(const Project& project)
    {
        const QStringList& paths = project.id == outer.id ? outerPaths : innerPaths;
        QList<CleanableItem> items;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            // Indexes 2 and 5 become caution: .cache and /r/app in the outer list, /r/app/pkg/dist
            // in the inner one.
            const CleanConfidence confidence = i % 3 == 2 ? CleanConfidence::caution : CleanConfidence::safe;
            items.append(paths[i] == project.url
                    ? CleanableItem { QUuid::createUuid(), project.id, project.url, project.name,
                        ArtifactKind::wholeProject, confidence }
                    : makeItem(project, paths[i].mid(project.url.size() + 1), confidence));
        }
        send({ Events::ItemsClassified { project.id, items } });
    }

    // Outer items come before inner ones, in the order they were classified; the second test
    // relies on this to find /r/app by its index and /r/app/pkg/dist as the last.
    QList<CleanableItem> allItems() const
    {
        return session.itemsByProject().value(outer.id) + session.itemsByProject().value(inner.id);
    }

    const Project outer = makeProject("/r/app");
    const Project inner = makeProject("/r/app/pkg", outer.id);
    const QStringList outerPaths { "/r/app/node_modules", "/r/app/node_modules/x",
        "/r/app/node_modules/x/.cache", "/r/app/build", "/r/app/build-tools", "/r/app" };
    const QStringList innerPaths { "/r/app/pkg/node_modules", "/r/app/pkg/node_modules/y",
        "/r/app/pkg/dist" };
};

} // namespace

TEST_F(ScanSessionSelectionSumsTest, FollowTicksSizesAndNewItemsAsACountFromScratchWould)
{
    // The fixed seed repeats the same sequence, so a failing step can be reached again.
    std::mt19937 random(13);
    const auto pick = [&random](qsizetype count) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, count - 1)(random));
    };
    ASSERT_EQ(kept(session), recounted(session));
    for (int step = 0; step < 400; ++step) {
        const QList<CleanableItem> items = allItems();
        // Of 20 equally likely values, 0 to 11 toggle an item, 12 to 17 change a size, 18
        // reclassifies the outer project and 19 the inner one.
        const int action = int(pick(20));
        if (action < 12) {
            session.toggleItem(items[pick(items.size())]);
        } else if (action < 18) {
            send({ Events::SizeUpdated { items[pick(items.size())].id, qint64(pick(5) * 1000) } });
        } else {
            classify(action == 18 ? outer : inner);
        }
        ASSERT_EQ(kept(session), recounted(session)) << "after step " << step << ", action " << action;
    }
}

TEST_F(ScanSessionSelectionSumsTest, UntickingAFolderCountsWhatItHeldAgain)
{
    for (const CleanableItem& item : allItems())
        if (!session.selectedItemIDs().contains(item.id)) session.toggleItem(item);
    send({ Events::SizeUpdated { allItems().constLast().id, 7000 } });
    // /r/app lies above the other eight ticked items, so it alone is kept, for one place.
    ASSERT_EQ(kept(session).paths, QStringList { "/r/app" });
    EXPECT_EQ(session.selectedPlaceCount(), 1) << "the inner project's items go with the outer project";

    const CleanableItem whole = allItems().at(outerPaths.indexOf("/r/app"));
    session.toggleItem(whole);
    EXPECT_EQ(kept(session), recounted(session));
    // With /r/app unticked, build, build-tools and node_modules count for the outer project, and
    // dist and node_modules for the inner one.
    EXPECT_EQ(session.selectedPlaceCount(), 2);
    EXPECT_EQ(session.selectedBytes(TrashScope::everything()), 7000) << "/r/app/pkg/dist counts again";
}
