#pragma once
// Collects one output channel of a child process as it arrives in pieces. The pieces are
// decoded as one UTF-8 stream (a character split between two pieces survives) and kept
// as they came, so the line breaks between pieces survive too; only the whole text is
// trimmed. Not thread-safe; owned by its process object.
#include <QString>
#include <QTextCodec>
#include <memory>

class OutputCollector
{
public:
    OutputCollector();

    // Forgets the text; the next piece starts a new stream.
    void clear();
    // Adds the piece and returns its decoded text.
    QString append(const QByteArray &piece);
    // Everything collected since clear(), trimmed of white space at both ends.
    QString text() const;

private:
    std::unique_ptr<QTextDecoder> decoder_;
    QString collected_;
};
