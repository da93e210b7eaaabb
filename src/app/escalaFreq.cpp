/*
 * Computes and paints the row of axis labels under a plot. `labels()` derives each label's text
 * and left x from the span, offset and scale the pointers lead to, and `paintEvent` draws exactly
 * that list, so `labelTexts()` gives the same texts without painting. Font, metrics and pen live
 * in one shared object, built on first use and freed when the application object goes.
 */
#include "escalaFreq.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

// One font for every scale of the program, made on the first paint and released with the
// application object.
struct ScaleResources
{
    QFont font;
    QFontMetrics metrics;
    QColor pen;

    ScaleResources()
        : font(QStringLiteral("Verdana"), 7, 50, false),
          metrics(font),
          pen(145, 145, 145, 255)
    {
    }
};

ScaleResources *sharedResources = nullptr;

void releaseResources()
{
    delete sharedResources;
    // Reset so that a later application object, as after a restart in `main`, builds fresh
    // resources and registers the routine again.
    sharedResources = nullptr;
}

ScaleResources *resources()
{
    if (!sharedResources) {
        sharedResources = new ScaleResources;
        qAddPostRoutine(releaseResources);
    }
    return sharedResources;
}

struct ScaleValues
{
    float B, C, D;
    double E;
};

ScaleValues scaleValues(const escalaFreq &s)
{
    // A null span counts as zero, so every label then comes from the offset alone.
    const float span = s.span ? *s.span : 0.0f;
    const float offset = *s.offsetPtr;
    const float scale = *s.scalePtr;
    ScaleValues v;
    // Example with span 10, offset 0, scale 1: B = 0, C = 10.5, D = -10.5, E = -0.5.
    v.B = offset * span;
    v.C = span * scale + 0.5f + v.B;
    v.D = v.B - v.C;
    v.E = static_cast<double>(v.B) - 0.5;
    return v;
}

QString middleLabel(const ScaleValues &v, float f)
{
    // With the example values and f = 0.125: -0.5 + 0.125 * 10.5 + 0.05 = 0.8625, shown as "0.9".
    return QString::number(v.E - static_cast<double>(f) * static_cast<double>(v.D) + static_cast<double>(0.05f),
                           'f', 1);
}

} // namespace

escalaFreq::escalaFreq(QWidget *parent, float *spanValue)
    : QWidget(parent),
      owner(parent),
      offsetPtr(&offset),
      scalePtr(&scale),
      step(0.125f),
      offset(0.0f),
      scale(1.0f),
      span(spanValue),
      labelCount(9),
      horizontal(false)
{
}

QVector<escalaFreq::Label> escalaFreq::labels() const
{
    const QFontMetrics &metrics = resources()->metrics;
    const int w = width();
    const ScaleValues v = scaleValues(*this);
    QVector<Label> row;

    const QString first = QString::number(static_cast<int>(std::trunc(v.B - 0.5f)));
    // A first value below 10 starts 2 px in from the left edge; otherwise it starts at 0.
    row.append({first, v.B < 10.0f ? 2 : 0});

    // The two end labels are added outside the loop, so this loop adds `labelCount` - 2 labels;
    // with 9 and step 0.125, f runs from 0.125 to 0.875.
    for (int i = 1; i <= labelCount - 2; ++i) {
        const float f = static_cast<float>(i) * step;
        const QString text = middleLabel(v, f);
        // Centres the text on the tick at 5 + (w - 6) * f, rounded by adding 0.5 before
        // truncating.
        const int x = static_cast<int>(std::trunc((w - 6) * f + 0.5f)) + 5
                      - static_cast<int>(std::trunc(metrics.horizontalAdvance(text) / 2.0));
        row.append({text, x});
    }

    const QString last = QString::number(static_cast<int>(std::trunc(v.C - 0.5f)));
    // Right-aligned, so its right end touches the widget's right edge.
    row.append({last, w - metrics.horizontalAdvance(last)});
    return row;
}

QStringList escalaFreq::labelTexts() const
{
    QStringList texts;
    for (const Label &label : labels())
        texts << label.text;
    return texts;
}

void escalaFreq::paintEvent(QPaintEvent *)
{
    // Only the horizontal row under a plot is defined; an owner that has not chosen the
    // orientation yet gets an empty strip rather than misplaced labels.
    if (!horizontal)
        return;

    ScaleResources *r = resources();
    r->font.setStyleStrategy(QFont::PreferAntialias);

    QPainter painter(this);
    painter.setPen(r->pen);
    painter.setFont(r->font);
    const int baseline = 7;
    for (const Label &label : labels())
        painter.drawText(label.x, baseline, label.text);
}
