// The values that make the one settings transfer procedure the heater's, the controller's or the tank's.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace vemro {

enum class ModulePrefix { Heater, Controller };  // HeaterPrefix or ControllerPrefix of the settings

// What OK checks before the confirmation.
enum class DialogCheck {
    StartStopChosen,       // opt_start or opt_stop chosen
    ControllerTypeChosen,  // ControllerType not ""
    StorageBand,           // the minimum/maximum band check of the two tank fields
};

// How a sent field moves the bar.
enum class SendBarRule {
    StepWhenSent,      // + step after sending, - step again when unanswered
    StepWhenAnswered,  // + step when the answer comes
};

// The start/stop request after the fields.
enum class StartStopRule {
    None,
    // Bar set to 0, + step per attempt; over at the first answer or when the bar reaches 100, so at
    // most five attempts, and unanswered ones count no failure.
    FromEmptyBar,
    // Bar left as it is, + step per attempt; over at the first answer. Unanswered attempts count
    // towards the pass's failure limit, like unanswered writes.
    UntilAnswered,
};

struct DialogTable {
    std::span<const std::string_view> tags;  // Tag of txt_einstellung(i); every member is read, in order
    int sendableFields;                      // members 0 .. sendableFields-1 are written when flagged
    int flagEntries;                         // entries of ChangedFlags: 0 .. flagEntries-1
    ModulePrefix readPrefix;
    ModulePrefix sendPrefix;
    double readStep;  // + when a read request is sent, - again when it stays unanswered
    DialogCheck check;
    std::string_view checkMessage;  // shown with the information icon when the check fails
    SendBarRule sendBar;
    double sendStep;
    StartStopRule startStop;
    double startStopStep;
    std::string_view module;  // the module as snapshots and their file names name it
    int advancedField;        // the member in frame_erweitert, -1 for a dialog without that frame
};

inline constexpr std::array<std::string_view, 10> kHeaterTags{"gluehzeit",   "zuendzeit", "zuendstufe",  "zuendtemp",
                                                              "brennstufe",  "brenntemp", "einwurfzeit", "pellets",
                                                              "restarttemp", "vref"};

inline constexpr std::array<std::string_view, 4> kControllerTags{"kfaktor", "hysterese", "vref", "reglertyp"};

inline constexpr std::array<std::string_view, 2> kStorageTags{"minkesseltemp", "maxkesseltemp"};

inline constexpr DialogTable kHeaterTable{
    .tags = kHeaterTags,
    .sendableFields = 10,
    .flagEntries = 11,
    .readPrefix = ModulePrefix::Heater,
    .sendPrefix = ModulePrefix::Heater,
    .readStep = 11.1,
    .check = DialogCheck::StartStopChosen,
    .checkMessage = "Start/Stop muss ausgew\xE4hlt sein",
    .sendBar = SendBarRule::StepWhenSent,
    .sendStep = 8.3,
    .startStop = StartStopRule::FromEmptyBar,
    .startStopStep = 20,
    .module = "Heizung",
    .advancedField = 9,
};

// Member 3 is the invisible box for the module's report of its controller type. It is read but never
// written: no parameter name is known under which the module would take the chosen ControllerType, so
// the user's choice (and flag 4) only gates OK.
inline constexpr DialogTable kControllerTable{
    .tags = kControllerTags,
    .sendableFields = 3,
    .flagEntries = 5,
    .readPrefix = ModulePrefix::Controller,
    .sendPrefix = ModulePrefix::Controller,
    .readStep = 25,
    .check = DialogCheck::ControllerTypeChosen,
    .checkMessage = "Es muss ein Reglertyp ausgew\xE4hlt werden.",
    .sendBar = SendBarRule::StepWhenAnswered,
    .sendStep = 20,
    .startStop = StartStopRule::UntilAnswered,
    .startStopStep = 20,
    .module = "Regler",
    .advancedField = 2,
};

// The tank's values live in the heater module.
inline constexpr DialogTable kStorageTable{
    .tags = kStorageTags,
    .sendableFields = 2,
    .flagEntries = 3,
    .readPrefix = ModulePrefix::Heater,
    .sendPrefix = ModulePrefix::Heater,
    .readStep = 50,
    .check = DialogCheck::StorageBand,
    .checkMessage = "Der Minimalwert kann nicht gr\xF6\xDF"
                    "er sein als der Maximalwert.",
    .sendBar = SendBarRule::StepWhenAnswered,
    .sendStep = 50,
    .startStop = StartStopRule::None,
    .startStopStep = 0,
    .module = "Speicher",
    .advancedField = -1,
};

// Controller dialog: the members and flag that carry the controller type.
inline constexpr int kControllerTypeField = 3;  // txt_einstellung(3), invisible, designed text "reglertyp"
inline constexpr int kControllerTypeFlag = 4;   // set by a mouse-button release over either type box
inline constexpr std::string_view kControllerTypeDesignedText = "reglertyp";

}  // namespace vemro
