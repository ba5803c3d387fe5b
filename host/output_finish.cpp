#include "host/output_finish.h"

#include "host/tags.h"

namespace host {

bool FinishOutput(const FinishRequest& request, std::string* error) {
    std::string reason;
    // The info frame goes first: the ID3v2 tag is then put in front of it, as in LAME's own files.
    if (request.addInfoFrame && !AddInfoFrame(request.output, request.encoded, &reason)) {
        *error = "cannot add the info frame to '" + request.shownName + "': " + reason;
        return false;
    }
    if (request.copyTags && !WriteTags(request.output, ReadTags(request.input), &reason)) {
        *error = "cannot tag '" + request.shownName + "': " + reason;
        return false;
    }
    return true;
}

}  // namespace host
