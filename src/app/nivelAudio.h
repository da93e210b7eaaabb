#pragma once
// Horizontal level bar of the main window (pitch below/above zero, volume).
//
// The bar is a QwtThermo sized to the frame that holds it; its fill is a horizontal
// gradient that shows whether the control it belongs to is live (green to red) or idle (greys).

#include <QWidget>

class QwtThermo;

class nivelAudio : public QWidget
{
public:
    // min is the left end, max the right end; max may be below min (the pitch-down meter).
    nivelAudio(QWidget *parent, double min, double max);
    ~nivelAudio() override;

    void setValue(float level);
    void setActiveColours();
    void setInactiveColours();

    bool horizontal;
    float value;
    double minimum;
    double maximum;
    QWidget *owner;
    QwtThermo *thermo;

private:
    void applyGradient(const QColor &atMinimum, const QColor &atMaximum);
};
