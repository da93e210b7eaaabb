#pragma once
// The plotting thread on the two plot containers of the main form (fixed 489 x 130, in a shown
// window), with a real engine object behind it and no stream.

#include "AudioOperations.h"
#include "DrawPlots.h"

#include <QFrame>
#include <QWidget>

struct PlotsFixture
{
    QWidget *window = new QWidget();
    QFrame *timeBox = new QFrame(window);
    QFrame *specBox = new QFrame(window);
    AudioOperations *engine = new AudioOperations();
    DrawPlots *plots = nullptr;

    PlotsFixture()
    {
        window->resize(514, 400);
        timeBox->setGeometry(10, 10, 489, 130);
        specBox->setGeometry(10, 150, 489, 130);
        engine->sampleRate = 22050;
        plots = new DrawPlots(timeBox, specBox, engine);
        engine->plots = plots;
        window->show();
    }

    ~PlotsFixture()
    {
        delete plots;
        engine->plots = nullptr;
        delete engine;
        delete window;
    }

    PlotsFixture(const PlotsFixture &) = delete;
    PlotsFixture &operator=(const PlotsFixture &) = delete;
};
