#include "SmoothPlotCurve.h"

#include <qwt_curve_fitter.h>
#include <qwt_painter.h>
#include <qwt_point_mapper.h>

SmoothPlotCurve::SmoothPlotCurve()
{
    auto *fitter = new QwtSplineCurveFitter();
    fitter->setFitMode(QwtSplineCurveFitter::Spline);
    // The fitter draws the spline through this many evenly spaced points. Qwt's 250 fall between
    // the plots' 512 values, and a harmonic peak between two of them lost up to 15 dB; twice the
    // values keeps every peak.
    fitter->setSplineSize(1024);
    setCurveFitter(fitter);
    setCurveAttribute(QwtPlotCurve::Fitted, true);
}

void SmoothPlotCurve::drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                const QRectF &canvasRect, int from, int to) const
{
    if (from > to)
        return;
    // The plots have no brush and fixed scales, so the line is all there is to draw; the canvas
    // clips what lies beyond its edges.
    QwtPointMapper mapper;
    mapper.setBoundingRect(canvasRect);
    QPolygonF line = mapper.toPolygonF(xMap, yMap, data(), from, to);
    if (testCurveAttribute(QwtPlotCurve::Fitted) && curveFitter())
        line = curveFitter()->fitCurve(line);
    QwtPainter::drawPolyline(painter, line);
}
