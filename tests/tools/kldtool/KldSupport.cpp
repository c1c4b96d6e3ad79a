// The tool shares the test-side codec and JSON mapping with the tests; it is not linked with
// the test support library, so those two files are compiled here once more.
#include "tests/support/KldEncoder.cpp"
#include "tests/support/KldJson.cpp"
