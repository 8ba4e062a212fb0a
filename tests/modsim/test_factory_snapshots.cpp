// The delivered module settings are the simulated plant's starting values, so that comparing with
// them against a fresh vemro-modsim shows no difference.
#include <gtest/gtest.h>

#include <string>

#include "core/plant/ModuleBus.h"
#include "core/plant/Plant.h"
#include "core/modules/ParameterSnapshot.h"

namespace vemro {
namespace {

// Pairs a dialog's table with the simulated module that holds its parameters. The storage table
// goes with the heater, because the tank limits are heater parameters.
struct FactoryCase {
    const DialogTable* table;
    modsim::ModuleId module;
    std::string address;  // the simulator's default address of the module
};

class FactorySnapshotTest : public ::testing::TestWithParam<FactoryCase> {};

// The names come from the table, not from the module id: two cases use the heater, and GoogleTest
// does not accept duplicate names.
INSTANTIATE_TEST_SUITE_P(Modules, FactorySnapshotTest,
                         ::testing::Values(FactoryCase{&kHeaterTable, modsim::ModuleId::Heater, "1"},
                                           FactoryCase{&kControllerTable, modsim::ModuleId::Controller, "2"},
                                           FactoryCase{&kStorageTable, modsim::ModuleId::Heater, "1"}),
                         [](const auto& info) { return std::string(info.param.table->module); });

TEST_P(FactorySnapshotTest, HoldsEveryStartingValueOfTheSimulator) {
    const DialogTable& table = *GetParam().table;
    const std::string path = std::string(VEMRO_CONFIG_DIR) + "/" + factorySnapshotFileName(table);
    const SnapshotLoad loaded = loadSnapshot(path);
    // Has to be an ASSERT, as the lines below dereference the snapshot.
    ASSERT_TRUE(loaded.snapshot) << path << ": " << loaded.refusal;
    EXPECT_TRUE(loaded.ignored.empty());
    // Compares pointers: the loaded snapshot must refer to the very table object, not to an equal
    // copy.
    EXPECT_EQ(loaded.snapshot->table, &table);
    EXPECT_EQ(loaded.snapshot->address, GetParam().address);

    modsim::Plant plant;
    const modsim::ModuleBus bus("1", "2", plant);
    FieldValues starting;
    // Collected in the order of the table's tags, since the comparison with the snapshot goes
    // position by position.
    for (std::string_view tag : table.tags) starting.push_back(bus.parameter(GetParam().module, tag));
    EXPECT_EQ(loaded.snapshot->values, starting)
        << path << " no longer holds vemro-modsim's starting values (src/core/plant/ModuleBus.cpp): write them there";
}

}  // namespace
}  // namespace vemro
