#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QQmlParserStatus>

// Gives a widget its theme values. The properties a document declares on the binder (usually
// aliases of the widget's own properties) are the keys it binds; with a target, the keys the
// theme holds for it are written to the target too. A nested binder takes class, group and
// state from its parent binder and reads its keys under "<childName>." (e.g. "border.color").
// A theme value replaces whatever the document bound to that property; keys the theme lacks
// leave the property alone.
// Lives on the GUI thread; child binders are owned by their parent binder through QObject.
class TThemeBinder : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY classNameChanged)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString childName READ childName WRITE setChildName NOTIFY childNameChanged)
    Q_PROPERTY(QObject *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool stateAsynchronous READ stateAsynchronous WRITE setStateAsynchronous NOTIFY stateAsynchronousChanged)
    Q_PROPERTY(QQmlListProperty<QObject> data READ data)
    Q_CLASSINFO("DefaultProperty", "data")
public:
    explicit TThemeBinder(QObject *parent = nullptr);

    // Own value, or the parent binder's when empty.
    QString className() const;
    QString groupName() const;
    QString state() const;
    void setClassName(const QString &name);
    void setGroupName(const QString &name);
    void setState(const QString &state);
    QString childName() const { return m_childName; }
    void setChildName(const QString &name);
    QObject *target() const { return m_target; }
    void setTarget(QObject *target);
    bool stateAsynchronous() const { return m_stateAsynchronous; }
    void setStateAsynchronous(bool asynchronous);
    QQmlListProperty<QObject> data();

    // Writes the theme's values for the current class, group and state, here and in the
    // nested binders. A new class or group applies at once, a new state at once or, with
    // stateAsynchronous, on the next pass of the event loop.
    Q_INVOKABLE void initialize();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void classNameChanged();
    void groupNameChanged();
    void stateChanged();
    void childNameChanged();
    void targetChanged();
    void stateAsynchronousChanged();

private:
    static void appendData(QQmlListProperty<QObject> *list, QObject *object);
    static int dataCount(QQmlListProperty<QObject> *list);
    static QObject *dataAt(QQmlListProperty<QObject> *list, int index);
    static void clearData(QQmlListProperty<QObject> *list);

    TThemeBinder *parentBinder() const;
    void stateChangedHere();
    void applyValues();

    QString m_className;
    QString m_groupName;
    QString m_state = QStringLiteral("normal");
    QString m_childName;
    QPointer<QObject> m_target;
    bool m_stateAsynchronous = true;
    bool m_complete = false;
    bool m_applyQueued = false;
    QList<QObject *> m_data;
};
