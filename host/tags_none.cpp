// Tags in builds without TagLib: none are read, so none are written, and the MP3 is what LAME and
// the info frame made of it.
#include "host/tags.h"

namespace host {

TagFields ReadTags(const std::string&) {
    return {};
}

bool WriteTags(const std::string&, const TagFields& fields, std::string* error) {
    if (fields.empty()) return true;
    *error = "this build writes no tags";
    return false;
}

}  // namespace host
