#pragma once
// The verdicts on a download, apart from the network: whether a redirect may be followed,
// whether the configured source is usable, and whether what came is the expected file.
#include "download/fetchoutcome.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class FetchCheck
{
public:
    // What is known of an answer once its body has ended.
    struct Answer {
        int httpStatus = 0;          // 0 when the transport has none
        qint64 received = 0;
        qint64 announced = -1;       // Content-Length; -1 when not given
        QByteArray contentType;
        QByteArray head;             // the body's first bytes
        QByteArray sha256Hex;        // of the whole body
    };
    struct Verdict {
        FetchOutcome::Outcome outcome;
        QString detail;
    };

    // Bytes of the body's start that the verdict looks at.
    static constexpr int HeadBytes = 512;

    // HTTPS is always allowed; plain HTTP only when the configured address is plain HTTP and
    // the hop comes from plain HTTP, so a redirect never downgrades.
    static bool redirectAllowed(const QUrl &configured, const QUrl &from, const QUrl &to);
    // An http(s) address and a 64-digit hex SHA-256.
    static bool sourceUsable(const QUrl &url, const QByteArray &sha256Hex);
    // DONE when the answer is the expected file, else what is wrong with it.
    static Verdict verdict(const Answer &answer, const QByteArray &expectedSha256Hex);
    // 0 to 100; -1 when the total is unknown.
    static int percent(qint64 received, qint64 total);
    // A web page rather than a file: by its type or by how it starts.
    static bool looksLikeHtml(const QByteArray &contentType, const QByteArray &head);
};
