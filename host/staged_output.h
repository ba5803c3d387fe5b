#pragma once
// The output of one job, written under a temporary name beside the file it becomes and renamed
// onto it only when the job has succeeded: a failed or interrupted job never harms what was at
// the output path before, and no reader ever sees half a result under the output's name.
#include <cstdint>
#include <string>

#include "host/os.h"

namespace host {

class StagedOutput {
  public:
    StagedOutput() = default;
    ~StagedOutput();  // removes the temporary file unless it was committed
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Follows a link at the output to its target, refuses a target that exists and is no
    // regular file (a device, FIFO, socket or folder would be harmed by a rename onto it) or
    // that cannot be written, and creates the temporary file. False with the reason.
    bool Open(const std::string& output, std::string* error);

    // The name the writer gets; the file exists, is empty and is ours alone.
    const std::string& TemporaryPath() const { return temporary_; }
    int Descriptor() const { return file_.Get(); }
    // The file that the output name leads to: the output itself, or the target of its link.
    const std::string& Target() const { return target_; }

    // Gives the file the target's permissions (and its owner, where permitted), when the
    // target existed, and renames it onto the target. False with the reason; the temporary file is
    // then removed.
    bool Commit(std::string* error);

  private:
    std::string output_;
    std::string target_;
    std::string temporary_;
    os::FileDescriptor file_;
    os::PathState replaced_;  // what the target was before the job
    bool replaces_ = false;   // an existing file, whose permissions and owner carry over
};

}  // namespace host
