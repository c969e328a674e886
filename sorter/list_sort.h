#pragma once
// The sorted rebuild of a file list: the records of `source` are written into `target` (an empty table
// of the same layout) in this order: every live record that stands above the first live file entry (the
// header lines at the top, and any orphaned lines behind them), in list order; then every live file
// entry in ascending order of DOSNAME's stored bytes (equal names keep their list order), each with the
// live records that follow it up to the next live file entry.
//
// Records marked deleted are left out, so a purge need not pack the list first: a marked entry and its
// marked lines simply do not arrive. A record of another type behind a deleted entry travels with the
// live entry above it, as it would after a pack.
//
// Only the names and record numbers of the entries are held in memory; the records themselves are read
// from the source and written to the target one at a time. Throws the table layer's errors.
class Database;

void writeSortedList(Database& source, Database& target);
