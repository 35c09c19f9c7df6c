/*
 * Lists the data of removed apps found in the model's inventory and moves the ticked part to the
 * Trash after a question. The model holds the selection; the card keeps only which rows are
 * expanded and whether small entries show. Clicks on a row's checkbox and the confirmed move go to
 * the model, and its changed signal runs refresh(), while expanding a row or showing small entries
 * calls refresh() directly. refresh() rereads the model each time, reuses the rows whose data is
 * the same and hands the whole order to arrange().
 */
#include "apps/LeftoversCard.h"

#include "apps/AppsModel.h"
#include "apps/AppsView.h"
#include "apps/OrphanRow.h"
#include "platform/AlertPresenter.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"
#include "base/Plural.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace mossgate {

using vellumtide::OrphanedAppData;

namespace {
// Decimal, as the byte formatter counts: an entry of exactly 1 MB is a large one.
constexpr qint64 smallBelow = 1'000'000;
} // namespace

LeftoversCard::LeftoversCard(AppsModel& model, QWidget* parent)
    : RowStack(Color::surface, parent)
    , m_model(model)
    , m_heading(AppsView::sectionHeading(QStringLiteral("Left behind"),
          QStringLiteral(
              "Data from apps that are no longer installed, or from an older version of an app that "
              "changed its identifier. Check before removing anything: another app or tool might "
              "still use it."),
          this))
    , m_bar(selectionBar())
{
    setObjectName(QStringLiteral("leftoversCard"));
    connect(&model, &AppsModel::changed, this, &LeftoversCard::refresh);
    // The signal reports later changes only, so the first rows and the bar's texts are filled in
    // here.
    refresh();
}

QWidget* LeftoversCard::selectionBar()
{
    auto* bar = new QWidget(this);
    m_selected = new LineLabel({}, Fonts::system(11), Color::textSecondary, bar);
    m_selected->setObjectName(QStringLiteral("leftoversSelectedLabel"));
    m_move = new QPushButton(bar);
    m_move->setObjectName(QStringLiteral("moveLeftoversButton"));
    m_move->setAutoDefault(false);
    connect(m_move, &QPushButton::clicked, this, &LeftoversCard::confirmMove);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(14, 8, 14, 8);
    line->addWidget(m_selected);
    line->addStretch(1);
    line->addWidget(m_move);
    return bar;
}

QPushButton* LeftoversCard::showSmallButton()
{
    if (m_showSmallButton) return m_showSmallButton;
    m_showSmallButton = new QPushButton(this);
    m_showSmallButton->setObjectName(QStringLiteral("showSmallEntriesButton"));
    m_showSmallButton->setFlat(true);
    m_showSmallButton->setFont(Fonts::system(11));
    m_showSmallButton->setAutoDefault(false);
    ColorBinding::bind(m_showSmallButton, QPalette::ButtonText, Color::accent);
    connect(m_showSmallButton, &QPushButton::clicked, this, [this] {
        m_showSmall = !m_showSmall;
        refresh();
    });
    return m_showSmallButton;
}

QString LeftoversCard::moveLabel(qsizetype items)
{
    return items == 0
        ? QStringLiteral("Move to Trash")
        : QStringLiteral("Move %1 to Trash").arg(vellumtide::Plural::counted(items, "Item", "Items"));
}

QString LeftoversCard::showSmallLabel(qsizetype small)
{
    return QStringLiteral("Show %1 Small %2 (under 1 MB)")
        .arg(QString::number(small), QLatin1String(small == 1 ? "Entry" : "Entries"));
}

QString LeftoversCard::confirmationMessage(qsizetype items, qint64 bytes)
{
    return AppsModel::leftBehindItems(items) + QStringLiteral(", ")
        + vellumtide::ByteCountFormatter::string(bytes)
        + QStringLiteral(". You can put anything back from the Trash.");
}

void LeftoversCard::confirmMove()
{
    const Alert question { QStringLiteral("Move left-behind data to the Trash?"),
        confirmationMessage(m_model.selectedLeftoverItems().size(), m_model.selectedLeftoverBytes()),
        { QStringLiteral("Cancel"), QStringLiteral("Move to Trash") }, std::nullopt, 1 };
    // Button 1 is "Move to Trash", counted from 0 in the list above; a new order of the buttons
    // needs a new number here.
    if (m_model.alerts().run(question).button == 1) m_model.removeSelectedLeftovers();
}

void LeftoversCard::refresh()
{
    const qsizetype items = m_model.selectedLeftoverItems().size();
    m_selected->setText(items == 0 ? QStringLiteral("Nothing selected")
                                   : QStringLiteral("Selected ")
                + vellumtide::ByteCountFormatter::string(m_model.selectedLeftoverBytes()));
    m_move->setText(moveLabel(items));
    m_move->setEnabled(items > 0 && !m_model.isRemovingLeftovers());

    QList<QWidget*> order { m_heading, m_bar };
    QHash<QString, OrphanRow*> kept;
    qsizetype small = 0;
    for (const OrphanedAppData& orphan : m_model.inventory().orphans) {
        const bool isSmall = orphan.totalBytes() < smallBelow;
        // Counted before the filter, so the button can name the entries it hides and stays listed
        // while they show. Of two entries with 999,999 and 1,000,000 bytes, only the first counts
        // as small.
        small += isSmall ? 1 : 0;
        if (isSmall && !m_showSmall) continue;
        const QString id = orphan.bundleIdentifier;
        OrphanRow* row = m_rows.value(id);
        // A row keeps a constant copy of its data, so changed sizes or items need a new row. The
        // old one is then in neither `kept` nor `order`, and the stack deletes it.
        if (!row || row->orphan() != orphan)
            row = new OrphanRow(
                orphan, m_model.opener(), [this, id] { m_model.toggleLeftover(id); },
                [this, id] {
                    // remove() returns false when the identifier was not in the set, so this one
                    // line flips it.
                    if (!m_expanded.remove(id)) m_expanded.insert(id);
                    refresh();
                },
                this);
        row->setState(m_expanded.contains(id), m_model.selectedLeftoverIDs().contains(id));
        kept.insert(id, row);
        order.append(row);
    }
    // Rows that are hidden, replaced or gone must leave the map too, or the next refresh() would
    // look up a pointer to a deleted row.
    m_rows = kept;
    // Cleared at once, so that showSmallButton() makes a new button when small entries return
    // instead of handing back one the stack has given up.
    if (small == 0) m_showSmallButton = nullptr; // the stack deletes it
    if (small > 0) {
        QPushButton* button = showSmallButton();
        button->setText(m_showSmall ? QStringLiteral("Hide Small Entries") : showSmallLabel(small));
        order.append(button);
    }
    arrange(order);
}

} // namespace mossgate
