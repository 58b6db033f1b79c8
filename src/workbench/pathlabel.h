#pragma once

// A one-line label for a folder path of any length: it shows as much of the path as fits its
// width, cut in the middle, and the whole path as its tooltip. Its size hint does not grow with
// the path, so a long path never widens the window it sits in.

#include <QLabel>
#include <QString>

class TPathLabel : public QLabel {
    Q_OBJECT
public:
    explicit TPathLabel(QWidget* Parent = nullptr);

    // The whole path; text() is the part of it shown.
    QString Path() const { return WholePath; }
    void setPath(const QString& Value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void ShowFitting();

    QString WholePath;
};
