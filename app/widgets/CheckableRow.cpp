/*
 * Lays out a row as checkbox, symbol, text column and size, and lets a subclass change these parts
 * through protected setters. A click on the checkbox reaches the subclass through toggled(), while
 * setTicked() changes the box without calling it. The text column grows downwards: the line about
 * freed space and the notes are appended to its layout when they are made.
 */
#include "widgets/CheckableRow.h"

#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/MeasuredSize.h"
#include "widgets/SymbolLabel.h"

#include "base/Plural.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int spacing = 11;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 9;
constexpr int symbolPoints = 13;
constexpr int symbolFrameWidth = 18;
constexpr int sizeColumnWidth = 74;
} // namespace

// Members are initialised in the order the class declares them, so m_texts must stay declared
// before m_path, which takes it as its parent.
CheckableRow::CheckableRow(const QString& symbol, const QString& name, const QString& path, QWidget* parent)
    : QWidget(parent)
    , m_check(new QCheckBox(this))
    , m_texts(new QWidget(this))
    , m_path(new LineLabel(path, Fonts::monospaced(10), Color::textSecondary, m_texts, Qt::ElideMiddle))
    , m_size(new LineLabel({}, Fonts::monospaced(12, QFont::Medium), Color::textPrimary, this))
    , m_row(new QHBoxLayout(this))
{
    setAccessibleName(name);
    m_check->setAccessibleName(name);
    m_check->setObjectName(QStringLiteral("rowCheckBox"));
    m_path->setObjectName(QStringLiteral("rowPathLabel"));
    m_size->setObjectName(QStringLiteral("rowSizeLabel"));
    m_size->setAlignment(Qt::AlignRight);
    m_size->setMinimumWidth(sizeColumnWidth);
    auto* mark = new SymbolLabel(symbol, symbolPoints, Color::textSecondary, symbolFrameWidth, this);
    mark->setObjectName(QStringLiteral("rowSymbol"));
    auto* title
        = new LineLabel(name, Fonts::system(13, QFont::Medium), Color::textPrimary, m_texts, Qt::ElideRight);
    title->setObjectName(QStringLiteral("rowNameLabel"));

    auto* texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(m_path);

    m_row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    m_row->setSpacing(spacing);
    m_row->addWidget(m_check, 0, Qt::AlignVCenter);
    m_row->addWidget(mark, 0, Qt::AlignVCenter);
    // Only the texts stretch, so they take the spare width and push the size to the right edge.
    m_row->addWidget(m_texts, 1);
    m_row->addWidget(m_size, 0, Qt::AlignVCenter);

    // `clicked` is not emitted by setChecked(), so a subclass can call setTicked() from toggled()
    // without ending up here again. The box has already flipped when this runs.
    connect(m_check, &QCheckBox::clicked, this, [this] { toggled(); });
}

bool CheckableRow::isTicked() const
{
    return m_check->isChecked();
}

QString CheckableRow::sizeText() const
{
    return m_size->text();
}

QString CheckableRow::pathText() const
{
    return m_path->text();
}

void CheckableRow::setTicked(bool ticked)
{
    m_check->setChecked(ticked);
}

void CheckableRow::setPathText(const QString& path)
{
    m_path->setText(path);
    m_path->setToolTip(path);
}

void CheckableRow::setTickable(bool tickable)
{
    m_check->setEnabled(tickable);
}

void CheckableRow::setSize(std::optional<qint64> bytes)
{
    m_size->setText(MeasuredSize::text(bytes));
}

// Why moving the thing frees less than its size, in what holds of it: files linked twice inside it count
// once, and only files with a link outside it stay.
QString CheckableRow::freedSentence(const vellumtide::FreedSpace::Alone& freed)
{
    using vellumtide::Plural::counted;
    QStringList reasons;
    // "twice" needs a highest link count of exactly 2; one file with three links turns the wording
    // into "more than once" for the whole group.
    if (freed.linkedInside > 0)
        reasons << tr("%1 linked %2 inside it and counted once")
                       .arg(counted(freed.linkedInside, "file is", "files are"),
                           freed.mostLinksInside == 2 ? tr("twice") : tr("more than once"));
    // After a first reason the word "files" is left out: 12 files linked inside and 3 outside give
    // "12 files are linked twice inside it and counted once; 3 stay linked from elsewhere".
    if (freed.linkedOutside > 0)
        reasons << tr("%1 linked from elsewhere")
                       .arg(reasons.isEmpty() ? counted(freed.linkedOutside, "file stays", "files stay")
                                              : counted(freed.linkedOutside, "stays", "stay"));
    const QString frees = tr("Frees %1").arg(MeasuredSize::text(freed.bytes));
    return reasons.isEmpty() ? frees : frees + QStringLiteral(": ") + reasons.join(QStringLiteral("; "));
}

void CheckableRow::setSize(std::optional<qint64> bytes, std::optional<vellumtide::FreedSpace::Alone> freed)
{
    setSize(bytes);
    // Both values must be known and the freed one strictly smaller: 4 MB of 10 MB shows the line,
    // while 10 of 10 or a size not yet measured does not.
    const bool less = bytes && freed && freed->bytes < *bytes;
    // A row that never needed the line doesn't get one. Once the label exists the code must go on,
    // so that an outdated sentence is cleared and hidden.
    if (!less && m_freed == nullptr) return;
    if (m_freed == nullptr) {
        m_freed = new LineLabel({}, Fonts::system(11), Color::textSecondary, m_texts, Qt::ElideRight);
        m_freed->setObjectName(QStringLiteral("rowFreedLabel"));
        m_texts->layout()->addWidget(m_freed);
    }
    // The text is emptied as well as hidden, because freedText() reads it from the label. `freed`
    // is dereferenced only when `less` has shown that it holds a value.
    m_freed->setText(less ? freedSentence(*freed) : QString());
    m_freed->setToolTip(m_freed->text());
    m_freed->setVisible(less);
}

QString CheckableRow::freedText() const
{
    return m_freed ? m_freed->text() : QString();
}

void CheckableRow::clearSize()
{
    // An empty text rather than setSize() without a value, which would show the row as still being
    // measured.
    m_size->setText({});
}

void CheckableRow::addNote(const QString& note)
{
    // Each call appends another line; earlier notes stay.
    auto* line = new LineLabel(note, Fonts::system(11), Color::textSecondary, m_texts, Qt::ElideRight);
    line->setObjectName(QStringLiteral("rowNoteLabel"));
    line->setToolTip(note);
    m_texts->layout()->addWidget(line);
}

void CheckableRow::addMark(QWidget* mark)
{
    // Inserting at the size label's index pushes that label along, so several marks stand in the
    // order they were added.
    m_row->insertWidget(m_row->indexOf(m_size), mark, 0, Qt::AlignVCenter);
}

} // namespace mossgate
