// Start-up and tear-down of the program. Owns every service it creates (they live in this
// scope and die in reverse order); LanguageTranslator and Config are process-wide instances.
#include "app/startup.h"

#include "app/instancebeacon.h"
#include "app/languagetranslator.h"
#include "app/loghandler.h"
#include "app/services.h"
#include "platform/instancelock.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QNetworkProxyFactory>
#include <QQmlApplicationEngine>
#include <QWindow>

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
    const std::string lockName = std::string("Orvale_") + productName + "_Launcher";
    const platform::InstanceLock instanceLock(lockName);
    if (instanceLock.heldElsewhere()) {
        // The log file belongs to the running copy: this one only says what it did.
        QCoreApplication knocker(argc, argv);
        if (InstanceBeacon::knock(QString::fromStdString(lockName)))
            qInfo("Tavimo is running already: asked it to come to the front");
        else
            qWarning("Tavimo is running already, but it did not answer");
        return 0;
    }

    QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orvale.com"));
    QCoreApplication::setApplicationName(QString::fromLatin1(productName));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    installLogHandler();

    // A QApplication, not only a QGuiApplication: the file dialog falls back to Qt's own
    // (widgets) where the desktop offers none.
    QApplication app(argc, argv);

    // Downloads (the update check, the files a first run needs) go through the system's proxy.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    // Made before the engine, so that no document can outlive them while the engine tears down.
    Services services;
    services.configAgent.setConfig(QStringLiteral("inited"), QStringLiteral("Done"));

    QQmlApplicationEngine engine;
    LanguageTranslator &languageTranslator = LanguageTranslator::instance();
    languageTranslator.setEngine(&engine);

    const QString language = chooseLanguage(services.configAgent);
    qDebug().noquote() << "Loading Language: " + language;
    languageTranslator.loadLanguage(language);

    registerFrontEndTypes();
    publishServices(engine.rootContext(), services);

    const QUrl mainUrl(QStringLiteral("qrc:/main.qml"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [mainUrl](QObject *object, const QUrl &url) {
            if (!object && url == mainUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    engine.load(mainUrl);

    InstanceBeacon beacon(QString::fromStdString(lockName));
    QObject::connect(&beacon, &InstanceBeacon::raiseRequested, &engine, [&engine] {
        for (QObject *root : engine.rootObjects()) {
            if (auto *window = qobject_cast<QWindow *>(root)) {
                window->showNormal();
                window->raise();
                window->requestActivate();
            }
        }
    });
    beacon.listen();

    const int code = app.exec();
    languageTranslator.setEngine(nullptr);
    return code;
}
