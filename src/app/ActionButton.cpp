/*
 * A QLabel that shows whichever of its five pictures is in currentPixmap. Mouse events and the
 * public slots move state among Enabled, Disabled and Active, swap the picture and show it, and
 * emit actived(actionId) or disactived. setPixmaps must come before scalePixmaps, since scaling
 * works only on pictures already loaded.
 */
#include "ActionButton.h"

#include <QCursor>
#include <QMouseEvent>

ActionButton::ActionButton(QWidget *parent)
    : QLabel(parent),
      toggleMode(false),
      stayActive(false),
      state(Enabled),
      actionId(0)
{
}

ActionButton::~ActionButton() = default;

void ActionButton::setPixmaps(const QString &normal, const QString &disabled, const QString &hover,
                              const QString &pressed, const QString &active)
{
    const auto load = [](const QString &path) { return path.isEmpty() ? QPixmap() : QPixmap(path); };
    normalPixmap = load(normal);
    disabledPixmap = load(disabled);
    hoverPixmap = load(hover);
    pressedPixmap = load(pressed);
    activePixmap = load(active);
    currentPixmap = normalPixmap;
    showCurrent();
}

void ActionButton::scalePixmaps(int w, int h)
{
    // A non-positive width or height makes the widget's current size the target.
    if (w <= 0 || h <= 0) {
        w = width();
        h = height();
    }
    for (QPixmap *p : {&normalPixmap, &disabledPixmap, &hoverPixmap, &pressedPixmap, &activePixmap}) {
        // Null pictures are skipped, so a state without a picture stays empty.
        if (!p->isNull())
            *p = p->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    resize(w, h);
    currentPixmap = normalPixmap;
    showCurrent();
}

void ActionButton::setEnable()
{
    // Without a normal picture the call is ignored and the state is kept.
    if (normalPixmap.isNull())
        return;
    state = Enabled;
    currentPixmap = normalPixmap;
    showCurrent();
}

void ActionButton::setDisable()
{
    if (disabledPixmap.isNull())
        return;
    state = Disabled;
    currentPixmap = disabledPixmap;
    showCurrent();
}

void ActionButton::setActive()
{
    // This latches the button without emitting actived.
    if (!toggleMode)
        return;
    currentPixmap = activePixmap;
    showCurrent();
    state = Active;
}

void ActionButton::enterEvent(QEvent *event)
{
    // A disabled or latched button gets neither the hand cursor nor the hover picture.
    if (state == Disabled || state == Active) {
        unsetCursor();
        return;
    }
    setCursor(Qt::PointingHandCursor);
    if (!hoverPixmap.isNull()) {
        currentPixmap = hoverPixmap;
        showCurrent();
        event->accept();
    }
}

void ActionButton::leaveEvent(QEvent *event)
{
    if (state == Disabled || state == Active)
        return;
    event->accept();
    currentPixmap = normalPixmap;
    if (!currentPixmap.isNull())
        showCurrent();
}

void ActionButton::mousePressEvent(QMouseEvent *event)
{
    // A press on a latched toggle button is ignored, but the release is still handled below.
    if (state == Disabled || (toggleMode && state == Active))
        return;
    event->accept();
    if (!pressedPixmap.isNull()) {
        currentPixmap = pressedPixmap;
        showCurrent();
    }
}

void ActionButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (state == Disabled)
        return;
    event->accept();

    if (toggleMode) {
        if (state != Active) {
            state = Active;
            if (activePixmap.isNull())
                return;
            currentPixmap = activePixmap;
            emit actived(actionId);
            showCurrent();
        } else if (stayActive) {
            if (!activePixmap.isNull()) {
                currentPixmap = activePixmap;
                showCurrent();
            }
        } else {
            state = Enabled;
            // The pointer is still over the button, so the hover picture is shown when there is
            // one.
            currentPixmap = hoverPixmap.isNull() ? normalPixmap : hoverPixmap;
            emit disactived();
            showCurrent();
        }
        return;
    }

    // In plain mode every release emits actived, and the state stays unchanged.
    emit actived(actionId);
    currentPixmap = hoverPixmap.isNull() ? normalPixmap : hoverPixmap;
    showCurrent();
}

void ActionButton::showCurrent()
{
    setPixmap(currentPixmap);
}
