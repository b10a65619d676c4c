/*
 * Puts an input into the current OBS program scene through a chain of obs-websocket requests, each
 * sent when the reply to the one before arrives. A missing input is created; one of the right kind
 * gets the wanted settings if they differ and joins the scene if absent; one of another kind is
 * left alone. Newly added scene items are then fitted to the canvas. The run ends in done(), which
 * reports and deletes the object, so start() is for one use.
 */
#include "obs/obsadder.h"

#include "obs/obsinput.h"

#include <QPointer>

namespace {
// obs-websocket 5's request status for a resource that does not exist.
constexpr int ResourceNotFound = 600;
}

ObsAdder::ObsAdder(ObsClient *client, const QString &inputName, const QJsonObject &settings, QObject *parent)
    : QObject(parent), client_(client), inputName_(inputName), settings_(settings)
{
}

void ObsAdder::start()
{
    call(QStringLiteral("GetCurrentProgramScene"), {}, [this](const ObsReply &r) { onScene(r); });
}

// Sends one request and guards its reply. The QPointer matters because next holds a plain this: a
// reply arriving after the object is gone must not reach it. Failures end the run here, so next
// sees only success or, with notFoundGoesOn, also code 600, which it must check for itself.
void ObsAdder::call(const QString &type, const QJsonObject &data, const std::function<void(const ObsReply &)> &next,
                    bool notFoundGoesOn)
{
    QPointer<ObsAdder> self(this);
    client_->request(type, data, [self, next, notFoundGoesOn](const ObsReply &reply) {
        if (!self)
            return;
        const bool goOn = reply.outcome == ObsOutcome::OK || (notFoundGoesOn && reply.code == ResourceNotFound);
        if (!goOn)
            self->done(reply.outcome, reply.detail);
        else
            next(reply);
    });
}

void ObsAdder::onScene(const ObsReply &reply)
{
    // Kept for the whole run, so later steps target this scene even if the user switches scenes
    // meanwhile.
    scene_ = reply.data.value(QStringLiteral("currentProgramSceneName")).toString();
    call(QStringLiteral("GetInputSettings"), {{QStringLiteral("inputName"), inputName_}},
         [this](const ObsReply &r) { onExisting(r); }, true);
}

void ObsAdder::onExisting(const ObsReply &reply)
{
    if (reply.code == ResourceNotFound) {
        createInput();
        return;
    }
    if (reply.data.value(QStringLiteral("inputKind")).toString() != ObsInput::kind()) {
        done(ObsOutcome::NAME_TAKEN, inputName_);
        return;
    }
    const QJsonObject current = reply.data.value(QStringLiteral("inputSettings")).toObject();
    // obs-websocket leaves default values out of an input's settings, so the defaults are needed
    // for the comparison.
    call(QStringLiteral("GetInputDefaultSettings"), {{QStringLiteral("inputKind"), ObsInput::kind()}},
         [this, current](const ObsReply &r) { onDefaults(current, r); });
}

void ObsAdder::createInput()
{
    const QJsonObject create{
        {QStringLiteral("sceneName"), scene_},
        {QStringLiteral("inputName"), inputName_},
        {QStringLiteral("inputKind"), ObsInput::kind()},
        {QStringLiteral("inputSettings"), settings_},
        {QStringLiteral("sceneItemEnabled"), true},
    };
    // Not found is a plain failure here, which keeps the paths that recreate the input from going
    // round in circles.
    call(QStringLiteral("CreateInput"), create, [this](const ObsReply &r) {
        fit(r.data.value(QStringLiteral("sceneItemId")).toInt());
    });
}

void ObsAdder::onDefaults(const QJsonObject &current, const ObsReply &reply)
{
    const QJsonObject defaults = reply.data.value(QStringLiteral("defaultInputSettings")).toObject();
    if (ObsInput::hasSettings(current, defaults, settings_)) {
        ensureInScene();
        return;
    }
    // An input taken out of its last scene is destroyed a moment later, so one found a step
    // ago may be gone: it is then made anew.
    const QJsonObject update{
        {QStringLiteral("inputName"), inputName_},
        {QStringLiteral("inputSettings"), settings_},
        {QStringLiteral("overlay"), true},
    };
    // With overlay the given keys are merged over the input's own, and its other settings stay.
    call(QStringLiteral("SetInputSettings"), update, [this](const ObsReply &r) {
        if (r.code == ResourceNotFound)
            createInput();
        else
            ensureInScene();
    }, true);
}

void ObsAdder::ensureInScene()
{
    const QJsonObject item{{QStringLiteral("sceneName"), scene_}, {QStringLiteral("sourceName"), inputName_}};
    call(QStringLiteral("GetSceneItemId"), item, [this, item](const ObsReply &r) {
        // Already in the scene: its position and size are left as they are.
        if (r.code != ResourceNotFound) {
            done(ObsOutcome::OK);
            return;
        }
        QJsonObject create = item;
        create.insert(QStringLiteral("sceneItemEnabled"), true);
        // Gone since it was found (taken out of its last scene): made anew.
        call(QStringLiteral("CreateSceneItem"), create, [this](const ObsReply &created) {
            if (created.code == ResourceNotFound)
                createInput();
            else
                fit(created.data.value(QStringLiteral("sceneItemId")).toInt());
        }, true);
    }, true);
}

void ObsAdder::fit(int sceneItemId)
{
    // The item exists by now, so a failure in either request sets the outcome but leaves the item
    // in the scene.
    call(QStringLiteral("GetVideoSettings"), {}, [this, sceneItemId](const ObsReply &video) {
        const QJsonObject transform{
            {QStringLiteral("sceneName"), scene_},
            {QStringLiteral("sceneItemId"), sceneItemId},
            {QStringLiteral("sceneItemTransform"),
             ObsInput::fitTransform(video.data.value(QStringLiteral("baseWidth")).toInt(),
                                    video.data.value(QStringLiteral("baseHeight")).toInt())},
        };
        call(QStringLiteral("SetSceneItemTransform"), transform, [this](const ObsReply &) { done(ObsOutcome::OK); });
    });
}

void ObsAdder::done(ObsOutcome::Outcome outcome, const QString &detail)
{
    emit finished(outcome, detail);
    // Deferred, because callers up the stack are still running inside this object.
    deleteLater();
}
