#pragma once

// Lets GoogleTest print Qt values in failure messages. Included in every test source by the build.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QUuid& id, std::ostream* os) { *os << id.toString().toStdString(); }
inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << text.toStdString(); }
