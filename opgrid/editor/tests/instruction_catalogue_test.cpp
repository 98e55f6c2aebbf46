#include "editor/instruction_catalogue.h"

#include <gtest/gtest.h>

namespace opgrid::editor {
namespace {

TEST(InstructionCatalogueSmoke, HasAllEntries) {
  EXPECT_EQ(InstructionCatalogue().size(), 182u);
  ASSERT_NE(FindCatalogueEntry(0xD, 0xA), nullptr);
  EXPECT_EQ(FindCatalogueEntry(0xD, 0xA)->codeText, ": DA  : ");
}

}  // namespace
}  // namespace opgrid::editor
