// The forms' control building.
#include "ui/Controls.h"

#include <QFrame>
#include <QTextDocument>

#include "ui/Twips.h"

// Gives forms their fonts, tooltips and twips geometry, and registers the Qt resources once.
// Q_INIT_RESOURCE must not be used inside a namespace, so registerResources() calls this global
// function. fitCaption() compares against the control's current width, so place() has to come
// first.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace vemro::ui {

void registerResources() {
    static const bool registered = (initResources(), true);
    (void)registered;
}

QFont arial(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void useFormFont(QWidget* form) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    form->setFont(font);
}

void useModuleDialogFont(QWidget* dialog) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(7.5);
    dialog->setFont(font);
}

// Steps down by 0.25 points until `fits` agrees or 6 points are reached: 8.25 becomes 8.0, then
// 7.75. Each size is set on the control before the next test, because a test may measure the
// control itself. A font that fits at once is not set.
void shrinkFont(QWidget* control, QFont font, const std::function<bool(const QFont&)>& fits) {
    constexpr double kSmallestPoints = 6;
    while (!fits(font) && font.pointSizeF() > kSmallestPoints) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        control->setFont(font);
    }
}

void fitCaption(QWidget* control) {
    shrinkFont(control, control->font(),
               [control](const QFont&) { return control->sizeHint().width() <= control->width(); });
}

// Escapes markup characters, so they show literally while the tooltip can still wrap.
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
