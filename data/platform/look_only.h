#pragma once
// Look-only mode: while it is on (a dry run), the steps that touch the BBS's live tables themselves
// (SoleAccess, SlotLock) open them for reading only and hold nothing: no lock, no lease that another
// process could wait for. A lock held elsewhere is still seen (F_OFD_GETLK), so what it decides stays
// the real run's decision.
class LookOnly {
public:
    LookOnly() { ++depth(); }
    ~LookOnly() { --depth(); }
    LookOnly(const LookOnly&) = delete;
    LookOnly& operator=(const LookOnly&) = delete;

    static bool active() { return depth() > 0; }

private:
    static int& depth() {
        static int value = 0;
        return value;
    }
};
