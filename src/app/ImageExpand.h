#pragma once
// Two-picture toggle (expand / collapse). Each click swaps the picture and reports, with
// shownew(int), the state the toggle had before the click.

#include <QLabel>
#include <QPixmap>
#include <QString>

class ImageExpand : public QLabel
{
    Q_OBJECT

public:
    explicit ImageExpand(QWidget *parent);
    ~ImageExpand() override;

    // Loads both pictures and shows the second one (state 0).
    void setPixmaps(const QString &first, const QString &second);
    // Scales both pictures (to the toggle's own size for a non-positive argument) and resizes
    // the toggle; the picture on show changes at the next change of state.
    void scalePixmaps(int width, int height);
    // Sets the state without a signal: 0 shows the second picture, 1 the first. A missing
    // picture for the requested state leaves state and picture unchanged.
    void setState(int newState);

    int state;
    QPixmap currentPixmap;
    QPixmap firstPixmap;
    QPixmap secondPixmap;

signals:
    void shownew(int);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
