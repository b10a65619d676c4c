#pragma once
// The desktop's dialog for choosing one existing file: the desktop's own (GTK, KDE, the xdg
// desktop portal) where Qt's platform theme offers one, Qt's file dialog otherwise. It does
// not block: the chosen file comes back through `chosen`; a cancel says nothing.
// GUI thread; needs a QApplication (without one, open() only logs). Owns the dialog, one at a
// time: a second open() while it shows brings it to the front.
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QWindow;

class FilePicker : public QObject
{
    Q_OBJECT
public:
    explicit FilePicker(QObject *parent = nullptr);
    ~FilePicker() override;

    // Opens the dialog in front of `window` (which it blocks while open), in startFolder().
    // `filters` as "Label (pattern pattern...)"; the first one is selected.
    Q_INVOKABLE void open(QWindow *window, const QString &title, const QStringList &filters);

    // The user's download folder when it exists, else the home folder.
    static QString startFolder();

signals:
    void chosen(const QString &path);

private:
    std::unique_ptr<QFileDialog> dialog_;
};
