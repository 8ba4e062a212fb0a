// The controller dialog's type rules: the module's report in the type boxes, and a click's type.
#include <gtest/gtest.h>

#include <optional>

#include "core/modules/ControllerType.h"

namespace vemro {
namespace {

// Checks two small mappings as tables: a report sets the type boxes only when its whole text is
// "1" or "2", and a click gives a type letter only when its flag is true.
TEST(ControllerType, ReportDisplayRule) {
    struct Case {
        const char* text;
        std::optional<bool> pRegler;  // nullopt: both boxes unchanged
    };
    for (const Case& c : {Case{"1", false}, Case{"2", true}, Case{"1\r", std::nullopt}, Case{"x", std::nullopt},
                          Case{"", std::nullopt}, Case{"reglertyp", std::nullopt}, Case{"12", std::nullopt}}) {
        const auto boxes = typeBoxesForReport(c.text);
        // Has to stop the test on a mismatch, because the lines below dereference c.pRegler.
        ASSERT_EQ(boxes.has_value(), c.pRegler.has_value()) << c.text;
        if (boxes) {
            EXPECT_EQ(boxes->pRegler, *c.pRegler) << c.text;
            EXPECT_EQ(boxes->zweipunktRegler, !*c.pRegler) << c.text;
        }
    }
}

TEST(ControllerType, ClickRule) {
    EXPECT_EQ(controllerTypeAfterClick(ControllerTypeBox::PRegler, true), "k");
    EXPECT_EQ(controllerTypeAfterClick(ControllerTypeBox::ZweipunktRegler, true), "z");
    // With the flag false the result is empty, not the other box's letter.
    EXPECT_EQ(controllerTypeAfterClick(ControllerTypeBox::PRegler, false), "");
    EXPECT_EQ(controllerTypeAfterClick(ControllerTypeBox::ZweipunktRegler, false), "");
}

}  // namespace
}  // namespace vemro
