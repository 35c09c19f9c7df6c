#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// A CMake build folder as its own cache (`CMakeCache.txt`) tells it, whatever the folder is called: where it
// was built, the project it builds and the marks a firmware framework leaves there. Each cache is read once,
// as a record is.
class CMakeBuild final {
public:
    // The framework whose configure step wrote its own files beside CMake's, by the entries it puts in the
    // cache (`IDF_PATH`/`IDF_TARGET`, `ZEPHYR_BASE`).
    enum class Framework { none, espIdf, zephyr };

    // The build whose cache lies in the folder at `folder`; nothing where it holds none (or one that is no
    // regular file, or too large to be a cache).
    static std::optional<CMakeBuild> at(const QString& folder);
    // The build of the cache that holds `cache`.
    static CMakeBuild of(const QByteArray& cache);

    // A build's folder below an item and what its cache says.
    struct Inside;
    // The CMake builds in the folder at `item` that its layout shows by their caches alone: the item itself,
    // or one per configuration, board or preset below it (`build/Debug`, `build/nrf52840dk`,
    // `out/build/x64-debug`); and the builds their framework keeps inside each (ESP-IDF's bootloader, the
    // domains Zephyr's sysbuild lists in `domains.yaml`). A build kept inside one by a rule of its own
    // (`ExternalProject_Add`) is found by its records instead.
    static QList<Inside> inside(const QString& item);

    // The value of the cache entry `name` of any type (`CMAKE_HOME_DIRECTORY` for
    // `CMAKE_HOME_DIRECTORY:INTERNAL=/src/app`).
    std::optional<QString> entry(QByteArrayView name) const;

    // The folder the build ran in (`CMAKE_CACHEFILE_DIR`); empty where the cache does not say.
    const QString& builtIn() const { return m_builtIn; }
    // The project it builds (`CMAKE_HOME_DIRECTORY`; the application's, `APP_DIR`, where Zephyr's sysbuild
    // builds it); empty where the cache does not say.
    const QString& source() const { return m_source; }
    Framework framework() const { return m_framework; }

    // Whether it is the build at `folder` of the project at `project`: its cache records both, each the
    // very folder, also where a link leads to it. A build copied from another project, or left from a
    // project since moved, records other places and is not.
    bool isBuildOf(const QString& folder, const QString& project) const;

private:
    QByteArray m_cache;
    QString m_builtIn;
    QString m_source;
    Framework m_framework = Framework::none;
};

struct CMakeBuild::Inside {
    QString below; // empty for the item itself
    CMakeBuild build;
    // Kept inside another by its framework, as a project of the framework's own.
    bool framework = false;
};

} // namespace vellumtide
