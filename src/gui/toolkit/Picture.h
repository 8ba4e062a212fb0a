// The program's pictures (icon, pumps, logo): SVG drawings, drawn stretched into a rectangle.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace vemro::ui {

// The resource to load for the SVG resource `svg`: the drawing itself where Qt Svg is built in; in a
// build without it (Windows) the PNG that the build rendered from it, `svg` with ".png" for ".svg".
QString pictureResource(const QString& svg);

class Picture {
public:
    Picture();
    ~Picture();
    // Loads the picture for the SVG resource `svg`; false when it cannot be read.
    bool load(const QString& svg);
    bool isValid() const;
    // Draws the picture stretched to `target`.
    void render(QPainter& painter, const QRectF& target) const;

private:
#if VEMRO_HAVE_SVG
    std::unique_ptr<QSvgRenderer> drawing_;
#else
    QImage image_;
#endif
};

}  // namespace vemro::ui
