// The table search that starts at a cursor gives what the plain bisection
// gives, the found flag and the insertion position included, from every
// cursor, for keys in the table, between its keys and beyond both ends.
#include <gtest/gtest.h>

#include <vector>

#include "dsx/loc.h"

namespace {

struct Entry {
    dsx::num n;
};

dsx::num key_of(const Entry& e) { return e.n; }

// The insertion position, marked so that it differs from any found index.
constexpr std::size_t kInsertMark = 1000;
std::size_t insert_at(dsx::num, std::size_t pos) { return kInsertMark + pos; }

// Keys 3 apart, spread over two segments, ending in the tables' end marker.
std::vector<Entry> table_of(std::size_t n) {
    std::vector<Entry> t;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const auto seg = static_cast<std::uint16_t>(i < n / 2 ? 0x1000 : 0x2000);
        t.push_back({dsx::num::make(seg, static_cast<std::uint16_t>(10 + 3 * i))});
    }
    if (n) t.push_back({dsx::kEndMarker});
    return t;
}

TEST(NearSearch, AgreesWithBisectionFromEveryCursor) {
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::vector<Entry> t = table_of(n);
        std::vector<dsx::num> keys = {dsx::num{0}, dsx::num::make(0x1800, 0), dsx::num::make(0x3000, 0)};
        for (const Entry& e : t) {
            keys.push_back(e.n);
            keys.push_back(dsx::num{e.n.ul - 1});
        }
        for (const dsx::num key : keys) {
            const std::size_t want = dsx::locbsearch(key, t.data(), t.size(), key_of, insert_at);
            const auto want_found = dsx::locfound;
            for (std::size_t hint = 0; hint <= n + 2; ++hint) {
                EXPECT_EQ(dsx::locbsearch_near(key, t.data(), t.size(), hint, key_of, insert_at), want)
                    << "n " << n << " key " << key.ul << " hint " << hint;
                EXPECT_EQ(dsx::locfound, want_found);
            }
        }
    }
}

}  // namespace
