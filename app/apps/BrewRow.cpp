/*
 * Shows one outdated item with its name, its versions and the state of its upgrade. The
 * constructor creates the widgets for all three states side by side, and refresh() picks the one
 * to show by looking the item's id up in the model's collections. The item itself is fixed for the
 * life of the row, so new versions or a changed pin need a new row, while progress reaches this
 * one through AppsModel::changed.
 */
#include "apps/BrewRow.h"

#include "apps/AppTag.h"
#include "apps/AppsModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

// m_copy and m_upgrading are created inside m_password and m_update, so those containers must stay
// declared before them in the class.
BrewRow::BrewRow(AppsModel& model, const vellumtide::BrewOutdatedItem& item, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_item(item)
    , m_password(new QWidget(this))
    , m_copy(new QPushButton(QStringLiteral("Copy Command"), m_password))
    , m_updated(new QWidget(this))
    , m_update(new QPushButton(QStringLiteral("Update"), this))
    , m_upgrading(new BusyIndicator(12, m_update))
{
    setObjectName(QStringLiteral("brewRow"));
    auto* name = new LineLabel(item.name, Fonts::system(12, QFont::Medium), Color::textPrimary, this);
    name->setObjectName(QStringLiteral("brewName"));
    auto* versions = new LineLabel(item.installedVersion + QStringLiteral(" → ") + item.currentVersion,
        Fonts::monospaced(10), Color::textSecondary, this, Qt::ElideRight);
    versions->setObjectName(QStringLiteral("brewVersions"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(versions);

    auto* passwordTag = new AppTag(QStringLiteral("needs your password"), Color::warning, m_password);
    passwordTag->setObjectName(QStringLiteral("passwordTag"));
    m_copy->setObjectName(QStringLiteral("copyCommandButton"));
    m_copy->setAutoDefault(false);
    auto* password = new QHBoxLayout(m_password);
    password->setContentsMargins(0, 0, 0, 0);
    password->addWidget(passwordTag);
    password->addWidget(m_copy);
    // The command is looked up at the click, so it is the model's current one and not the one the
    // tooltip was made from.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        m_model.copyTerminalCommand(m_model.needsTerminal().value(m_item.id()));
    });

    m_updated->setObjectName(QStringLiteral("updatedLabel"));
    auto* updated = new QHBoxLayout(m_updated);
    updated->setContentsMargins(0, 0, 0, 0);
    updated->setSpacing(4);
    updated->addWidget(new SymbolLabel(QStringLiteral("checkmark"), 11, Color::success, 12, m_updated));
    updated->addWidget(new LineLabel(QStringLiteral("Updated"), Fonts::system(11, QFont::Medium), Color::success, m_updated));

    m_update->setObjectName(QStringLiteral("updateButton"));
    m_update->setAutoDefault(false);
    // The text is removed while the spinner shows; the minimum keeps the button from shrinking
    // below 64 pixels then.
    m_update->setMinimumWidth(64);
    auto* spinnerPlace = new QHBoxLayout(m_update);
    spinnerPlace->addWidget(m_upgrading, 0, Qt::AlignCenter);
    m_upgrading->setObjectName(QStringLiteral("upgradingSpinner"));
    // The click works on its own copy of the item and on the model, and uses nothing of the row,
    // which the card may replace when the upgrade changes its list.
    connect(m_update, &QPushButton::clicked, &model, [&model, item] { model.upgrade(item); });

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 6, 14, 6);
    line->setSpacing(10);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    // m_item never changes, so the tag is settled here and refresh() has no need to look at it.
    if (item.isPinned) {
        auto* pinned = new AppTag(QStringLiteral("pinned"), Color::neutral, this);
        pinned->setObjectName(QStringLiteral("pinnedTag"));
        pinned->setToolTip(QStringLiteral("Pinned in Homebrew; it is not updated until you unpin it"));
        line->addWidget(pinned);
    }
    line->addWidget(m_password);
    line->addWidget(m_updated);
    line->addWidget(m_update);
    connect(&model, &AppsModel::changed, this, &BrewRow::refresh);
    refresh();
}

// The password state comes first, then the finished one, then the button. An id found in both
// needsTerminal() and upgradedIDs() shows the password tag and not "Updated".
void BrewRow::refresh()
{
    const QString id = m_item.id();
    const bool needsPassword = m_model.needsTerminal().contains(id);
    const bool upgraded = !needsPassword && m_model.upgradedIDs().contains(id);
    const bool upgrading = m_model.upgradingIDs().contains(id);
    m_password->setVisible(needsPassword);
    if (needsPassword)
        m_copy->setToolTip(QStringLiteral("Copies \"%1\" to paste into Terminal").arg(m_model.needsTerminal().value(id)));
    m_updated->setVisible(upgraded);
    m_update->setVisible(!needsPassword && !upgraded);
    m_update->setText(upgrading ? QString() : QStringLiteral("Update"));
    // The spinner sits inside the Update button, so it is seen only while that button is, whatever
    // is set here.
    m_upgrading->setVisible(upgrading);
    // isBrewBusy() covers work on other items too: while one row upgrades, the buttons of the rest
    // are disabled as well.
    m_update->setEnabled(!m_item.isPinned && !m_model.isBrewBusy());
}

} // namespace mossgate
