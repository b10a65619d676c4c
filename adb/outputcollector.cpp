/*
 * Decodes through one stateful decoder that holds an unfinished character until the next piece;
 * clear() replaces it, so no leftover bytes enter the next stream.
 */
#include "adb/outputcollector.h"

OutputCollector::OutputCollector() { clear(); }

void OutputCollector::clear()
{
    decoder_.reset(QTextCodec::codecForMib(106)->makeDecoder()); // 106: UTF-8
    collected_.clear();
}

QString OutputCollector::append(const QByteArray &piece)
{
    const QString decoded = decoder_->toUnicode(piece);
    collected_ += decoded;
    return decoded;
}

QString OutputCollector::text() const { return collected_.trimmed(); }
