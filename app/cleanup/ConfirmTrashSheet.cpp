/*
 * Lists what a session's selection within one scope would move to the Trash, and starts the move
 * once the user confirms. `rows` reads the selection from the session afresh, and `refresh`
 * divides it between two lists: what can be had again, and what may be the user's own. `refresh`
 * also sets the total and the warnings, and calls `fitCards` when the layout may have changed. The
 * session's signals drive all this, so the sheet follows a selection or a size that changes while
 * it is open.
 */
#include "cleanup/ConfirmTrashSheet.h"

#include "cleanup/ConfirmTrashSheetDelegate.h"
#include "cleanup/ItemRow.h"
#include "cleanup/ScanSession.h"
#include "services/HomeDirectory.h"
#include "widgets/CardBackground.h"
#include "widgets/CheckableRow.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/MeasuredSize.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"
#include "scan/HomeMap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::CleanableItem;

namespace {
constexpr int sheetWidth = 560;
constexpr int maximumCardHeight = 250;
const QString cacheSymbol = QStringLiteral("archivebox.fill");

// A list of lines, not widgets, that fills its card and scrolls inside it.
void setUpList(QListView* list, ConfirmTrashSheetModel* model, CardBackground* card)
{
    list->setModel(model);
    list->setItemDelegate(new ConfirmTrashSheetDelegate(list));
    // Lines with a note take the lines the note needs.
    list->setUniformItemSizes(false);
    // Lays the lines out again when the list changes its width, since the height of a wrapped note
    // depends on it.
    list->setResizeMode(QListView::Adjust);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Neither the viewport nor the list fills its background, so the card behind them shows
    // through.
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
}

// What a rebuild, a download or a clone gives back: a safe item, a whole project a clone restores.
bool isGivenBack(vellumtide::CleanConfidence confidence)
{
    return confidence == vellumtide::CleanConfidence::safe
        || confidence == vellumtide::CleanConfidence::reclonable;
}

// An item the door refused before and the user ticked again is listed with the door's words.
QString itemNote(const CleanableItem& item, const std::optional<QString>& refusal)
{
    // The refusal comes first: "In use" with an item's own note "Old build" gives "In use · Old
    // build". With no refusal the item's note stands alone, and may be empty.
    if (!refusal) return item.note;
    return item.note.isEmpty() ? *refusal : *refusal + QStringLiteral(" · ") + item.note;
}

// A line's size counts each path of a file with several links; where moving it frees less, its note says so
// in the project page's words.
QString sheetNote(const QString& note, std::optional<qint64> size,
    const std::optional<vellumtide::FreedSpace::Alone>& freed)
{
    // Nothing is added while either figure is unknown, or when moving the item frees its full
    // size. A line of 100 bytes that frees 60 gets the sentence on a line of its own, below any
    // note it has.
    if (!size || !freed || freed->bytes >= *size) return note;
    const QString frees = CheckableRow::freedSentence(*freed);
    return note.isEmpty() ? frees : note + u'\n' + frees;
}

// The sizes of the measured lines added up.
qint64 sumOfSizes(const QList<ConfirmTrashSheetRow>& rows)
{
    // A line not measured yet counts as 0, so the sum grows as sizes come in.
    qint64 sum = 0;
    for (const ConfirmTrashSheetRow& row : rows)
        sum += row.size.value_or(0);
    return sum;
}

QStringList notesOf(const ConfirmTrashSheetModel& model)
{
    // Kept in the order of the rows, so that `refresh` can compare the lists from before and after
    // and see any note that changed.
    QStringList notes;
    for (const ConfirmTrashSheetRow& row : model.rows())
        notes.append(row.note);
    return notes;
}
} // namespace

ConfirmTrashSheet::ConfirmTrashSheet(ScanSession& session, const TrashScope& scope, QWidget* parent)
    : ConfirmSheetFrame(tr("Move to Trash"), { .title = 15, .text = 13 }, parent)
    , m_session(session)
    , m_scope(scope)
    , m_model(new ConfirmTrashSheetModel(this))
    , m_card(new CardBackground(Color::surfaceSecondary, this))
    , m_list(new QListView(m_card))
    , m_apartExplanation(new QLabel(this))
    , m_apartModel(new ConfirmTrashSheetModel(this))
    , m_apartCard(new CardBackground(Color::surfaceSecondary, this))
    , m_links(new QLabel(this))
    , m_totalNote(new QLabel(this))
    , m_total(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
{
    setObjectName(QStringLiteral("ConfirmTrashSheet"));
    setWindowTitle(tr("Move to Trash"));
    setFixedWidth(sheetWidth);
    titleLabel()->setText(tr("Move to Trash"));
    explanationLabel()->setText(
        tr("These items will be moved to the Trash. You can restore them from the Trash if needed."));

    m_card->setObjectName(QStringLiteral("doomedCard"));
    m_list->setObjectName(QStringLiteral("doomedList"));
    setUpList(m_list, m_model, m_card);
    // The viewport is watched, not the list, because its width is what the notes wrap to;
    // `eventFilter` then fits the cards again.
    m_list->viewport()->installEventFilter(this);
    addBody(m_card);

    m_apartExplanation->setObjectName(QStringLiteral("apartExplanation"));
    m_apartExplanation->setWordWrap(true);
    m_apartExplanation->setFont(explanationLabel()->font());
    ColorBinding::bind(m_apartExplanation, QPalette::WindowText, Color::textSecondary);
    m_apartExplanation->setText(tr("No rebuild or download gives these back: they may hold your own files. "
                                   "Until you empty the Trash, you can restore them from there."));
    m_apartCard->setObjectName(QStringLiteral("apartCard"));
    auto* apartList = new QListView(m_apartCard);
    apartList->setObjectName(QStringLiteral("apartList"));
    setUpList(apartList, m_apartModel, m_apartCard);
    apartList->viewport()->installEventFilter(this);
    addBody(m_apartExplanation);
    addBody(m_apartCard);

    m_links->setObjectName(QStringLiteral("brokenLinksLabel"));
    m_links->setWordWrap(true);
    addBody(m_links);
    m_totalNote->setObjectName(QStringLiteral("sheetTotalNote"));
    m_totalNote->setWordWrap(true);
    m_totalNote->setFont(explanationLabel()->font());
    ColorBinding::bind(m_totalNote, QPalette::WindowText, Color::textSecondary);
    addBody(m_totalNote);
    addFooter();

    m_total->setObjectName(QStringLiteral("sheetTotalLabel"));
    totals()->addWidget(new LineLabel(tr("Total"), Fonts::system(13), Color::textSecondary, this));
    totals()->addWidget(m_total);

    // A run already started goes on without the sheet.
    connect(confirmButton(), &QPushButton::clicked, this, &ConfirmTrashSheet::confirm);
    // Each of these can change a line, a note or the total, and all lead to the same full
    // `refresh`. Whether a run is going on affects only the button, so that signal goes to
    // `refreshConfirm`.
    for (const auto signal : { &ScanSession::selectedItemIDsChanged, &ScanSession::selectedCacheIDsChanged,
             &ScanSession::sizeByItemChanged, &ScanSession::cacheSizeByIDChanged,
             &ScanSession::itemsByProjectChanged, &ScanSession::globalCachesChanged,
             &ScanSession::rootURLChanged })
        connect(&session, signal, this, &ConfirmTrashSheet::refresh);
    connect(&session, &ScanSession::isTrashingChanged, this, &ConfirmTrashSheet::refreshConfirm);
    refresh();
    refreshConfirm();
}

// Items come first, then caches, each in the order the session gives them. Caches always count as
// given back; for an item the session's confidence decides.
QList<ConfirmTrashSheet::DoomedRow> ConfirmTrashSheet::rows() const
{
    QList<DoomedRow> rows;
    for (const CleanableItem& item : m_session.selectedItems(m_scope)) {
        const std::optional<qint64> size = MeasuredSize::of(m_session.sizeByItem(), item.id);
        const bool givenBack = isGivenBack(m_session.confidence(item));
        // An item that is given back drops its own note and any refusal, and can only carry the
        // sentence about freed space. One that is not given back keeps them all.
        rows.append({ item.id.toString(QUuid::WithoutBraces).toUpper(), ItemRow::kindSymbol(item.kind),
            itemPath(item), size, givenBack,
            sheetNote(givenBack ? QString() : itemNote(item, m_session.refusal(item.id)), size,
                m_session.freed(item.id)) });
    }
    for (const GlobalCacheItem& cache : m_session.selectedCaches(m_scope)) {
        const std::optional<qint64> size = MeasuredSize::of(m_session.cacheSizeByID(), cache.id());
        rows.append({ cache.id(), cacheSymbol, cache.entry.shownPath, size, true,
            sheetNote({}, size, m_session.cacheFreed(cache.id())) });
    }
    return rows;
}

QString ConfirmTrashSheet::itemPath(const CleanableItem& item) const
{
    // The path is shortened against the session's root, so a change of root has to refresh the
    // lines too.
    return ItemRow::shortenedPath(item.url, m_session.rootURL());
}

QString ConfirmTrashSheet::brokenLinks() const
{
    QStringList links;
    for (const CleanableItem& item : m_session.selectedItems(m_scope))
        for (const QString& link : item.linkedFrom)
            links.append(vellumtide::HomeMap::shown(link, resolvedHomeDirectory()));
    // A link that leads into two selected items would otherwise be named twice.
    links.removeDuplicates();
    if (links.isEmpty()) return {};
    return tr("Links outside these items lead into them and will break: %1.")
        .arg(links.join(QStringLiteral(", ")));
}

// Explains why the sizes of the lines and the space freed differ, and is empty when they agree.
// Two lines of 100 MB that are links to one file add up to 200 MB but free 100 MB; with
// `linkedInside` above 0, the text then says that such a file takes its space once.
QString ConfirmTrashSheet::totalNote(const QList<DoomedRow>& shown) const
{
    const qint64 sum = sumOfSizes(shown);
    const vellumtide::FreedSpace::Alone freed = m_session.selectedFreed(m_scope);
    if (sum == freed.bytes) return {};
    const QString figures = tr("The sizes above add up to %1; moving them frees %2")
                                .arg(vellumtide::ByteCountFormatter::string(sum),
                                    vellumtide::ByteCountFormatter::string(freed.bytes));
    // Only what is so of these files: a reason none of them has would send the user looking for links.
    if (freed.linkedInside > 0 && freed.linkedOutside > 0)
        return figures
            + tr(", since a file with several links takes its space once, and one also linked from elsewhere "
                 "stays.");
    if (freed.linkedInside > 0)
        return figures + tr(", since a file with several links takes its space once.");
    if (freed.linkedOutside > 0) return figures + tr(", since a file also linked from elsewhere stays.");
    // The figures differ but neither reason is known to apply, so the sentence ends without one.
    return figures + u'.';
}

void ConfirmTrashSheet::refresh()
{
    // The count and the notes must be read before `show` replaces the rows, or there would be
    // nothing to compare with.
    const qsizetype before = m_model->rowCount() + m_apartModel->rowCount();
    const QStringList notesBefore = notesOf(*m_model) + notesOf(*m_apartModel);
    const QList<DoomedRow> shown = rows();
    QList<DoomedRow> givenBack, apart;
    // Appending in turn keeps the order of `rows` within each list.
    for (const DoomedRow& row : shown)
        (row.givenBack ? givenBack : apart).append(row);
    m_model->show(givenBack);
    m_apartModel->show(apart);
    // This is the session's own figure, not the sum of the lines that `totalNote` works out.
    m_total->setText(vellumtide::ByteCountFormatter::string(m_session.selectedBytes(m_scope)));
    const QString links = brokenLinks();
    const QString totalWords = totalNote(shown);
    // Compared before the labels below get their new texts. The models already hold the new rows
    // here, so their notes are set against those saved at the top.
    const bool wordsChanged = m_links->text() != links || m_totalNote->text() != totalWords
        || notesOf(*m_model) + notesOf(*m_apartModel) != notesBefore;
    m_links->setText(links);
    m_links->setVisible(!links.isEmpty());
    m_totalNote->setText(totalWords);
    m_totalNote->setVisible(!totalWords.isEmpty());
    const qsizetype count = givenBack.size() + apart.size();
    // A size that comes in often changes only figures, and the sheet then keeps its height.
    // `isVisibleTo` asks whether a card would show within the sheet, which also works while the
    // sheet itself is not on screen; `isVisible` would be false then.
    if (count == before && m_card->isVisibleTo(this) == !givenBack.isEmpty()
        && m_apartCard->isVisibleTo(this) == !apart.isEmpty() && !wordsChanged)
        return;
    // With nothing a rebuild gives back, the words above the first list would speak of nothing.
    explanationLabel()->setVisible(!givenBack.isEmpty() || apart.isEmpty());
    m_apartExplanation->setVisible(!apart.isEmpty());
    fitCards();
    adjustSize();
}

bool ConfirmTrashSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Only a new width matters, as it wraps the notes differently. `fitCards` itself changes
    // heights, so answering to those as well would set off one fit after another.
    if (event->type() == QEvent::Resize
        && static_cast<QResizeEvent*>(event)->size().width()
            != static_cast<QResizeEvent*>(event)->oldSize().width()) {
        fitCards();
        adjustSize();
    }
    // The event is only observed here; the base class decides whether it goes on to the viewport.
    return ConfirmSheetFrame::eventFilter(watched, event);
}

// Works in two passes: first each card gets the height it would like, then the layout is measured
// with those heights and the cards are cut back if the sheet comes out too tall.
void ConfirmTrashSheet::fitCards()
{
    // As tall as their lines, up to a bound; lines with a note are taller.
    const auto linesHeight = [](const CardBackground* card, qsizetype lines, qsizetype most) {
        const auto* list = card->findChild<QListView*>();
        int height = 0;
        // Stops adding once the bound is reached, so a long list is not measured to its end: with
        // lines of 60, five make 300 and the result is 250. `most` is the full count for the
        // wished height and 1 for the least height.
        for (int row = 0; list && row < std::min(lines, most) && height < maximumCardHeight; ++row)
            height += list->sizeHintForRow(row);
        return std::min(maximumCardHeight, height);
    };
    const qsizetype givenLines = m_model->rowCount();
    const qsizetype apartLines = m_apartModel->rowCount();
    // Done before the layout is measured, since a hidden card takes no room in it.
    m_card->setVisible(givenLines > 0);
    m_apartCard->setVisible(apartLines > 0);
    int given = linesHeight(m_card, givenLines, givenLines);
    int apart = linesHeight(m_apartCard, apartLines, apartLines);
    m_card->setFixedHeight(given);
    m_apartCard->setFixedHeight(apart);
    // A window is never made taller than two thirds of its screen: where the sheet's words and both lists
    // would be taller, the lists give up the height (they scroll), never the words, which would otherwise be
    // laid over them.
    layout()->invalidate();
    const int room = screen() ? screen()->availableGeometry().height() * 2 / 3 : QWIDGETSIZE_MAX;
    // With a screen height of 900 the room is 600. A sheet of 760 is 160 over, so lists of 250 and
    // 200 must share 290; each wants more than half, and each gets 145.
    const int over = layout()->totalHeightForWidth(width()) - room;
    if (over <= 0) return;
    const int lists = std::max(0, given + apart - over);
    const int half = lists / 2;
    // A list that needs no more than half keeps its full height and the other takes the rest.
    // Lists of 60 and 250 with 200 to share become 60 and 140.
    if (given <= half)
        apart = lists - given;
    else if (apart <= half)
        given = lists - apart;
    else {
        given = half;
        // Takes the odd pixel that the halving drops, so the two still add up to `lists`.
        apart = lists - half;
    }
    // Each keeps its first line at least.
    m_card->setFixedHeight(std::max(given, linesHeight(m_card, givenLines, 1)));
    // An empty list has no line to count, so its least height is 0. For the others the first line
    // takes precedence over the screen bound.
    m_apartCard->setFixedHeight(std::max(apart, linesHeight(m_apartCard, apartLines, 1)));
}

// The button is off during any run of the session, so a second one cannot be started from here.
// The two labels differ in width, hence the new geometry and size.
void ConfirmTrashSheet::refreshConfirm()
{
    confirmButton()->setText(m_session.isTrashing() ? tr("Moving…") : tr("Move to Trash"));
    confirmButton()->setEnabled(!m_session.isTrashing());
    confirmButton()->updateGeometry();
    adjustSize();
}

// Hands over the scope, not the lines on show. The sheet stays open while the run goes on and
// closes when it ends.
void ConfirmTrashSheet::confirm()
{
    // The sheet may be closed while the run goes, and Qt 6.4 asserts when the context object of a
    // continuation is gone before its future ends; the session outlives every sheet.
    m_session.trash(m_scope).then(&m_session, [sheet = QPointer(this)] {
        // The pointer is null once the sheet has been deleted, and there is then nothing left to
        // close.
        if (sheet) sheet->accept();
    });
}

} // namespace mossgate
