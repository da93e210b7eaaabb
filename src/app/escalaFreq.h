#pragma once
// Row of axis labels under a plot. The owner keeps the span value up to date (the plot's
// full scale in its own unit, e.g. kHz or ms) and repaints the scale when it changes.

#include <QStringList>
#include <QVector>
#include <QWidget>

class escalaFreq : public QWidget
{
    Q_OBJECT

public:
    escalaFreq(QWidget *parent, float *span);

    // One label of the row: its text and the x of its left end; every baseline is at y = 7.
    struct Label
    {
        QString text;
        int x;
    };

    // The label row, left to right, as the next paint draws it: the paint draws exactly these.
    QVector<Label> labels() const;
    QStringList labelTexts() const;

    QWidget *owner;
    float *offsetPtr;
    float *scalePtr;
    float step;
    float offset;
    float scale;
    float *span;
    int labelCount;
    bool horizontal;

protected:
    void paintEvent(QPaintEvent *event) override;
};
