// The system's request to end the program, carried out as "Ja" with nobody to answer a box.
#include "app/QuitOnRequest.h"

#include <QApplication>
#include <QList>
#include <QWidget>
#include <cstdio>

#include "gui/monitor/frmMain.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/QuitSignals.h"

namespace vemro {

namespace {

// The request may come from a closed terminal or a system shutting down, with nobody at the screen: no
// box waits for an answer from now on. Each is answered as by its close box ("Nein", OK) and its text
// goes to the standard error, the failed-save warning among them. "Nein" refuses only what was not
// confirmed yet: the module dialogs' "Trotzdem speichern?" (and no new sending starts anyway).
MessageAnswer answerUnattended(const std::string& text, MessageIcon, MessageButtons buttons) {
    QString line = ui::messageDisplayText(text);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "Vemro Control: %s\n", line.toLocal8Bit().constData());
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

// The open modal windows close as by their close box, the topmost first: a message box with its escape
// button (OK, "Nein"; "Wirklich beenden" then counts as "Ja"), the settings dialog without applying its
// entries (they were not confirmed with OK, so "Ja" would not save them either), the info window. A
// module dialog whose pass runs closes after the pass; as it stays the topmost, nothing under it is
// tried, and nothing under it can be open but the main window.
void closeModalWindows() {
    QList<QWidget*> tried;
    while (QWidget* w = QApplication::activeModalWidget()) {
        if (tried.contains(w)) break;
        tried.append(w);
        w->close();
    }
}

}  // namespace

void endOnRequest(frmMain* window, ui::QuitSignals& requests) {
    if (!window) {
        // The splash window: no settings read yet, so nothing to save, and no log open.
        requests.ended();
        QCoreApplication::exit(0);
        return;
    }
    ui::setMessageHook(answerUnattended);
    window->endUnasked();
    closeModalWindows();
}

}  // namespace vemro
