/*
 * Answers the host's queries with constants and ignores its program changes; nothing is stored
 * here, so derived classes override whatever differs.
 */
#include "ProcessorBase.h"

void KelvorProcessorBase::prepareToPlay (double, int) {}

void KelvorProcessorBase::releaseResources() {}

bool KelvorProcessorBase::acceptsMidi() const
{
    return false;
}

bool KelvorProcessorBase::producesMidi() const
{
    return false;
}

const juce::String KelvorProcessorBase::getName() const
{
    return "Kelvor";
}

double KelvorProcessorBase::getTailLengthSeconds() const
{
    return 0.0;
}

bool KelvorProcessorBase::isMidiEffect() const
{
    return false;
}

bool KelvorProcessorBase::hasEditor() const
{
    return true;
}

// At least 1, since some hosts cope badly with a count of zero.
int KelvorProcessorBase::getNumPrograms()
{
    return 1;
}

// Indices run from 0, so with one program 0 is the valid answer.
int KelvorProcessorBase::getCurrentProgram()
{
    return 0;
}

void KelvorProcessorBase::setCurrentProgram (int) {}

const juce::String KelvorProcessorBase::getProgramName (int)
{
    return {};
}

void KelvorProcessorBase::changeProgramName (int, const juce::String&) {}
