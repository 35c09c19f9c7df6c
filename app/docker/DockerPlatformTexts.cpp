#include "docker/DockerPlatformTexts.h"

#include <QCoreApplication>

namespace mossgate::DockerPlatformTexts {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("DockerPlatformTexts", text);
}
} // namespace

#ifdef Q_OS_MACOS
QString spaceGivenBack()
{
    return tr("Docker Desktop gives the space back to macOS within a few minutes.");
}
QString diskImageLabel()
{
    return tr("disk image on this Mac");
}
QString diskImageHelp()
{
    return tr(
        "What Docker's virtual disk takes on your Mac. It shrinks a few minutes after you remove things "
        "inside it.");
}
#else
QString spaceGivenBack()
{
    return tr("Docker Desktop gives the space back to the system within a few minutes.");
}
QString diskImageLabel()
{
    return tr("disk image on this computer");
}
QString diskImageHelp()
{
    return tr("What Docker's virtual disk takes on your computer. It shrinks a few minutes after you remove "
              "things inside it.");
}
#endif

} // namespace mossgate::DockerPlatformTexts
