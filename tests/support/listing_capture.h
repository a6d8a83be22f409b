// Capturing what the listing writer writes, for tests that run its pieces
// in-process: the listing goes to a temporary file, and take() returns the
// text written since the previous take().
#pragma once

#include <cstdio>
#include <string>

namespace kvtest {

class ListingCapture {
public:
    ListingCapture() = default;
    ListingCapture(const ListingCapture&) = delete;
    ListingCapture& operator=(const ListingCapture&) = delete;
    ~ListingCapture();

    // Points the listing at a fresh temporary file.
    void start();
    // The text written since the previous take (or start).
    std::string take();

private:
    std::FILE* file_ = nullptr;
    long pos_ = 0;
};

}  // namespace kvtest
