#include "data/platform/file_services.h"

#include "data/platform/fault_injection.h"
#include "data/platform/system_file_services.h"

namespace {

// Chosen once: the environment is read at that moment only.
FileServices& initialServices() {
    static FileServices& services = servicesFromEnvironment(systemFileServices());
    return services;
}

FileServices*& installedServices() {
    static FileServices* installed = nullptr;
    return installed;
}

// Before main, so that a later change of the environment cannot change the choice.
[[maybe_unused]] FileServices& chosenAtStart = initialServices();

}  // namespace

int FileServices::syncDirectory(const std::string& directory) { return systemFileServices().syncDirectory(directory); }

int FileServices::status(const std::string& path, FoundFile& found) { return systemFileServices().status(path, found); }

int FileServices::takeOwnerAndMode(const std::string& model, const std::string& path) {
    return systemFileServices().takeOwnerAndMode(model, path);
}

FileServices& fileServices() {
    FileServices* installed = installedServices();
    return installed != nullptr ? *installed : initialServices();
}

FileServices* setFileServices(FileServices* services) {
    FileServices* previous = installedServices();
    installedServices() = services;
    return previous;
}
