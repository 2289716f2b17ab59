// The JSON objects token endpoints and discovery documents answer with: the reader the mail library
// uses too (common/json_text.h), under the names the sign-in code knows it by.
#pragma once
#include "json_text.h"

namespace signin {

using JsonMember = json_text::Member;
using JsonObject = json_text::Object;

}  // namespace signin
