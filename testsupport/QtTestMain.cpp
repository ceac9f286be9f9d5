// Test entry: a QApplication on the offscreen platform, then GoogleTest.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define WAVEGEN_LEAK_CHECK_BEFORE_TEARDOWN 1
#endif
#endif

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef WAVEGEN_LEAK_CHECK_BEFORE_TEARDOWN
    // The leak check runs while Qt's platform objects and font caches still
    // hang off the application: what the tests lost is all it can report, so
    // no report has to be matched to a Qt frame (which needs full allocation
    // stacks and a symbolizer in every test process).
    __lsan_do_leak_check();
#endif
    return result;
}
