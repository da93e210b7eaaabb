#pragma once
// A push button drawn with pictures (normal, disabled, hover, pressed, active) instead of
// the widget style. In toggle mode a click latches it in its active state; with stayActive
// set, a click on the latched button does nothing (the play and stop buttons work this way).

#include <QLabel>
#include <QPixmap>
#include <QString>

class ActionButton : public QLabel
{
    Q_OBJECT

public:
    enum ButtonState { Enabled = 0, Disabled = 1, Active = 2 };

    explicit ActionButton(QWidget *parent);
    ~ActionButton() override;

    // Loads the five pictures from their (resource) paths; an empty path leaves that picture
    // null. Shows the normal picture.
    void setPixmaps(const QString &normal, const QString &disabled, const QString &hover,
                    const QString &pressed, const QString &active);
    // Scales every picture to width x height (the button's own size for a non-positive
    // argument), resizes the button and shows the normal picture.
    void scalePixmaps(int width, int height);

    bool toggleMode;
    bool stayActive;
    int state;
    int actionId;
    QPixmap currentPixmap;
    QPixmap normalPixmap;
    QPixmap disabledPixmap;
    QPixmap hoverPixmap;
    QPixmap pressedPixmap;
    QPixmap activePixmap;

signals:
    void actived(int i = 0);
    void disactived();

public slots:
    void setEnable();
    void setDisable();
    void setActive();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showCurrent();
};
