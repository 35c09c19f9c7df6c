#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellumtide::test {

// The temporary folder (TMPDIR) moved to `folder` while this lives, so that every QTemporaryDir and TempHome
// made meanwhile lies there: a home on a drive of a test's own (a stick, a drive that fails). Put back as it
// was when it goes.
class TempFolderOn {
public:
    explicit TempFolderOn(const QString& folder);
    ~TempFolderOn();
    TempFolderOn(const TempFolderOn&) = delete;
    TempFolderOn& operator=(const TempFolderOn&) = delete;

private:
    std::optional<QByteArray> m_previous;
};

} // namespace vellumtide::test
