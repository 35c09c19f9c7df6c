#pragma once

#include "base/Error.h"

namespace vellumtide {

// Why a run gave no ProcessResult. The message is in words, meant for logs and for callers that show it as
// is.
class ProcessRunnerError : public Error {
public:
    enum class Kind {
        // The child could not be started; the message is the system's description, prefixed by the path.
        launchFailed,
        // The child was still running when its time limit passed; it was ended and its output dropped.
        timedOut,
    };

    static ProcessRunnerError launchFailed(const QString& executable, const QString& description)
    {
        return { Kind::launchFailed, executable + QStringLiteral(": ") + description };
    }
    static ProcessRunnerError timedOut(const QString& executable, double timeout)
    {
        return { Kind::timedOut,
            QStringLiteral("%1 did not finish within %2 seconds").arg(executable).arg(timeout) };
    }

    Kind kind() const { return m_kind; }

private:
    ProcessRunnerError(Kind kind, QString message)
        : Error(std::move(message))
        , m_kind(kind)
    {
    }

    Kind m_kind;
};

} // namespace vellumtide
