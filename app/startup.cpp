// Start-up and tear-down of the program. Owns every service it creates (they live in this
// scope and die in reverse order); LanguageTranslator and Config are process-wide instances.
#include "app/startup.h"

#include "adb/adbprocess.h"
#include "app/languagetranslator.h"
#include "app/loghandler.h"
#include "audio/audiooutput.h"
#include "config/config.h"
#include "config/configagent.h"
#include "platform/instancelock.h"
#include "process/processcaller.h"
#include "relay/flvutils.h"
#include "relay/relaycode.h"
#include "theme/toou2d.h"
#include "update/checkupdate.h"
#include "util/utils.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>

namespace {

const char productName[] = "Tavimo";

QString chooseLanguage(const ConfigAgent &configAgent)
{
    QString language = configAgent.getConfig(QStringLiteral("language"));
    if (language.isEmpty())
        language = QLocale::system().language() == QLocale::English ? QStringLiteral("English")
                                                                     : QStringLiteral("ChineseSimp");
    return language;
}

} // namespace

int tavimoMain(int argc, char *argv[])
{
    const platform::InstanceLock instanceLock(std::string("Orvale_") + productName + "_Launcher");
    if (instanceLock.heldElsewhere())
        return 0;

    QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orvale.com"));
    QCoreApplication::setApplicationName(QString::fromLatin1(productName));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    installLogHandler();

    QGuiApplication app(argc, argv);

    ConfigAgent configAgent;
    configAgent.setConfig(QStringLiteral("inited"), QStringLiteral("Done"));

    // The services the documents use are made before the engine, so that no document can
    // outlive them while the engine tears down.
    // Stops its commands and joins its work thread when it goes.
    ProcessCaller processCaller;
    Utils utils;
    // Its destructor waits for a running read of the update description.
    CheckUpdate checkUpdate;
    // Its destructor stops and joins every relay.
    FlvUtils flvUtils;
    // Stops its script and playback when it goes.
    AudioOutput audioServer;

    QQmlApplicationEngine engine;
    LanguageTranslator &languageTranslator = LanguageTranslator::instance();
    languageTranslator.setEngine(&engine);

    const QString language = chooseLanguage(configAgent);
    qDebug().noquote() << "Loading Language: " + language;
    languageTranslator.loadLanguage(language);

    registerToou2D();

    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("configAgent"), &configAgent);
    context->setContextProperty(QStringLiteral("processCaller"), &processCaller);
    context->setContextProperty(QStringLiteral("languageTranslator"), &languageTranslator);
    context->setContextProperty(QStringLiteral("utils"), &utils);
    context->setContextProperty(QStringLiteral("checkUpdate"), &checkUpdate);
    context->setContextProperty(QStringLiteral("flvUtils"), &flvUtils);
    context->setContextProperty(QStringLiteral("deviceConfig"), &Config::instance());
    qmlRegisterType<AdbProcess>("AdbProcess", 1, 0, "AdbProcess");
    registerRelayCode();
    context->setContextProperty(QStringLiteral("audioServer"), &audioServer);
    // Only for its failure reasons by name ("AudioOutput.AUDIO_SCRIPT_MISSING").
    qmlRegisterUncreatableType<AudioOutput>("AudioOutput", 1, 0, "AudioOutput",
                                            QStringLiteral("the program publishes one as audioServer"));

    const QUrl mainUrl(QStringLiteral("qrc:/main.qml"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [mainUrl](QObject *object, const QUrl &url) {
            if (!object && url == mainUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    engine.load(mainUrl);

    const int code = app.exec();
    languageTranslator.setEngine(nullptr);
    return code;
}
