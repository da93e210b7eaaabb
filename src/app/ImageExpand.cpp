/*
 * A label toggling between two pictures, where state 0 shows the second and 1 the first; each
 * click flips the state through setState and signals the state it had before.
 */
#include "ImageExpand.h"

#include <QCursor>
#include <QMouseEvent>

ImageExpand::ImageExpand(QWidget *parent)
    : QLabel(parent),
      state(0)
{
    setCursor(Qt::PointingHandCursor);
}

ImageExpand::~ImageExpand() = default;

void ImageExpand::setPixmaps(const QString &first, const QString &second)
{
    firstPixmap = first.isEmpty() ? QPixmap() : QPixmap(first);
    secondPixmap = second.isEmpty() ? QPixmap() : QPixmap(second);
    state = 0;
    currentPixmap = secondPixmap;
    setPixmap(currentPixmap);
}

void ImageExpand::scalePixmaps(int w, int h)
{
    if (w <= 0 || h <= 0) {
        w = width();
        h = height();
    }
    for (QPixmap *p : {&firstPixmap, &secondPixmap}) {
        if (!p->isNull())
            *p = p->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    resize(w, h);
}

void ImageExpand::setState(int newState)
{
    const QPixmap &picture = newState == 0 ? secondPixmap : firstPixmap;
    // Rejects both an out-of-range state and a null picture, so setState(1) without a first
    // picture leaves state at 0.
    if ((newState != 0 && newState != 1) || picture.isNull())
        return;
    state = newState;
    currentPixmap = picture;
    setPixmap(currentPixmap);
}

void ImageExpand::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // The emitted value comes from the state before the click, not the result: at state 0 with a
    // null first picture, state stays 0 and 0 is still emitted.
    const int before = state;
    if (before == 1) {
        setState(0);
        emit shownew(1);
    } else {
        setState(1);
        emit shownew(0);
    }
}
