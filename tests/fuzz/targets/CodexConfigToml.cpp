// Codex's config.toml, whose project trust entries are copied when a project moves. The input is the
// rest of the new path, NUL, then the file.
#include "agents/AgentRelinker.h"
#include "agents/RelinkSteps.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

#include <toml++/toml.h>

#include <string_view>

using namespace vellumtide;
using namespace mossgate::fuzz;

namespace {

// The old project path is fixed, so an input's TOML has to name it for a trust entry to match.
const QString from = QStringLiteral("/home/user/old");

// Only whether the parse throws matters, so the parsed table is dropped.
bool isToml(const QByteArray& text)
{
    try {
        static_cast<void>(toml::parse(std::string_view(text.constData(), text.size())));
        return true;
    } catch (const toml::parse_error&) {
        return false;
    }
}

// Checks one planned edit without applying it: the old text must remain as a prefix, the result
// must parse, and planning again must add nothing.
void checkEdit(const relink::FileEdit& edit, const QString& to)
{
    require(edit.after.startsWith(edit.before), "the file only grows");
    require(isToml(edit.after), "the edited file is TOML");
    // Runs the rewrite on its own result with the same two paths; a nonzero count would mean that
    // repeated moves pile up duplicate entries.
    const AgentRelinker::TomlRewrite rewrite
        = AgentRelinker::rewriteCodexConfigTOML(QString::fromUtf8(edit.after), from, to);
    require(rewrite.appended == 0, "an edited file needs no second edit");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::shared();
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 2);
    const QString to = QStringLiteral("/home/user/new") + QString::fromUtf8(parts[0]);
    AgentLocations locations(folder.path());
    // write takes a relative path, so the folder's path and the slash after it are cut off: with
    // the folder at /tmp/x, /tmp/x/home becomes "home". This relies on codexHome lying below the
    // folder.
    folder.write(
        locations.codexHome.mid(folder.path().size() + 1) + QStringLiteral("/config.toml"), parts[1]);
    const relink::PlannedEdits planned = relink::codexTrustEdits(locations, from, to);
    require(planned.edits.size() <= 1, "one file, one edit");
    for (const relink::FileEdit& edit : planned.edits)
        checkEdit(edit, to);
    return 0;
}
