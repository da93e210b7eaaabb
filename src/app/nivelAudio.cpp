#include "nivelAudio.h"

#include <QLinearGradient>

#include <qwt_thermo.h>

#include <algorithm>

nivelAudio::nivelAudio(QWidget *parent, double min, double max)
    : QWidget(parent),
      horizontal(true),
      value(static_cast<float>(std::min(min, max))),
      minimum(min),
      maximum(max),
      owner(parent),
      thermo(nullptr)
{
    const int ownerWidth = owner ? owner->width() : 0;
    const int ownerHeight = owner ? owner->height() : 0;

    thermo = new QwtThermo(this);
    // The pipe is made as thick as the frame is wide: the bar then covers the whole
    // (thin) frame whatever its height, as the frame clips it.
    thermo->setPipeWidth(ownerWidth);
    thermo->setScale(min, max);
    applyGradient(Qt::green, Qt::red);
    thermo->setAlarmEnabled(false);
    thermo->setOrientation(Qt::Horizontal);
    thermo->setScalePosition(QwtThermo::NoScale);
    thermo->setBorderWidth(0);

    resize(ownerWidth, ownerHeight);
    thermo->resize(size());
    thermo->setValue(value);
}

nivelAudio::~nivelAudio()
{
    delete thermo;
}

void nivelAudio::setValue(float level)
{
    value = level;
    thermo->setValue(level);
}

void nivelAudio::setActiveColours()
{
    applyGradient(Qt::green, Qt::red);
    thermo->setValue(value);
}

void nivelAudio::setInactiveColours()
{
    applyGradient(Qt::lightGray, Qt::darkGray);
    thermo->setValue(value);
}

void nivelAudio::applyGradient(const QColor &atMinimum, const QColor &atMaximum)
{
    const int w = owner ? owner->width() : width();
    QLinearGradient gradient(0, 0, w, 0);
    // The stops sit at the range ends themselves, so a meter running from 1 down to 0
    // shows its high colour at the left end, next to the zero of the pitch scale.
    gradient.setColorAt(std::clamp(minimum, 0.0, 1.0), atMinimum);
    gradient.setColorAt(std::clamp(maximum, 0.0, 1.0), atMaximum);
    thermo->setFillBrush(QBrush(gradient));
}
