// Placeholder until the simulator lands.
namespace vemro::modsim {}
