#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace vellumtide::test {

// A name or path part as odd as a file system or a decoder lets it be, for records that must keep it.
struct OddText {
    const char* name;
    QString value;
};

// Very long (past 64 KiB), decoded from bytes that are not UTF-8, a lone surrogate, control characters,
// a NUL, JSON's own escapes, combining marks and wide characters.
inline QList<OddText> oddTexts()
{
    QString longPath = QStringLiteral("/home/me");
    while (longPath.size() < 70000)
        longPath += u'/' + QString(255, u'n');
    return {
        { "a very long path", longPath },
        { "bytes that are not UTF-8", QFile::decodeName(QByteArray("caf\xe9-\xff\xfe")) },
        { "a lone surrogate", QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") },
        { "control characters", QStringLiteral("a\nb\tc") + QChar(1) + QChar(0x7f) },
        { "a NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b") },
        { "quotes, backslashes and slashes", QStringLiteral("\"q\"\\/'s//") },
        { "combining marks and wide characters", QStringLiteral("Cafe\u0301 \u200F\u65E5\u672C") },
    };
}

} // namespace vellumtide::test
