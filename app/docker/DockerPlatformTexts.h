#pragma once

#include "base/PlatformWords.h"

#include <QString>

namespace mossgate {

// The Docker page's texts that name the computer or the way to install Docker, in the platform's words.
namespace DockerPlatformTexts {

QString spaceGivenBack(); // the sentence closing the removal toast
QString diskImageLabel();
QString diskImageHelp();
// What the page says with no docker client: the usual installers on macOS, the system's package elsewhere.
QString notInstalled(vellumtide::PlatformWords::Platform platform = vellumtide::PlatformWords::thisPlatform);

} // namespace DockerPlatformTexts

} // namespace mossgate
