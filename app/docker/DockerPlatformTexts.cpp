#include "docker/DockerPlatformTexts.h"

#include "base/PlatformWords.h"

#include <QCoreApplication>

namespace mossgate::DockerPlatformTexts {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("DockerPlatformTexts", text);
}
} // namespace

using namespace vellumtide;

QString spaceGivenBack()
{
    return tr("Docker Desktop gives the space back to %1 within a few minutes.")
        .arg(PlatformWords::operatingSystem());
}

QString diskImageLabel()
{
    return tr("disk image on %1").arg(PlatformWords::thisComputer());
}

QString diskImageHelp()
{
    return tr("What Docker's virtual disk takes on %1. It shrinks a few minutes after you remove things "
              "inside it.")
        .arg(PlatformWords::yourComputer());
}

} // namespace mossgate::DockerPlatformTexts
