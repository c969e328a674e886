// The whole-table lock against a real second process: a python3 holding a POSIX fcntl lock, as other
// FoxPro-family programs (and Samba, for its SMB clients) take them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "testing/temporary_directory.h"
#include "xbase/lock_ranges.h"
#include "xbase/table.h"

namespace xbase {
namespace {

// Locks [start, start + length) of a file with lockf (F_SETLK), says "locked", holds the lock for the
// given seconds, then says when it let go (seconds since the epoch) and ends.
const char* const kHolder = R"(
import fcntl, sys, time
path, start, length, hold = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
f = open(path, "r+b")
fcntl.lockf(f, fcntl.LOCK_EX, length, start, 0)
print("locked", flush=True)
time.sleep(hold)
fcntl.lockf(f, fcntl.LOCK_UN, length, start, 0)
print("released %.6f" % time.time(), flush=True)
)";

class LockHolder {
public:
    LockHolder(const std::string& path, long long start, long long length, double holdSeconds)
    {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::string s = std::to_string(start), l = std::to_string(length), h = std::to_string(holdSeconds);
            execl("/usr/bin/python3", "python3", "-c", kHolder, path.c_str(), s.c_str(), l.c_str(), h.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    ~LockHolder()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);   // only the process this test started
            waitpid(pid_, nullptr, 0);
        }
        if (output_) fclose(output_);
    }
    std::string nextLine()
    {
        char line[128] = {};
        if (!fgets(line, sizeof line, output_)) return {};
        return line;
    }
    void wait()
    {
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

std::string makeTable(const TemporaryDirectory& dir)
{
    std::string path = dir / "LIST.$$$";
    auto t = Table::create(path, {{"DOSNAME", 'C', 0, 12, 0}});
    t->appendBlank();
    t->close();
    return path;
}

TEST(LockTest, WaitsForAnotherProcessAndGoesOnSoonAfterItLetsGo)
{
    TemporaryDirectory dir;
    std::string path = makeTable(dir);
    LockHolder holder(path, locks::kWholeTableStart, locks::kWholeTableLength, 2.5);
    ASSERT_EQ(holder.nextLine(), "locked\n");
    auto table = Table::open(path);
    auto asked = std::chrono::system_clock::now();
    table->lock();
    auto granted = std::chrono::system_clock::now();
    std::string released = holder.nextLine();
    ASSERT_EQ(released.rfind("released ", 0), 0u) << released;
    double releasedAt = std::stod(released.substr(9));
    double grantedAt = std::chrono::duration<double>(granted.time_since_epoch()).count();
    EXPECT_GT(std::chrono::duration<double>(granted - asked).count(), 1.5);   // it did wait
    EXPECT_GE(grantedAt, releasedAt - 0.05);
    EXPECT_LT(grantedAt - releasedAt, 2.0);   // retried about once a second
    EXPECT_TRUE(table->locked());
    holder.wait();
    table->close();
}

// Any FoxPro-family lock byte inside the whole-table range keeps us out; one just past it does not.
TEST(LockTest, ConflictsWithEveryLockByteOfBothSchemes)
{
    TemporaryDirectory dir;
    std::string path = makeTable(dir);
    struct Case {
        const char* what;
        long long start;
        long long length;
        bool conflicts;
    } cases[] = {
        {"classic header byte", 0x40000000, 1, true},
        {"classic record 1 byte", 0x40000000 + 65, 1, true},
        {"structural header byte", 0x7FFFFFFE, 1, true},
        {"structural record 1 byte", 0x7FFFFFFD, 1, true},
        {"a whole-file lock of another engine", 0x40000001, 0x3FFFFFFD, true},
        {"past the range", 0x7FFFFFFF, 1, false},
        {"real data", 0, 100, false},
    };
    for (const Case& c : cases) {
        LockHolder holder(path, c.start, c.length, 30);
        ASSERT_EQ(holder.nextLine(), "locked\n") << c.what;
        auto table = Table::open(path);
        EXPECT_EQ(table->tryLock(), !c.conflicts) << c.what;
        table->close();
    }
}

}  // namespace
}  // namespace xbase
