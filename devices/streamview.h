#pragma once
// One stream of a phone as its row shows it: what it shows, the key it is kept under, its
// state, its code and the note under it. A value QML reads as modelData.<property>.
#include "adb/videosource.h"
#include "devices/problem.h"
#include "devices/streamlife.h"

#include <QObject>
#include <QString>

class StreamView
{
    Q_GADGET
    Q_PROPERTY(VideoSource source MEMBER source)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(StreamState::State state MEMBER state)
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(Problem::Kind note MEMBER note)
public:
    VideoSource source;
    QString key; // VideoSource::streamKey of the phone
    StreamState::State state = StreamState::IDLE;
    QString code; // "tcp://:<port>"
    Problem::Kind note = Problem::NO_PROBLEM;

    bool operator==(const StreamView &o) const
    {
        return source == o.source && key == o.key && state == o.state && code == o.code && note == o.note;
    }
    bool operator!=(const StreamView &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(StreamView)
