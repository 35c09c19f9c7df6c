/*
 * Shows one AI model as a row and lets the user tick it or show it in the file manager. Name,
 * detail, tags and size are set once from the item copied at construction, while the tick and the
 * note under the name are read again from the page model at every changed(). A click goes to the
 * page model first and refresh() then shows what it decided, so the row holds no selection state
 * of its own.
 */
#include "aimodels/ModelRow.h"

#include "aimodels/AIModelsModel.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "base/RelativeTime.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::ByteCountFormatter::string;

namespace {
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 7;
constexpr int spacing = 11;
constexpr int symbolFrameWidth = 18;
constexpr int minimumGap = 8;
constexpr int sizeColumnWidth = 74;
} // namespace

// The row works on its own copy of the item, so it does not pick up new sizes, dates or tags after
// a reload; those need a new row built from the new item.
ModelRow::ModelRow(AIModelsModel& model, const vellumtide::AIModel& item, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_item(item)
    , m_check(new QCheckBox(this))
    , m_whyKept(new LineLabel({}, Fonts::system(10), Color::textSecondary, this, Qt::ElideRight))
{
    setObjectName(QStringLiteral("modelRow"));
    m_check->setObjectName(QStringLiteral("modelCheckBox"));

    auto* name = new LineLabel(
        item.name, Fonts::system(12, QFont::Medium), Color::textPrimary, this, Qt::ElideMiddle);
    name->setObjectName(QStringLiteral("modelName"));
    auto* detail
        = new LineLabel(detailText(item), Fonts::system(10), Color::textSecondary, this, Qt::ElideRight);
    detail->setObjectName(QStringLiteral("modelDetail"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(detail);
    m_whyKept->setObjectName(QStringLiteral("modelNote"));
    texts->addWidget(m_whyKept);

    auto* size = new LineLabel(
        string(item.freesBytes), Fonts::monospaced(12, QFont::Medium), Color::textPrimary, this);
    size->setObjectName(QStringLiteral("modelSize"));
    size->setMinimumWidth(sizeColumnWidth);
    size->setAlignment(Qt::AlignRight);

    const QString showIn = QStringLiteral("Show in ") + vellumtide::PlatformWords::fileManager();
    auto* reveal = new QToolButton(this);
    reveal->setObjectName(QStringLiteral("revealButton"));
    reveal->setIcon(Icons::icon(QStringLiteral("folder")));
    reveal->setAutoRaise(true);
    reveal->setToolTip(showIn);
    reveal->setAccessibleName(showIn);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    line->setSpacing(spacing);
    line->addWidget(m_check);
    line->addWidget(new SymbolLabel(QStringLiteral("cpu"), 12, Color::textSecondary, symbolFrameWidth, this));
    line->addLayout(texts, 1);
    line->addSpacing(minimumGap);
    // statusTag() returns null when there is nothing to flag, and the layout then gets no widget
    // for it.
    if (TagCapsule* status = statusTag()) line->addWidget(status);
    if (item.format) {
        auto* format = new TagCapsule(*item.format, Color::accent, this);
        format->setObjectName(QStringLiteral("formatTag"));
        line->addWidget(format);
    }
    line->addWidget(size);
    line->addWidget(reveal);

    // Whatever the box asks for, the page model's selection decides the tick.
    connect(m_check, &QCheckBox::clicked, this, [this] {
        // Qt has already flipped the box by the time clicked() arrives, so refresh() is called
        // here as well: it puts the tick back if the page model did not take the change. The
        // clicked() signal is not sent for setChecked(), so refresh() cannot set off another
        // toggle.
        m_model.toggle(m_item);
        refresh();
    });
    connect(reveal, &QToolButton::clicked, this, [this] { m_model.reveal(m_item); });
    connect(&model, &AIModelsModel::changed, this, &ModelRow::refresh);
    refresh();
}

// Joins publisher, date and kept files, leaving out a publisher or kept files that are not there.
// Without a date the whole part becomes "date unknown", with no "downloaded" or "modified" before
// it.
QString ModelRow::detailText(const vellumtide::AIModel& item)
{
    QStringList parts;
    if (item.publisher) parts << *item.publisher;
    // Only the hub's layout shows a download; a folder in LM Studio's or a model Ollama made may be the
    // user's own, so its date is only when it last changed.
    const QString dated = item.source == vellumtide::AIModelSource::huggingFace
        ? QStringLiteral("downloaded ")
        : QStringLiteral("modified ");
    parts << (item.modifiedAt ? dated + vellumtide::relativeTimeText(*item.modifiedAt)
                              : QStringLiteral("date unknown"));
    if (!item.keptFiles.isEmpty()) {
        QStringList names;
        for (const QString& path : item.keptFiles)
            names << QFileInfo(path).fileName();
        // An item without a format compares unequal here and is worded as a model.
        const bool isDataset = item.format == QStringLiteral("dataset");
        // A data set with one kept file gives "only the data set's files go; your notes.txt
        // stays"; two files give "your a.txt, b.txt stay". The three values go into one arg()
        // call, which fills them in a single pass, so a "%1" inside a file name is left as it is.
        parts << QStringLiteral("only the %1's files go; your %2 stay%3")
                     .arg(isDataset ? QStringLiteral("data set") : QStringLiteral("model"),
                         names.join(QStringLiteral(", ")),
                         names.size() == 1 ? QStringLiteral("s") : QString());
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

// At most one tag is made, and an incomplete download wins over shared data. Data counts as shared
// when removal frees less than the full size: an item of 8 GB that frees 1 GB gets the tag, with
// the 8 GB in its tooltip because the size column shows just the 1 GB.
TagCapsule* ModelRow::statusTag()
{
    TagCapsule* tag = nullptr;
    if (m_item.isIncomplete) {
        tag = new TagCapsule(QStringLiteral("incomplete download"), Color::warning, this);
        tag->setToolTip(
            QStringLiteral("Its data files are missing, so it takes no space and cannot run. Removing it "
                           "cleans up the leftover entry."));
    } else if (m_item.freesBytes < m_item.sizeBytes) {
        tag = new TagCapsule(QStringLiteral("shares data"), Color::neutral, this);
        tag->setToolTip(string(m_item.sizeBytes)
            + QStringLiteral(" in total; the rest is shared with other Ollama models and stays."));
    }
    if (tag) tag->setObjectName(QStringLiteral("statusTag"));
    return tag;
}

void ModelRow::refresh()
{
    m_check->setChecked(m_model.selectedIDs().contains(m_item.id));
    m_check->setEnabled(m_model.canSelect(m_item));
    // Why a removal kept it stays said after its alert closed.
    QString why = m_model.whyNotSelectable(m_item);
    // A reason the model cannot be ticked now comes before the reason an earlier removal kept it.
    if (why.isEmpty()) why = m_model.keptBecause(m_item).value_or(QString());
    m_check->setToolTip(why);
    m_whyKept->setText(why);
    // The label cuts long text at the right, so the tooltip carries the full reason.
    m_whyKept->setToolTip(why);
    // Hiding the empty label keeps a row without a note from reserving a line for it.
    m_whyKept->setVisible(!why.isEmpty());
}

} // namespace mossgate
