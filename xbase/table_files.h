#pragma once
// TableFiles: how the engine opens and creates the files of a table (DBF, FPT, CDX), behind one small
// interface, so that a run can put another layer under every table it touches: one that opens them
// all for reading only (a write is then refused loudly by the table instead of reaching the disk), or
// one that keeps in memory what a run would write (data/modelled_disk.h).
// Paths are host paths. Every descriptor returned is the caller's, close-on-exec.
#include <string>

namespace xbase {

class TableFiles {
public:
    virtual ~TableFiles() = default;
    // Opens an existing file, for reading and writing when forWriting, else for reading only.
    // Returns the descriptor, or -1 with errno set (EROFS, EACCES or EPERM: the caller may try again
    // for reading only).
    virtual int open(const std::string& path, bool forWriting) = 0;
    // Creates an empty file for reading and writing, or empties the one of that name (mode 0666 less
    // the umask). Returns the descriptor, or -1 with errno set.
    virtual int create(const std::string& path) = 0;
};

// The host's own files: open(2).
class SystemTableFiles : public TableFiles {
public:
    int open(const std::string& path, bool forWriting) override;
    int create(const std::string& path) override;
};

// Every table file opened for reading only, none created (EROFS): a table then opens read-only and
// refuses every change with a DatabaseError saying so, so nothing the engine does can write.
class ReadOnlyTableFiles : public TableFiles {
public:
    int open(const std::string& path, bool forWriting) override;
    int create(const std::string& path) override;
};

// The layer the engine uses: the host's own unless another is installed.
TableFiles& tableFiles();

// Installs `files` (null: back to the host's own) and returns the previous one. The caller keeps
// ownership and keeps the object alive while it is installed.
TableFiles* setTableFiles(TableFiles* files);

// Installs a layer for the length of a scope.
class ScopedTableFiles {
public:
    explicit ScopedTableFiles(TableFiles& files) : previous_(setTableFiles(&files)) {}
    ~ScopedTableFiles() { setTableFiles(previous_); }
    ScopedTableFiles(const ScopedTableFiles&) = delete;
    ScopedTableFiles& operator=(const ScopedTableFiles&) = delete;

private:
    TableFiles* previous_;
};

}  // namespace xbase
