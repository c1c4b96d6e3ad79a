// The simulated devices of the test support, built into this tool (tools link no test library).
#include "tests/support/sim/PtyDevice.cpp"
#include "tests/support/sim/GpsReceiver.cpp"
#include "tests/support/ImpulseStreamBuilder.cpp"
