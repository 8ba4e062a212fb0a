// The forms' control building.
#include "gui/toolkit/Controls.h"

#include <QApplication>
#include <QFrame>
#include <QTextDocument>

#include "gui/toolkit/Twips.h"

// Builds the look shared by the forms: fonts, shrinking of captions that are too wide, tooltips
// and the placing of designed controls. The fonts derive from arial(), whose family list names the
// substitute, and place() turns a design in twips and Windows-1252 into widget properties.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace vemro::ui {

// Q_INIT_RESOURCE cannot be used inside a namespace, hence the global helper; the static local's
// initialiser runs it once.
void registerResources() { [[maybe_unused]] static const bool registered = (initResources(), true); }

namespace {

constexpr double kFormPoints = 8.25;

}  // namespace

QFont arial(double points, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void useFormFont(QWidget* form) { form->setFont(arial(kFormPoints)); }

void useProgramFont() { QApplication::setFont(arial(kFormPoints)); }

void useModuleDialogFont(QWidget* dialog) {
    QFont font = arial(7.5);
    font.setFamilies(QStringList{QStringLiteral("MS Sans Serif")} + font.families());
    dialog->setFont(font);
}

void shrinkFont(QWidget* control, QFont font, const std::function<bool(const QFont&)>& fits) {
    constexpr double kSmallestPoints = 6;
    // A font that fits at the start leaves the control untouched. From 8.25 points at most nine
    // steps lead to 6, where it stops even if the text is still too wide.
    while (!fits(font) && font.pointSizeF() > kSmallestPoints) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        // Set before the next test, because fitCaption's test ignores its argument and measures
        // the control itself.
        control->setFont(font);
    }
}

void fitCaption(QWidget* control) {
    shrinkFont(control, control->font(),
               [control](const QFont&) { return control->sizeHint().width() <= control->width(); });
}

QString plainToolTip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal); }

void place(QWidget* w, const ControlLayout& layout) {
    w->setObjectName(QString::fromLatin1(layout.name.data(), static_cast<qsizetype>(layout.name.size())));
    QRect r = twipsRect(layout.left, layout.top, layout.width, layout.height);
    if (auto* frame = qobject_cast<QFrame*>(w->parentWidget())) r.translate(frame->contentsRect().topLeft());
    w->setGeometry(r);
    if (!layout.toolTip.empty()) w->setToolTip(fromCp1252(layout.toolTip));
    if (!layout.tag.empty()) w->setProperty("Tag", fromCp1252(layout.tag));
}

}  // namespace vemro::ui
