#pragma once

#include <fstream>
#include <string>

/** A memory figure of this process from /proc/self/status ("VmRSS", "VmHWM"…), in kilobytes, or -1. */
inline long processStatusKilobytes (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stol (line.substr (field.size() + 1));

    return -1;
}
