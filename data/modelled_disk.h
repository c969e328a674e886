#pragma once
// ModelledDisk: what a run would leave on the disk, kept in memory over the real one, for a run that
// must decide exactly as the real one would and change nothing (a dry run). It is both the file
// services and the engine's table files (xbase/table_files.h): install it as both and every later
// step sees the files and tables the earlier steps would have made, moved, changed or deleted, while
// the disk is only read.
//
// - A table opened or created is a private copy in memory (memfd), made from the disk's bytes at its
//   first opening; later openings of that path see the copy with its changes.
// - A file moved or copied is remembered as "the bytes of that disk file", never read until a table
//   opening needs them; a deleted file is remembered as gone; a new directory as made.
// - exists() and search() answer from the model first, then from the disk. A directory search lists
//   the disk's remaining files in the disk's order, then the model's files of that directory.
//
// Paths are host paths, compared as spelled: a file the model made is found under the spelling it was
// made with. What only the real operation could reveal (permissions, a full disk, another process's
// lock, two file systems) is not modelled: those operations succeed here.
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/platform/file_services.h"
#include "xbase/table_files.h"

class ModelledDisk : public FileServices, public xbase::TableFiles {
public:
    // disk: the services that read the real disk (the host's own); it must outlive the model. Only its
    // exists() and search() are used.
    explicit ModelledDisk(FileServices& disk);
    ~ModelledDisk() override;
    ModelledDisk(const ModelledDisk&) = delete;
    ModelledDisk& operator=(const ModelledDisk&) = delete;

    // FileServices
    int exists(const std::string& path) override;
    int remove(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    int replace(const std::string& from, const std::string& to) override;
    int replaceUnsynced(const std::string& from, const std::string& to) override { return replace(from, to); }
    int copy(const std::string& from, const std::string& to) override;
    int makeDirectory(const std::string& path) override;
    int syncDirectory(const std::string& directory) override;   // nothing to wait for: 0 when it exists
    int status(const std::string& path, FoundFile& found) override;
    // The model keeps no owners or modes: 0 when both exist, the real disk left alone.
    int takeOwnerAndMode(const std::string& model, const std::string& path) override;
    std::unique_ptr<DirectorySearch> search(const std::string& directory, const std::string& pattern,
                                            int& error) override;

    // xbase::TableFiles: a descriptor of the path's copy in memory (made now from the disk's bytes when
    // there is none yet); forWriting makes no difference.
    int open(const std::string& path, bool forWriting) override;
    int create(const std::string& path) override;

    // What the model holds, for a report of the run and for tests: the files it would have made or
    // changed (sorted), the disk files it would have deleted or moved away, the directories it made.
    std::vector<std::string> filesWritten() const;
    std::vector<std::string> filesGone() const;
    std::vector<std::string> directoriesMade() const;

private:
    struct File {
        int memory = -1;            // the copy in memory, once the file was opened as a table
        std::string diskSource;     // otherwise: the disk file whose bytes these are
        std::time_t modified = 0;   // of diskSource, kept by a move or a copy
    };
    enum class Kind { none, file, directory };
    Kind kindOf(const std::string& path);
    bool parentExists(const std::string& path);
    int takeForMove(const std::string& from, File& taken);   // from leaves the model's view
    void place(const std::string& path, File file);
    int materialise(File& file);
    static int factsOf(const File& file, FoundFile& found);   // size and time, as status() gives them

    FileServices& disk_;
    std::map<std::string, File> files_;
    std::set<std::string> gone_;          // disk files the model deleted or moved away
    std::set<std::string> directories_;   // made by the model
};
