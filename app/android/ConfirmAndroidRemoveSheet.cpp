#include "android/ConfirmAndroidRemoveSheet.h"

#include "android/AndroidModel.h"
#include "android/AndroidRows.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/RowStack.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AndroidComponentKind;

namespace {
constexpr int sheetWidth = 540;
constexpr int padding = 20;
constexpr int spacing = 14;
constexpr int listMaximumHeight = 260;
constexpr int groupWidth = 90;

struct Line {
    QString group;
    QString name;
    qint64 bytes;
};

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

QWidget* lineRow(const Line& line)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("removalLine"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 7, 12, 7);
    layout->setSpacing(9);
    auto* group = new LineLabel(line.group, Fonts::system(10), Color::textSecondary, row);
    group->setObjectName(QStringLiteral("lineGroup"));
    group->setFixedWidth(groupWidth);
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
    : QDialog(parent)
    , m_model(model)
    , m_title(new LineLabel({}, Fonts::system(16, QFont::Bold), Color::textPrimary, this))
    , m_list(new RowStack(Color::surfaceSecondary))
    , m_total(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
    , m_confirm(
          new TintedButton(tr("Move to Trash"), Color::danger, Fonts::system(12, QFont::DemiBold), this))
{
    setObjectName(QStringLiteral("ConfirmAndroidRemoveSheet"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    ColorBinding::bind(this, QPalette::Window, Color::surface);
    m_title->setObjectName(QStringLiteral("sheetTitle"));

    auto* explanation
        = new QLabel(tr("Emulators lose their installed apps and data. SDK packages can be installed "
                        "again from Android Studio's SDK Manager. The space comes back when you "
                        "empty the Trash."));
    explanation->setWordWrap(true);
    explanation->setFont(Fonts::system(12));
    ColorBinding::bind(explanation, QPalette::WindowText, Color::textSecondary);

    m_list->setObjectName(QStringLiteral("removalList"));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(listMaximumHeight);
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);

    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm->setObjectName(QStringLiteral("confirmRemoveButton"));
    // Return confirms nothing: the removal has no keyboard shortcut.
    for (QPushButton* button : { cancel, m_confirm }) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_total->setObjectName(QStringLiteral("sheetTotal"));
    auto* footer = new QHBoxLayout;
    auto* totals = new QHBoxLayout;
    totals->setSpacing(5);
    totals->addWidget(new LineLabel(tr("Frees"), Fonts::system(12), Color::textSecondary, this));
    totals->addWidget(m_total);
    totals->addWidget(
        new LineLabel(tr("once the Trash is emptied"), Fonts::system(11), Color::textSecondary, this));
    footer->addLayout(totals);
    footer->addStretch(1);
    footer->addWidget(cancel);
    footer->addWidget(m_confirm);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(m_title);
    column->addWidget(explanation);
    column->addWidget(scroll);
    column->addLayout(footer);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        AndroidModel& model = m_model;
        accept();
        model.removeSelected();
    });
    connect(&model, &AndroidModel::changed, this, &ConfirmAndroidRemoveSheet::render);
    render();
}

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
    return m_title->text();
}

void ConfirmAndroidRemoveSheet::render()
{
    const QList<Line> lines = linesOf(m_model);
    m_title->setText(tr("Move %1 Android %2 to the Trash?")
                         .arg(lines.size())
                         .arg(lines.size() == 1 ? tr("item") : tr("items")));
    QList<QWidget*> rows;
    for (const Line& line : lines)
        rows.append(lineRow(line));
    m_list->arrange(rows);
    m_total->setText(vellumtide::ByteCountFormatter::string(m_model.selectedBytes()));
}

} // namespace mossgate
