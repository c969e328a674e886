#pragma once
// Terminal: the program's controlling terminal, shared by the terminal screen and keyboard drivers.
// Nothing happens until the first paint or key read takes the terminal over (raw mode, autowrap off,
// cleared; never the alternate screen). Until then, and after it is given back, text goes out as
// plain lines. The terminal is given back by the owner's destructor, and also when the program dies
// by SIGTERM, SIGHUP, SIGINT, SIGQUIT or std::terminate, so a shell is never left in raw mode.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <termios.h>

class Terminal {
public:
    Terminal() = default;
    ~Terminal();                                  // gives the terminal back if still held
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool active() const { return active_; }

    // Takes the terminal (raw mode) and runs the repaint listener, which clears and draws. Throws Error
    // when there is no terminal or it is smaller than 80x25, and then leaves everything as it was.
    void takeOver();
    // Gives the terminal back: `exitBytes`, then the saved terminal modes. Does nothing when not held.
    void giveBack(const std::string& exitBytes);

    // Called after every takeover and after a resize: the terminal's contents are unknown and
    // everything must be drawn again.
    void setRepaintListener(std::function<void()> listener) { repaint_ = std::move(listener); }
    // Called before input is read: the screen driver sends what it held back (a cursor move).
    void setBeforeInputListener(std::function<void()> listener) { beforeInput_ = std::move(listener); }
    // The bytes a dying process sends before restoring the modes; kept current by the screen driver.
    void setEmergencyExitBytes(const std::string& bytes);

    // The whole buffer, retrying partial writes. Write errors are ignored: a vanished terminal must
    // not stop the sort.
    void write(const std::string& bytes);
    // Plain output where no full screen is active: standard output when it is a terminal, else the
    // controlling terminal, else standard error.
    void writePlain(const std::string& bytes);

    // True when standard output is this same terminal (its text must then pass through the screen).
    bool standardOutputIsTerminal();
    // The Linux console has its own cursor-shape sequences.
    static bool isLinuxConsole();

    // Input, raw mode only. Waits up to `timeoutMs` (-1: forever) for bytes and appends what is
    // there to `buffer`. Returns the count read; 0 on timeout; throws Error when input has ended.
    std::size_t readInput(std::string& buffer, int timeoutMs);
    // Discards typed-ahead input.
    void discardInput();

private:
    int ttyFd();                                  // /dev/tty, opened on first use; -1 when none
    void installHandlers();
    void removeHandlers();
    void repaintAfterResize();
    static void onFatalSignal(int signal);
    static void onResize(int signal);
    static void onTerminate();
    static void emergencyRestore();

    int ttyFd_ = -2;                              // -2: not tried yet
    bool active_ = false;
    termios saved_{};
    std::function<void()> repaint_;
    std::function<void()> beforeInput_;
};
