/*
 * Builds page texts that vary with the machine, either by putting a platform word in for %1 after
 * translation or by choosing between two whole sentences.
 */
#include "docker/DockerPlatformTexts.h"

#include "base/PlatformWords.h"

#include <QCoreApplication>

namespace mossgate::DockerPlatformTexts {

namespace {
// Free functions have no QObject tr() of their own, so this one looks texts up under a fixed
// context name.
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

QString notInstalled(PlatformWords::Platform platform)
{
    // Any platform other than macOS gets the apt sentence.
    if (platform == PlatformWords::Platform::macOS)
        return tr("Docker is not installed. Install Docker Desktop, OrbStack or Colima to manage containers "
                  "here.");
    return tr("Docker is not installed. Install it with \"sudo apt install docker.io\" to manage containers "
              "here.");
}

} // namespace mossgate::DockerPlatformTexts
