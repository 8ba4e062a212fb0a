// How every form builds its controls: a control as designed (object name, caption, tooltip, Tag, place
// and size in twips), the forms' type and the program's resources.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <string_view>
#include <type_traits>

#include "gui/toolkit/Cp1252.h"

namespace vemro::ui {

// A control as designed: objectName, caption and tooltip (Windows-1252), place and size in twips
// inside its container, and its Tag where it has one.
struct ControlLayout {
    std::string_view name;
    std::string_view caption;
    int left, top, width, height;
    std::string_view toolTip = {};
    std::string_view tag = {};
};

// Registers the program's pictures, which live in the gui library, a static one whose resources
// register only when asked. Any number of calls register them once.
void registerResources();

// Arial at `points`, bold or not: the type the forms' layouts are measured for; where Arial is missing,
// its metric twin Liberation Sans (a dependency of the package), never the system's own substitute,
// which may be a serif face of other widths.
QFont arial(double points, bool bold = false);

// Gives `form` the forms' small sans-serif type, arial(8.25), whose widths the layouts have.
void useFormFont(QWidget* form);

// Gives menus, message boxes and every control without a type of its own the forms' type,
// arial(8.25): every window looks alike on any desktop, whose own "Sans Serif" may even be monospaced.
void useProgramFont();

// Gives a module settings dialog its type. The designed sizes were laid out for the classic 8-point
// MS Sans Serif; its stand-ins (arial()) run wider, and at 7.5 points every caption fits its designed
// label.
void useModuleDialogFont(QWidget* dialog);

// Makes `control`'s type smaller, a quarter point at a time down to 6 points, until `fits` says the
// type fits; starts from `font`. A caption that the type draws wider than its designed room is shrunk
// rather than cut off.
void shrinkFont(QWidget* control, QFont font, const std::function<bool(const QFont&)>& fits);

// Shrinks the type of `control` until its caption fits the designed width.
void fitCaption(QWidget* control);

// A text from a device, the settings file or the system as a tooltip: a tooltip that looks like markup
// is drawn as rich text, so the text goes in escaped and is shown as it is.
QString plainToolTip(const QString& text);

// Gives `w` the layout's objectName, place (inside the container's client area, within a framed
// panel's border), tooltip and Tag (property "Tag").
void place(QWidget* w, const ControlLayout& layout);

// A new control of type `Control` in `parent`, placed as `layout` says, with the layout's caption as
// its title or text; a label's text is plain text.
template <typename Control>
Control* control(QWidget* parent, const ControlLayout& layout) {
    auto* c = new Control(parent);
    if constexpr (requires { c->setTextFormat(Qt::PlainText); }) c->setTextFormat(Qt::PlainText);
    if (!layout.caption.empty()) {
        if constexpr (requires { c->setTitle(QString()); }) {
            c->setTitle(fromCp1252(layout.caption));
        } else if constexpr (requires { c->setText(QString()); }) {
            c->setText(fromCp1252(layout.caption));
        }
    }
    place(c, layout);
    return c;
}

}  // namespace vemro::ui
