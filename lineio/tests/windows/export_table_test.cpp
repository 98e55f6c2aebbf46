// SPDX-License-Identifier: MIT
// The export table of lineio.dll as a caller sees it: the 43 undecorated
// names at their ordinals, nothing under a decorated name, and every function
// removing its own arguments from the stack (__stdcall), which is what callers
// that declare the functions in the system's calling convention rely on.
#include <cstring>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "os.h"

// Pushes `dwords` zero words, calls `function` and returns how far the stack
// pointer moved across the call: 0 when the function removed its arguments
// itself, -4 * dwords when it left them to the caller.
extern "C" int LineioStackDelta(const void *function, int dwords);
__asm__(
    ".text\n"
    ".globl _LineioStackDelta\n"
    "_LineioStackDelta:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 8(%ebp), %eax\n"
    "  movl 12(%ebp), %ecx\n"
    "  movl %esp, %esi\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  pushl $0\n"
    "  decl %ecx\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *%eax\n"
    "  movl %esp, %eax\n"
    "  subl %esi, %eax\n"
    "  movl %esi, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

namespace lineio_test {
namespace {

// The bytes of arguments that a function of this type removes from the stack
// under __stdcall, in 4-byte words.
template <typename Result, typename... Arguments>
constexpr int ArgumentDwords(Result(LINEIO_CALL *)(Arguments...)) {
  return (0 + ... + static_cast<int>((sizeof(Arguments) + 3) / 4));
}

struct ExportRow {
  int ordinal;
  const char *name;
  int dwords;  // of arguments, as the declaration in lineio.h has them
};

// Every entry of the export list.
const ExportRow kExports[] = {
#define LINEIO_EXPORT(ordinal, name, slot, result, parameters) {ordinal, #name, ArgumentDwords(&::name)},
#include "lineio_exports.h"
#undef LINEIO_EXPORT
};

class ExportTableTest : public LibraryTest {};

TEST_F(ExportTableTest, EveryNameSitsAtItsOrdinal) {
  ASSERT_EQ(sizeof kExports / sizeof kExports[0], 43u);
  for (const ExportRow &row : kExports) {
    SCOPED_TRACE(row.name);
    const FARPROC byName = GetProcAddress(module_, row.name);
    const FARPROC byOrdinal =
        GetProcAddress(module_, MAKEINTRESOURCEA(static_cast<WORD>(row.ordinal)));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, byOrdinal) << "ordinal " << row.ordinal;
  }
  EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(44)), nullptr);
  EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(0)), nullptr);
}

TEST_F(ExportTableTest, NoDecoratedOrInternalNames) {
  const char *absent[] = {"_OPENCOM@4", "OPENCOM@4", "_OPENCOM", "DELAY@8", "_DELAY@8",
                          "opencom",    "DllMain",   "DllMain@12", "_DllMain@12"};
  for (const char *name : absent) {
    EXPECT_EQ(GetProcAddress(module_, name), nullptr) << name;
  }
}

// Every function with arguments, called with zeros: the ones without
// arguments cannot tell the two conventions apart. Every call runs on empty
// slots (or, for OPENCOM, opens nothing), so no port is touched.
TEST_F(ExportTableTest, FunctionsRemoveTheirOwnArguments) {
  int called = 0;
  for (const ExportRow &row : kExports) {
    if (row.dwords == 0) continue;
    SCOPED_TRACE(row.name);
    const FARPROC function = GetProcAddress(module_, row.name);
    ASSERT_NE(function, nullptr);
    // A null text opens nothing and sends nothing; DELAY(0.0) returns at once.
    EXPECT_EQ(LineioStackDelta(reinterpret_cast<const void *>(function), row.dwords), 0);
    ++called;
  }
  // OPENCOM to TXD with arguments (8), DELAY, and their eight slot-2 twins.
  EXPECT_EQ(called, 17);
  lib.CLOSECOM();
}

// The operating-system layer copies its settings block to the system's DCB as
// raw bytes; the masks that the core uses for the flag word must therefore be
// the system's bit fields.
TEST(DcbLayout, FlagMasksMatchTheSystemsBitFields) {
  struct FieldRow {
    const char *name;
    void (*set)(DCB &);
    std::uint32_t mask;
  };
  const FieldRow rows[] = {
      {"fBinary", [](DCB &d) { d.fBinary = 1; }, lineio::os::kFBinary},
      {"fParity", [](DCB &d) { d.fParity = 1; }, lineio::os::kFParity},
      {"fOutxCtsFlow", [](DCB &d) { d.fOutxCtsFlow = 1; }, lineio::os::kFOutxCtsFlow},
      {"fOutxDsrFlow", [](DCB &d) { d.fOutxDsrFlow = 1; }, lineio::os::kFOutxDsrFlow},
      {"fDtrControl", [](DCB &d) { d.fDtrControl = 3; }, lineio::os::kFDtrControlMask},
      {"fDsrSensitivity", [](DCB &d) { d.fDsrSensitivity = 1; }, lineio::os::kFDsrSensitivity},
      {"fTXContinueOnXoff", [](DCB &d) { d.fTXContinueOnXoff = 1; }, lineio::os::kFTXContinueOnXoff},
      {"fOutX", [](DCB &d) { d.fOutX = 1; }, lineio::os::kFOutX},
      {"fInX", [](DCB &d) { d.fInX = 1; }, lineio::os::kFInX},
      {"fErrorChar", [](DCB &d) { d.fErrorChar = 1; }, lineio::os::kFErrorChar},
      {"fNull", [](DCB &d) { d.fNull = 1; }, lineio::os::kFNull},
      {"fRtsControl", [](DCB &d) { d.fRtsControl = 3; }, lineio::os::kFRtsControlMask},
      {"fAbortOnError", [](DCB &d) { d.fAbortOnError = 1; }, lineio::os::kFAbortOnError},
  };
  for (const FieldRow &row : rows) {
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    row.set(dcb);
    std::uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const unsigned char *>(&dcb) + 8, sizeof word);
    EXPECT_EQ(word, row.mask) << row.name;
  }
}

}  // namespace
}  // namespace lineio_test
