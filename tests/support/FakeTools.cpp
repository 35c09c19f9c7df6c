/*
 * Points an environment variable at a temporary folder while the object lives, and fills that
 * folder with the files a test asks for. The environment belongs to the whole process, so objects
 * that overlap must go in reverse order of creation for the first value to come back.
 */
#include "support/FakeTools.h"

#include "base/ToolPaths.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace vellumtide::test {

namespace {

QString writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write fake tool " + path.toStdString());
    // Closed before the mode is set: Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    file.setPermissions(permissions);
    return path;
}

} // namespace

FakeTools::FakeTools()
{
    // Left empty when unset, so that the destructor can tell "unset" from "set to nothing".
    if (qEnvironmentVariableIsSet(ToolPaths::toolsFolderVariable))
        m_previous = qgetenv(ToolPaths::toolsFolderVariable);
    qputenv(ToolPaths::toolsFolderVariable, QFile::encodeName(m_folder.path()));
}

FakeTools::~FakeTools()
{
    if (m_previous)
        qputenv(ToolPaths::toolsFolderVariable, *m_previous);
    else
        qunsetenv(ToolPaths::toolsFolderVariable);
}

QString FakeTools::add(const QString& name, const QByteArray& script)
{
    return writeFile(QDir(folder()).filePath(name), "#!/bin/sh\n" + script,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
}

QString FakeTools::addNonExecutable(const QString& name)
{
    return writeFile(QDir(folder()).filePath(name), "not a program\n", QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace vellumtide::test
