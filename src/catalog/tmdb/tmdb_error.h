#pragma once

#include <stdexcept>
#include <string>

namespace velmor::catalog {

// A TMDB answer that gives nothing usable: refused key, rate limit that did not lift, time-out,
// a body that is not TMDB's JSON. what() is one line that never holds the key.
class TmdbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velmor::catalog
