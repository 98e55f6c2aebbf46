#include "editor/program_listing.h"

#include <gtest/gtest.h>

namespace opgrid::editor {
namespace {

TEST(ProgramListingSmoke, AppendsPort1) {
  ProgramListing listing;
  listing.AppendInstruction(17, ": 11  ", "Port=1", false);
  EXPECT_EQ(listing.ListingLine(0), "0: 11  Port=1");
  EXPECT_EQ(listing.ByteEntry(0), " 17");
  EXPECT_EQ(listing.AddressCounter(), 1);
  EXPECT_EQ(listing.SelectedLine(), 0);
}

}  // namespace
}  // namespace opgrid::editor
