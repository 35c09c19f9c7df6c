/*
 * Turns symbol names into icons through a fixed table. icon prefers the desktop theme's picture
 * and falls back to a standard one of the application's style, and tinted renders that icon and
 * recolours it.
 */
#include "Icons.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <array>

namespace mossgate::Icons {

namespace {

struct SymbolIcon {
    const char* symbol;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

// Keep the count in step with the rows: too many rows do not compile, while too few would leave
// entries with a null symbol at the end.
constexpr std::array<SymbolIcon, 18> table { {
    { "internaldrive", "drive-harddisk", QStyle::SP_DriveHDIcon },
    { "internaldrive.fill", "drive-harddisk", QStyle::SP_DriveHDIcon },
    { "arrow.clockwise", "view-refresh", QStyle::SP_BrowserReload },
    { "folder", "folder", QStyle::SP_DirIcon },
    { "folder.badge.questionmark", "folder", QStyle::SP_DirIcon },
    { "folder.badge.plus", "folder-new", QStyle::SP_FileDialogNewFolder },
    { "gauge.with.dots.needle.33percent", "utilities-system-monitor", QStyle::SP_ComputerIcon },
    { "square.stack.3d.down.right", "view-list-tree", QStyle::SP_FileDialogListView },
    { "archivebox", "package-x-generic", QStyle::SP_DirClosedIcon },
    { "iphone.gen3", "phone", QStyle::SP_DesktopIcon },
    { "shippingbox", "package-x-generic", QStyle::SP_DirClosedIcon },
    { "cpu", "cpu", QStyle::SP_ComputerIcon },
    { "smartphone", "phone", QStyle::SP_DesktopIcon },
    { "square.grid.2x2", "applications-other", QStyle::SP_FileDialogContentsView },
    { "doc.on.doc", "edit-copy", QStyle::SP_FileIcon },
    { "circle.lefthalf.filled", "preferences-desktop-theme", QStyle::SP_DesktopIcon },
    { "sun.max", "weather-clear", QStyle::SP_DialogYesButton },
    { "moon", "weather-clear-night", QStyle::SP_DialogNoButton },
} };

} // namespace

QIcon icon(const QString& symbolName)
{
    for (const SymbolIcon& entry : table) {
        if (symbolName != QLatin1String(entry.symbol)) continue;
        const QIcon themed = QIcon::fromTheme(QLatin1String(entry.themeName));
        // A theme that lacks the name gives a null icon, and then the style's own picture is used.
        return themed.isNull() ? QApplication::style()->standardIcon(entry.fallback) : themed;
    }
    // An unknown symbol gives a null icon, not an error.
    return {};
}

QPixmap tinted(const QString& symbolName, const QColor& color, QSize size, qreal devicePixelRatio)
{
    QPixmap pixmap = icon(symbolName).pixmap(size, devicePixelRatio);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and replaces the colour, so the symbol's
    // shape and soft edges survive the fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

} // namespace mossgate::Icons
