#pragma once
// The host's own file services (Linux system calls), the instance fileServices() normally returns.
#include <sys/stat.h>

#include "data/platform/file_services.h"

class SystemFileServices : public FileServices {
public:
    int exists(const std::string& path) override;
    int remove(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    int replace(const std::string& from, const std::string& to) override;
    int replaceUnsynced(const std::string& from, const std::string& to) override;
    int copy(const std::string& from, const std::string& to) override;
    int makeDirectory(const std::string& path) override;
    int syncDirectory(const std::string& directory) override;
    int status(const std::string& path, FoundFile& found) override;
    int takeOwnerAndMode(const std::string& model, const std::string& path) override;
    std::unique_ptr<DirectorySearch> search(const std::string& directory, const std::string& pattern,
                                            int& error) override;
};

// Gives the file or directory at hostPath (not followed) the owner, group and permission bits that
// `model` describes, as FileServices::takeOwnerAndMode does: 0 or the first error.
int giveOwnerAndMode(const struct stat& model, const std::string& hostPath);

// The one process-wide instance; never destroyed, so file operations work during static destruction.
SystemFileServices& systemFileServices();
