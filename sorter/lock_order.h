#pragma once
// The locks a sort run takes, in the one order it takes them: a run holding lock k waits only for locks
// after k, so two runs (or a run and the BBS) can never wait on each other in a circle.
//
//  1. the TIC list's slot lock, then its working copy (FE......$$$ of the "DEFAULT" area): both held for
//     the whole walk; the recovery of interrupted lists runs under them, so no second run recovers at
//     the same time;
//  2. an area list's slot lock (SlotLock on CTL\_TNAMES.DBF, one byte per list number above the FoxPro
//     range): from the making of its working copy to the copy's end, so that no other run can find
//     the copy unlocked and copy over it;
//  3. that area's working copy (its "$$$", then its ".NEW"): from the copy to the list's replacement;
//  4. a live list (SoleAccess): only ever tried, never waited for, and held only for its replacement;
//  5. the BBS's shared tables edited in place (CTL\_GSET.DBF, the file-area table, CTL\_TNAMES.DBF):
//     one at a time, each let go before the next is asked for, never while a live list is held.
//
// The BBS knows only 4 and 5. Every wait for a lock is bounded and reported (table_lock_wait.h).