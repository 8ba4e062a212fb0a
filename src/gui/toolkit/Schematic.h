// The drawn parts of the plant schematic: coloured panels, rounded shapes and pipes.
#pragma once

#include <QColor>
#include <QFrame>
#include <QLine>
#include <QString>
#include <QWidget>

#include "gui/toolkit/Picture.h"

namespace vemro::ui {

// A picture box: a panel with an optional background colour, border and picture.
class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

    // Fills the background with `color`.
    void setColor(const QColor& color);
    // The background colour as the panel shows it.
    QColor color() const;
    // Shows the picture for the SVG resource `resource` stretched to the panel.
    void setPicture(const QString& resource);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
};

// A filled rounded rectangle with a thin border; clicks pass through to the panel beneath.
class RoundedShape : public QWidget {
    Q_OBJECT
public:
    RoundedShape(const QColor& fill, QWidget* parent);
    QColor color() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

// A pipe: a straight line of a given width and colour between two points of the parent, in twips.
class Pipe : public QWidget {
    Q_OBJECT
public:
    Pipe(const QLine& twipsLine, int widthPx, const QColor& color, QWidget* parent);
    QLine twipsLine() const { return line_; }
    int lineWidth() const { return width_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLine line_;
    int width_;
    QColor color_;
};

}  // namespace vemro::ui
