#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace vellumtide::test {

// A fresh home folder for one test. While the object lives, HOME points at a new temporary folder and
// XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR at the usual folders inside it
// (.local/share, .config, .cache, .run); the destructor restores every variable as it was (unset ones
// are unset again) and removes the folder.
//
// The folder lies in the system's temporary folder, like every QTemporaryDir fixture, so fixtures and
// the home Trash share one file system. Fixtures may also be built inside the home itself.
//
// Not copyable; one at a time per process, since the environment is process-wide.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // False when the temporary folder or one of its standard folders could not be made.
    bool isValid() const { return m_valid; }

    QString path() const; // the home folder, without a trailing '/'
    QString dataHome() const;
    QString configHome() const;
    QString cacheHome() const;
    QString runtimeDir() const;
    // The application's own support folder of this home, relative to the home.
    QString supportFolder() const;

    // The absolute path of a path relative to the home; no file-system access.
    QString filePath(const QString& relative) const;

    // Each creates missing parent folders and returns the absolute path it made (empty on failure).
    QString makeDir(const QString& relative) const;
    QString writeFile(const QString& relative, const QByteArray& contents = {}) const;
    // A symbolic link at `relative` whose target is `target`, exactly as given (relative or absolute).
    QString makeSymlink(const QString& relative, const QString& target) const;

private:
    struct SavedVariable {
        QByteArray name;
        std::optional<QByteArray> value;
    };

    void point(const char* name, const QString& value);

    QTemporaryDir m_dir;
    std::vector<SavedVariable> m_saved;
    bool m_valid = false;
};

} // namespace vellumtide::test
