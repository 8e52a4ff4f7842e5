#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One GUI layer for the whole test binary: editors, components and timers need it,
// and none of it needs a display.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
