#pragma once
// The host's own file services (Linux system calls), the instance fileServices() normally returns.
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
    std::unique_ptr<DirectorySearch> search(const std::string& directory, const std::string& pattern,
                                            int& error) override;
};

// The one process-wide instance; never destroyed, so file operations work during static destruction.
SystemFileServices& systemFileServices();
