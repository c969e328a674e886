#pragma once
// DryRun: for as long as it lives, every file operation and every table the program opens goes to a
// model of the disk in memory (data/modelled_disk.h) instead of the disk, which is only read. The
// sorts run the same code as ever: what they would create, move, delete and write is kept in the
// model, so each later step, and each later /S of the same command, sees it as the real run would.
// The live tables are only looked at (data/platform/look_only.h): no lock or lease is taken on them.
// The transcript says at its start and at its end that nothing was changed.
#include "data/modelled_disk.h"
#include "data/platform/file_services.h"
#include "data/platform/look_only.h"
#include "xbase/table_files.h"

class DryRun {
public:
    DryRun();    // writes the note that begins the transcript
    ~DryRun();   // writes the note that ends it, also when an error ends the run
    DryRun(const DryRun&) = delete;
    DryRun& operator=(const DryRun&) = delete;

private:
    LookOnly lookOnly_;
    ModelledDisk model_;
    ScopedFileServices files_;
    xbase::ScopedTableFiles tables_;
};
