/*
 * Shows the store's destinations as cards and runs their login tests. Buttons and cards change the
 * store, whose change signal leads to showDestinations(), which matches cards to entries by id. A
 * test runs on a worker thread with copies of its input and reports back through setTestResult(),
 * which stores the status, updates the card and signals the change. Each running test has a stop
 * source in m_runningTests, and a result whose source was stopped is dropped.
 */
#include "settings/DestinationsSettingsView.h"

#include "archive/DestinationsStore.h"
#include "settings/DestinationCard.h"
#include "settings/SettingsLayout.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/NextTurn.h"
#include "widgets/WrappingText.h"

#include "base/PlatformWords.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace mossgate {

namespace {

using vellumtide::SavedDestination;

QPushButton* addButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(Icons::icon(QStringLiteral("plus")), text, parent);
    button->setObjectName(name);
    button->setFont(Fonts::system(12));
    return button;
}

} // namespace

DestinationsSettingsView::DestinationsSettingsView(
    DestinationsStore& store, double testTimeout, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_testTimeout(testTimeout)
{
    setObjectName(QStringLiteral("DestinationsSettingsView"));
    // With the view as context, failed saves are no longer reported here once the view is gone.
    connect(&store, &DestinationsStore::saveFailed, this,
        [this](const QString& message) { SettingsLayout::alertSaveFailed(this, message); });
    auto* layout = SettingsLayout::column(this);
    layout->addWidget(SettingsLayout::title(tr("Archive destinations"), this));
    layout->addWidget(wrappingText(
        tr("Servers only, never passwords: SMB logins are stored by %1 in %3 "
           "when you first connect in %2, SSH uses the keys in ~/.ssh. Set up SSH "
           "once with: ssh-copy-id user@host")
            .arg(vellumtide::PlatformWords::operatingSystem(), vellumtide::PlatformWords::fileManager(),
                vellumtide::PlatformWords::passwordStore()),
        Fonts::system(11), Color::textSecondary, this));
    // Read once, at construction; a key set aside later does not add the note to an open view.
    if (store.setAsideKey())
        layout->addWidget(SettingsLayout::setAsideNote(tr("destinations"), *store.setAsideKey(), this));

    auto* empty = new CardBackground(Color::surface, this);
    empty->setObjectName(QStringLiteral("noDestinationsCard"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(12, 14, 12, 14);
    QLabel* emptyText = wrappingText(
        tr("No destinations yet. Mounted external drives always appear in the Archive menu automatically."),
        Fonts::system(12), Color::textSecondary, empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyText);
    m_empty = empty;
    layout->addWidget(m_empty);
    // The cards get a layout of their own, so showDestinations() can use list positions as layout
    // positions without counting the widgets above.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(12);
    layout->addLayout(m_cards);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* addSMB = addButton(tr("Add SMB share"), QStringLiteral("addSMBButton"), this);
    auto* addSSH = addButton(tr("Add SSH server"), QStringLiteral("addSSHButton"), this);
    connect(addSMB, &QPushButton::clicked, &store, [&store] { store.add(SavedDestination::Kind::smb); });
    connect(addSSH, &QPushButton::clicked, &store, [&store] { store.add(SavedDestination::Kind::ssh); });
    buttons->addWidget(addSMB);
    buttons->addWidget(addSSH);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    connect(
        &store, &DestinationsStore::destinationsChanged, this, &DestinationsSettingsView::showDestinations);
    // The signal reports later changes only, so the entries already in the store are shown by this
    // first call.
    showDestinations();
}

DestinationsSettingsView::~DestinationsSettingsView()
{
    // Asks the tests to stop without waiting for them. Their workers hold no pointer to this view,
    // so they may finish after it is gone.
    for (const auto& source : std::as_const(m_runningTests))
        source->request_stop();
}

DestinationCard* DestinationsSettingsView::card(const SavedDestination& destination)
{
    const QUuid id = destination.id;
    auto* card = new DestinationCard(
        m_store, destination,
        [this, id] {
            // Looks the destination up again by id, because the user may have edited the user or
            // host since the card was built. If the entry is gone, nothing is tested.
            for (const SavedDestination& current : m_store.destinations())
                if (current.id == id) testConnection(current);
        },
        [this, id] {
            // Stopped before the removal, so that a result still on its way is dropped instead of
            // being recorded for a removed destination.
            stopTest(id);
            m_store.remove(id);
        },
        this);
    // The last status lives in the view, so a newly built card can show it; an id without one
    // gives an empty text, which hides the label.
    card->showResult(m_testResults.value(id));
    return card;
}

void DestinationsSettingsView::showDestinations()
{
    // Cards are moved from m_cardByID to `kept` as the store's list is walked, so what remains in
    // m_cardByID has no entry any more. With cards A, B, C and a stored list of C, A, card C goes
    // to position 0, A to 1, and B is left over for disposal. Reusing cards keeps focus and cursor
    // during typing, since an edit also leads here.
    QHash<QUuid, DestinationCard*> kept;
    int position = 0;
    for (const SavedDestination& destination : m_store.destinations()) {
        DestinationCard* card = m_cardByID.take(destination.id);
        // `this->` is needed because the local variable hides the method of the same name.
        if (!card) card = this->card(destination);
        m_cards->insertWidget(position++, card);
        // Also gives a new card its first texts, which its constructor does not set.
        card->display(destination);
        kept.insert(destination.id, card);
    }
    for (DestinationCard* gone : std::as_const(m_cardByID))
        // Its remove button may be the one being clicked, so it goes once that click is over.
        SettingsLayout::dispose(gone);
    m_cardByID = kept;
    m_empty->setVisible(m_store.destinations().isEmpty());
}

void DestinationsSettingsView::testConnection(const SavedDestination& destination)
{
    const QUuid id = destination.id;
    // The older test must be stopped before the new source takes its place in the map, otherwise
    // its result could overwrite the newer one.
    stopTest(id);
    setTestResult(id, tr("Testing…"));
    auto source = std::make_shared<std::stop_source>();
    m_runningTests.insert(id, source);
    // Captures copies and the stop token, nothing of the view, because it runs on a pool thread
    // that must not touch widgets or the store.
    QFuture<QString> work = QtConcurrent::run(
        [user = destination.user, host = destination.host, timeout = m_testTimeout,
            stop = source->get_token()] { return ConnectionTest::run(user, host, timeout, stop); });
    applyOnNextTurn(work, this, [this, id, source](const QString& status) {
        // A newer test, a removal or the window's closing has taken over.
        if (source->stop_requested()) return;
        // The entry removed is this test's own: stopTest() takes a source out of the map as it
        // stops it, so a source not stopped is still the one stored under the id.
        m_runningTests.remove(id);
        setTestResult(id, status);
    });
}

void DestinationsSettingsView::stopTests()
{
    // keys() returns a separate list, so stopTest() may remove entries from the hash while this
    // loop runs.
    for (const QUuid& id : m_runningTests.keys()) {
        stopTest(id);
        // Clears "Testing…", which would otherwise stay, because the stopped test's result is
        // dropped.
        setTestResult(id, {});
    }
}

void DestinationsSettingsView::stopTest(const QUuid& id)
{
    // take() gives a null pointer when no test runs for the id, so calling this without one is
    // harmless.
    if (const std::shared_ptr<std::stop_source> source = m_runningTests.take(id)) source->request_stop();
}

void DestinationsSettingsView::setTestResult(const QUuid& id, const QString& text)
{
    // Stored before the signal, so that a listener calling testResult() reads the new text. The
    // card may be missing; the status is then kept for a card built later.
    m_testResults.insert(id, text);
    if (DestinationCard* card = m_cardByID.value(id)) card->showResult(text);
    Q_EMIT testResultChanged(id);
}

} // namespace mossgate
