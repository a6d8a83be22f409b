// Small programs of ours, one for each kind of construct seen in real DOS
// programs that a listing must keep: each is listed, checked for names used
// and not defined, and re-assembled to its own size.
#include <gtest/gtest.h>

#include "listing/listing_check.h"
#include "realworld/reassembly.h"

namespace {

}  // namespace
