#include "shell/ui/GlucalogApplication.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    TestHome home;
    // Tests never need a display; gtest_discover_tests runs this binary during
    // the build, where there may be none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No printer, whatever the machine has: a test must never print on paper.
    // The print tests bring a queue of their own.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    // The program's own application class, so its failure handler is under test too.
    glucalog::GlucalogApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
