// The program's own texts that tests in several folders expect, written out once here rather than
// taken from the program, so that a changed text fails them.
#pragma once

#include <string>

namespace vemro::test {

// The question before the program ends (close box, "Beenden").
inline const std::string kQuitQuestionText = "Wirklich beenden";

}  // namespace vemro::test
