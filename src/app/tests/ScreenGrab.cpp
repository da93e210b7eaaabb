// Saves what an X display shows, cut to the windows on it, as a PNG. For pictures of the running
// program under Xvfb, whose empty desktop is black: the picture is the smallest rectangle that
// holds every pixel that is not black. Needs nothing beyond Qt.
//
//   plots_screen_grab OUTPUT.png

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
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
    if (right < 0) {
        std::fprintf(stderr, "nothing on the screen\n");
        return 1;
    }
    return image.copy(left, top, right - left + 1, bottom - top + 1).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
