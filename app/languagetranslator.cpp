#include "app/languagetranslator.h"

#include "config/configagent.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QQmlEngine>

#include <array>

namespace {

struct Language {
    const char *name;
    const char *catalogue;
    // Locale of Qt's own catalogue (qtbase_<locale>.qm): the file dialog's buttons and labels.
    const char *qtLocale;
};

// Index = position. Only en_US and zh_CN ship; a missing catalogue leaves English texts.
constexpr std::array<Language, 11> languages{{
    {"English", ":language/en_US.qm", "en"},
    {"Japanese", ":language/ja.qm", "ja"},
    {"German", ":language/de.qm", "de"},
    {"French", ":language/fr.qm", "fr"},
    {"Portuguese", ":language/po.qm", "pt_BR"},
    {"Spanish", ":language/es.qm", "es"},
    {"Italian", ":language/it.qm", "it"},
    {"ChineseTrad", ":language/ch_tr.qm", "zh_TW"},
    {"Dutch", ":language/ne.qm", "nl"},
    {"Korean", ":language/ko.qm", "ko"},
    {"ChineseSimp", ":language/zh_CN.qm", "zh_CN"},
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
    const bool ours = translator_.load(catalogue);
    // Qt's own texts (the file dialog's) follow only a language Tavimo speaks, so that a window
    // is never half in one language; without the system's Qt catalogue they stay English. An
    // empty name leaves the translator empty.
    const QString qtCatalogue = QStringLiteral("qtbase_") + QLatin1String(languages[static_cast<size_t>(index)].qtLocale);
    qtTranslator_.load(ours ? qtCatalogue : QString(), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    // Re-installing sends the LanguageChange event that widgets and the engine listen to.
    QCoreApplication::removeTranslator(&qtTranslator_);
    QCoreApplication::removeTranslator(&translator_);
    QCoreApplication::installTranslator(&qtTranslator_);
    QCoreApplication::installTranslator(&translator_);
    if (engine_)
        engine_->retranslate();

    ConfigAgent().setConfig(QStringLiteral("language"), lang);
    emit languageChanged(index, lang);
}
