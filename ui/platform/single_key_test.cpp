// readSingleKey on a real pseudo-terminal: the bytes a terminal sends for a key, the key that comes
// back, and the terminal's modes as they were before.
#include "ui/platform/single_key.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "ui/platform/key_codes.h"

namespace {

// Opens a pseudo-terminal pair: the slave end is the terminal readSingleKey reads from, and bytes
// written to the master arrive on it as typed input.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    bool ready() const { return slave_ >= 0; }
    int terminal() const { return slave_; }
    void type(const std::string& bytes) const { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

private:
    int master_ = -1;
    int slave_ = -1;
};

TEST(SingleKey, EachKeyArrivesWholeAndTheTerminalModesAreRestored) {
    const struct {
        const char* name;
        std::string bytes;
        int key;
    } cases[] = {
        {"character", "r", 'r'},
        {"UTF-8 character", "\xc3\xa9", 0x82},   // é, as its CP437 byte
        {"lone Escape", "\x1b", Key::escape},
        {"cursor key", "\x1b[A", Key::up},
        {"unknown sequence", "\x1b[99z", 0},
    };
    // A fresh pseudo-terminal per case, so bytes one case leaves unread cannot reach the next.
    for (const auto& c : cases) {
        PseudoTerminal pty;
        ASSERT_TRUE(pty.ready());
        termios before{};
        ASSERT_EQ(::tcgetattr(pty.terminal(), &before), 0);
        // Checking canonical mode before the read is what makes the comparison after it mean
        // something: a restore that left ICANON cleared would differ.
        ASSERT_NE(before.c_lflag & ICANON, 0u);
        pty.type(c.bytes);
        // For the lone Escape only the default 25 ms of silence tells it from the start of a
        // sequence.
        EXPECT_EQ(readSingleKey(pty.terminal()), c.key) << c.name;
        termios after{};
        ASSERT_EQ(::tcgetattr(pty.terminal(), &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
    }
}

// A pipe fails tcgetattr, so readSingleKey returns 0 before reading and the typed byte stays
// unread.
TEST(SingleKey, NoTerminalGivesNoKey) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], "r", 1), 1);
    EXPECT_EQ(readSingleKey(pipeEnds[0]), 0);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace
