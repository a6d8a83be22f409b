#include "support/listing_capture.h"

#include "dsx/output.h"

namespace kvtest {

// Captures live as long as the test program; the listing writer may be gone
// before one is destroyed, so the file is left to the end of the process,
// which removes it.
ListingCapture::~ListingCapture() = default;

void ListingCapture::start() {
    if (file_) {
        dsx::output_flush();
        dsx::fpout.attach(stdout);
        std::fclose(file_);
    }
    file_ = std::tmpfile();
    dsx::fpout.attach(file_);
    pos_ = 0;
}

std::string ListingCapture::take() {
    if (!file_) return {};
    dsx::output_flush();
    std::fseek(file_, 0, SEEK_END);
    const long end = std::ftell(file_);
    std::string text(static_cast<std::size_t>(end - pos_), '\0');
    std::fseek(file_, pos_, SEEK_SET);
    text.resize(std::fread(text.data(), 1, text.size(), file_));
    pos_ = end;
    return text;
}

}  // namespace kvtest
