/*
 * Connects a QML progress item to Qt's accessibility layer in both directions. When Qt needs the
 * accessible object of a ProgressItem, progressFactory creates a ProgressAccessible, which keeps
 * no copy of the data and asks the item on each call. In the other direction, setValue announces a
 * changed value to assistive tools. The first item constructed installs the factory for the whole
 * process.
 */
#include "theme/progressitem.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

// The bar as a screen reader sees it. Owned by Qt's accessibility cache, which drops it with
// its item.
class ProgressAccessible : public QAccessibleObject, public QAccessibleValueInterface
{
public:
    explicit ProgressAccessible(ProgressItem *item) : QAccessibleObject(item) {}

    // The cast holds because progressFactory creates this object for nothing but a ProgressItem.
    ProgressItem *item() const { return static_cast<ProgressItem *>(object()); }

    QWindow *window() const override { return item()->window(); }

    // The nearest ancestor with an accessible object of its own, as Qt Quick's items do.
    QAccessibleInterface *parent() const override
    {
        QQuickWindow *shownIn = item()->window();
        for (QQuickItem *up = item()->parentItem(); up; up = up->parentItem()) {
            // The content item is the root of the window's visual tree, so here the window itself
            // is the accessible parent.
            if (shownIn && up == shownIn->contentItem())
                return QAccessible::queryAccessibleInterface(shownIn);
            if (QAccessibleInterface *found = QAccessible::queryAccessibleInterface(up))
                return found;
        }
        // Reached when the item has no ancestor that answers; without a window there is no parent
        // to report.
        return shownIn ? QAccessible::queryAccessibleInterface(shownIn) : nullptr;
    }
    // The items that draw the bar are not exposed: this and the next three methods have to agree
    // that there are no children.
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        // An item with opacity 0 still reports isVisible() as true, so opacity needs its own test.
        state.invisible = !item()->window() || !item()->isVisible() || qFuzzyIsNull(item()->opacity());
        return state;
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return item()->name();
        case QAccessible::Description:
            return item()->description();
        case QAccessible::Value:
            // The range is fixed at 0 to 100, so the value is already the percentage: 42 reads as
            // "42 %". Only "%1" is replaced; the lone "%" stays.
            return QStringLiteral("%1 %").arg(item()->value());
        default:
            return QString();
        }
    }
    QRect rect() const override
    {
        const QQuickItem *it = item();
        if (!it->window() || !it->isVisible())
            return QRect();
        // Goes from item to scene to screen coordinates, as accessibility tools expect. The
        // position is rounded, while width and height are cut to whole pixels.
        const QPointF topLeft = it->window()->mapToGlobal(it->mapToScene(QPointF(0, 0)).toPoint());
        return QRect(topLeft.toPoint(), QSize(int(it->width()), int(it->height())));
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the base is required: with two base classes the value interface lies at
        // another address than this, and the void pointer would hide the difference.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QVariant currentValue() const override { return item()->value(); }
    // Read-only: the download sets it.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return item()->maximumValue(); }
    QVariant minimumValue() const override { return item()->minimumValue(); }
    QVariant minimumStepSize() const override { return 1; }
};

QAccessibleInterface *progressFactory(const QString &, QObject *object)
{
    if (auto *item = qobject_cast<ProgressItem *>(object))
        return new ProgressAccessible(item);
    // Null makes Qt go on to the next factory, so other objects keep their usual accessible
    // objects.
    return nullptr;
}

} // namespace

ProgressItem::ProgressItem(QQuickItem *parent) : QQuickItem(parent)
{
    // Installed after Qt Quick's own factory (the window's), so ours is asked first (later
    // factories are asked earlier), and before this item's Accessible properties are set,
    // which already ask for its accessible object.
    static const bool installed = [] {
        // Runs once per process, as part of initialising a local static, however many items are
        // created.
        QAccessible::installFactory(progressFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

void ProgressItem::setValue(qreal value)
{
    // The comparison is relative to the smaller number, so leaving 0 always counts as a change,
    // while 0 to 0 does not.
    if (qFuzzyCompare(value_, value))
        return;
    value_ = value;
    emit valueChanged();
    // The new value is stored before this point, so a tool that reads it back on the event gets
    // the same number. Without an active tool no event is built.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void registerProgressItem()
{
    qmlRegisterType<ProgressItem>("ProgressItem", 1, 0, "ProgressItem");
}
