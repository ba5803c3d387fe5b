#include "host/staged_output.h"

namespace host {
namespace {

const char* KindName(os::PathKind kind) {
    switch (kind) {
        case os::PathKind::Folder:
            return "a folder";
        case os::PathKind::Device:
            return "a device";
        case os::PathKind::Fifo:
            return "a FIFO";
        case os::PathKind::Socket:
            return "a socket";
        default:
            return "no regular file";
    }
}

}  // namespace

StagedOutput::~StagedOutput() {
    if (!temporary_.empty()) os::RemoveFile(temporary_);
}

bool StagedOutput::Open(const std::string& output, std::string* error) {
    std::string reason;
    const auto cannotWrite = [&] {
        *error = "cannot write '" + output + "': " + reason;
        temporary_.clear();
        return false;
    };
    output_ = output;
    target_ = os::FollowLinks(output, &reason);
    if (target_.empty() || !os::CanCreateIn(target_, &reason) ||
        !os::InspectPath(target_, &replaced_, &reason)) {
        return cannotWrite();
    }
    if (replaced_.kind != os::PathKind::Missing && replaced_.kind != os::PathKind::Regular) {
        *error = "the output '" + output + "' exists and is " + KindName(replaced_.kind) +
                 ", not a regular file";
        return false;
    }
    replaces_ = replaced_.kind == os::PathKind::Regular;
    // Renaming onto a file needs only the folder's permission; a file its owner made read-only
    // stays as unwritable as it was before.
    if (replaces_ && !os::CanWrite(target_, &reason)) return cannotWrite();
    // Hidden, and in the target's own folder so that the rename stays on one file system.
    const std::string prefix = os::FolderOf(target_) + os::kPathSeparator + "." + os::BaseName(target_) + ".enchost-";
    file_ = os::CreateUniqueFile(prefix, &temporary_, &reason);
    return file_.IsOpen() || cannotWrite();
}

bool StagedOutput::Commit(std::string* error) {
    std::string reason;
    // Run as root on someone else's file, the result stays theirs. Anyone else may only give a
    // file away to themselves, so a refusal leaves it theirs, as creating it anew would.
    if (replaces_) os::SetOwner(file_.Get(), replaced_.owner, replaced_.group);
    const bool done =
        (!replaces_ || os::SetPermissions(file_.Get(), replaced_.permissions, &reason)) &&
        os::RenameOnto(temporary_, target_, &reason);
    if (!done) {
        *error = "cannot write '" + output_ + "': " + reason;
        return false;
    }
    temporary_.clear();
    file_ = os::FileDescriptor();
    return true;
}

}  // namespace host
