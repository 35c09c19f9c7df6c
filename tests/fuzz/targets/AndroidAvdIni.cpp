// An emulator's registration file (<name>.ini in the AVD home) and its config.ini. The input is the
// registration, NUL, then config.ini.
#include "android/AndroidCatalog.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

namespace {

// Checks what readProperties returns for one file: keys and values must have no surrounding white
// space and must not be empty. An input that yields no properties passes.
void checkProperties(const QString& file)
{
    const QHash<QString, QString> properties = AndroidCatalog::readProperties(file);
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        require(!it.key().isEmpty() && it.key() == it.key().trimmed(), "a key is non-empty and trimmed");
        require(
            !it.value().isEmpty() && it.value() == it.value().trimmed(), "a value is non-empty and trimmed");
    }
}

} // namespace

// Writes a registration and a config.ini into the shared folder, checks each as plain properties,
// then lists the AVDs found through them. Both files are rewritten for each input, so neither part
// leaks into the next run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::shared();
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 2);
    const QString ini = folder.write(QStringLiteral("avd/pixel.ini"), parts[0]);
    const QString config = folder.write(QStringLiteral("avd/pixel.avd/config.ini"), parts[1]);
    checkProperties(ini);
    checkProperties(config);
    // Both variables point into the shared folder, which also serves as the first argument of
    // avds, so the lookup is steered to the files just written.
    const AndroidCatalog::Environment environment { { QStringLiteral("ANDROID_AVD_HOME"),
                                                        folder.filePath("avd") },
        { QStringLiteral("ANDROID_HOME"), folder.filePath("sdk") } };
    const QList<AndroidAVD> avds
        = AndroidCatalog::avds(folder.path(), environment, AndroidCatalog::Measure::nothing);
    // pixel.ini exists whatever its bytes are, so an empty list is a failure. A second entry is
    // allowed for the pixel.avd folder beside it.
    require(!avds.isEmpty() && avds.size() <= 2, "the registration and perhaps its folder");
    for (const AndroidAVD& avd : avds) {
        require(avd.name == QLatin1String("pixel"), "named after its files");
        require(
            !avd.systemImageURL || avd.systemImageURL->startsWith(u'/'), "a system image path is absolute");
        // The url may come from fuzzed text, so an AVD marked removable must be exactly the folder
        // written above.
        require(!avd.isRemovable || avd.url == folder.filePath("avd/pixel.avd"),
            "only the data folder in the AVD home is offered for removal");
    }
    return 0;
}
