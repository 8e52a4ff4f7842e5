#pragma once

#include "HostedInstrument.h"

#include <ui/ComboBoxWithLabel.h>
#include <ui/WindowControls.h>

/** The plug-in's "Clock" box (the host's clock or the free one) and, below it, the line that says
    which clock drives the world now; a host routes the MIDI, so there are no devices to choose. */
class ClockControls final : public WindowControls
{
public:
    explicit ClockControls (HostedInstrument& instrument);

    std::array<juce::Component*, 2> getComponents() noexcept override { return { &clockBox, &clockLine }; }
    /** The line follows the clock: the transport may start or stop, the tempo change. */
    void instrumentChanged() override;
    void settingsChanged() override;

private:
    HostedInstrument& instrument;
    ComboBoxWithLabel clockBox { "Clock" };
    juce::Label clockLine;
};
