// Values as the profile functions store them. Reading a value trims blanks around it and then strips
// one pair of matching quotes (double or single) that enclose it, so a value that begins or ends with
// a blank or begins with a quote is written inside one more pair of double quotes, which the reading
// strips again.
#pragma once
#include <cstddef>
#include <string>

// How many more characters a written value may take than the value itself.
constexpr std::size_t kProfileQuotingOverhead = 2;

// The text to write so that reading it gives back `value` exactly.
std::string ProfileText(const char* value);
