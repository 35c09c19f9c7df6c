#pragma once

#include <QString>

namespace mossgate {

// The Docker page's texts that name the computer, in the platform's words.
namespace DockerPlatformTexts {

QString spaceGivenBack(); // the sentence closing the removal toast
QString diskImageLabel();
QString diskImageHelp();

} // namespace DockerPlatformTexts

} // namespace mossgate
