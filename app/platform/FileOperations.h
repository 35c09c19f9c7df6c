#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace mossgate {

// The file-system steps of installing the application, replaceable so that tests can refuse them.
// Failures come back as the platform's readable description.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // Whether anything (a dangling link included) is at the path.
    virtual bool exists(const QString& path) const = 0;

    // Moves the item to the user's Trash.
    virtual std::optional<QString> trashItem(const QString& path) = 0;

    // Copies the item, with everything inside a folder, to `destination`, which must not exist.
    // Links are copied as links.
    virtual std::optional<QString> copyItem(const QString& source, const QString& destination) = 0;

    // Unmounts the volume and ejects its disk; `done` runs on the main thread afterwards, whether
    // or not that worked.
    virtual void unmountVolume(const QString& volume, std::function<void()> done) = 0;
};

} // namespace mossgate
