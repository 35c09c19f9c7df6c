#include "widgets/Icons.h"

#include "widgets/Palette.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace mossgate::Icons {

namespace {

constexpr int drawnSide = 64;

// Symbols drawn here in black on a transparent square, for a theme that lacks them: the standard icon
// in their place is a full-colour picture that neither matches nor follows the palette.
using Drawing = void (*)(QPainter& painter);

// The platform's single four-pointed star, Claude Code's mark.
void star(QPainter& painter)
{
    const QPointF centre(drawnSide / 2.0, drawnSide / 2.0);
    const qreal outer = drawnSide * 0.48;
    const qreal waist = drawnSide * 0.11;
    QPainterPath path;
    path.moveTo(centre.x(), centre.y() - outer);
    path.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + outer, centre.y());
    path.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + outer);
    path.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - outer, centre.y());
    path.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - outer);
    painter.fillPath(path, Qt::black);
}

// A chip: a rounded square with three pins on each side.
void chip(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(16, 16, 32, 32), 5, 5);
    painter.fillRect(QRectF(25, 25, 14, 14), Qt::black);
    for (const int along : { 24, 32, 40 }) {
        painter.drawLine(along, 5, along, 13);
        painter.drawLine(along, 51, along, 59);
        painter.drawLine(5, along, 13, along);
        painter.drawLine(51, along, 59, along);
    }
}

void sun(QPainter& painter)
{
    const QPointF centre(drawnSide / 2.0, drawnSide / 2.0);
    painter.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 11, 11);
    for (int ray = 0; ray < 8; ++ray) {
        const QLineF spoke = QLineF::fromPolar(29, ray * 45.0).translated(centre);
        painter.drawLine(QLineF(spoke.pointAt(0.65), spoke.p2()));
    }
}

void moon(QPainter& painter)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(30, 34), 24, 24);
    QPainterPath bite;
    bite.addEllipse(QPointF(44, 20), 20, 20);
    painter.fillPath(disc.subtracted(bite), Qt::black);
}

// A clock face with its hands at ten past.
void clock(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(32, 32), 25, 25);
    painter.drawLine(QPointF(32, 32), QPointF(32, 16));
    painter.drawLine(QPointF(32, 32), QPointF(43, 38));
}

// A hammer, head up and to the left of a handle slanting down to the right.
void hammer(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 7, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(28, 28), QPointF(54, 54));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.translate(24, 20);
    painter.rotate(45);
    painter.drawRoundedRect(QRectF(-16, -8, 32, 16), 3, 3);
}

// Two bars in a ring.
void pauseCircle(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(32, 32), 25, 25);
    painter.fillRect(QRectF(23, 21, 6, 22), Qt::black);
    painter.fillRect(QRectF(35, 21, 6, 22), Qt::black);
}

// A circle with its left half filled.
void halfCircle(QPainter& painter)
{
    const QRectF disc(8, 8, 48, 48);
    painter.setPen(QPen(Qt::black, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc);
    QPainterPath left;
    left.moveTo(disc.center());
    left.arcTo(disc, 90, 180);
    painter.fillPath(left, Qt::black);
}

// A chevron that points right, turned by `degrees`: a disclosure mark, never the style's coloured arrow.
void chevron(QPainter& painter, qreal degrees)
{
    painter.translate(drawnSide / 2.0, drawnSide / 2.0);
    painter.rotate(degrees);
    painter.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF arms[3] = { { -8, -20 }, { 12, 0 }, { -8, 20 } };
    painter.drawPolyline(arms, 3);
}

void chevronRight(QPainter& painter)
{
    chevron(painter, 0);
}

void chevronDown(QPainter& painter)
{
    chevron(painter, 90);
}

void chevronUp(QPainter& painter)
{
    chevron(painter, -90);
}

// An arrow pointing right, the shaft across the middle: the style's stand-in is a green picture.
void arrowRight(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(10, 32), QPointF(52, 32));
    const QPointF head[3] = { { 36, 16 }, { 52, 32 }, { 36, 48 } };
    painter.drawPolyline(head, 3);
}

// An arrow that goes down, then turns to the right.
void arrowTurnDownRight(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF shaft[3] = { { 14, 10 }, { 14, 40 }, { 52, 40 } };
    painter.drawPolyline(shaft, 3);
    const QPointF head[3] = { { 38, 26 }, { 52, 40 }, { 38, 54 } };
    painter.drawPolyline(head, 3);
}

QIcon drawn(Drawing drawing)
{
    QPixmap pixmap(drawnSide, drawnSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing(painter);
    return QIcon(pixmap);
}

struct SymbolIcon {
    const char* symbol;
    const char* themeName; // tried with "-symbolic" first, then as is
    QStyle::StandardPixmap fallback;
    Drawing drawing = nullptr; // takes the place of the fallback, and of a full-colour theme icon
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
    { "hammer.fill", "applications-engineering", QStyle::SP_FileIcon, hammer },
    { "terminal", "utilities-terminal", QStyle::SP_ComputerIcon },
    { "terminal.fill", "utilities-terminal", QStyle::SP_ComputerIcon },
    { "iphone.gen3", "phone", QStyle::SP_DesktopIcon },
    { "smartphone", "phone", QStyle::SP_DesktopIcon },
    { "cpu", "cpu", QStyle::SP_ComputerIcon, chip },
    { "square.grid.2x2", "view-app-grid", QStyle::SP_FileDialogContentsView },
    { "doc.on.doc", "edit-copy", QStyle::SP_FileIcon },
    { "chevron.left.forwardslash.chevron.right", "text-x-script", QStyle::SP_FileIcon },
    { "cursorarrow", "input-mouse", QStyle::SP_ArrowUp },
    { "cursorarrow.rays", "input-mouse", QStyle::SP_ArrowUp },
    { "atom", "applications-science", QStyle::SP_ComputerIcon },
    { "chevron.down", "pan-down", QStyle::SP_ArrowDown, chevronDown },
    { "chevron.up", "pan-up", QStyle::SP_ArrowUp, chevronUp },
    { "checkmark.circle", "emblem-ok", QStyle::SP_DialogApplyButton },
    { "exclamationmark.triangle.fill", "dialog-warning", QStyle::SP_MessageBoxWarning },
    { "circle.lefthalf.filled", "preferences-desktop-theme", QStyle::SP_DesktopIcon, halfCircle },
    { "sun.max", "weather-clear", QStyle::SP_DialogYesButton, sun },
    { "moon", "weather-clear-night", QStyle::SP_DialogNoButton, moon },
    { "trash", "user-trash", QStyle::SP_TrashIcon },
    { "square.stack.3d.up", "view-list-tree", QStyle::SP_FileDialogListView },
    { "hammer", "applications-engineering", QStyle::SP_FileIcon, hammer },
    { "cylinder", "drive-harddisk", QStyle::SP_DriveHDIcon },
    { "pause.circle", "media-playback-pause", QStyle::SP_MediaPause, pauseCircle },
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
    { "chevron.right", "go-next", QStyle::SP_ArrowRight, chevronRight },
    { "checkmark", "object-select", QStyle::SP_DialogApplyButton },
    { "arrow.triangle.2.circlepath", "emblem-synchronizing", QStyle::SP_BrowserReload },
    { "archivebox.circle", "package-x-generic", QStyle::SP_DirClosedIcon },
    { "arrow.right", "go-next", QStyle::SP_ArrowRight, arrowRight },
    { "arrow.turn.down.right", "mail-forward", QStyle::SP_ArrowForward, arrowTurnDownRight },
    { "questionmark.folder", "folder", QStyle::SP_DirIcon },
    { "clock", "appointment-soon", QStyle::SP_FileDialogInfoView, clock },
};

struct Found {
    QIcon icon;
    bool monochrome = false; // a symbolic theme icon, drawn in one colour
};

Found lookup(const QString& symbolName)
{
    if (symbolName == QLatin1String("sparkle")) {
        static const QIcon drawnStar = drawn(star);
        return { drawnStar, true };
    }
    for (const SymbolIcon& entry : table) {
        if (symbolName != QLatin1String(entry.symbol)) continue;
        const QString themeName = QLatin1String(entry.themeName);
        if (const QIcon symbolic = QIcon::fromTheme(themeName + QStringLiteral("-symbolic"));
            !symbolic.isNull())
            return { symbolic, true };
        if (entry.drawing) return { drawn(entry.drawing), true };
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

// A one-colour symbol drawn in the text colour of the appearance in force whenever it is painted: the
// theme draws its symbolic icons near black, which vanished on the dark rows.
class SymbolEngine final : public QIconEngine {
public:
    explicit SymbolEngine(QString symbol)
        : m_symbol(std::move(symbol))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const Color color = mode == QIcon::Disabled ? Color::textSecondary : Color::textPrimary;
        return tinted(m_symbol, Palette::color(color), size, scale);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SymbolEngine(m_symbol); }

private:
    QString m_symbol;
};

} // namespace

QIcon icon(const QString& symbolName)
{
    const Found& found = cachedLookup(symbolName);
    if (!found.monochrome) return found.icon;
    return QIcon(new SymbolEngine(symbolName));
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
