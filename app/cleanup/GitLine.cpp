/*
 * Shows one project's git facts as a line of small widgets, each a mark beside a text. showDetails
 * compares the new facts with the last ones shown and stops if they are equal; otherwise it
 * deletes the old entries and builds new ones through addEntry. No list of entries is kept:
 * entries() finds them by object name, so the names given in showDetails and the pattern in
 * entries() have to agree.
 */
#include "cleanup/GitLine.h"

#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SharedFormatting.h"
#include "widgets/StatusDot.h"
#include "widgets/SymbolLabel.h"

#include "base/RelativeTime.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>

namespace mossgate {

using vellumtide::GitStatus;

namespace {
constexpr int entrySpacing = 12;
constexpr int markSpacing = 4;
constexpr int statusMarkSpacing = 5;
constexpr int dotDiameter = 6;
constexpr int symbolPoints = 11;

QString duplicateTooltip(const QStringList& paths)
{
    return QStringLiteral("Same remote also cloned at:\n") + paths.join(u'\n');
}
} // namespace

GitLine::GitLine(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("gitLine"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(entrySpacing);
    // The stretch takes the spare width and keeps the entries to the left. addEntry counts on it
    // being the last item.
    line->addStretch(1);
}

void GitLine::showDetails(const vellumtide::GitDetails& details, const QStringList& duplicatePaths)
{
    if (m_shown && m_shown->first == details && m_shown->second == duplicatePaths) return;
    m_shown = { details, duplicatePaths };
    // Deleted at once and not later: entries() would otherwise still find the old widgets beside
    // the new ones.
    for (QWidget* entry : entries())
        delete entry;

    const Color color = gitStatusColor(details.status, details.stashCount);
    addEntry(QStringLiteral("gitStatusEntry"), new StatusDot(color, dotDiameter, this),
        gitStatusLabel(details.status, details.stashCount), color, statusMarkSpacing);
    const auto symbol = [this](const char* name) {
        return new SymbolLabel(
            QLatin1String(name), symbolPoints, Color::textSecondary, symbolPoints + 2, this);
    };
    if (details.branch)
        addEntry(QStringLiteral("gitBranchEntry"), symbol("arrow.triangle.branch"), *details.branch,
            Color::textSecondary, markSpacing);
    if (const std::optional<QString> remote = details.remoteDisplayName())
        addEntry(QStringLiteral("gitRemoteEntry"), symbol("externaldrive.connected.to.line.below"), *remote,
            Color::textSecondary, markSpacing)
            ->setToolTip(details.remoteURL.value_or(QString()));
    if (details.lastCommitDate)
        addEntry(QStringLiteral("gitLastCommitEntry"), symbol("clock"),
            QStringLiteral("last commit ") + vellumtide::relativeTimeText(*details.lastCommitDate),
            Color::textSecondary, markSpacing);
    if (!duplicatePaths.isEmpty()) {
        auto* mark = new SymbolLabel(
            QStringLiteral("doc.on.doc"), symbolPoints, Color::neutral, symbolPoints + 2, this);
        addEntry(QStringLiteral("gitDuplicateEntry"), mark, QStringLiteral("duplicate clone"), Color::neutral,
            markSpacing)
            ->setToolTip(duplicateTooltip(duplicatePaths));
    }
}

QList<QWidget*> GitLine::entries() const
{
    // Direct children come in the order they were made, which is also their order on the line.
    return findChildren<QWidget*>(
        QRegularExpression(QStringLiteral("^git.*Entry$")), Qt::FindDirectChildrenOnly);
}

QString GitLine::entryText(const QWidget* entry)
{
    return entry->findChild<LineLabel*>()->text();
}

QWidget* GitLine::addEntry(const QString& name, QWidget* mark, const QString& text, Color color, int spacing)
{
    auto* entry = new QWidget(this);
    entry->setObjectName(name);
    // The mark was made as a child of the line. Moved under the entry, it is deleted along with
    // it.
    mark->setParent(entry);
    auto* label = new LineLabel(text, Fonts::system(11, QFont::Medium), color, entry);
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(mark, 0, Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // With two entries and the stretch the count is 3, so a third entry goes in at index 2.
    auto* line = static_cast<QHBoxLayout*>(this->layout());
    // Entries go before the trailing stretch.
    line->insertWidget(line->count() - 1, entry);
    return entry;
}

} // namespace mossgate
