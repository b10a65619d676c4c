#pragma once
// A progress bar's accessible face for Qt Quick: Qt Quick 5.15 reports an item whose role is
// ProgressBar without its value, so this item brings its own accessible object, which a
// screen reader reads as a progress bar with its value, minimum and maximum. The drawing is
// left to the document's children. The document sets `Accessible.role: Accessible.ProgressBar`
// on it so that its accessible parent lists it.
// GUI thread, like every item.
#include <QQuickItem>

class ProgressItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(qreal minimumValue MEMBER minimum_ CONSTANT)
    Q_PROPERTY(qreal maximumValue MEMBER maximum_ CONSTANT)
    // What a screen reader says the bar is, and after that.
    Q_PROPERTY(QString name MEMBER name_ NOTIFY textChanged)
    Q_PROPERTY(QString description MEMBER description_ NOTIFY textChanged)
public:
    explicit ProgressItem(QQuickItem *parent = nullptr);

    qreal value() const { return value_; }
    void setValue(qreal value);
    qreal minimumValue() const { return minimum_; }
    qreal maximumValue() const { return maximum_; }
    QString name() const { return name_; }
    QString description() const { return description_; }

signals:
    void valueChanged();
    void textChanged();

private:
    qreal value_ = 0;
    qreal minimum_ = 0;
    qreal maximum_ = 100;
    QString name_;
    QString description_;
};

// "import ProgressItem 1.0" then gives the type ProgressItem.
void registerProgressItem();
