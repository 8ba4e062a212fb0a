// Loading and drawing the program's pictures.
#include "gui/toolkit/Picture.h"

#include <QPainter>

#if VEMRO_HAVE_SVG
#include <QSvgRenderer>
#endif

namespace vemro::ui {

QString pictureResource(const QString& svg) {
#if VEMRO_HAVE_SVG
    return svg;
#else
    QString png = svg;
    if (png.endsWith(QLatin1String(".svg"))) png.chop(4);
    return png + QLatin1String(".png");
#endif
}

Picture::Picture() = default;
Picture::~Picture() = default;

#if VEMRO_HAVE_SVG

bool Picture::load(const QString& svg) {
    if (!drawing_) drawing_ = std::make_unique<QSvgRenderer>();
    return drawing_->load(svg);
}

bool Picture::isValid() const { return drawing_ && drawing_->isValid(); }

void Picture::render(QPainter& painter, const QRectF& target) const {
    if (isValid()) drawing_->render(&painter, target);
}

#else

bool Picture::load(const QString& svg) { return image_.load(pictureResource(svg)); }

bool Picture::isValid() const { return !image_.isNull(); }

void Picture::render(QPainter& painter, const QRectF& target) const {
    if (!isValid()) return;
    // The rendering is larger than any box it is shown in: scaled down smoothly, it stays sharp.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
    painter.restore();
}

#endif

}  // namespace vemro::ui
