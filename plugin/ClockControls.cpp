/*
 * Passes the user's choice of clock to the instrument and shows the instrument's clock state in
 * return.
 */
#include "ClockControls.h"

ClockControls::ClockControls (HostedInstrument& instrumentToShow)
    : instrument (instrumentToShow)
{
    clockBox.comboBox.addItemList (instrument.getClockNames(), 1);
    clockBox.comboBox.onChange = [this]
    { instrument.setClockIndex (clockBox.comboBox.getSelectedItemIndex()); };
    settingsChanged();
    instrumentChanged();
}

void ClockControls::instrumentChanged()
{
    clockLine.setText (instrument.describeClock(), juce::dontSendNotification);
}

void ClockControls::settingsChanged()
{
    // Without a notification, showing the setting does not call setClockIndex back through
    // onChange.
    clockBox.comboBox.setSelectedItemIndex (instrument.getClockIndex(), juce::dontSendNotification);
}
