#pragma once

#include "HostParameters.h"

#include <array>
#include <atomic>
#include <functional>

/** Between the host's parameters and the world: the host's changes waiting to act, and what each
    parameter last showed of the world, so that only the world's own changes (a box, a key, a
    controller) go back to the host. Any thread, without locks. */
class ParameterBridge final
{
public:
    /** Where the world's changes go: passed to report on the thread that made them, as a gesture
        when they come from the window. */
    using Report = std::function<void (int index, float value, bool gesture)>;

    /** Links the host, which sees these settings now; once, before processing starts. */
    void link (Report report, const InstrumentSettings& shown);
    bool isLinked() const noexcept { return reportToHost != nullptr; }

    /** The host set a parameter (HostParameters' index and range). */
    void changedByHost (int index, float value) noexcept;

    /** The audio thread's: each parameter the host changed since, given to take with its value;
        one that take cannot queue (it returns false) comes again next time. */
    template <typename Take>
    void takeHostChanges (Take&& take)
    {
        for (int i = 0; i < HostParameters::count; ++i)
            if (hostChanged[(size_t) i].exchange (false) && ! take (i, hostValues[(size_t) i].load()))
                hostChanged[(size_t) i] = true;
    }

    /** The host knows its own change: the parameter shows these settings' value without a report. */
    void shownByHost (const InstrumentSettings& settings, int index) noexcept;

    /** Reports each parameter whose value these settings change; nothing before the host links. */
    void report (const InstrumentSettings& settings, bool gesture);

private:
    Report reportToHost;
    std::array<std::atomic<float>, HostParameters::count> hostValues {};
    std::array<std::atomic<bool>, HostParameters::count> hostChanged {};
    std::array<std::atomic<float>, HostParameters::count> shown {};
};
