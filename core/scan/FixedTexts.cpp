#include "scan/FixedTexts.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace vellumtide {

namespace {

// Where the group or class that opens at `at` closes, one past it; -1 where it does not close or holds
// what this does not read (a class inside a class).
qsizetype pastClosing(QStringView pattern, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < pattern.size(); ++i) {
        if (pattern[i] == u'\\') {
            ++i;
        } else if (pattern[i] == u'[') {
            qsizetype end = i + 1;
            if (end < pattern.size() && pattern[end] == u'^') ++end;
            // A ']' first is a character of the class.
            if (end < pattern.size() && pattern[end] == u']') ++end;
            while (end < pattern.size() && pattern[end] != u']') {
                if (pattern[end] == u'[') return -1;
                end += pattern[end] == u'\\' ? 2 : 1;
            }
            if (end >= pattern.size()) return -1;
            if (depth == 0) return end + 1;
            i = end;
        } else if (pattern[i] == u'(') {
            ++depth;
        } else if (pattern[i] == u')' && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

// `pattern`'s alternatives, split at each '|' outside its groups and classes; none where it can't be read.
QList<QStringView> alternativesOf(QStringView pattern)
{
    QList<QStringView> alternatives;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pattern.size();) {
        if (pattern[i] == u'\\') {
            i += 2;
        } else if (pattern[i] == u'(' || pattern[i] == u'[') {
            i = pastClosing(pattern, i);
            if (i < 0) return {};
        } else if (pattern[i] == u'|') {
            alternatives.append(pattern.sliced(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    alternatives.append(pattern.sliced(std::min(start, pattern.size())));
    return alternatives;
}

// One step of a pattern: the texts one of which it matches, or nothing where it may match other text, or
// none (a class, any character, an anchor, a step repeated or optional).
using Step = std::optional<QStringList>;

std::optional<QList<Step>> stepsOf(QStringView pattern);

// The words a group chooses among, where each choice is plain text.
Step wordsOf(QStringView group)
{
    const QList<QStringView> choices = alternativesOf(group);
    if (choices.isEmpty()) return std::nullopt;
    QStringList words;
    for (const QStringView choice : choices) {
        const std::optional<QList<Step>> steps = stepsOf(choice);
        if (!steps) return std::nullopt;
        QString word;
        for (const Step& step : *steps) {
            if (!step || step->size() != 1) return std::nullopt;
            word += step->constFirst();
        }
        words.append(word);
    }
    return words;
}

// The steps of an alternative; nothing where it holds what this does not read.
std::optional<QList<Step>> stepsOf(QStringView pattern)
{
    static const QString classesAndAnchors = QStringLiteral("dDsSwWbBAzZG");
    static const QString quantifiers = QStringLiteral("*+?{");
    QList<Step> steps;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        Step step;
        if (c == u'\\') {
            if (i + 1 >= pattern.size()) return std::nullopt;
            const QChar escaped = pattern[i + 1];
            // A punctuation mark stands for itself; \d, \w, \b, \A … for no fixed text.
            if (!escaped.isLetterOrNumber())
                step = QStringList { QString(escaped) };
            else if (!classesAndAnchors.contains(escaped))
                return std::nullopt;
            i += 2;
        } else if (c == u'(' || c == u'[') {
            const qsizetype past = pastClosing(pattern, i);
            if (past < 0) return std::nullopt;
            if (c == u'(') {
                QStringView group = pattern.sliced(i + 1, past - i - 2);
                // Only a group that captures or not: a look-around, a flag or a name is not read.
                if (group.startsWith(u'?')) {
                    if (!group.startsWith(u"?:")) return std::nullopt;
                    group = group.sliced(2);
                }
                step = wordsOf(group);
            }
            i = past;
        } else if (c == u'.' || c == u'^' || c == u'$') {
            ++i;
        } else if (quantifiers.contains(c) || c == u'}' || c == u')' || c == u'|') {
            return std::nullopt;
        } else {
            step = QStringList { QString(c) };
            ++i;
        }
        if (i < pattern.size() && quantifiers.contains(pattern[i])) {
            step.reset();
            if (pattern[i] == u'{') {
                const qsizetype close = pattern.indexOf(u'}', i);
                if (close < 0) return std::nullopt;
                i = close;
            }
            ++i;
            // Lazy or possessive.
            if (i < pattern.size() && (pattern[i] == u'?' || pattern[i] == u'+')) ++i;
        }
        steps.append(step);
    }
    return steps;
}

qsizetype shortest(const QStringList& texts)
{
    qsizetype length = texts.constFirst().size();
    for (const QString& text : texts)
        length = std::min(length, text.size());
    return length;
}

// The fixed text every match of an alternative holds: of its runs of steps with fixed text, the one whose
// shortest text is longest (the one that ends it where two are alike), its choices multiplied out.
struct AlternativeText {
    QStringList texts;
    bool atEnd = false;
};

std::optional<AlternativeText> fixedTextOf(QStringView alternative)
{
    // A run split where its choices would multiply past this: each part of a run stands in every match.
    constexpr qsizetype mostTexts = 64;
    const std::optional<QList<Step>> steps = stepsOf(alternative);
    if (!steps) return std::nullopt;
    std::optional<AlternativeText> best;
    AlternativeText run { { QString() } };
    const auto close = [&best, &run](bool atEnd) {
        const qsizetype length = shortest(run.texts);
        if (length > 0
            && (!best || length > shortest(best->texts) || (atEnd && length == shortest(best->texts))))
            best = AlternativeText { run.texts, atEnd };
        run = AlternativeText { { QString() } };
    };
    for (const Step& step : *steps) {
        if (!step) {
            close(false);
            continue;
        }
        if (run.texts.size() * step->size() > mostTexts) close(false);
        QStringList longer;
        for (const QString& text : run.texts)
            for (const QString& word : *step)
                longer.append(text + word);
        run.texts = longer;
    }
    close(true);
    return best;
}

} // namespace

FixedTexts FixedTexts::of(const QStringList& patterns)
{
    FixedTexts fixed;
    for (const QString& pattern : patterns) {
        if (pattern.isEmpty()) continue;
        const QList<QStringView> alternatives = alternativesOf(pattern);
        fixed.m_everyPath = fixed.m_everyPath || alternatives.isEmpty();
        for (const QStringView alternative : alternatives) {
            const std::optional<AlternativeText> text = fixedTextOf(alternative);
            // A text of a character or two stands in nearly every path: looking for it costs more than
            // asking the expression.
            if (!text || shortest(text->texts) < 3)
                fixed.m_everyPath = true;
            else
                (text->atEnd ? fixed.m_endings : fixed.m_inside) += text->texts;
        }
    }
    for (const QString& ending : std::as_const(fixed.m_endings))
        if (!fixed.m_endingLasts.contains(ending.back())) fixed.m_endingLasts.append(ending.back());
    return fixed;
}

bool FixedTexts::admits(const QString& path) const
{
    if (m_everyPath) return true;
    const QStringView view(path);
    // Asked of every file a look judges: plain comparisons, and the first character looked for by the
    // library's quick search, cost less than a general search per text.
    const bool endsWithOne = !view.isEmpty() && m_endingLasts.contains(view.back())
        && std::any_of(m_endings.cbegin(), m_endings.cend(), [view](const QString& ending) {
               return view.size() >= ending.size()
                   && std::equal(ending.crbegin(), ending.crend(), view.crbegin());
           });
    return endsWithOne || std::any_of(m_inside.cbegin(), m_inside.cend(), [view](const QString& text) {
        const qsizetype last = view.size() - text.size();
        for (qsizetype at = view.indexOf(text.front()); at >= 0 && at <= last;
             at = view.indexOf(text.front(), at + 1))
            if (std::equal(text.cbegin(), text.cend(), view.cbegin() + at)) return true;
        return false;
    });
}

} // namespace vellumtide
