#include "host/staged_output.h"

namespace host {
namespace {

const char* KindName(os::PathKind kind) {
    switch (kind) {
        case os::PathKind::Folder: return "a folder";
        case os::PathKind::Device: return "a device";
        case os::PathKind::Fifo: return "a FIFO";
        case os::PathKind::Socket: return "a socket";
        default: return "no regular file";
    }
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

StagedOutput::~StagedOutput() {
    if (!temporary_.empty()) os::RemoveFile(temporary_);
}

bool StagedOutput::Open(const std::string& output, std::string* error) {
    std::string reason;
    output_ = output;
    target_ = os::FollowLinks(output, &reason);
    os::PathState state;
    if (target_.empty() || !os::CanCreateIn(target_, &reason) || !os::InspectPath(target_, &state, &reason)) {
        *error = "cannot write '" + output + "': " + reason;
        return false;
    }
    if (state.kind != os::PathKind::Missing && state.kind != os::PathKind::Regular) {
        *error = "the output '" + output + "' exists and is " + KindName(state.kind) + ", not a regular file";
        return false;
    }
    // Renaming onto a file needs only the folder's permission; a file its owner made read-only
    // stays as unwritable as it was before.
    if (state.kind == os::PathKind::Regular && !os::CanWrite(target_, &reason)) {
        *error = "cannot write '" + output + "': " + reason;
        return false;
    }
    keepPermissions_ = state.kind == os::PathKind::Regular;
    permissions_ = state.permissions;
    // Hidden, and in the target's own folder so that the rename stays on one file system.
    const std::string prefix = os::FolderOf(target_) + "/." + BaseName(target_) + ".enchost-";
    file_ = os::CreateUniqueFile(prefix, &temporary_, &reason);
    if (!file_.IsOpen()) {
        temporary_.clear();
        *error = "cannot write '" + output + "': " + reason;
        return false;
    }
    return true;
}

bool StagedOutput::Commit(std::string* error) {
    std::string reason;
    const bool done = (!keepPermissions_ || os::SetPermissions(file_.Get(), permissions_, &reason)) &&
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
