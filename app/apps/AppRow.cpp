/*
 * Shows one app as a header line with the list of its data beneath, collapsed at first. A click on
 * the header or its arrow doesn't expand the row directly: it calls the toggle function given to
 * the constructor, and the list opens or closes when setExpanded() is called. The row keeps its
 * own constant copy of the app, so its texts and sizes stay as they were built. A change of the
 * model updates just the Remove button, whose click hands the app to the model's beginRemoval().
 */
#include "apps/AppRow.h"
#include "widgets/SymbolLabel.h"

#include "apps/AppTag.h"
#include "apps/AppsModel.h"
#include "apps/DataItemRow.h"
#include "apps/RevealInFinder.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"
#include "base/RelativeTime.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AppSource;
using vellumtide::ByteCountFormatter::string;

namespace {
// The sources without a colour of their own are listed too, rather than left to a default, so a
// compiler can warn when a new source is added and not handled here.
Color sourceTint(AppSource source)
{
    switch (source) {
    case AppSource::appStore:
    case AppSource::flatpak:
        return Color::accent;
    case AppSource::homebrew:
        return Color::warning;
    case AppSource::apple:
    case AppSource::other:
    case AppSource::home:
        break;
    }
    return Color::neutral;
}
} // namespace

AppRow::AppRow(
    AppsModel& model, const vellumtide::InstalledApp& app, std::function<void()> toggle, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_app(app)
    , m_toggle(std::move(toggle))
    , m_data(DataItemRow::list(app.data, model.opener(), this))
{
    setObjectName(QStringLiteral("appRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());
    column->addWidget(m_data);
    // Hiding the list explicitly keeps it closed when the row itself is shown, and makes
    // isExpanded() false from the start.
    m_data->hide();
    connect(&model, &AppsModel::changed, this, &AppRow::refresh);
    // Sets the button's first state, since a row may be built while a removal is already running.
    refresh();
}

// Builds the header line and sets m_header, m_disclosure and, unless the app is Apple's, m_remove.
// The constructor calls it once, before refresh() and before mouse events can need these members.
QWidget* AppRow::header()
{
    m_header = new QWidget(this);
    m_disclosure = new QToolButton(m_header);
    m_disclosure->setObjectName(QStringLiteral("disclosureButton"));
    m_disclosure->setAutoRaise(true);
    m_disclosure->setFixedWidth(12);
    m_disclosure->setIcon(Icons::icon(QStringLiteral("chevron.right")));
    m_disclosure->setAccessibleName(QStringLiteral("Show data"));
    // Without data the button keeps its room but can't be seen or pressed.
    QSizePolicy keepRoom = m_disclosure->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_disclosure->setSizePolicy(keepRoom);
    m_disclosure->setVisible(!m_app.data.isEmpty());
    // The button handles its own left clicks, so a click on the arrow doesn't also reach
    // mouseReleaseEvent() and toggle the row twice.
    connect(m_disclosure, &QToolButton::clicked, this, [this] { m_toggle(); });

    QWidget* icon = picture(m_app, 22, m_header);

    auto* name = new LineLabel(
        m_app.name, Fonts::system(12, QFont::Medium), Color::textPrimary, m_header, Qt::ElideRight);
    name->setObjectName(QStringLiteral("appName"));
    auto* subtitleLabel
        = new LineLabel(subtitle(m_app), Fonts::system(10), Color::textSecondary, m_header, Qt::ElideRight);
    subtitleLabel->setObjectName(QStringLiteral("appSubtitle"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(subtitleLabel);

    auto* tag = new AppTag(sourceTag(m_app.source), sourceTint(m_app.source), m_header);
    tag->setObjectName(QStringLiteral("sourceTag"));

    auto* total = new LineLabel(
        string(m_app.totalBytes()), Fonts::monospaced(12, QFont::Medium), Color::textPrimary, m_header);
    total->setObjectName(QStringLiteral("appTotal"));
    total->setAlignment(Qt::AlignRight);
    auto* split = new LineLabel(
        QStringLiteral("app %1 · data %2").arg(string(m_app.sizeBytes), string(m_app.dataBytes())),
        Fonts::monospaced(9), Color::textSecondary, m_header);
    split->setObjectName(QStringLiteral("appSplit"));
    split->setAlignment(Qt::AlignRight);
    auto* sizes = new QVBoxLayout;
    sizes->setSpacing(1);
    sizes->addWidget(total, 0, Qt::AlignRight);
    sizes->addWidget(split, 0, Qt::AlignRight);
    auto* sizeColumn = new QWidget(m_header);
    // A common minimum width keeps the source tags lined up from row to row while the figures fit
    // within it.
    sizeColumn->setMinimumWidth(150);
    sizeColumn->setLayout(sizes);
    sizes->setContentsMargins(0, 0, 0, 0);

    auto* line = new QHBoxLayout(m_header);
    line->setContentsMargins(14, 7, 14, 7);
    line->setSpacing(10);
    line->addWidget(m_disclosure);
    line->addWidget(icon);
    line->addLayout(texts, 1);
    line->addWidget(tag);
    line->addWidget(sizeColumn);
    // For Apple's apps m_remove stays null, which is why refresh() tests it.
    if (m_app.source != AppSource::apple) {
        m_remove = new QToolButton(m_header);
        m_remove->setObjectName(QStringLiteral("removeAppButton"));
        m_remove->setIcon(Icons::icon(QStringLiteral("trash")));
        m_remove->setAutoRaise(true);
        m_remove->setToolTip(QStringLiteral("Remove ") + m_app.name + QChar(0x2026));
        m_remove->setAccessibleName(QStringLiteral("Remove ") + m_app.name);
        connect(m_remove, &QToolButton::clicked, this, [this] { m_model.beginRemoval(m_app); });
        line->addWidget(m_remove);
    }
    line->addWidget(new RevealInFinder(m_model.opener(), m_app.url, m_header));
    return m_header;
}

// Does nothing for an app without data, so such a row always reports itself collapsed. The arrow
// and its accessible name change along with the list, so they keep telling what a click will do.
void AppRow::setExpanded(bool expanded)
{
    if (m_app.data.isEmpty()) return;
    m_data->setVisible(expanded);
    m_disclosure->setIcon(
        Icons::icon(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")));
    m_disclosure->setAccessibleName(expanded ? QStringLiteral("Hide data") : QStringLiteral("Show data"));
}

// Asks isHidden() rather than isVisible(): the latter is also false while a parent is hidden, so
// an expanded row on a page not on screen would count as collapsed.
bool AppRow::isExpanded() const
{
    return !m_data->isHidden();
}

// Runs on each change of the model: Remove is disabled in the row while any app is being removed,
// not just this one.
void AppRow::refresh()
{
    if (m_remove) m_remove->setEnabled(!m_model.isRemovingApp());
}

// A press on the header stops here; one elsewhere in the row, such as over the data list, is
// passed on to the parent. The header is a direct child, so its geometry and the event position
// share the row's coordinates.
void AppRow::mousePressEvent(QMouseEvent* event)
{
    event->setAccepted(m_header->geometry().contains(event->position().toPoint()));
}

// Acts on release, so moving off the header before letting go of the button cancels the click.
void AppRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_header->geometry().contains(event->position().toPoint())
        && !m_app.data.isEmpty())
        m_toggle();
}

// The symbol also stands in when the app's path is not a folder, for instance because it no longer
// exists. Its size is three quarters of the square in whole numbers: side 22 gives 66 / 4 = 16.
// Multiplying first matters, as 22 / 4 * 3 would give 15.
QWidget* AppRow::picture(const vellumtide::InstalledApp& app, int side, QWidget* parent)
{
    const QFileInfo file(app.url);
    if (!file.isDir() || app.source == AppSource::flatpak || app.source == AppSource::home)
        return new SymbolLabel(
            QStringLiteral("square.grid.2x2"), side * 3 / 4, Color::textSecondary, side, parent);
    auto* label = new QLabel(parent);
    label->setPixmap(QFileIconProvider().icon(file).pixmap(side, side));
    label->setFixedSize(side, side);
    return label;
}

// Joins the parts that apply, from version to last use. The last part is added in either case, so
// the subtitle is never empty.
QString AppRow::subtitle(const vellumtide::InstalledApp& app)
{
    QStringList parts;
    if (app.version) parts << *app.version;
    // Any recorded installation other than "system" reads as "for you only"; without one, nothing
    // is said.
    if (app.flatpakInstallation)
        parts << (app.flatpakInstallation == QLatin1String("system") ? QStringLiteral("for all users")
                                                                     : QStringLiteral("for you only"));
    // The longer wording needs at least one name to put in its brackets, so an empty list falls to
    // the shorter one below.
    if (app.sharedFolder && !app.mayBeUsers.isEmpty())
        parts << QStringLiteral("only its program: %1 stays, it may hold your files (%2)")
                     .arg(DataItemRow::abbreviated(*app.sharedFolder), mayBeUsersNamed(app));
    else if (app.sharedFolder)
        parts
            << QStringLiteral("only its program: %1 stays").arg(DataItemRow::abbreviated(*app.sharedFolder));
    parts << (app.lastUsedAt ? QStringLiteral("opened ") + vellumtide::relativeTimeText(*app.lastUsedAt)
                             : QStringLiteral("never opened, or not recorded"));
    return parts.join(QStringLiteral(" · "));
}

// Names at most three entries and counts the rest: five paths give three names "and 2 more", while
// three give just the names. With a shared folder the names are relative to it, so a file in a
// subfolder reads "docs/notes.md"; without one, the bare file name is used.
QString AppRow::mayBeUsersNamed(const vellumtide::InstalledApp& app)
{
    constexpr qsizetype namedInLine = 3;
    QStringList names;
    for (const QString& path : app.mayBeUsers.mid(0, namedInLine))
        names << (app.sharedFolder ? QDir(*app.sharedFolder).relativeFilePath(path)
                                   : QFileInfo(path).fileName());
    const qsizetype more = app.mayBeUsers.size() - names.size();
    if (more <= 0) return names.join(QStringLiteral(", "));
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(more);
}

// AppSource::other leaves the switch and takes the general label at the end, as would a value with
// no case.
QString AppRow::sourceTag(AppSource source)
{
    switch (source) {
    case AppSource::appStore:
        return QStringLiteral("App Store");
    case AppSource::homebrew:
        return QStringLiteral("Homebrew");
    case AppSource::apple:
        return QStringLiteral("Apple");
    case AppSource::flatpak:
        return QStringLiteral("Flatpak");
    case AppSource::home:
        return QStringLiteral("in your home");
    case AppSource::other:
        break;
    }
    return QStringLiteral("downloaded");
}

} // namespace mossgate
