// Starts a program and measures the time until its first top-level window is
// mapped on the X display, then stops it and waits for it to end.
//
// usage: qx_startwatch <program> [args...]
// prints the milliseconds from fork to the first MapNotify on the root window.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

bool waitForMap(xcb_connection_t* connection, int timeoutMs, Clock::time_point start)
{
    const int fd = xcb_get_file_descriptor(connection);
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
            std::free(event);
            if (mapped)
                return true;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (elapsed > timeoutMs)
            return false;
        pollfd p {fd, POLLIN, 0};
        ::poll(&p, 1, 50);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [args...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        _exit(127);
    }
    const bool mapped = waitForMap(connection, 60000, start);
    const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    xcb_disconnect(connection);
    if (!mapped) {
        std::fprintf(stderr, "no window within 60 s\n");
        return 1;
    }
    std::printf("%.1f\n", elapsed);
    return 0;
}
