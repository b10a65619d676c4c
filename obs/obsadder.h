#pragma once
// Puts one phone's media input into the broadcaster's current program scene: creates it
// (scaled to fit the canvas), or, when an input of that name exists, updates its settings
// only if they differ (every update makes the media source reconnect) and adds it to the
// scene when it is not there. Pressing twice never makes two inputs.
// Main thread; uses a client that outlives it; deletes itself after `finished`.
#include "obs/obsclient.h"

class ObsAdder : public QObject
{
    Q_OBJECT
public:
    ObsAdder(ObsClient *client, const QString &inputName, const QJsonObject &settings, QObject *parent);
    void start();

signals:
    void finished(ObsOutcome::Outcome outcome, const QString &detail);

private:
    void onScene(const ObsReply &reply);
    void onExisting(const ObsReply &reply);
    void createInput();
    void onDefaults(const QJsonObject &current, const ObsReply &reply);
    void ensureInScene();
    void fit(int sceneItemId);
    void done(ObsOutcome::Outcome outcome, const QString &detail = QString());
    // Goes on with `next` when the reply is OK (or says "not found" and `notFoundGoesOn`),
    // else ends with the reply's outcome.
    void call(const QString &type, const QJsonObject &data, const std::function<void(const ObsReply &)> &next,
              bool notFoundGoesOn = false);

    ObsClient *client_;
    QString inputName_;
    QJsonObject settings_;
    QString scene_;
};
