#pragma once
// Gives a widget a picture as its window background. Made as a temporary: the background
// stays on the parent after this object is deleted.

#include <QWidget>

class poeImagem : public QWidget
{
public:
    poeImagem(QWidget *parent, const char *path);
    ~poeImagem() override;
};
