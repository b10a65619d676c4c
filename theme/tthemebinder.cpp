/*
 * Copies theme text into QML properties when the theme, class, group or state changes. The
 * outermost binder reacts to completion and to a new theme; its initialize writes its own values
 * and then goes down through the nested binders, which look up through their parents for what they
 * lack. Before completion the setters only store and signal.
 */
#include "theme/tthemebinder.h"

#include "theme/themelookup.h"
#include "theme/themeregistry.h"

#include <QMetaProperty>
#include <QQmlProperty>

TThemeBinder::TThemeBinder(QObject *parent) : QObject(parent)
{
    // Nested binders stay out because the outermost one reaches them through initialize; reacting
    // too would apply their values twice.
    connect(&ThemeRegistry::instance(), &ThemeRegistry::themeChanged, this, [this] {
        if (m_complete && !parentBinder())
            initialize();
    });
}

TThemeBinder *TThemeBinder::parentBinder() const
{
    return qobject_cast<TThemeBinder *>(parent());
}

QString TThemeBinder::className() const
{
    const TThemeBinder *up = parentBinder();
    // Climbs parent by parent until a binder has a name of its own or there is no further parent.
    return m_className.isEmpty() && up ? up->className() : m_className;
}

QString TThemeBinder::groupName() const
{
    const TThemeBinder *up = parentBinder();
    return m_groupName.isEmpty() && up ? up->groupName() : m_groupName;
}

QString TThemeBinder::state() const
{
    const TThemeBinder *up = parentBinder();
    // The outermost binder's state counts for the whole tree; a nested binder's m_state is not
    // consulted.
    return up ? up->state() : m_state;
}

void TThemeBinder::setClassName(const QString &name)
{
    if (name == m_className)
        return;
    m_className = name;
    emit classNameChanged();
    if (m_complete)
        initialize();
}

void TThemeBinder::setGroupName(const QString &name)
{
    if (name == m_groupName)
        return;
    m_groupName = name;
    emit groupNameChanged();
    if (m_complete)
        initialize();
}

void TThemeBinder::setState(const QString &state)
{
    // Empty means "normal", which is also the initial state, so setting an empty state on a new
    // binder changes nothing and sends no signal.
    const QString normalised = state.isEmpty() ? QStringLiteral("normal") : state;
    if (normalised == m_state)
        return;
    m_state = normalised;
    emit stateChanged();
    stateChangedHere();
}

void TThemeBinder::setChildName(const QString &name)
{
    if (name == m_childName)
        return;
    m_childName = name;
    emit childNameChanged();
}

void TThemeBinder::setTarget(QObject *target)
{
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
}

void TThemeBinder::setStateAsynchronous(bool asynchronous)
{
    if (asynchronous == m_stateAsynchronous)
        return;
    m_stateAsynchronous = asynchronous;
    emit stateAsynchronousChanged();
}

QQmlListProperty<QObject> TThemeBinder::data()
{
    return QQmlListProperty<QObject>(this, this, &TThemeBinder::appendData, &TThemeBinder::dataCount,
                                     &TThemeBinder::dataAt, &TThemeBinder::clearData);
}

void TThemeBinder::appendData(QQmlListProperty<QObject> *list, QObject *object)
{
    auto *self = static_cast<TThemeBinder *>(list->data);
    // The parent link is what parentBinder follows, and it also makes this binder the owner.
    object->setParent(self);
    self->m_data.append(object);
}

int TThemeBinder::dataCount(QQmlListProperty<QObject> *list)
{
    return static_cast<TThemeBinder *>(list->data)->m_data.size();
}

QObject *TThemeBinder::dataAt(QQmlListProperty<QObject> *list, int index)
{
    // An index outside the list gives null.
    return static_cast<TThemeBinder *>(list->data)->m_data.value(index);
}

void TThemeBinder::clearData(QQmlListProperty<QObject> *list)
{
    // Only the list is emptied; the objects keep this binder as their parent.
    static_cast<TThemeBinder *>(list->data)->m_data.clear();
}

void TThemeBinder::componentComplete()
{
    m_complete = true;
    if (!parentBinder())
        initialize();
}

void TThemeBinder::stateChangedHere()
{
    if (!m_complete)
        return;
    if (!m_stateAsynchronous) {
        initialize();
        return;
    }
    // Several state changes in one event-loop pass (enter then press) apply once.
    if (m_applyQueued)
        return;
    // Further changes find the flag set and queue nothing. The queued call reads the state when it
    // runs, so the last one set is applied.
    m_applyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the values are written, so a state change caused by those writes can
            // queue another pass.
            m_applyQueued = false;
            initialize();
        },
        Qt::QueuedConnection);
}

void TThemeBinder::initialize()
{
    applyValues();
    for (QObject *child : qAsConst(m_data)) {
        // The list may hold other objects as well; they are skipped.
        if (auto *binder = qobject_cast<TThemeBinder *>(child))
            binder->initialize();
    }
}

void TThemeBinder::applyValues()
{
    const ThemeGroups &groups = ThemeRegistry::instance().classGroups(className());
    if (groups.isEmpty())
        return;
    const QString group = groupName();
    const QString currentState = state();
    // With childName "border" the property color is looked up as "border.color".
    const QString prefix = m_childName.isEmpty() ? QString() : m_childName + QLatin1Char('.');

    // The properties a document declared on this binder: those past the C++ class's own.
    QStringList names;
    const QMetaObject *meta = metaObject();
    // propertyCount includes inherited properties: objectName and the seven declared in the class
    // make 8, so the document's own begin at index 8.
    for (int i = staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        names.append(QString::fromLatin1(meta->property(i).name()));
    if (m_target) {
        for (const QString &key : themeKeys(groups, group, currentState, prefix)) {
            // Declared names come first, and a key the theme holds as well is not added twice.
            if (!names.contains(key))
                names.append(key);
        }
    }

    for (const QString &name : qAsConst(names)) {
        const std::optional<QString> value = themeValue(groups, group, currentState, prefix + name);
        if (!value)
            continue;
        QQmlProperty own(this, name);
        // The binder's own property comes first; the target only receives names the binder does
        // not have.
        if (own.isValid()) {
            // The value is still text here; write converts it to the property's type, such as "12"
            // to a number.
            own.write(*value);
            continue;
        }
        if (m_target) {
            QQmlProperty onTarget(m_target, name);
            // A theme key that matches no property of the target is passed over.
            if (onTarget.isValid())
                onTarget.write(*value);
        }
    }
}
