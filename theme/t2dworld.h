#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>

// The kit's world item: names where the themes live and which one to load, and the cursor
// the widgets show over their mouse areas. Loads the theme into ThemeRegistry once the
// document has set its properties, and again whenever they change after that.
class T2DWorld : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QStringList appThemePaths READ appThemePaths WRITE setAppThemePaths NOTIFY appThemePathsChanged)
    Q_PROPERTY(QString appStartupTheme READ appStartupTheme WRITE setAppStartupTheme NOTIFY appStartupThemeChanged)
    Q_PROPERTY(int mouseAreaCursorShape READ mouseAreaCursorShape WRITE setMouseAreaCursorShape NOTIFY mouseAreaCursorShapeChanged)
public:
    explicit T2DWorld(QObject *parent = nullptr);

    QStringList appThemePaths() const { return m_paths; }
    void setAppThemePaths(const QStringList &paths);
    QString appStartupTheme() const { return m_theme; }
    void setAppStartupTheme(const QString &theme);
    int mouseAreaCursorShape() const;
    void setMouseAreaCursorShape(int shape);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void appThemePathsChanged();
    void appStartupThemeChanged();
    void mouseAreaCursorShapeChanged();

private:
    void loadTheme();

    QStringList m_paths;
    QString m_theme;
    bool m_complete = false;
};
