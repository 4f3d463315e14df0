/*
 * Opens a pseudo-terminal pair, sets both ends raw at 38400 8N1 and makes the master non-blocking.
 * If a step fails, whatever was open is closed before the exception leaves, so a caller gets a
 * whole pair or none. Copies of the struct share the same descriptors, and nothing closes them but
 * close().
 */
#include "tools/metersim/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace glucalog::metersim {

namespace {

[[noreturn]] void fail(const char *call)
{
    // Reads errno, so nothing that could change it may come between the failed call and fail().
    throw std::runtime_error(std::string(call) + ": " + std::strerror(errno));
}

void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        fail("tcgetattr");
    cfmakeraw(&t);
    // cfmakeraw leaves CSTOPB, CRTSCTS and HUPCL as they were, so they are cleared here.
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | HUPCL);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        fail("tcsetattr");
}

} // namespace

PseudoTerminal PseudoTerminal::open()
{
    PseudoTerminal pty;
    pty.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0)
        fail("posix_openpt");
    try {
        if (grantpt(pty.master) != 0)
            fail("grantpt");
        if (unlockpt(pty.master) != 0)
            fail("unlockpt");
        char name[128];
        if (ptsname_r(pty.master, name, sizeof name) != 0)
            fail("ptsname");
        pty.slavePath = name;
        pty.slave = ::open(name, O_RDWR | O_NOCTTY);
        if (pty.slave < 0)
            fail("open");
        makeRaw(pty.slave);
        makeRaw(pty.master);
        const int flags = fcntl(pty.master, F_GETFL);
        if (flags < 0 || fcntl(pty.master, F_SETFL, flags | O_NONBLOCK) != 0)
            fail("fcntl");
    } catch (...) {
        pty.close();
        throw;
    }
    return pty;
}

void PseudoTerminal::dropUnread() const
{
    // What the master wrote waits in the slave's input queue, hence the input flush on this end.
    if (slave >= 0)
        tcflush(slave, TCIFLUSH);
}

void PseudoTerminal::close()
{
    if (slave >= 0)
        ::close(slave);
    if (master >= 0)
        ::close(master);
    // With -1 in both, a second close() does nothing.
    slave = master = -1;
}

} // namespace glucalog::metersim
