/*
 * Judges a download by rules alone, with no network access and no state kept between calls.
 * sourceUsable() vets the address and checksum before a request, redirectAllowed() vets a hop, and
 * verdict() the finished answer, with looksLikeHtml() inspecting the body's start. percent() turns
 * byte counts into progress.
 */
#include "download/fetchcheck.h"

#include <QRegularExpression>

namespace {
const QString Https = QStringLiteral("https");
const QString Http = QStringLiteral("http");
} // namespace

bool FetchCheck::redirectAllowed(const QUrl &configured, const QUrl &from, const QUrl &to)
{
    if (!to.isValid() || to.host().isEmpty())
        return false;
    const QString scheme = to.scheme().toLower();
    if (scheme == Https)
        return true;
    return scheme == Http && configured.scheme().toLower() == Http && from.scheme().toLower() == Http;
}

bool FetchCheck::sourceUsable(const QUrl &url, const QByteArray &sha256Hex)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == Https || scheme == Http)
           && hex.match(QString::fromLatin1(sha256Hex)).hasMatch();
}

bool FetchCheck::looksLikeHtml(const QByteArray &contentType, const QByteArray &head)
{
    if (contentType.trimmed().toLower().startsWith("text/html"))
        return true;
    QByteArray start = head;
    // trimmed() strips whitespace but not a UTF-8 byte order mark, so the mark goes first or it
    // would hide the tag.
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    start = start.trimmed().left(16).toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html");
}

FetchCheck::Verdict FetchCheck::verdict(const Answer &answer, const QByteArray &expectedSha256Hex)
{
    // The order picks the most telling cause: a cut body or a web page would fail the checksum
    // too, so that comparison comes last.
    if (answer.httpStatus != 0 && (answer.httpStatus < 200 || answer.httpStatus > 299))
        return {FetchOutcome::HTTP_ERROR, QString::number(answer.httpStatus)};
    if (answer.received == 0)
        return {FetchOutcome::EMPTY, QString()};
    if (answer.announced >= 0 && answer.received < answer.announced)
        return {FetchOutcome::SHORT, QStringLiteral("%1/%2").arg(answer.received).arg(answer.announced)};
    if (looksLikeHtml(answer.contentType, answer.head))
        return {FetchOutcome::HTML_PAGE, QString()};
    if (answer.sha256Hex.toLower() != expectedSha256Hex.toLower())
        return {FetchOutcome::WRONG_CHECKSUM, QString::fromLatin1(answer.sha256Hex)};
    return {FetchOutcome::DONE, QString()};
}

int FetchCheck::percent(qint64 received, qint64 total)
{
    if (total <= 0)
        return -1;
    if (received >= total)
        return 100;
    // Rounds down: 999 of 1000 gives 99, so 100 appears only once everything announced has come.
    return int(received * 100 / total);
}
