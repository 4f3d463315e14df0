#pragma once

#include <string>

namespace glucalog::metersim {

// The meter's end of a pseudo-terminal. We keep the host's end open as well:
// it holds the raw line settings while nobody else has it open, and lets us
// drop hello frames that no host read (a real meter's line loses them too).
struct PseudoTerminal
{
    int master = -1; // non-blocking, raw
    int slave = -1;  // raw 38400 8N1, no flow control; never read here
    std::string slavePath;

    // Throws std::runtime_error naming the call that failed.
    static PseudoTerminal open();
    // Drops whatever the host has not read yet.
    void dropUnread() const;
    void close();
};

} // namespace glucalog::metersim
