#include "app/languagetranslator.h"

#include "config/configagent.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>

#include <array>

namespace {

struct Language {
    const char *name;
    const char *catalogue;
};

// Index = position. Only en_US and zh_CN ship; a missing catalogue leaves English texts.
constexpr std::array<Language, 11> languages{{
    {"English", ":language/en_US.qm"},
    {"Japanese", ":language/ja.qm"},
    {"German", ":language/de.qm"},
    {"French", ":language/fr.qm"},
    {"Portuguese", ":language/po.qm"},
    {"Spanish", ":language/es.qm"},
    {"Italian", ":language/it.qm"},
    {"ChineseTrad", ":language/ch_tr.qm"},
    {"Dutch", ":language/ne.qm"},
    {"Korean", ":language/ko.qm"},
    {"ChineseSimp", ":language/zh_CN.qm"},
}};

} // namespace

LanguageTranslator &LanguageTranslator::instance()
{
    static LanguageTranslator translator;
    return translator;
}

QString LanguageTranslator::getLanguageString(int langInt) const
{
    if (langInt < 0 || langInt >= static_cast<int>(languages.size()))
        return QString::fromLatin1(languages[0].name);
    return QString::fromLatin1(languages[static_cast<size_t>(langInt)].name);
}

int LanguageTranslator::getLanguageInt(const QString &langString) const
{
    for (size_t i = 0; i < languages.size(); ++i) {
        if (langString == QLatin1String(languages[i].name))
            return static_cast<int>(i);
    }
    return 0;
}

void LanguageTranslator::loadLanguage(const QString &lang)
{
    qDebug() << "loadLanguage:" << lang;
    const int index = getLanguageInt(lang);
    const QString catalogue = QString::fromLatin1(languages[static_cast<size_t>(index)].catalogue);
    qDebug() << "loadLanguage:" << catalogue;

    // A failed load leaves the translator empty, which shows the English source texts.
    translator_.load(catalogue);
    // Re-installing sends the LanguageChange event that widgets and the engine listen to.
    QCoreApplication::removeTranslator(&translator_);
    QCoreApplication::installTranslator(&translator_);
    if (engine_)
        engine_->retranslate();

    ConfigAgent().setConfig(QStringLiteral("language"), lang);
    emit languageChanged(index, lang);
}
