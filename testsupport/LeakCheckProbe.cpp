// Loses one allocation on purpose: the test main's own leak check must still
// fail the program (the sanitizer build runs this and expects the report).
#include <gtest/gtest.h>

namespace {
int* volatile lost;
}

TEST(LeakCheckProbe, ALostAllocationIsReported) {
    lost = new int[16];
    lost = nullptr;
}
