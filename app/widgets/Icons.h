#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "agents/AgentKind.h"

namespace mossgate {

// Icons by the platform symbol names the interface is described in ("folder", "arrow.clockwise", …).
// One table maps each name to a freedesktop icon-theme name, preferring its symbolic (monochrome) variant,
// with a Qt standard icon where the theme has neither (offscreen and on systems without an icon theme).
// A symbol no theme has (the four-pointed star "sparkle"), and a few whose only stand-ins are
// full-colour pictures ("cpu", "hammer", "clock", "pause.circle", "sun.max", "moon",
// "circle.lefthalf.filled"), are drawn here in one colour.
namespace Icons {

// Looked up once per symbol; main thread only. A one-colour symbol paints in the text colour of the
// appearance in force (secondary while disabled); a full-colour icon keeps its own colours.
QIcon icon(const QString& symbolName);

// Looks up every symbol of the table now, so that no page shown later (a scan's first one above all)
// waits for it while it paints. Main thread only.
void lookUpAll();

// The symbol drawn in one colour, for marks that follow the palette; an icon that only exists in colour
// (no symbolic variant in the theme, or the standard fallback) is drawn as it is.
// Rendered once per symbol, colour, size and pixel ratio; main thread only.
QPixmap tinted(const QString& symbolName, const QColor& color, QSize size, qreal devicePixelRatio);

// The application's own icon: the installed one of the icon theme, else the one built in.
QIcon application();

// The symbol of a coding agent: the four-pointed star for Claude Code, "terminal" for Codex, …
QString agentSymbol(vellumtide::AgentKind agent);

} // namespace Icons

} // namespace mossgate
