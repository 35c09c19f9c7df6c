#pragma once

#include "base/Error.h"

namespace vellumtide {

// What the Docker service throws; the message is the text shown to the user.
class DockerServiceError : public Error {
public:
    enum class Kind { commandFailed, notInstalled };

    static DockerServiceError commandFailed(const QString& message)
    {
        return { Kind::commandFailed, message };
    }
    static DockerServiceError notInstalled()
    {
        return { Kind::notInstalled, QStringLiteral("The docker command was not found.") };
    }

    Kind kind() const { return m_kind; }

private:
    DockerServiceError(Kind kind, const QString& message)
        : Error(message)
        , m_kind(kind)
    {
    }

    Kind m_kind;
};

} // namespace vellumtide
