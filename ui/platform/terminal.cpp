#include "ui/platform/terminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "errors/error.h"
#include "output/write_all.h"

namespace {
// What a signal handler needs to give the terminal back; plain data, since handlers may touch nothing
// else. Only one terminal is ever held at a time.
volatile std::sig_atomic_t emergencyActive = 0;
volatile std::sig_atomic_t resizePending = 0;
int emergencyFd = -1;
termios emergencyModes;
char emergencyBytes[128];
std::size_t emergencyLength = 0;

constexpr int fatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
struct sigaction previousActions[std::size(fatalSignals)];
struct sigaction previousResizeAction;
std::terminate_handler previousTerminate = nullptr;

}  // namespace

Terminal::~Terminal() {
    giveBack("\x1b[0m\x1b[?7h\x1b[?2004l\x1b[?25h");
    if (ttyFd_ >= 0) ::close(ttyFd_);
}

int Terminal::ttyFd() {
    if (ttyFd_ == -2) ttyFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return ttyFd_;
}

bool Terminal::isLinuxConsole() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

bool Terminal::standardOutputIsTerminal() {
    // /dev/tty is the controlling terminal, and tcgetpgrp() succeeds only on the controlling terminal.
    // (Comparing device numbers does not work: a descriptor opened through /dev/tty reports /dev/tty.)
    return ttyFd() >= 0 && ::isatty(1) && ::tcgetpgrp(1) != -1;
}

void Terminal::takeOver() {
    if (active_) return;
    int fd = ttyFd();
    if (fd < 0 || !::isatty(fd)) {
        throw Error("There is no terminal to show the menus on (use /S to sort without them).");
    }
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && (size.ws_col < 80 || size.ws_row < 25)) {
        throw Error("The terminal has " + std::to_string(size.ws_col) + " columns and " + std::to_string(size.ws_row) +
                    " rows; the menus need at least 80 columns and 25 rows.");
    }
    if (::tcgetattr(fd, &saved_) != 0) throw SystemError();
    termios raw = saved_;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSADRAIN, not TCSAFLUSH: keys typed before the menu appeared stay in the queue, as on a PC.
    if (::tcsetattr(fd, TCSADRAIN, &raw) != 0) throw SystemError();

    emergencyFd = fd;
    emergencyModes = saved_;
    active_ = true;
    installHandlers();
    emergencyActive = 1;
    if (repaint_) repaint_();
}

void Terminal::giveBack(const std::string& exitBytes) {
    if (!active_) return;
    emergencyActive = 0;
    write(exitBytes);
    ::tcsetattr(ttyFd_, TCSADRAIN, &saved_);
    active_ = false;
    removeHandlers();
}

void Terminal::setEmergencyExitBytes(const std::string& bytes) {
    // A signal arriving during the copy finds no bytes and sends the fixed minimum instead.
    std::size_t length = std::min(bytes.size(), sizeof emergencyBytes);
    emergencyLength = 0;
    std::memcpy(emergencyBytes, bytes.data(), length);
    emergencyLength = length;
}

void Terminal::write(const std::string& bytes) {
    int fd = ttyFd();
    if (fd >= 0) writeAll(fd, bytes.data(), bytes.size());
}

void Terminal::writePlain(const std::string& bytes) {
    int fd = ::isatty(1) ? 1 : ttyFd() >= 0 ? ttyFd() : 2;
    writeAll(fd, bytes.data(), bytes.size());
}

std::size_t Terminal::readInput(std::string& buffer, int timeoutMs) {
    int fd = ttyFd();
    if (beforeInput_) beforeInput_();
    for (;;) {
        if (resizePending) repaintAfterResize();
        pollfd wait{fd, POLLIN, 0};
        int ready = ::poll(&wait, 1, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;   // a resize; the loop repaints
            throw SystemError();
        }
        if (ready == 0) return 0;
        char bytes[256];
        ssize_t count = ::read(fd, bytes, sizeof bytes);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) {
            // The terminal hung up or its input ended: nobody can answer any more. Waiting for a key
            // would spin for ever, so the program ends through the ordinary error path.
            throw Error("The terminal's input has ended.");
        }
        buffer.append(bytes, static_cast<std::size_t>(count));
        return static_cast<std::size_t>(count);
    }
}

void Terminal::discardInput() {
    if (ttyFd() >= 0) ::tcflush(ttyFd(), TCIFLUSH);
}

void Terminal::repaintAfterResize() {
    resizePending = 0;
    if (active_ && repaint_) repaint_();
}

void Terminal::installHandlers() {
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onFatalSignal;
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) sigaction(fatalSignals[i], &action, &previousActions[i]);
    action.sa_handler = onResize;   // without SA_RESTART, so a waiting poll wakes up to repaint
    sigaction(SIGWINCH, &action, &previousResizeAction);
    previousTerminate = std::set_terminate(onTerminate);
}

void Terminal::removeHandlers() {
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) sigaction(fatalSignals[i], &previousActions[i], nullptr);
    sigaction(SIGWINCH, &previousResizeAction, nullptr);
    std::set_terminate(previousTerminate);
}

void Terminal::emergencyRestore() {
    if (!emergencyActive) return;
    emergencyActive = 0;
    if (emergencyLength == 0) {
        static const char minimum[] = "\x1b[0m\x1b[?7h\x1b[?2004l\x1b[?25h";
        writeAll(emergencyFd, minimum, sizeof minimum - 1);
    } else {
        writeAll(emergencyFd, emergencyBytes, emergencyLength);
    }
    ::tcsetattr(emergencyFd, TCSADRAIN, &emergencyModes);
}

void Terminal::onFatalSignal(int signal) {
    int savedErrno = errno;
    emergencyRestore();
    // Die of the same signal, as the parent expects.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    errno = savedErrno;
    ::raise(signal);
}

void Terminal::onResize(int) { resizePending = 1; }

void Terminal::onTerminate() {
    emergencyRestore();
    if (previousTerminate != nullptr) previousTerminate();
    std::abort();
}
