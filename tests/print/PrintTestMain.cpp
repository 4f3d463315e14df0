#include "shell/ui/GlucalogApplication.h"
#include "support/CupsServer.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    TestHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    glucalog::GlucalogApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The scheduler comes before anything asks Qt for printers: CUPS remembers
    // its server from the first question on.
    ::testing::AddGlobalTestEnvironment(glucalog::test::CupsServer::instance());
    return RUN_ALL_TESTS();
}
