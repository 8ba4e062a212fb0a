// Modal message boxes with the program's title and German buttons, and a hook that answers instead.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "core/base/Messages.h"

class QWidget;

namespace vemro::ui {

// Shows a modal box; `text` is Windows-1252 and its carriage returns become line breaks.
MessageAnswer showMessage(QWidget* parent, const std::string& text, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok);

// While a hook is set, no box appears: the hook receives each message and gives the answer (tests, and
// the end on a request of the system, when nobody may be at the screen).
using MessageHook = std::function<MessageAnswer(const std::string& text, MessageIcon, MessageButtons)>;
void setMessageHook(MessageHook hook);

// The text as the box shows it: Windows-1252 decoded, carriage returns as line breaks.
QString messageDisplayText(const std::string& text);

}  // namespace vemro::ui
