#include "sorter/table_lock_wait.h"

#include "testing/sorter_test_world.h"
#include "xbase/table.h"

namespace {

// Decides the wait by a function of how long it has waited.
class WaitingPrompt : public RetryPrompt {
public:
    explicit WaitingPrompt(std::function<bool(std::chrono::milliseconds)> decide) : decide_(std::move(decide)) {}
    Answer askRetry(const std::string&, const std::string&, int) override { return Answer::giveUp; }
    bool keepWaiting(const std::string& table, std::chrono::milliseconds waited) override
    {
        tables.push_back(table);
        return decide_(waited);
    }
    std::vector<std::string> tables;

private:
    std::function<bool(std::chrono::milliseconds)> decide_;
};

class TableLockWaitTest : public SorterWorld {
protected:
    // The global settings table, locked by another open file description: to this process's own OFD
    // locks it is another holder, as the BBS would be.
    TableLockWaitTest() : holder(bbs.home() + "CTL\\_GSET"), waiter(bbs.home() + "CTL\\_GSET")
    {
        holder.open();
        holder.lockFile();
        waiter.open();
    }
    ~TableLockWaitTest() override
    {
        waiter.close();
        holder.close();
    }

    Database holder;
    Database waiter;
};

TEST_F(TableLockWaitTest, AWaitGivenUpFailsWithTheTableNamed)
{
    WaitingPrompt giveUp([](std::chrono::milliseconds) { return false; });
    try {
        lockTableWaiting(waiter, giveUp);
        FAIL() << "the wait was not given up";
    } catch (const LockWaitAbandoned& failure) {
        EXPECT_EQ(failure.message(), waiter.fileName() + " is locked by another process; gave up waiting for it.");
    }
    EXPECT_EQ(giveUp.tables, std::vector<std::string>{waiter.fileName()});
    EXPECT_TRUE(transcriptLines().empty());   // given up before the two seconds that make a line
}

TEST_F(TableLockWaitTest, AWaitOfMoreThanTwoSecondsSaysWhatItWaitsForOnceAndEndsWhenTheLockIsFree)
{
    WaitingPrompt letGoLate([this](std::chrono::milliseconds waited) {
        if (waited >= std::chrono::milliseconds(2500))
            holder.unlockFile();
        return true;
    });
    lockTableWaiting(waiter, letGoLate);
    EXPECT_TRUE(waiter.handle()->locked());
    EXPECT_EQ(transcriptLines(),
              std::vector<std::string>{"  Waiting: " + waiter.fileName() + " is locked by another process."});
}

TEST_F(TableLockWaitTest, AFreeLockAsksNothing)
{
    holder.unlockFile();
    WaitingPrompt never([](std::chrono::milliseconds) { return false; });
    lockTableWaiting(waiter, never);
    EXPECT_TRUE(never.tables.empty());
}

}  // namespace
