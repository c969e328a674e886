#pragma once
// What a run changed in one file list, kept as changes rather than as a file image: when the list
// turns out to have changed since its working copy was made (the BBS wrote to it and let go of its
// lock), the same changes are made again on a fresh copy of the list as it is now, so that neither the
// BBS's edit nor the run's is lost.
#include <string>
#include <vector>

// One entry: its DOSNAME (trimmed) and its records as raw images (deletion flag first, cleared): the
// type-1 record and the continuation records behind it.
struct Listing {
    std::string name;
    std::vector<std::string> records;
};

struct ListChanges {
    std::vector<Listing> placed;         // listings placed into the list, in order
    std::vector<std::string> removed;    // type-1 records the purge took out (images, flag cleared)

    void clear()
    {
        placed.clear();
        removed.clear();
    }
};
