#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace vellumtide {

// Where the running application bundle lives, for the offer to move it into the Applications folder.
struct InstallLocation {
    // On a mounted volume (a disk image or any other): /Volumes/<name>/.
    struct DiskImage {
        QString volume;
        bool operator==(const DiskImage&) const = default;
    };
    struct Applications {
        bool operator==(const Applications&) const = default;
    };
    struct Downloads {
        bool operator==(const Downloads&) const = default;
    };
    struct Elsewhere {
        bool operator==(const Elsewhere&) const = default;
    };
    using Value = std::variant<DiskImage, Applications, Downloads, Elsewhere>;

    Value value = Elsewhere {};

    InstallLocation() = default;
    template <typename Case>
    requires std::is_constructible_v<Value, Case> InstallLocation(
        Case c) // NOLINT(google-explicit-constructor): reads like the enumeration it stands for
        : value(std::move(c))
    {
    }

    static InstallLocation diskImage(const QString& volume) { return DiskImage { volume }; }
    static InstallLocation applications() { return Applications {}; }
    static InstallLocation downloads() { return Downloads {}; }
    static InstallLocation elsewhere() { return Elsewhere {}; }

    // Classifies the bundle's standardised path: inside /Applications or <home>/Applications, then on a
    // volume under /Volumes, then inside <home>/Downloads, else elsewhere. Touches no disk.
    static InstallLocation current(const QString& bundleURL, const QString& home);

    // The disk-image file mounted at `forVolume`, read from the output of `hdiutil info -plist` (a
    // property list in any format). None when the output does not parse, or no image with an
    // "image-path" is mounted there.
    static std::optional<QString> diskImageURL(const QString& forVolume, const QByteArray& hdiutilInfo);

    bool operator==(const InstallLocation&) const = default;
};

} // namespace vellumtide
