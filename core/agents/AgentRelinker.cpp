#include "agents/AgentRelinker.h"

#include <QTextBoundaryFinder>

namespace vellumtide {

namespace {
bool isAsciiLetterOrDigit(QStringView character)
{
    if (character.size() != 1) return false;
    const char16_t c = character.front().unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
} // namespace

QString AgentRelinker::claudeProjectKey(const QString& path)
{
    QString key;
    key.reserve(path.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, path);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; start = end, end = graphemes.toNextBoundary()) {
        const QStringView character = QStringView(path).mid(start, end - start);
        key += isAsciiLetterOrDigit(character) ? character.front() : QLatin1Char('-');
    }
    return key;
}

} // namespace vellumtide
