/*
 * Turns the model's current selection into a title, a list of rows and a total. linesOf() gathers
 * the selection as plain values, lineRow() makes a widget of each, and render() puts them in the
 * list, first at the end of the constructor and then on each change of the model. The sheet keeps
 * no copy of the selection, so what it shows is read afresh each time. Confirming closes the sheet
 * before the model starts the removal.
 */
#include "android/ConfirmAndroidRemoveSheet.h"

#include "android/AndroidModel.h"
#include "android/ComponentRow.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/RowStack.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace mossgate {

using vellumtide::AndroidComponentKind;

namespace {
constexpr int sheetWidth = 540;
constexpr int groupWidth = 90;

// What one row shows. The size stays a number until lineRow() formats it.
struct Line {
    QString group;
    QString name;
    qint64 bytes;
};

// The switch has no default, so a compiler can warn when a new kind lacks a case. Reaching the end
// is undefined behaviour, so add the case here together with the kind. The texts are translated in
// the sheet's context, as a free function has none of its own.
QString groupText(AndroidComponentKind kind)
{
    switch (kind) {
    case AndroidComponentKind::systemImage:
        return ConfirmAndroidRemoveSheet::tr("System Image");
    case AndroidComponentKind::platform:
        return ConfirmAndroidRemoveSheet::tr("Platform");
    case AndroidComponentKind::buildTools:
        return ConfirmAndroidRemoveSheet::tr("Build Tools");
    case AndroidComponentKind::ndk:
        return ConfirmAndroidRemoveSheet::tr("NDK");
    case AndroidComponentKind::sources:
        return ConfirmAndroidRemoveSheet::tr("Sources");
    case AndroidComponentKind::cmake:
        return ConfirmAndroidRemoveSheet::tr("CMake");
    case AndroidComponentKind::emulator:
        return ConfirmAndroidRemoveSheet::tr("Emulator");
    case AndroidComponentKind::platformTools:
        return ConfirmAndroidRemoveSheet::tr("Platform Tools");
    }
    Q_UNREACHABLE();
}

// Emulators come first, then packages, each in the model's order. An emulator called "Pixel_8" is
// listed as "Pixel 8"; the replacement works on a copy because replace() changes the string it is
// called on.
QList<Line> linesOf(const AndroidModel& model)
{
    QList<Line> lines;
    for (const vellumtide::AndroidAVD& avd : model.selectedAVDs())
        lines.append({ ConfirmAndroidRemoveSheet::tr("Emulator"), QString(avd.name).replace(u'_', u' '),
            avd.sizeBytes });
    for (const vellumtide::AndroidComponent& component : model.selectedComponents())
        lines.append({ groupText(component.kind), ComponentRow::title(component), component.sizeBytes });
    return lines;
}

// lines() finds the three labels by the object names given here and uses the results unchecked, so
// a name must change in both places. The row has no parent until render() hands it to the list.
QWidget* lineRow(const Line& line)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("removalLine"));
    QHBoxLayout* layout = ConfirmSheetFrame::listRowLine(row);
    auto* group = new LineLabel(line.group, Fonts::system(10), Color::textSecondary, row);
    group->setObjectName(QStringLiteral("lineGroup"));
    group->setFixedWidth(groupWidth);
    // Eliding in the middle keeps both ends of a long name readable, such as the version at its
    // end. The name also takes the spare width, which pushes the sizes to the right edge.
    auto* name = new LineLabel(line.name, Fonts::system(12), Color::textPrimary, row, Qt::ElideMiddle);
    name->setObjectName(QStringLiteral("lineName"));
    auto* bytes = new LineLabel(
        vellumtide::ByteCountFormatter::string(line.bytes), Fonts::monospaced(11), Color::textSecondary, row);
    bytes->setObjectName(QStringLiteral("lineBytes"));
    layout->addWidget(group);
    layout->addWidget(name, 1);
    layout->addSpacing(8);
    layout->addWidget(bytes);
    return row;
}

} // namespace

ConfirmAndroidRemoveSheet::ConfirmAndroidRemoveSheet(AndroidModel& model, QWidget* parent)
    : ConfirmSheetFrame(tr("Move to Trash"), {}, parent)
    , m_model(model)
    , m_list(nullptr)
    , m_total(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
{
    setObjectName(QStringLiteral("ConfirmAndroidRemoveSheet"));
    setFixedWidth(sheetWidth);
    explanationLabel()->setText(
        tr("Emulators lose their installed apps and data. SDK packages can be installed "
           "again from Android Studio's SDK Manager. The space comes back when you "
           "empty the Trash."));
    addFooter();
    // m_list is null up to here and render() uses it, so the first render has to come after this.
    m_list = addScrollingList(QStringLiteral("removalList"));

    cancelButton()->setObjectName(QStringLiteral("cancelButton"));
    confirmButton()->setObjectName(QStringLiteral("confirmRemoveButton"));
    m_total->setObjectName(QStringLiteral("sheetTotal"));
    totals()->addWidget(new LineLabel(tr("Frees"), Fonts::system(12), Color::textSecondary, this));
    totals()->addWidget(m_total);
    totals()->addWidget(
        new LineLabel(tr("once the Trash is emptied"), Fonts::system(11), Color::textSecondary, this));

    // The model is fetched into a local reference before accept(), so the call after it no longer
    // reads a member of the sheet.
    connect(confirmButton(), &QPushButton::clicked, this, [this] {
        AndroidModel& model = m_model;
        accept();
        model.removeSelected();
    });
    connect(&model, &AndroidModel::changed, this, &ConfirmAndroidRemoveSheet::render);
    render();
}

// Reads the texts back from the labels, not from the model, so the result is what the list shows.
QStringList ConfirmAndroidRemoveSheet::lines() const
{
    QStringList texts;
    for (QWidget* row : m_list->rows())
        texts << row->findChild<LineLabel*>(QStringLiteral("lineGroup"))->text() + QStringLiteral(" | ")
                + row->findChild<LineLabel*>(QStringLiteral("lineName"))->text() + QStringLiteral(" | ")
                + row->findChild<LineLabel*>(QStringLiteral("lineBytes"))->text();
    return texts;
}

QString ConfirmAndroidRemoveSheet::title() const
{
    return titleLabel()->text();
}

void ConfirmAndroidRemoveSheet::render()
{
    // The count and the rows come from this one list, so they agree. One entry gives "Move 1
    // Android item to the Trash?", three give "Move 3 Android items to the Trash?".
    const QList<Line> lines = linesOf(m_model);
    titleLabel()->setText(tr("Move %1 Android %2 to the Trash?")
                              .arg(lines.size())
                              .arg(lines.size() == 1 ? tr("item") : tr("items")));
    QList<QWidget*> rows;
    for (const Line& line : lines)
        rows.append(lineRow(line));
    m_list->arrange(rows);
    // The list takes the height of its rows: a single entry is not padded out to the longest list.
    fitListHeight();
    // The total is the model's own figure, not a sum of the rows above.
    m_total->setText(vellumtide::ByteCountFormatter::string(m_model.selectedBytes()));
}

} // namespace mossgate
