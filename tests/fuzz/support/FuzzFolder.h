#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace mossgate::fuzz {

// A temporary folder that lives as long as the fuzzing process, for readers that take a path: each
// input is written to a file there and read back by the reader under test.
class FuzzFolder {
public:
    FuzzFolder();

    // The one folder of this fuzzing process, made on first use.
    static const FuzzFolder& shared();
    // The shared folder with the fuzzer's bytes written to the relative path, for a reader of one file.
    static const FuzzFolder& holding(const QString& relative, const uint8_t* data, size_t size);

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // Writes `bytes` to the relative path (parent folders made as needed) and returns the full path.
    QString write(const QString& relative, const QByteArray& bytes) const;
    // Creates the relative folder and returns its full path.
    QString folder(const QString& relative) const;
    // Removes the relative file or folder, whatever a previous input left there.
    void remove(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

} // namespace mossgate::fuzz
