/*
 * Searches adb's and the capture server's text for known phrases. The functions given both texts
 * go through the error text first and turn to the output only when it yields nothing.
 */
#include "devices/adbreply.h"

#include <QRegularExpression>
#include <QStringList>

namespace adbreply {

namespace {

// Trimming also takes the "\r" of Windows line ends, so a line holding nothing else counts as
// empty and is dropped.
QStringList trimmedLines(const QString &text)
{
    QStringList found;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            found << trimmed;
    }
    return found;
}

} // namespace

bool isPushReport(const QString &output)
{
    static const QRegularExpression report(QStringLiteral("\\bfiles? pushed[.,]"));
    return report.match(output).hasMatch();
}

QString firstLine(const QString &errorOutput, const QString &output)
{
    for (const QString &text : {errorOutput, output}) {
        const QStringList lines = trimmedLines(text);
        if (!lines.isEmpty())
            return lines.first();
    }
    return QString();
}

QString serverError(const QString &errorOutput, const QString &output)
{
    // An ERROR line in the error text wins over one in the output, whichever was printed first.
    for (const QString &text : {errorOutput, output}) {
        for (const QString &line : trimmedLines(text)) {
            if (line.contains(QLatin1String("ERROR")))
                return line;
        }
    }
    return QString();
}

bool isVersionMismatch(const QString &line)
{
    return line.contains(QLatin1String("server version")) && line.contains(QLatin1String("does not match"));
}

// "already connected to" contains the phrase too; "failed to connect to" does not.
bool isConnected(const QString &output) { return output.contains(QLatin1String("connected to")); }

QString connectAddress(const QString &output)
{
    static const QRegularExpression address(QStringLiteral("(\\d+\\.\\d+\\.\\d+\\.\\d+:\\d+)"));
    return address.match(output).captured(1);
}

} // namespace adbreply
