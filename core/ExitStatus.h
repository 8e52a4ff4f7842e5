#pragma once

/** What the programs exit with when they refuse their command line or their input: one line on
    standard error says why. */
constexpr int usageErrorStatus = 2;
