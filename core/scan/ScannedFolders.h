#pragma once

#include <QString>
#include <QStringList>

namespace vellumtide {

// The folders a holder has scanned for projects, which no removal takes while the holder lives
// (`HomeMap::current`). Every remover reaches the Trash from its own thread without knowing
// what the window scanned, so the window tells it here rather than through each remover's arguments.
class ScannedFolders {
public:
    ScannedFolders() = default;
    ~ScannedFolders();
    ScannedFolders(const ScannedFolders&) = delete;
    ScannedFolders& operator=(const ScannedFolders&) = delete;

    // Keeps `folder` (absolute) from every removal until this holder ends; again is once.
    void add(const QString& folder);

    // The folders of every living holder, each once. Safe from any thread.
    static QStringList all();

private:
    QStringList m_folders;
};

} // namespace vellumtide
