// The end-to-end test program: one site for all its tests.
#include "E2EClient.h"

namespace {

class SiteEnvironment : public testing::Environment {
public:
    void SetUp() override { E2ESite::setUp(); }
    void TearDown() override { E2ESite::tearDown(); }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new SiteEnvironment);
    return RUN_ALL_TESTS();
}
