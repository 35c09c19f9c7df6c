// LM Studio's settings.json and home pointer, which may name the models folder. The input is the
// settings, NUL, then the pointer file.
#include "aimodels/AIModelCatalog.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

#include <QDir>
#include <QFileInfo>

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Folders an input may name besides "/" and the home itself, which must both be refused.
    FuzzFolder::shared().folder(QStringLiteral("home/.lmstudio/models"));
    FuzzFolder::shared().folder(QStringLiteral("home/models"));
    FuzzFolder::shared().folder(QStringLiteral("home/other/models"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 2);
    FuzzFolder::shared().write(QStringLiteral("home/.lmstudio/settings.json"), parts[0]);
    FuzzFolder::shared().write(QStringLiteral("home/.lmstudio-home-pointer"), parts[1]);
    const QString home = FuzzFolder::shared().filePath(QStringLiteral("home"));
    if (const std::optional<QString> models = AIModelCatalog::lmStudioModelsFolder(home)) {
        const QString canonical = QFileInfo(*models).canonicalFilePath();
        const QString canonicalHome = QFileInfo(home).canonicalFilePath();
        require(!canonical.isEmpty() && QFileInfo(canonical).isDir(), "the models folder exists");
        require(canonical != canonicalHome && !canonicalHome.startsWith(canonical + u'/')
                && canonical != QLatin1String("/"),
            "never the home folder or one holding it");
    }
    return 0;
}
