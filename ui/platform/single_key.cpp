/*
 * Switches the terminal to non-canonical, no-echo input for one key, collects bytes until the
 * decoder names a key or gives up on them, then puts back the saved modes. When tcgetattr fails,
 * as it does on a non-terminal, the result is 0 and nothing is read or changed.
 */
#include "ui/platform/single_key.h"

#include <cerrno>
#include <poll.h>
#include <string>
#include <termios.h>

#include "ui/platform/key_decoder.h"

int readSingleKey(int fd, int escapeTimeoutMs) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return 0;
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);

    std::string pending;
    bool final = false;
    int key = 0;
    for (;;) {
        if (!pending.empty()) {
            const KeyDecoding decoded = decodeKey(pending, final);
            if (decoded.result == KeyDecoding::Result::key) {
                key = decoded.key;
                break;
            }
            if (decoded.result != KeyDecoding::Result::incomplete) break;   // no key we know: 0
        }
        // A started sequence waits only for the Escape timeout; the first byte as long as it takes.
        pollfd input{fd, POLLIN, 0};
        const int ready = ::poll(&input, 1, pending.empty() ? -1 : escapeTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        // Silence after a started sequence tells the next decode that no more bytes are coming, so
        // a lone Escape resolves at once instead of waiting.
        if (ready == 0) {
            final = true;
            continue;
        }
        char bytes[32];
        const ssize_t count = ::read(fd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        // A zero count is end of input; the modes are still restored below.
        if (count <= 0) break;   // input has ended
        pending.append(bytes, static_cast<std::size_t>(count));
    }
    ::tcsetattr(fd, TCSANOW, &saved);
    return key;
}
