#pragma once

#include <QString>
#include <QStringList>

namespace vellumtide {

// What a path must hold for an expression to match it whole, read from the fixed text of its patterns: for
// each alternative, the texts one of which stands in every path it matches, at the path's end where the
// alternative ends with them. A path that holds none of them is known not to match without the expression
// running, which the look asks of every file it judges. Only the part of PCRE's syntax the layouts use is
// read; an alternative read no further, or whose fixed text is a character or two, lets every path be asked.
class FixedTexts final {
public:
    // The fixed texts of an expression whose alternatives are `patterns` (empty ones left out).
    static FixedTexts of(const QStringList& patterns);

    // Whether `path` may match the expression: it holds one of the texts, or some alternative has none.
    bool admits(const QString& path) const;

private:
    bool m_everyPath = false;
    QStringList m_endings;
    // The last character of each ending, each once.
    QString m_endingLasts;
    QStringList m_inside;
};

} // namespace vellumtide
