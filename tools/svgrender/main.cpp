// svgrender: renders an SVG file to a square PNG, for the icons the build installs.
//   svgrender IN.svg OUT.png SIZE
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    // Rendering needs no display: the offscreen platform works on a build machine without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: svgrender IN.svg OUT.png SIZE\n", stderr);
        return 2;
    }
    bool sizeOk = false;
    const int size = args[3].toInt(&sizeOk);
    if (!sizeOk || size < 1 || size > 4096) {
        std::fprintf(stderr, "svgrender: SIZE must be a number of pixels from 1 to 4096, not '%s'\n",
                     qPrintable(args[3]));
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "svgrender: cannot read the SVG file '%s'\n", qPrintable(args[1]));
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    }
    if (!image.save(args[2], "PNG")) {
        std::fprintf(stderr, "svgrender: cannot write the PNG file '%s'\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
