/*
 * Builds the editing card for one saved destination and keeps it in step with the store. Typing
 * goes from a line edit through writeField() into the store, while display() carries stored values
 * back into the edits. The constructor takes just the id and the kind from the destination, so the
 * owner must call display() afterwards to fill the fields. The kind is fixed at construction and
 * decides whether the card has an address field or the SSH login fields with a test line.
 */
#include "settings/DestinationCard.h"

#include "archive/DestinationsStore.h"
#include "settings/SettingsLayout.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::SavedDestination;

namespace {

// Writes one field of the destination `id` as the store holds it now, so that other fields stay.
void writeField(
    DestinationsStore& store, const QUuid& id, QString SavedDestination::*field, const QString& text)
{
    // The loop variable is a copy, so the change reaches the store through update() alone.
    // Returning right after it avoids walking on through a list that update() may have changed. An
    // id that is no longer stored writes nothing.
    for (SavedDestination destination : store.destinations()) {
        if (destination.id != id) continue;
        destination.*field = text;
        store.update(destination);
        return;
    }
}

} // namespace

DestinationCard::DestinationCard(DestinationsStore& store, const SavedDestination& destination,
    std::function<void()> test, std::function<void()> remove, QWidget* parent)
    : CardBackground(Color::surface, parent)
    , m_store(store)
    , m_id(destination.id)
{
    setObjectName(QStringLiteral("destinationCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    const bool ssh = destination.kind == SavedDestination::Kind::ssh;

    auto* header = new QHBoxLayout;
    header->addWidget(new SymbolLabel(
        ssh ? QStringLiteral("terminal") : QStringLiteral("server.rack"), 14, Color::accent, 20, this));
    header->addWidget(field(&SavedDestination::name, "destinationName", tr("display name"), 180));
    header->addStretch();
    QToolButton* removeButton = SettingsLayout::removeButton(QStringLiteral("removeDestinationButton"), this);
    // The card is the connection's context, so the callback is dropped together with the card.
    connect(removeButton, &QToolButton::clicked, this, std::move(remove));
    header->addWidget(removeButton);
    layout->addLayout(header);

    // An SMB card ends here without a test line, which leaves m_status null; showResult() relies
    // on that.
    if (!ssh) {
        QLineEdit* address = field(&SavedDestination::smbURL, "smbAddress", tr("smb://server/share"));
        address->setFont(Fonts::monospaced(12));
        layout->addWidget(address);
        return;
    }
    auto* login = new QHBoxLayout;
    login->setSpacing(8);
    login->addWidget(field(&SavedDestination::user, "sshUser", tr("user"), 100));
    login->addWidget(field(&SavedDestination::host, "sshHost", tr("host or IP"), 160));
    QLineEdit* folder = field(&SavedDestination::remotePath, "remoteFolder", tr("remote base folder"));
    folder->setFont(Fonts::monospaced(12));
    // The stretch gives the folder the width left over by the fixed user and host fields.
    login->addWidget(folder, 1);
    layout->addLayout(login);

    auto* testLine = new QHBoxLayout;
    testLine->setSpacing(8);
    auto* testButton = new QPushButton(tr("Test connection"), this);
    testButton->setObjectName(QStringLiteral("testConnectionButton"));
    testButton->setFont(Fonts::system(11));
    connect(testButton, &QPushButton::clicked, this, std::move(test));
    testLine->addWidget(testButton);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("testStatus"));
    m_status->setFont(Fonts::system(11));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until showResult() gets a text, so an untested server shows no empty label.
    m_status->hide();
    testLine->addWidget(m_status);
    testLine->addStretch();
    layout->addLayout(testLine);
}

void DestinationCard::display(const SavedDestination& destination)
{
    // Replacing equal text would move the cursor to the end while the user types, since each
    // keystroke can come back here through the store.
    for (auto [edit, member] : m_fields)
        if (edit->text() != destination.*member) edit->setText(destination.*member);
}

void DestinationCard::showResult(const QString& text)
{
    // SMB cards have no status label, so a result for one is ignored.
    if (!m_status) return;
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    ColorBinding::bind(
        m_status, QPalette::WindowText, text == QLatin1String("Connected") ? Color::success : Color::warning);
}

// Creates one line edit tied to a member of SavedDestination, so display and saving work for any
// text field without code of its own. A width of 0 leaves the size to the layout.
QLineEdit* DestinationCard::field(Field member, const char* name, const QString& placeholder, int width)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    if (width > 0) edit->setFixedWidth(width);
    // textEdited fires for the user's typing and not for setText(), so display() can refresh the
    // edit without writing back to the store. The store is looked up by id on each edit, never
    // through a stored copy of the destination.
    connect(edit, &QLineEdit::textEdited, this,
        [this, member](const QString& text) { writeField(m_store, m_id, member, text); });
    // An edit missing from this list would never be filled by display().
    m_fields.append({ edit, member });
    return edit;
}

} // namespace mossgate
