/*
 * Connects the C++ side to QML in two steps, both done before the main document is loaded. Type
 * registration is global to the process and runs once; publication puts the service objects into
 * the context it is handed. Imports in the documents resolve against the first, plain names such
 * as configAgent against the second. The context gets bare pointers and takes no ownership.
 */
#include "app/services.h"

#include "adb/devicestate.h"
#include "adb/videosource.h"
#include "app/languagetranslator.h"
#include "config/config.h"
#include "download/fetchoutcome.h"
#include "obs/obsoutcome.h"
#include "relay/relaycode.h"
#include "theme/progressitem.h"
#include "theme/toou2d.h"

#include <QQmlContext>
#include <QQmlEngine>

void registerFrontEndTypes()
{
    static bool registered = false;
    // QML type registrations hold for the whole process, so a second engine needs none of its own.
    if (registered)
        return;
    registered = true;
    registerToou2D();
    registerRelayCode();
    registerObsOutcome();
    registerFetchOutcome();
    registerProgressItem();
    registerStreamState();
    registerDeviceState();
    registerProblem();
    registerVideoSource();
    // Only for its failure reasons by name ("AudioOutput.AUDIO_SCRIPT_MISSING").
    qmlRegisterUncreatableType<AudioOutput>("AudioOutput", 1, 0, "AudioOutput",
                                            QStringLiteral("the program publishes one as audioServer"));
}

void publishServices(QQmlContext *context, Services &services)
{
    // One device list per process: the first services published are the ones every engine sees.
    static bool deviceListPublished = false;
    if (!deviceListPublished) {
        deviceListPublished = true;
        qmlRegisterSingletonInstance("Devices", 1, 0, "DeviceList", &services.deviceList);
    }
    // Outside the guard: it runs on every call, for the list of the Services passed in, even when
    // Devices already stands for an earlier one.
    services.deviceList.watch();
    // The documents look these names up at run time, so a name changed only here still compiles
    // but leaves their expressions undefined.
    context->setContextProperty(QStringLiteral("configAgent"), &services.configAgent);
    context->setContextProperty(QStringLiteral("processCaller"), &services.processCaller);
    context->setContextProperty(QStringLiteral("languageTranslator"), &LanguageTranslator::instance());
    context->setContextProperty(QStringLiteral("utils"), &services.utils);
    context->setContextProperty(QStringLiteral("serverFile"), &services.serverFile);
    context->setContextProperty(QStringLiteral("downloads"), &services.downloads);
    context->setContextProperty(QStringLiteral("filePicker"), &services.filePicker);
    context->setContextProperty(QStringLiteral("checkUpdate"), &services.checkUpdate);
    context->setContextProperty(QStringLiteral("flvUtils"), &services.flvUtils);
    context->setContextProperty(QStringLiteral("phoneStreams"), &services.phoneStreams);
    context->setContextProperty(QStringLiteral("deviceConfig"), &Config::instance());
    context->setContextProperty(QStringLiteral("audioServer"), &services.audioServer);
    context->setContextProperty(QStringLiteral("obsLink"), &services.obsLink);
}
