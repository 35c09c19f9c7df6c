#pragma once

#include <QString>

#include <exception>
#include <string>

namespace vellumtide {

// Base of every error a core function may throw; what() is the English text shown to the user.
class Error : public std::exception {
public:
    explicit Error(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toStdString())
    {
    }
    const char* what() const noexcept override { return m_utf8.c_str(); }
    const QString& message() const { return m_message; }

private:
    QString m_message;
    std::string m_utf8;
};

} // namespace vellumtide
