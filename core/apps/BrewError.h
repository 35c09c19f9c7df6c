#pragma once

#include "base/Error.h"

namespace vellumtide {

// Why a brew run gave no result. Callers single out needsPassword to offer the command for Terminal.
class BrewError : public Error {
public:
    enum class Kind { needsPassword, failed, notInstalled };

    static BrewError needsPassword(const QString& command);
    static BrewError failed(const QString& message) { return { Kind::failed, message, message }; }
    static BrewError notInstalled()
    {
        return { Kind::notInstalled, {}, QStringLiteral("Homebrew is not installed.") };
    }

    Kind kind() const { return m_kind; }
    // The command line for Terminal of needsPassword, the message of failed; empty for notInstalled.
    const QString& payload() const { return m_payload; }

    bool operator==(const BrewError& other) const
    {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

private:
    BrewError(Kind kind, QString payload, QString message)
        : Error(std::move(message))
        , m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    QString m_payload;
};

} // namespace vellumtide
