#pragma once

#include "platform/FileOperations.h"

namespace mossgate {

// The file system itself: the platform's Trash, a recursive copy that keeps links, and the
// disk-image tool for ejecting.
class SystemFileOperations final : public FileOperations {
public:
    bool exists(const QString& path) const override;
    std::optional<QString> trashItem(const QString& path) override;
    std::optional<QString> copyItem(const QString& source, const QString& destination) override;
    void unmountVolume(const QString& volume, std::function<void()> done) override;
};

} // namespace mossgate
