#pragma once
// File-service doubles for the sorter's tests: the host's services with one operation changed.
#include <cerrno>
#include <string>
#include <utility>

#include "data/platform/file_services.h"

// The host's services, for a double to change one operation of.
class ForwardingServices : public FileServices {
public:
    explicit ForwardingServices(FileServices& base) : base_(base) {}
    int exists(const std::string& p) override { return base_.exists(p); }
    int remove(const std::string& p) override { return base_.remove(p); }
    int rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
    int replace(const std::string& from, const std::string& to) override { return base_.replace(from, to); }
    int copy(const std::string& from, const std::string& to) override { return base_.copy(from, to); }
    int makeDirectory(const std::string& p) override { return base_.makeDirectory(p); }
    std::unique_ptr<DirectorySearch> search(const std::string& d, const std::string& p, int& e) override
    {
        return base_.search(d, p, e);
    }

private:
    FileServices& base_;
};

// The first `failures` renames fail with EBUSY, as when the BBS holds a list open on a system that
// refuses that. Without an atomic replacement: a replacement removes the list, then renames.
class BusyRenames : public ForwardingServices {
public:
    BusyRenames(FileServices& base, int failures) : ForwardingServices(base), failures_(failures) {}
    int rename(const std::string& from, const std::string& to) override
    {
        if (failures_ > 0) {
            --failures_;
            return EBUSY;
        }
        return ForwardingServices::rename(from, to);
    }
    int replace(const std::string& from, const std::string& to) override { return FileServices::replace(from, to); }

private:
    int failures_;
};

// Removing a file whose name ends in `suffix` fails with EACCES.
class RefusedRemovals : public ForwardingServices {
public:
    RefusedRemovals(FileServices& base, std::string suffix) : ForwardingServices(base), suffix_(std::move(suffix)) {}
    int remove(const std::string& p) override
    {
        if (p.size() >= suffix_.size() && p.compare(p.size() - suffix_.size(), suffix_.size(), suffix_) == 0)
            return EACCES;
        return ForwardingServices::remove(p);
    }

private:
    std::string suffix_;
};

