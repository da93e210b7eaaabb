#pragma once
// The curve of the live plots: Qwt's spline fitter smooths the line, as a function of x.
//
// Qwt 6 rounds the mapped points to whole pixels before it hands them to the fitter whenever it
// paints on a raster. With more points than pixel columns (512 values on a 446-pixel canvas) the
// rounded x values repeat; the fitter, seeing x no longer increase, switches to its parametric
// spline, which turns every sharp peak of the spectrum into a loop. This curve maps the points
// without rounding, so their x values stay distinct and increasing, and fixes the fitter to the
// ordinary spline, which can only draw y as a function of x: a polygon it cannot fit is drawn
// as it is.

#include <qwt_plot_curve.h>

class SmoothPlotCurve : public QwtPlotCurve
{
public:
    SmoothPlotCurve();

protected:
    void drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};
