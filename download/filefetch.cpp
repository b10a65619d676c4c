/*
 * Streams one download to disk and ends it with a single outcome. start() resets the last run's
 * state, opens the part file and sends the request; onReadyRead() writes, hashes and counts the
 * bytes; onFinished() works out why the reply ended and calls the settle function only for a
 * verified file. Except on destruction, a run ends through end(), which removes the part file and
 * emits the signals. An abort of our own first leaves its reason in abortedWith_, where
 * onFinished() looks for it.
 */
#include "download/filefetch.h"

#include "download/fetchcheck.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>

FileFetch::FileFetch(QNetworkAccessManager &network, const QString &partPath, Settle settle, int stallLimitMs,
                     QObject *parent)
    : QObject(parent), network_(network), partPath_(partPath), settle_(std::move(settle)),
      stallLimitMs_(stallLimitMs)
{
    // finished() carries it to queued and spying receivers.
    qRegisterMetaType<FetchOutcome::Outcome>("FetchOutcome::Outcome");
}

FileFetch::~FileFetch()
{
    // The program closes: a running download ends here, without telling anyone but the log.
    if (reply_) {
        // Disconnected first, because abort() emits finished() and onFinished() would otherwise
        // run on an object being destroyed.
        reply_->disconnect(this);
        reply_->abort();
        delete reply_;
        logEnd(FetchOutcome::CANCELLED, QStringLiteral("the program closed"));
    }
    part_.close();
    QFile::remove(partPath_);
}

void FileFetch::setSource(const QUrl &url, const QByteArray &sha256Hex)
{
    // Taken as given; start() checks both. onFinished() compares with the checksum held at that
    // moment, so set the source between runs, not during one.
    url_ = url;
    sha256Hex_ = sha256Hex;
}

int FileFetch::percent() const { return FetchCheck::percent(received_, total_); }

bool FileFetch::start()
{
    if (reply_)
        return false;
    // The previous run is cleared before the first possible failure, so an early end() shows no
    // stale counts. An abortedWith_ left set would make onReadyRead() drop the new bytes.
    received_ = 0;
    total_ = -1;
    head_.clear();
    hash_.reset();
    abortedWith_ = FetchOutcome::NONE;
    abortDetail_.clear();
    outcome_ = FetchOutcome::NONE;
    detail_.clear();
    if (!FetchCheck::sourceUsable(url_, sha256Hex_)) {
        end(FetchOutcome::NOT_CONFIGURED, url_.toString());
        return false;
    }
    QDir().mkpath(QFileInfo(partPath_).absolutePath());
    part_.setFileName(partPath_);
    if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        end(FetchOutcome::WRITE_FAILED, QDir::toNativeSeparators(partPath_) + QStringLiteral(": ") + part_.errorString());
        return false;
    }
    QNetworkRequest request(url_);
    // A limit on silence, not on the whole transfer: a slow download lives on as long as bytes
    // keep arriving. When it expires Qt aborts the reply, which onFinished() reports as STALLED.
    request.setTransferTimeout(stallLimitMs_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    qInfo().noquote() << "Download:" << url_.toString() << "to" << QDir::toNativeSeparators(partPath_);
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &FileFetch::onReadyRead);
    connect(reply_, &QNetworkReply::redirected, this, &FileFetch::onRedirected);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        total_ = length.isValid() ? length.toLongLong() : -1;
        emit progressChanged();
    });
    connect(reply_, &QNetworkReply::finished, this, &FileFetch::onFinished);
    emit progressChanged();
    return true;
}

void FileFetch::cancel()
{
    if (reply_)
        abortWith(FetchOutcome::CANCELLED, QString());
}

void FileFetch::abortWith(FetchOutcome::Outcome outcome, const QString &detail)
{
    // The first reason wins. abort() on a running reply emits finished() at once, so onFinished()
    // has run and reply_ is null when it returns: callers must not touch the reply afterwards.
    if (abortedWith_ == FetchOutcome::NONE) {
        abortedWith_ = outcome;
        abortDetail_ = detail;
    }
    reply_->abort();
}

void FileFetch::onReadyRead()
{
    if (abortedWith_ != FetchOutcome::NONE)
        return;
    const QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty())
        return;
    if (part_.write(chunk) != chunk.size()) {
        abortWith(FetchOutcome::WRITE_FAILED, QDir::toNativeSeparators(partPath_) + QStringLiteral(": ") + part_.errorString());
        return;
    }
    // Hash, head and count take a chunk only after the file has accepted all of it, so the three
    // stay in step.
    hash_.addData(chunk);
    // Chunks of 300 and 1000 bytes add 300 and then 212, filling the 512.
    if (head_.size() < FetchCheck::HeadBytes)
        head_.append(chunk.left(FetchCheck::HeadBytes - head_.size()));
    received_ += chunk.size();
    emit progressChanged();
}

void FileFetch::onRedirected(const QUrl &to)
{
    if (!FetchCheck::redirectAllowed(url_, reply_->url(), to)) {
        qWarning().noquote() << "Download: redirect refused from" << reply_->url().toString() << "to" << to.toString();
        abortWith(FetchOutcome::UNSAFE_REDIRECT, to.toString());
        return;
    }
    emit reply_->redirectAllowed();
}

void FileFetch::onFinished()
{
    QNetworkReply *reply = reply_;
    reply->deleteLater();
    // Picks up bytes still buffered in the reply; reply_ must still be set, as onReadyRead() reads
    // through it. A write error here sets abortedWith_ and is reported below.
    if (abortedWith_ == FetchOutcome::NONE)
        onReadyRead();
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    FetchCheck::Answer answer;
    answer.httpStatus = status;
    answer.received = received_;
    answer.announced = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                           ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() : -1;
    answer.contentType = reply->rawHeader("Content-Type");
    answer.head = head_;
    answer.sha256Hex = hash_.result().toHex();
    const QString errorText = reply->errorString();
    // Cleared before end(), so running() is already false when the signals go out and a receiver
    // of finished() may call start() again.
    reply_ = nullptr;
    // The last buffered bytes may still not fit on the disk.
    if (!part_.flush() && abortedWith_ == FetchOutcome::NONE) {
        abortedWith_ = FetchOutcome::WRITE_FAILED;
        abortDetail_ = QDir::toNativeSeparators(partPath_) + QStringLiteral(": ") + part_.errorString();
    }
    part_.close();

    if (abortedWith_ != FetchOutcome::NONE) {
        end(abortedWith_, abortDetail_);
        return;
    }
    // Nobody else aborts our requests: a cancel without our reason is the no-data limit.
    if (error == QNetworkReply::OperationCanceledError) {
        end(FetchOutcome::STALLED, QString::number(stallLimitMs_ / 1000));
        return;
    }
    // Qt itself refuses a redirect to a scheme it cannot fetch, before asking us.
    const QVariant redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    const QUrl target = redirect.isValid() ? redirect.toUrl() : QUrl(QString::fromUtf8(reply->rawHeader("Location")));
    if ((error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::InsecureRedirectError)
        && target.isValid()) {
        end(FetchOutcome::UNSAFE_REDIRECT, reply->url().resolved(target).toString());
        return;
    }
    // Comes before the general network branch because Qt flags such statuses as errors too: a 404
    // ends here as "404 Not Found".
    if (error != QNetworkReply::NoError && status >= 400) {
        end(FetchOutcome::HTTP_ERROR,
            QStringLiteral("%1 %2").arg(status).arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        return;
    }
    // A connection closed before the announced length is a short file, not a network failure.
    const bool cutShort = error == QNetworkReply::RemoteHostClosedError && answer.announced > answer.received;
    if (error != QNetworkReply::NoError && !cutShort) {
        end(FetchOutcome::NETWORK_ERROR, errorText);
        return;
    }
    const FetchCheck::Verdict verdict = FetchCheck::verdict(answer, sha256Hex_);
    if (verdict.outcome != FetchOutcome::DONE) {
        end(verdict.outcome, verdict.detail);
        return;
    }
    // The part file is flushed and closed by now, so the settle function can move it or read from
    // it. Whatever it leaves at partPath_ is removed by end().
    const FetchCheck::Verdict placed = settle_(partPath_);
    end(placed.outcome, placed.detail);
}

void FileFetch::end(FetchOutcome::Outcome outcome, const QString &detail)
{
    // Checked and placed, or refused: either way no `.part` file stays.
    part_.close();
    QFile::remove(partPath_);
    outcome_ = outcome;
    detail_ = detail;
    logEnd(outcome, detail);
    emit progressChanged();
    emit finished(outcome, detail);
}

void FileFetch::logEnd(FetchOutcome::Outcome outcome, const QString &detail) const
{
    const QMetaEnum names = QMetaEnum::fromType<FetchOutcome::Outcome>();
    qInfo().noquote() << "Download:" << url_.toString() << "ended:" << names.valueToKey(outcome) << detail
                      << (outcome == FetchOutcome::DONE ? "" : "(nothing kept)");
}
