// docker image ls --no-trunc and docker system df, a JSON object per line.
#include "docker/DockerReport.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString output = QString::fromUtf8(bytesOf(data, size));
    const QHash<QString, QStringList> references = DockerService::parseImageReferences(output);
    for (QStringList names : references) {
        require(!names.isEmpty(), "an image listed has a name");
        require(names.removeDuplicates() == 0, "each name once");
    }
    DockerService::parseImagesTotal(output);
    return 0;
}
