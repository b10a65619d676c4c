#pragma once
// The broadcaster's media input for one stream of a phone, decided without a socket: its name, the
// settings that make it play a Tavimo code with little delay, whether an existing input
// already has them, and the transform that fits a new item into the canvas.
#include "adb/videosource.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace ObsInput {

// The input kind of the broadcaster's media source.
QString kind();

// "Tavimo – <model name>" for the screen; "Tavimo – <model name> (back camera)",
// "(front camera)" or "(camera <id>)" for a camera. The phone's serial follows the model name,
// "Tavimo – <model name> (<serial>)…", when the plain name is among `taken`, the names other
// streams' inputs have, so two phones of one model never share (and take over) one input.
QString name(const QString &modelName, const VideoSource &source = VideoSource::screen(),
             const QString &serial = QString(), const QStringList &taken = QStringList());

// The settings for the Tavimo code `code` ("tcp://:<port>"). Without `demuxerOptions` the
// input leaves the demuxer's stream probe and read timeout at their defaults.
QJsonObject settings(const QString &code, bool demuxerOptions = true);

// Whether an input with `current` settings (as GetInputSettings gives them: only values that
// differ from `defaults`) already has every value of `wanted`.
bool hasSettings(const QJsonObject &current, const QJsonObject &defaults, const QJsonObject &wanted);

// The item transform that scales the input to fit a canvas of width × height, keeping its
// aspect, centred.
QJsonObject fitTransform(int width, int height);

} // namespace ObsInput
