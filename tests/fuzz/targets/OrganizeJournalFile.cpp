// organize-journal.json: the runs an undo needs after a restart. A damaged file is set aside, never
// lost, and whatever decoded is written back unchanged.
#include "organize/OrganizeJournal.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

#include <QDir>
#include <QFile>

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::shared();
    folder.remove(QStringLiteral("journal"));
    const QByteArray input = bytesOf(data, size);
    const OrganizeJournal journal { folder.write(QStringLiteral("journal/organize-journal.json"), input) };
    const OrganizeJournal::Loaded loaded = journal.load();
    if (loaded.setAside) {
        QFile aside(*loaded.setAside);
        require(
            aside.open(QIODevice::ReadOnly) && aside.readAll() == input, "a set-aside file keeps its bytes");
    }
    journal.save(loaded.runs);
    const OrganizeJournal::Loaded again = journal.load();
    require(!again.setAside, "what was saved decodes whole");
    require(again.runs == loaded.runs, "every decoded run is saved as it was");
    return 0;
}
