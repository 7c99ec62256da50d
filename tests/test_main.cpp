// One JUCE GUI initialiser for the whole test run; tests never create a message manager of their own.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class JUCE_ENVIRONMENT_T : public ::testing::Environment
{
public:
    void SetUp() override { juce_init = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce_init.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_init;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JUCE_ENVIRONMENT_T());
    return RUN_ALL_TESTS();
}
