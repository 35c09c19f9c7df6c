#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vellumtide::test {

// A real X server (Xvfb) for a test that shows windows as a desktop does, on a display number of its own;
// stopped when this goes. `screen` is Xvfb's "WIDTHxHEIGHTxDEPTH", its default when empty.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const QString& screen = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    static bool isInstalled();
    // ":N" once the server answers; empty when it did not start.
    const QString& name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace vellumtide::test
