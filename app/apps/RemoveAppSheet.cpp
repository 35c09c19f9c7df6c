/*
 * Asks before one app is removed and shows how it goes, which of its data goes with it and how
 * much space that frees. The constructor builds the whole sheet from its own copy of the app, and
 * dataSection() fills m_checks, which refresh() then sets from the model's selection. A click on a
 * checkbox only tells the model, and the model's changed signal runs refresh() to update the ticks
 * and the freed size. Once the model no longer has this app as its pending removal, refresh()
 * closes the sheet. The texts come from static functions that depend on the app, the ticks and the
 * platform.
 */
#include "apps/RemoveAppSheet.h"
#include "apps/AppRow.h"

#include "apps/AppTag.h"
#include "apps/AppsModel.h"
#include "apps/AppsView.h"
#include "apps/DataItemRow.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/RowStack.h"
#include "widgets/TintedButton.h"

#include "apps/AppRemover.h"
#include "apps/FlatpakService.h"
#include "base/ByteCountFormatter.h"

#include <QCheckBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AppDataItem;
using vellumtide::InstalledApp;

namespace {
// Used both as the fixed width and as the width the height is worked out for; the two must agree,
// or the wrapped texts get too much or too little room.
constexpr int sheetWidth = 560;

// Every source except Flatpak and the home folder counts as a bundle. noDataText() uses this to
// choose between the Library and the home folder.
bool isBundle(const InstalledApp& app)
{
    return app.source != vellumtide::AppSource::flatpak && app.source != vellumtide::AppSource::home;
}

constexpr int sheetPadding = 20;
constexpr int sheetSpacing = 14;
// A cap, not a fixed size: a list 100 high gets 100, one 400 high gets 240 and scrolls.
constexpr int maximumListHeight = 240;

QLabel* wrapped(const QString& text, int points, const QString& objectName, QWidget* parent)
{
    QLabel* label = AppsView::wrappedText(text, points, parent);
    label->setObjectName(objectName);
    return label;
}
} // namespace

RemoveAppSheet::RemoveAppSheet(AppsModel& model, const InstalledApp& app, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_app(app)
    , m_freed(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
{
    setObjectName(QStringLiteral("RemoveAppSheet"));
    setWindowTitle(QStringLiteral("Remove ") + app.name);
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself, so it has to be created with new, and a plain pointer to it must
    // not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(sheetWidth);
    ColorBinding::bind(this, QPalette::Window, Color::surface);
    setAutoFillBackground(true);

    QWidget* icon = AppRow::picture(app, 40, this);
    auto* title = new LineLabel(QStringLiteral("Remove ") + app.name + u'?', Fonts::system(16, QFont::Bold),
        Color::textPrimary, this, Qt::ElideRight);
    title->setObjectName(QStringLiteral("sheetTitle"));
    // An app without a known version shows its path here instead, shortened in the middle.
    auto* version = new LineLabel(app.version ? QStringLiteral("Version ") + *app.version : app.url,
        Fonts::system(11), Color::textSecondary, this, Qt::ElideMiddle);
    version->setObjectName(QStringLiteral("sheetVersion"));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(version);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(icon);
    header->addLayout(titles, 1);

    m_freed->setObjectName(QStringLiteral("sheetFreedBytes"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("sheetCancelButton"));
    // The label and the explanation both go by AppRemover::removalMethod(), so the button can't
    // say Trash while the text says uninstall.
    auto* confirm
        = new TintedButton(isUninstalled(app) ? QStringLiteral("Uninstall") : QStringLiteral("Move to Trash"),
            Color::danger, Fonts::system(12, QFont::DemiBold), this);
    confirm->setObjectName(QStringLiteral("sheetConfirmButton"));
    // Return must not remove an app: it presses Cancel, the sheet's default button.
    cancel->setAutoDefault(false);
    // An auto-default button becomes the default while it has the focus, so without this Return
    // would confirm as soon as the user had tabbed here.
    confirm->setAutoDefault(false);
    cancel->setDefault(true);
    // Nor Space: the sheet opens with the focus on Cancel.
    cancel->setFocus();
    auto* footer = new QHBoxLayout;
    footer->setSpacing(5);
    footer->addWidget(new LineLabel(QStringLiteral("Frees"), Fonts::system(12), Color::textSecondary, this));
    footer->addWidget(m_freed);
    footer->addWidget(new LineLabel(
        QStringLiteral("once the Trash is emptied"), Fonts::system(11), Color::textSecondary, this));
    footer->addStretch(1);
    footer->addWidget(cancel);
    footer->addWidget(confirm);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    column->setSpacing(sheetSpacing);
    column->addLayout(header);
    column->addWidget(wrapped(explanation(app), 12, QStringLiteral("sheetExplanation"), this));
    column->addWidget(dataSection());
    column->addLayout(footer);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Does not close the sheet itself. The model drops its pending removal and reports the change,
    // and refresh() closes the sheet then.
    connect(confirm, &QPushButton::clicked, &model, [&model] { model.confirmRemoval(); });
    // However the sheet closes, nothing stays pending; after a confirmation the model cleared it already.
    connect(this, &QDialog::finished, &model, [&model] { model.cancelRemoval(); });
    connect(&model, &AppsModel::changed, this, &RemoveAppSheet::refresh);
    // Has to follow dataSection(), which fills m_checks, and come before the height is measured,
    // because m_freed has no text until now.
    refresh();
    // A window sizes itself by its labels' unwrapped hints, which left blank bands around the wrapped
    // texts; at its fixed width it is exactly as tall as its wrapped lines.
    setFixedHeight(column->totalHeightForWidth(sheetWidth));
}

bool RemoveAppSheet::isUninstalled(const InstalledApp& app)
{
    return vellumtide::AppRemover::removalMethod(app) != vellumtide::AppRemovalOutcome::Method::trash;
}

QString RemoveAppSheet::explanation(const InstalledApp& app)
{
    using vellumtide::AppRemovalOutcome;
    // The package tools are asked about first: an app that Homebrew or Flatpak uninstalls gets
    // their text whatever its source says. What is left goes to the Trash.
    const AppRemovalOutcome::Method method = vellumtide::AppRemover::removalMethod(app);
    // The token is read below without a test, so removalMethod() may answer homebrew only for an
    // app that has one.
    if (method == AppRemovalOutcome::Method::homebrew)
        return QStringLiteral(
                   "Homebrew installed this app, so Homebrew uninstalls it (brew uninstall --cask ")
            + *app.caskToken + QStringLiteral("). The data you tick below goes to the Trash.");
    if (method == AppRemovalOutcome::Method::flatpak)
        return QStringLiteral("Flatpak installed this app, so Flatpak uninstalls it (")
            + vellumtide::FlatpakService::terminalCommand(
                app.bundleIdentifier.value_or(QString()), app.flatpakInstallation.value_or(QString()))
            + QStringLiteral("). The data you tick below goes to the Trash.");
    // Builds one sentence from the parts that exist. A folder ~/Tool with 2 launchers, one link in
    // ~/bin and no start scripts gives "The app's folder ~/Tool, its 2 launchers, its link in
    // ~/bin and the data you tick below go to the Trash, so you can put them back."
    if (app.source == vellumtide::AppSource::home) {
        const QFileInfo installed(app.url);
        const QString place = DataItemRow::abbreviated(app.url);
        // isDir() follows symbolic links, so a link to a folder would pass as the folder itself;
        // the second test makes it read as a program.
        QStringList parts { installed.isDir() && !installed.isSymLink()
                ? QStringLiteral("The app's folder ") + place
                : QStringLiteral("The app's program ") + place };
        if (const qsizetype entries = app.desktopEntries.size(); entries > 0)
            parts << (entries == 1 ? QStringLiteral("its launcher")
                                   : QStringLiteral("its %1 launchers").arg(entries));
        if (const qsizetype links = app.commandLinks.size(); links > 0) {
            QStringList folders;
            // Takes the folder that each link lies in, not the one it points to. Two links in
            // ~/bin and one in ~/.local/bin give three folders, two after the duplicates go, and
            // so "its 3 links in ~/bin and ~/.local/bin".
            for (const QString& link : app.commandLinks)
                folders.append(DataItemRow::abbreviated(QFileInfo(link).path()));
            folders.removeDuplicates();
            const QString where = folders.join(QStringLiteral(" and "));
            parts << (links == 1 ? QStringLiteral("its link in %1").arg(where)
                                 : QStringLiteral("its %1 links in %2").arg(links).arg(where));
        }
        if (const qsizetype scripts = app.launchScripts.size(); scripts > 0)
            parts << (scripts == 1
                    ? QStringLiteral("its start script of JetBrains Toolbox")
                    : QStringLiteral("its %1 start scripts of JetBrains Toolbox").arg(scripts));
        QString text = parts.join(QStringLiteral(", "))
            + QStringLiteral(" and the data you tick below go to the Trash, so you can put them back.");
        // The three cases run from the most to the least specific, and the first that fits wins:
        // possible user files are named even where parts of the app stay behind too. Without a
        // shared folder nothing is added. arg() with several arguments fills the places in one
        // pass, so a "%1" inside a folder's name is left as it is.
        if (app.sharedFolder && !app.mayBeUsers.isEmpty())
            text += QStringLiteral(
                " %1 stays: it may hold your files (%2). Keep what is yours, then remove what "
                "is left of %3 there by hand.")
                        .arg(DataItemRow::abbreviated(*app.sharedFolder), AppRow::mayBeUsersNamed(app),
                            app.name);
        else if (app.sharedFolder && app.leavesPartsInSharedFolder)
            text += QStringLiteral(
                " %1 holds more than %2, so it stays: remove what is left of %2 there by hand.")
                        .arg(DataItemRow::abbreviated(*app.sharedFolder), app.name);
        else if (app.sharedFolder)
            text += QStringLiteral(" %1 is not a folder of %2 alone, so it stays.")
                        .arg(DataItemRow::abbreviated(*app.sharedFolder), app.name);
        return text;
    }
    return QStringLiteral("The app and the data you tick below go to the Trash, so you can put them back.");
}

QString RemoveAppSheet::noDataText(const InstalledApp& app, vellumtide::PlatformWords::Platform platform)
{
    // Comes before the platform test, so Flatpak and home folder apps read the same everywhere;
    // the platform matters for bundles only.
    if (!isBundle(app)) return QStringLiteral("Found no data of this app in your home folder.");
    if (platform == vellumtide::PlatformWords::Platform::macOS)
        return QStringLiteral("This app keeps no data in your Library.");
    return QStringLiteral("Found no data of this app in your Library.");
}

QString RemoveAppSheet::advice(
    const InstalledApp& app, const QSet<QString>& ticked, vellumtide::PlatformWords::Platform platform)
{
    // On macOS the text is fixed and `ticked` is not looked at. The cases below depend on the
    // ticks and on how the items matched.
    if (platform == vellumtide::PlatformWords::Platform::macOS)
        return QStringLiteral("Caches, logs and window state are ticked. Application Support, containers and "
                              "preferences can hold your documents or settings, so they are not.");
    if (!ticked.isEmpty())
        return QStringLiteral("Caches are ticked. Settings, data folders and Flatpak sandboxes can hold your "
                              "documents or choices, so they are not.");
    // Reached only with nothing ticked. Three items that all match by name alone give this text;
    // if one of them is an exact match, the last text follows. An empty list would count as
    // name-only too, but dataSection() asks for advice only when there is data.
    if (std::none_of(
            app.data.begin(), app.data.end(), [](const AppDataItem& item) { return item.isExactMatch; }))
        return QStringLiteral("Only the names of these match the app, so they may be another program's and "
                              "stay. Remove them by hand if they are its.");
    return QStringLiteral("Nothing is ticked: these can hold your documents, your choices or your work. Tick "
                          "what may go.");
}

QWidget* RemoveAppSheet::dataSection()
{
    // With no data m_checks stays empty, and refresh() has only the freed size to update.
    if (m_app.data.isEmpty()) return wrapped(noDataText(m_app), 11, QStringLiteral("sheetNoData"), this);
    auto* section = new QWidget(this);
    auto* heading = new LineLabel(
        QStringLiteral("Its data"), Fonts::system(12, QFont::DemiBold), Color::textPrimary, section);
    // Worked out once, from the ticks the model holds while the sheet is being built, so the
    // selection must be set before then. Later clicks leave the text alone, as it tells what
    // started ticked.
    auto* adviceLabel
        = wrapped(advice(m_app, m_model.removalSelection()), 11, QStringLiteral("sheetAdvice"), section);
    // Made without a parent because setWidget() below gives it to the scroll area, which then owns
    // it.
    auto* list = new RowStack(Color::surfaceSecondary);
    list->setObjectName(QStringLiteral("sheetDataList"));
    QList<QWidget*> rows;
    for (const AppDataItem& item : m_app.data)
        rows.append(dataRow(item, list));
    // The rows must be in place before sizeHint() is read for the scroll area's height.
    list->arrange(rows);
    auto* scroll = new QScrollArea(section);
    scroll->setObjectName(QStringLiteral("sheetDataScrollArea"));
    scroll->setWidget(list);
    // The list takes the width of the view, so long names and paths are shortened in the middle;
    // with the horizontal bar off, anything wider could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFixedHeight(std::min(maximumListHeight, list->sizeHint().height()));

    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(heading);
    column->addWidget(adviceLabel);
    // The column already puts 4 between its widgets, so the 10 added here makes a gap of 14, the
    // same as between the sheet's other parts.
    column->addSpacing(sheetSpacing - 4);
    column->addWidget(scroll);
    return section;
}

QWidget* RemoveAppSheet::dataRow(const AppDataItem& item, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("sheetDataRow"));
    auto* check = new QCheckBox(row);
    check->setObjectName(QStringLiteral("sheetDataCheckBox"));
    check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An item that only matches by name keeps a disabled box, so no click here can add it to the
    // selection.
    check->setEnabled(item.isExactMatch);
    // clicked comes from the user alone, while toggled would also fire for the setChecked() calls
    // in refresh() and flip the model's selection back. The item is captured as a copy, since the
    // lambda outlives this call.
    connect(check, &QCheckBox::clicked, this, [this, item] { m_model.toggleRemovalItem(item); });
    // The key has to be the one the model's removalSelection() holds, because refresh() looks each
    // box up there by it.
    m_checks.insert(item.id(), check);
    const QFileInfo file(item.url);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new LineLabel(
        file.fileName(), Fonts::system(11, QFont::Medium), Color::textPrimary, row, Qt::ElideMiddle));
    texts->addWidget(new LineLabel(DataItemRow::abbreviated(file.path()), Fonts::monospaced(10),
        Color::textSecondary, row, Qt::ElideMiddle));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(9);
    line->addWidget(check);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    // The two tags are independent: an item matched by name that is also a repository or project
    // shows both.
    if (!item.isExactMatch) {
        auto* tag = new AppTag(QStringLiteral("possibly related"), Color::warning, row);
        tag->setToolTip(QStringLiteral(
            "Only the name matches; it may belong to something else, so it cannot be removed from here"));
        line->addWidget(tag);
    }
    if (AppTag* tag = DataItemRow::contentTag(item, row)) line->addWidget(tag);
    line->addWidget(new LineLabel(vellumtide::ByteCountFormatter::string(item.sizeBytes),
        Fonts::monospaced(11), Color::textSecondary, row));
    return row;
}

void RemoveAppSheet::refresh()
{
    // The app is recognised by its path, so other changes in the model leave the sheet open as
    // long as the same app is pending.
    if (!m_model.removing() || m_model.removing()->url != m_app.url) {
        // The model closed the removal (confirmed, or replaced by another).
        if (isVisible()) close();
        return;
    }
    // Sets every box, the one just clicked included, so the model's answer replaces the tick that
    // Qt set on the click.
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        it.value()->setChecked(m_model.removalSelection().contains(it.key()));
    // Asked from the model again each time, as the sum changes with the ticks.
    m_freed->setText(vellumtide::ByteCountFormatter::string(m_model.removalFreedBytes(m_app)));
}

} // namespace mossgate
