// Saves what an X display shows as a PNG, for pictures of the running program under Xvfb. Needs
// nothing beyond Qt.
//
//   plots_screen_grab OUTPUT.png             the screen cut to its windows: the smallest
//                                            rectangle that holds every pixel that is not black
//                                            (the empty desktop of Xvfb)
//   plots_screen_grab OUTPUT.png X Y W H     the screen cut to one rectangle (one window)
//   plots_screen_grab --beside OUTPUT.png LEFT.png RIGHT.png
//                                            two pictures side by side on white, tops aligned

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QImage cutToWindows(const QImage &image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return QImage();
    return image.copy(left, top, right - left + 1, bottom - top + 1);
}

int beside(const char *out, const char *leftPath, const char *rightPath)
{
    const QImage left(QString::fromLocal8Bit(leftPath)), right(QString::fromLocal8Bit(rightPath));
    if (left.isNull() || right.isNull()) {
        std::fprintf(stderr, "cannot read the pictures\n");
        return 1;
    }
    const int gap = 16;
    QImage both(left.width() + gap + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + gap, 0, right);
    painter.end();
    return both.save(QString::fromLocal8Bit(out)) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--beside") {
        QGuiApplication app(argc, argv);
        return beside(argv[2], argv[3], argv[4]);
    }
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [X Y W H] | --beside OUTPUT.png LEFT.png RIGHT.png\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage cut = argc == 6 ? image.copy(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]))
                                 : cutToWindows(image);
    if (cut.isNull()) {
        std::fprintf(stderr, "nothing on the screen\n");
        return 1;
    }
    return cut.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
