#include "poeImagem.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <QPixmap>

poeImagem::poeImagem(QWidget *parent, const char *path)
    : QWidget(parent)
{
    if (!parent)
        return;
    QPalette palette = QApplication::palette();
    {
        // A missing picture gives a null pixmap and so an empty brush: the parent simply
        // loses its background picture, nothing fails.
        const QPixmap picture(QString::fromUtf8(path ? path : ""));
        palette.setBrush(QPalette::All, QPalette::Window, picture.isNull() ? QBrush() : QBrush(picture));
    }
    parent->setPalette(palette);
    parent->setAutoFillBackground(true);
}

poeImagem::~poeImagem() = default;
