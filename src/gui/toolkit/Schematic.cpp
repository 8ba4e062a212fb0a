// Painting of the schematic parts.
#include "gui/toolkit/Schematic.h"

#include <QPainter>
#include <algorithm>

#include "gui/toolkit/Twips.h"

namespace vemro::ui {

Panel::Panel(QWidget* parent) : QFrame(parent) {}

void Panel::setColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
    update();
}

QColor Panel::color() const { return palette().color(QPalette::Window); }

void Panel::setPicture(const QString& resource) {
    picture_.load(resource);
    update();
}

void Panel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (picture_.isValid()) {
        QPainter painter(this);
        picture_.render(painter, contentsRect());
    }
}

RoundedShape::RoundedShape(const QColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RoundedShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill_);
    // The corner radius follows the shorter side, as a drawn rounded rectangle of any size looks alike.
    const qreal radius = std::min(width(), height()) / 8.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

Pipe::Pipe(const QLine& twipsLine, int widthPx, const QColor& color, QWidget* parent)
    : QWidget(parent), line_(twipsLine), width_(widthPx), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPoint from(twips(line_.x1()), twips(line_.y1()));
    const QPoint to(twips(line_.x2()), twips(line_.y2()));
    const int half = width_ / 2;
    setGeometry(QRect(from, to).normalized().adjusted(-half, -half, half, half));
}

void Pipe::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(color_, width_, Qt::SolidLine, Qt::FlatCap));
    const QPoint origin = pos();
    const QPoint from(twips(line_.x1()), twips(line_.y1()));
    const QPoint to(twips(line_.x2()), twips(line_.y2()));
    // A pen of odd width is centred on the pixel row, so the line covers the rows the geometry holds.
    const QPointF centre(0.5, 0.5);
    painter.drawLine(QPointF(from - origin) + centre, QPointF(to - origin) + centre);
}

}  // namespace vemro::ui
