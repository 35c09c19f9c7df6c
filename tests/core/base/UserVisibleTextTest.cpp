#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Literal {
    QString file;
    int line = 0;
    QString text; // adjacent literals joined, as the compiler joins them
};

// The string literals of a C++ source, comments and character literals left out. Enough of the
// language for this code base: plain, prefixed and raw literals, escapes, digit separators.
class LiteralReader {
public:
    LiteralReader(const QString& file, const QString& source)
        : m_file(file)
        , m_source(source)
    {
    }

    QList<Literal> read()
    {
        while (m_at < m_source.size()) {
            if (startsWith(u"//"))
                skipTo(u"\n");
            else if (startsWith(u"/*"))
                skipTo(u"*/");
            else if (startsWith(u"R\""))
                rawLiteral();
            else if (current() == u'"')
                plainLiteral();
            else if (current() == u'\'' && !afterDigit())
                characterLiteral();
            else
                advance(1);
        }
        return m_literals;
    }

private:
    QChar current() const { return m_source.at(m_at); }
    bool startsWith(QStringView text) const { return QStringView(m_source).mid(m_at).startsWith(text); }
    bool afterDigit() const { return m_at > 0 && m_source.at(m_at - 1).isDigit(); }

    void advance(qsizetype count)
    {
        for (qsizetype end = qMin(m_at + count, m_source.size()); m_at < end; ++m_at)
            if (m_source.at(m_at) == u'\n') ++m_line;
    }

    void skipTo(QStringView end)
    {
        const qsizetype found = m_source.indexOf(end, m_at + 1);
        advance(found < 0 ? m_source.size() : found + end.size() - m_at);
    }

    // Reads from the opening quote to the closing one; returns the text between them.
    QString quoted(QChar quote)
    {
        QString text;
        advance(1);
        while (m_at < m_source.size() && current() != quote && current() != u'\n') {
            if (current() == u'\\' && m_at + 1 < m_source.size()) {
                text += m_source.at(m_at + 1);
                advance(2);
            } else {
                text += current();
                advance(1);
            }
        }
        advance(1);
        return text;
    }

    void plainLiteral()
    {
        const int line = m_line;
        const qsizetype start = m_at;
        add(line, start, quoted(u'"'));
    }

    void rawLiteral()
    {
        const int line = m_line;
        const qsizetype start = m_at;
        const qsizetype open = m_source.indexOf(u'(', m_at);
        const QString end = u')' + m_source.mid(m_at + 2, open - m_at - 2) + u'"';
        const qsizetype close = m_source.indexOf(end, open);
        const QString text = m_source.mid(open + 1, close - open - 1);
        advance(close + end.size() - m_at);
        add(line, start, text);
    }

    void characterLiteral() { quoted(u'\''); }

    void add(int line, qsizetype start, const QString& text)
    {
        const bool joinsPrevious
            = !m_literals.isEmpty() && m_source.mid(m_lastEnd, start - m_lastEnd).trimmed().isEmpty();
        if (joinsPrevious)
            m_literals.last().text += text;
        else
            m_literals.append({ m_file, line, text });
        m_lastEnd = m_at;
    }

    QString m_file;
    QString m_source;
    qsizetype m_at = 0;
    int m_line = 1;
    qsizetype m_lastEnd = -1;
    QList<Literal> m_literals;
};

QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(MOSSGATE_TEST_DATA_DIR "/../.."));
}

QList<Literal> literalsOf(const QString& relativePath)
{
    QFile file(sourceRoot() + u'/' + relativePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return LiteralReader(relativePath, QString::fromUtf8(file.readAll())).read();
}

// The words that name a Mac or its ways; on any other platform no text may show them.
const QRegularExpression macWords(QStringLiteral(R"(\b(Mac|macOS|Finder)\b|\bCmd\+)"));

QStringList macWordsIn(const QList<Literal>& literals)
{
    QStringList found;
    for (const Literal& literal : literals)
        if (macWords.match(literal.text).hasMatch())
            found.append(
                QStringLiteral("%1:%2: \"%3\"").arg(literal.file).arg(literal.line).arg(literal.text));
    return found;
}

// Where the Mac's own words are kept, to be given out only on a Mac.
const QString platformWordsSource = QStringLiteral("core/base/PlatformWords.cpp");

} // namespace

TEST(UserVisibleTextTest, NoTextOutsideThePlatformWordsNamesTheMac)
{
    QStringList found;
    int files = 0;
    for (const char* folder : { "app", "core" }) {
        QDirIterator it(sourceRoot() + u'/' + QLatin1String(folder), { "*.cpp", "*.h" }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(sourceRoot()).relativeFilePath(it.next());
            ++files;
            if (relative != platformWordsSource) found += macWordsIn(literalsOf(relative));
        }
    }
    EXPECT_GT(files, 100) << "the sources were not found under " << qPrintable(sourceRoot());
    EXPECT_EQ(found, QStringList())
        << "take the words for the computer, its system, file manager and shortcuts from PlatformWords";
}

TEST(UserVisibleTextTest, TheReaderSeesTheMacWordsWhereTheyAreKept)
{
    const QStringList found = macWordsIn(literalsOf(platformWordsSource));
    EXPECT_EQ(found.size(), 6) << qPrintable(found.join(u'\n'));
}

TEST(UserVisibleTextTest, TheReaderSkipsCommentsAndCharactersAndJoinsAdjacentLiterals)
{
    const QString source = QStringLiteral(R"src(// "in a comment, Finder"
/* "a block comment about macOS" */
int n = 1'000'000; char q = '"'; char e = '\''; const char* path = "http://a/b"; // "Cmd+K"
auto text = QStringLiteral("only on this "
                           "Mac.");
auto raw = R"x(a "raw" one)x";
)src");
    const QList<Literal> literals = LiteralReader(QStringLiteral("sample.cpp"), source).read();
    QStringList texts;
    for (const Literal& literal : literals)
        texts.append(QStringLiteral("%1 %2").arg(literal.line).arg(literal.text));
    EXPECT_EQ(texts, (QStringList { "3 http://a/b", "4 only on this Mac.", "6 a \"raw\" one" }));
}

namespace {

// A unit of bytes, as a text that formats a size by itself would write it ("12.5 MB", "4 KiB").
const QRegularExpression byteUnit(QStringLiteral(R"((?<![A-Za-z])[KMGTP]i?B(?![A-Za-z]))"));

// Where a unit may be written: the one formatter, and the texts that only read another tool's units or name
// a fixed threshold in the formatter's own decimal units.
const QStringList byteUnitSources { QStringLiteral("core/base/ByteCountFormatter.cpp"),
    QStringLiteral("core/docker/DockerValueTexts.cpp"), QStringLiteral("app/apps/LeftoversCard.cpp") };

} // namespace

// One unit rule everywhere: every size a page shows goes through ByteCountFormatter (decimal units), so no
// figure of one page is in units another page's figure is not.
TEST(UserVisibleTextTest, NoTextOutsideTheByteFormatterWritesAUnitOfBytes)
{
    QStringList found;
    for (const char* folder : { "app", "core" }) {
        QDirIterator it(sourceRoot() + u'/' + QLatin1String(folder), { "*.cpp", "*.h" }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(sourceRoot()).relativeFilePath(it.next());
            if (byteUnitSources.contains(relative)) continue;
            for (const Literal& literal : literalsOf(relative))
                if (byteUnit.match(literal.text).hasMatch())
                    found.append(QStringLiteral("%1:%2: \"%3\"")
                                     .arg(literal.file)
                                     .arg(literal.line)
                                     .arg(literal.text));
        }
    }
    EXPECT_EQ(found, QStringList()) << "format sizes with ByteCountFormatter::string";
    for (const QString& source : byteUnitSources) {
        const QList<Literal> literals = literalsOf(source);
        EXPECT_TRUE(std::any_of(literals.cbegin(), literals.cend(),
            [](const Literal& literal) { return byteUnit.match(literal.text).hasMatch(); }))
            << qPrintable(source) << " writes no unit: take it off the list";
    }
}
