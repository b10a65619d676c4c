// Helper process for the log tests: logs the words given on the command line, one message
// each, through the installed log handler. A word "fatal:<text>" is sent as a fatal message.
#include "app/loghandler.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    installLogHandler();
    QCoreApplication app(argc, argv);
    for (const QString &word : app.arguments().mid(1)) {
        if (word.startsWith(QLatin1String("fatal:")))
            qFatal("%s", qUtf8Printable(word.mid(6)));
        qInfo("%s", qUtf8Printable(word));
    }
    return 0;
}
