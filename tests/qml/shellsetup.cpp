// Qt Quick Test runner for the window shell: every engine gets the real services the
// documents use, published as the program publishes them, so the tests drive the real main
// window. One set of services serves every test file's engine and outlives them all.
#include "app/languagetranslator.h"
#include "app/services.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

class ShellSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
        registerFrontEndTypes();
        services_ = std::make_unique<Services>();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        LanguageTranslator &translator = LanguageTranslator::instance();
        translator.setEngine(engine);
        translator.loadLanguage(QStringLiteral("English"));
        publishServices(engine->rootContext(), *services_);
    }

    void cleanupTestCase()
    {
        LanguageTranslator::instance().setEngine(nullptr);
        services_.reset();
    }

private:
    std::unique_ptr<Services> services_;
};

QUICK_TEST_MAIN_WITH_SETUP(shell, ShellSetup)

#include "shellsetup.moc"
