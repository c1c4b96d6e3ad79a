#pragma once
// A job of the size a long site campaign gives, for the save and load benchmarks and the tests
// that need many tests with real-sized lists and binary data.
#include <QJsonObject>

namespace kld {

// The rich job's header and title block with n tests of about 60 KB each: 300 blow lines of
// measures, zones and pairs of a real test, four rods of impulse records (4 KB each) and a
// 40 KB site photo. Deterministic: the same n gives the same job.
QJsonObject largeJob(int tests);

} // namespace kld
