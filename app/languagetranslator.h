#pragma once
// Switches the interface language at run time: loads the language's catalogue from the
// resources into one translator and Qt's own (the system's) into another, has the QML engine
// re-translate every bound text, stores the choice and announces it. One process-wide
// instance; GUI thread.
#include <QObject>
#include <QString>
#include <QTranslator>

class QQmlEngine;

class LanguageTranslator : public QObject
{
    Q_OBJECT
public:
    static LanguageTranslator &instance();

    // The engine whose texts follow the language; set by start-up before the first load.
    void setEngine(QQmlEngine *engine) { engine_ = engine; }

    Q_INVOKABLE QString getLanguageString(int langInt) const;
    Q_INVOKABLE int getLanguageInt(const QString &langString) const;

public slots:
    void loadLanguage(const QString &lang);

signals:
    void languageChanged(int langInt, QString langStr);

private:
    LanguageTranslator() = default;

    QTranslator translator_;
    QTranslator qtTranslator_;
    QQmlEngine *engine_ = nullptr;
};
