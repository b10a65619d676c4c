/*
 * Walks a command text once, character by character, to build words, then moves leading
 * assignments into the environment. A word stays open across quoted and unquoted stretches until a
 * blank or the end of the text closes it. Each word remembers where its first quoting began, which
 * the assignment pass needs later. The result is written at the very end, so a refused text sets
 * the error and leaves the caller's result as it was.
 */
#include "tools/phonesim/shellcommandline.h"

#include <QRegularExpression>

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

bool isOperator(QChar c)
{
    return QStringLiteral(";|&<>()`$").contains(c);
}

struct Word
{
    QString text;
    // Characters of text that came from outside any quoting, counted from the start.
    int plainPrefix = -1;
};
} // namespace

bool ShellCommandLine::parse(const QString &text, ShellCommandLine *result, QString *error)
{
    QList<Word> words;
    Word current;
    bool inWord = false;
    // Only the first quote or backslash counts: F'OO'=x gets a plain prefix of 1, whatever quoting
    // follows.
    auto markQuoted = [&] {
        if (current.plainPrefix < 0)
            current.plainPrefix = current.text.size();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isBlank(c)) {
            if (inWord) {
                words.append(current);
                current = Word();
                inWord = false;
            }
            continue;
        }
        // Set before any quoting is looked at, so '' still makes a word, an empty one.
        inWord = true;
        if (c == QLatin1Char('\'')) {
            markQuoted();
            const int end = text.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) {
                *error = QStringLiteral("unterminated quote");
                return false;
            }
            current.text += text.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('"')) {
            markQuoted();
            int j = i + 1;
            for (; j < text.size() && text.at(j) != QLatin1Char('"'); ++j) {
                const QChar d = text.at(j);
                if (d == QLatin1Char('$') || d == QLatin1Char('`')) {
                    *error = QStringLiteral("unsupported shell syntax: %1").arg(d);
                    return false;
                }
                // In "a\b" the backslash stays, while "a\$b" gives a$b, since the skip carries the
                // dollar past the check above.
                if (d == QLatin1Char('\\') && j + 1 < text.size()
                    && QStringLiteral("\\\"$`\n").contains(text.at(j + 1)))
                    ++j;
                current.text += text.at(j);
            }
            if (j >= text.size()) {
                *error = QStringLiteral("unterminated quote");
                return false;
            }
            i = j;
        } else if (c == QLatin1Char('\\')) {
            markQuoted();
            if (i + 1 < text.size())
                current.text += text.at(++i);
        } else if (isOperator(c)) {
            *error = QStringLiteral("unsupported shell syntax: %1").arg(c);
            return false;
        } else {
            current.text += c;
        }
    }
    if (inWord)
        words.append(current);

    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    ShellCommandLine line;
    int first = 0;
    for (; first < words.size(); ++first) {
        const Word &w = words.at(first);
        const QRegularExpressionMatch m = assignment.match(w.text);
        // The name and its = must be unquoted, the value need not be: FOO="a b" has a plain prefix
        // of 4 against a match of 4 and is an assignment, while F"OO"=x has 1 against 4 and starts
        // the command.
        if (!m.hasMatch() || (w.plainPrefix >= 0 && w.plainPrefix < m.capturedLength()))
            break;
        line.environment.insert(w.text.left(m.capturedLength() - 1), w.text.mid(m.capturedLength()));
    }
    for (int i = first; i < words.size(); ++i)
        line.words.append(words.at(i).text);
    *result = line;
    return true;
}
