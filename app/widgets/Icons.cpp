#include "widgets/Icons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace mossgate::Icons {

namespace {

struct SymbolIcon {
    const char* symbol;
    const char* themeName; // tried with "-symbolic" first, then as is
    QStyle::StandardPixmap fallback;
};

constexpr SymbolIcon table[] = {
    { "internaldrive", "drive-harddisk", QStyle::SP_DriveHDIcon },
    { "internaldrive.fill", "drive-harddisk", QStyle::SP_DriveHDIcon },
    { "externaldrive.fill.badge.checkmark", "drive-removable-media", QStyle::SP_DriveFDIcon },
    { "externaldrive.connected.to.line.below", "network-server", QStyle::SP_DriveNetIcon },
    { "externaldrive", "drive-removable-media", QStyle::SP_DriveFDIcon },
    { "arrow.clockwise", "view-refresh", QStyle::SP_BrowserReload },
    { "arrow.triangle.branch", "media-playlist-shuffle", QStyle::SP_ArrowRight },
    { "folder", "folder", QStyle::SP_DirIcon },
    { "folder.badge.questionmark", "folder", QStyle::SP_DirIcon },
    { "questionmark.folder.fill", "folder", QStyle::SP_DirIcon },
    { "folder.badge.plus", "folder-new", QStyle::SP_FileDialogNewFolder },
    { "gauge.with.dots.needle.33percent", "utilities-system-monitor", QStyle::SP_ComputerIcon },
    { "square.stack.3d.down.right", "view-list-tree", QStyle::SP_FileDialogListView },
    { "archivebox", "package-x-generic", QStyle::SP_DirClosedIcon },
    { "archivebox.fill", "package-x-generic", QStyle::SP_DirClosedIcon },
    { "shippingbox", "package-x-generic", QStyle::SP_DirClosedIcon },
    { "shippingbox.fill", "package-x-generic", QStyle::SP_DirClosedIcon },
    { "hammer.fill", "applications-engineering", QStyle::SP_FileIcon },
    { "terminal", "utilities-terminal", QStyle::SP_ComputerIcon },
    { "terminal.fill", "utilities-terminal", QStyle::SP_ComputerIcon },
    { "iphone.gen3", "phone", QStyle::SP_DesktopIcon },
    { "smartphone", "phone", QStyle::SP_DesktopIcon },
    { "cpu", "cpu", QStyle::SP_ComputerIcon },
    { "square.grid.2x2", "view-app-grid", QStyle::SP_FileDialogContentsView },
    { "doc.on.doc", "edit-copy", QStyle::SP_FileIcon },
    { "chevron.left.forwardslash.chevron.right", "text-x-script", QStyle::SP_FileIcon },
    { "cursorarrow", "input-mouse", QStyle::SP_ArrowUp },
    { "cursorarrow.rays", "input-mouse", QStyle::SP_ArrowUp },
    { "atom", "applications-science", QStyle::SP_ComputerIcon },
    { "chevron.down", "pan-down", QStyle::SP_ArrowDown },
    { "chevron.up", "pan-up", QStyle::SP_ArrowUp },
    { "checkmark.circle", "emblem-ok", QStyle::SP_DialogApplyButton },
    { "exclamationmark.triangle.fill", "dialog-warning", QStyle::SP_MessageBoxWarning },
    { "circle.lefthalf.filled", "preferences-desktop-theme", QStyle::SP_DesktopIcon },
    { "sun.max", "weather-clear", QStyle::SP_DialogYesButton },
    { "moon", "weather-clear-night", QStyle::SP_DialogNoButton },
    { "trash", "user-trash", QStyle::SP_TrashIcon },
    { "square.stack.3d.up", "view-list-tree", QStyle::SP_FileDialogListView },
    { "hammer", "applications-engineering", QStyle::SP_FileIcon },
    { "cylinder", "drive-harddisk", QStyle::SP_DriveHDIcon },
    { "pause.circle", "media-playback-pause", QStyle::SP_MediaPause },
    { "iphone", "phone", QStyle::SP_DesktopIcon },
    { "applewatch", "phone", QStyle::SP_DesktopIcon },
    { "appletv", "video-display", QStyle::SP_DesktopIcon },
    { "visionpro", "video-display", QStyle::SP_DesktopIcon },
    { "desktopcomputer", "computer", QStyle::SP_ComputerIcon },
    { "gearshape", "preferences-system", QStyle::SP_FileDialogDetailedView },
    { "folder.badge.gearshape", "folder", QStyle::SP_DirIcon },
    { "plus", "list-add", QStyle::SP_FileDialogNewFolder },
    { "minus.circle.fill", "list-remove", QStyle::SP_DialogCancelButton },
    { "server.rack", "network-server", QStyle::SP_DriveNetIcon },
    { "lock.open", "changes-allow", QStyle::SP_DialogYesButton },
    { "lock", "changes-prevent", QStyle::SP_MessageBoxWarning },
    { "arrow.down.circle", "software-update-available", QStyle::SP_ArrowDown },
    { "magnifyingglass", "system-search", QStyle::SP_FileDialogContentsView },
    { "checkmark.shield", "security-high", QStyle::SP_DialogApplyButton },
    { "arrow.uturn.backward", "edit-undo", QStyle::SP_ArrowBack },
    { "chevron.right", "go-next", QStyle::SP_ArrowRight },
    { "checkmark", "object-select", QStyle::SP_DialogApplyButton },
    { "arrow.triangle.2.circlepath", "emblem-synchronizing", QStyle::SP_BrowserReload },
    { "archivebox.circle", "package-x-generic", QStyle::SP_DirClosedIcon },
    { "arrow.right", "go-next", QStyle::SP_ArrowRight },
    { "arrow.turn.down.right", "mail-forward", QStyle::SP_ArrowForward },
    { "questionmark.folder", "folder", QStyle::SP_DirIcon },
};

// Symbols no icon theme has, drawn here: the platform's single four-pointed star, Claude Code's mark.
QIcon fourPointedStar()
{
    constexpr int side = 64;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(side / 2.0, side / 2.0);
    const qreal outer = side * 0.48;
    const qreal waist = side * 0.11;
    QPainterPath star;
    star.moveTo(centre.x(), centre.y() - outer);
    star.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + outer, centre.y());
    star.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + outer);
    star.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - outer, centre.y());
    star.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - outer);
    painter.fillPath(star, Qt::black);
    return QIcon(pixmap);
}

struct Found {
    QIcon icon;
    bool monochrome = false; // a symbolic theme icon, drawn in one colour
};

Found lookup(const QString& symbolName)
{
    if (symbolName == QLatin1String("sparkle")) {
        static const QIcon star = fourPointedStar();
        return { star, true };
    }
    for (const SymbolIcon& entry : table) {
        if (symbolName != QLatin1String(entry.symbol)) continue;
        const QString themeName = QLatin1String(entry.themeName);
        if (const QIcon symbolic = QIcon::fromTheme(themeName + QStringLiteral("-symbolic"));
            !symbolic.isNull())
            return { symbolic, true };
        if (const QIcon themed = QIcon::fromTheme(themeName); !themed.isNull()) return { themed, false };
        return { QApplication::style()->standardIcon(entry.fallback), false };
    }
    return {};
}

// Finding a theme icon stats the theme's folders, and a standard icon decodes its images: on the window's
// thread that costs a frame, so each symbol is looked up once.
const Found& cachedLookup(const QString& symbolName)
{
    static QHash<QString, Found> found;
    if (const auto cached = found.constFind(symbolName); cached != found.cend()) return *cached;
    return *found.insert(symbolName, lookup(symbolName));
}

// Only a symbolic icon takes the colour: a coloured one would turn into a solid blot, so it keeps its own.
QPixmap render(const QString& symbolName, const QColor& color, QSize size, qreal devicePixelRatio)
{
    const Found& found = cachedLookup(symbolName);
    QPixmap pixmap = found.icon.pixmap(size, devicePixelRatio);
    if (found.monochrome && !pixmap.isNull()) {
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    return pixmap;
}

struct TintKey {
    QString symbol;
    QRgb color;
    QSize size;
    qreal devicePixelRatio;

    bool operator==(const TintKey&) const = default;
};

size_t qHash(const TintKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.symbol, key.color, key.size.width(), key.size.height(), key.devicePixelRatio);
}

} // namespace

QIcon icon(const QString& symbolName)
{
    return cachedLookup(symbolName).icon;
}

void lookUpAll()
{
    cachedLookup(QStringLiteral("sparkle"));
    for (const SymbolIcon& entry : table)
        cachedLookup(QLatin1String(entry.symbol));
}

QString agentSymbol(vellumtide::AgentKind agent)
{
    switch (agent) {
    case vellumtide::AgentKind::claudeCode:
        return QStringLiteral("sparkle");
    case vellumtide::AgentKind::codex:
        return QStringLiteral("terminal");
    case vellumtide::AgentKind::cursor:
        return QStringLiteral("cursorarrow.rays");
    case vellumtide::AgentKind::vscode:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case vellumtide::AgentKind::antigravity:
        return QStringLiteral("atom");
    }
    Q_UNREACHABLE();
}

// Rows draw their marks on every paint; finding the theme icon and tinting it each time would cost a
// scrolling list more than the rest of its painting.
QPixmap tinted(const QString& symbolName, const QColor& color, QSize size, qreal devicePixelRatio)
{
    // The symbols, colours and sizes in use are few; the bound keeps changing palettes from piling up.
    constexpr qsizetype maximumEntries = 512;
    static QHash<TintKey, QPixmap> cache;
    const TintKey key { symbolName, color.rgba(), size, devicePixelRatio };
    if (const auto cached = cache.constFind(key); cached != cache.cend()) return *cached;
    if (cache.size() >= maximumEntries) cache.clear();
    return *cache.insert(key, render(symbolName, color, size, devicePixelRatio));
}

QIcon application()
{
    return QIcon::fromTheme(
        QStringLiteral("com.mossgate.dadov"), QIcon(QStringLiteral(":/icons/com.mossgate.dadov.svg")));
}

} // namespace mossgate::Icons
