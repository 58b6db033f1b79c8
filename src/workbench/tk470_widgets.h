#pragma once

// Small controls of the main window that Qt has no ready widget for: the status lamp, the
// overflow arrows, the folder edit with its button, the series list and the value read-outs.

#include <QColor>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include "numberfields.h"

class QToolButton;
class QCPAbstractPlottable;

// Lamp with a caption: shown in its high colour while switched on, its low colour while off.
class TCheckLed : public QWidget {
    Q_OBJECT
public:
    explicit TCheckLed(QWidget* Parent = nullptr);

    bool Checked() const { return On; }
    void setChecked(bool Value);
    QColor HighColor() const { return High; }
    void setHighColor(const QColor& Value);
    QColor LowColor() const { return Low; }
    void setLowColor(const QColor& Value);
    QString Caption() const { return Text; }
    void setCaption(const QString& Value);
    // The colour the lamp shows now.
    QColor LampColor() const { return On ? High : Low; }

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool On = false;
    QColor High = Qt::green;
    QColor Low = Qt::darkGreen;
    QString Text;
};

// Number edit with a fixed resolution that shows a value as short as it reads: 15 as "15",
// 7.5 as "7,5", 15.25 as "15,25". Curve titles are made from this text ("Ugate = 15 V").
class TFloatSpinEdit : public TNumberSpinEdit {
    Q_OBJECT
public:
    using TNumberSpinEdit::TNumberSpinEdit;

    QString textFromValue(double Value) const override;
};

// A filled arrow pointing in one direction; the chart's overflow marks.
class TArrow : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Up, Right };
    explicit TArrow(Direction Towards, QWidget* Parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    Direction Towards;
};

// Line edit with a button at its right end (the folder field of the test series).
class TButtonEdit : public QWidget {
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget* Parent = nullptr);

    QString text() const;
    void setText(const QString& Value);
    QLineEdit* edit() const { return Edit; }
    QToolButton* button() const { return Button; }

signals:
    void textChanged(const QString& Text);
    void buttonClicked();

private:
    QLineEdit* Edit;
    QToolButton* Button;
};

// List of chart series: each entry shows whether its series is shown (a check box that shows or
// hides it), the series' colour and a title.
class TChartListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TChartListBox(QWidget* Parent = nullptr);

    void addSeries(const QString& Title, QCPAbstractPlottable* Series);
    QCPAbstractPlottable* seriesAt(int Row) const;
    // Check boxes and colours of every entry follow their series again; the texts stay.
    void refreshSeriesState();

signals:
    // A mouse press arrives, before the list handles it.
    void aboutToPress();
    // The operator showed or hid a series with its check box.
    void seriesVisibilityChanged(QCPAbstractPlottable* Series);

protected:
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void entryChanged(QListWidgetItem* Entry);
    void showSeriesState(QListWidgetItem* Entry);
    bool Refreshing = false;
};

// Read-only number field that shows its value with a display format such as "#0.0 A". It asks
// for room for the widest text its format can show, so no value is cut off.
class TValueDisplay : public QLineEdit {
    Q_OBJECT
public:
    explicit TValueDisplay(QWidget* Parent = nullptr);

    double Value() const { return Number; }
    void setValue(double Value);
    qint32 Decimals() const { return DecimalCount; }
    void setDecimals(qint32 Value);
    QString DisplayFormat() const { return Format; }
    void setDisplayFormat(const QString& Value);
    // The widest text the present format shows: a sign and four whole digits.
    QString WidestText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void refresh();
    QString textOf(double Value) const;

    double Number = 0.0;
    qint32 DecimalCount = 0;
    QString Format;
};

// Text of a value in a display format of the kind "#0.00", ",0.000 A": the number of digits
// after the format's "." gives the decimals, the text after the number pattern is kept as it
// stands; the program's decimal separator is used, and a "," before the format's "." groups the
// thousands (GroupingSeparator: "1.000.000,0 A").
QString FormatDisplayValue(double Value, const QString& Format, QChar DecimalSeparator);
// The number of decimals a display format shows at most ("#,##0.000 ms": 3).
int DisplayFormatDecimals(const QString& Format);
