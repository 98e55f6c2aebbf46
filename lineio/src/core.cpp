// SPDX-License-Identifier: MIT
// The behaviour of the exports, written once over the operating-system layer
// of os.h. The slot-2 functions are entry points over the same code as slot 1.
#include "lineio.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "os.h"
#include "port_name.h"

namespace lineio {
namespace {

// The text of the last string read of a slot. Plain storage (no destructor),
// so that nothing of it runs after the unload notification has freed it.
struct LineBuffer {
  char *data = nullptr;
  std::size_t capacity = 0;
};

struct PortSlot {
  os::Handle handle = 0;
  LineBuffer line;
};

constexpr double kPresetMsPerTick = 0.000838;
constexpr int kSetupTimeoutMs = 10;
constexpr std::uint8_t kCarriageReturn = 13;

PortSlot g_slots[2];
double g_msPerTick = kPresetMsPerTick;
std::int64_t g_timerOrigin = 0;

PortSlot &Slot1() { return g_slots[0]; }
PortSlot &Slot2() { return g_slots[1]; }

void FreeLine(LineBuffer &line) {
  std::free(line.data);
  line.data = nullptr;
  line.capacity = 0;
}

// Grows the buffer to hold at least `needed` bytes; false if memory ran out
// (the buffer then keeps what it had).
bool Reserve(LineBuffer &line, std::size_t needed) {
  if (needed <= line.capacity) return true;
  std::size_t capacity = line.capacity < 64 ? 64 : line.capacity;
  while (capacity < needed) capacity *= 2;
  void *grown = std::realloc(line.data, capacity);
  if (grown == nullptr) return false;
  line.data = static_cast<char *>(grown);
  line.capacity = capacity;
  return true;
}

// ---- Slot operations ------------------------------------------------------

std::int32_t SetTimeouts(PortSlot &slot, std::int32_t t) {
  const auto constant = static_cast<std::uint32_t>(t);
  const os::CommTimeouts timeouts{1, 1, constant, 10, constant};
  return os::SetCommTimeouts(slot.handle, &timeouts);
}

void CloseSlot(PortSlot &slot) {
  os::CloseHandle(slot.handle);
  slot.handle = 0;
}

std::int32_t OpenSlot(PortSlot &slot, const char *mode) {
  if (mode == nullptr) mode = "";
  if (slot.handle != 0) os::CloseHandle(slot.handle);

  // The device is the text before its first ':'. A name that is no port
  // ("COM1abc", "COM0", "NUL") reaches no open at all, so that no text opens
  // a port other than the one it names, a file or another device; the slot is
  // then left failed, as by a port that is missing.
  const int number = ComPortNumber(DeviceNameOf(mode));
  slot.handle = number != 0 ? os::CreateFileA(PortPathOf(number).text) : os::kInvalidHandle;

  os::Dcb dcb{};
  os::GetCommState(slot.handle, &dcb);
  const bool parsed = os::BuildCommDCBA(mode, &dcb) != 0;
  // Only fBinary: every kind of handshake off, DTR and RTS left to DTR/RTS.
  dcb.flags = os::kFBinary;
  const bool applied = parsed && os::SetCommState(slot.handle, &dcb) != 0;
  if (!applied && slot.handle != os::kInvalidHandle) {
    // Settings that were asked for and not applied: the port would otherwise
    // stay held with whatever it had before. It is released again instead.
    CloseSlot(slot);
    return 0;
  }
  SetTimeouts(slot, kSetupTimeoutMs);
  return applied ? 1 : 0;
}

std::int32_t SetBufferSize(PortSlot &slot, std::int32_t size) {
  const auto bytes = static_cast<std::uint32_t>(size);
  return os::SetupComm(slot.handle, bytes, bytes);
}

std::int32_t SendByte(PortSlot &slot, std::int32_t value) {
  const auto byte = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
  std::uint32_t written = 0;
  return os::WriteFile(slot.handle, &byte, 1, &written);
}

std::int32_t ReadByte(PortSlot &slot) {
  std::uint8_t byte = 0;
  std::uint32_t got = 0;
  if (os::ReadFile(slot.handle, &byte, 1, &got) == 0 || got != 1) return -1;
  return byte;
}

void SendString(PortSlot &slot, const char *text) {
  if (text == nullptr) text = "";
  const std::size_t length = std::strlen(text);
  const auto size = static_cast<std::uint32_t>(length > 0xFFFFFFFFu ? 0xFFFFFFFFu : length);
  std::uint32_t written = 0;
  os::WriteFile(slot.handle, text, size, &written);
}

const char *ReadString(PortSlot &slot) {
  LineBuffer &line = slot.line;
  std::size_t size = 0;
  for (;;) {
    const std::int32_t byte = ReadByte(slot);
    if (byte < 0 || byte == kCarriageReturn) break;
    // Room for this byte and the closing zero. Out of memory ends the text
    // here, as a timeout would.
    if (!Reserve(line, size + 2)) break;
    line.data[size++] = static_cast<char>(byte);
  }
  if (!Reserve(line, size + 1)) return "";
  line.data[size] = '\0';
  return line.data;
}

std::int32_t ClearBuffers(PortSlot &slot) {
  os::PurgeComm(slot.handle, os::kPurgeTxClear);
  return os::PurgeComm(slot.handle, os::kPurgeRxClear);
}

// The queue counts of one ClearCommError; zeros if the status cannot be read.
os::ComStat QueueStatus(PortSlot &slot) {
  std::uint32_t errors = 0;
  os::ComStat stat{};
  if (os::ClearCommError(slot.handle, &errors, &stat) == 0) return os::ComStat{};
  return stat;
}

std::int32_t Escape(PortSlot &slot, std::int32_t state, std::uint32_t on, std::uint32_t off) {
  return os::EscapeCommFunction(slot.handle, state != 0 ? on : off);
}

// The modem status word; 0 (every line off) when it cannot be read.
std::uint32_t ModemStatus(PortSlot &slot) {
  std::uint32_t status = 0;
  if (os::GetCommModemStatus(slot.handle, &status) == 0) return 0;
  return status;
}

std::int32_t Line(PortSlot &slot, std::uint32_t bit) { return (ModemStatus(slot) & bit) != 0 ? 1 : 0; }

std::int32_t Inputs(PortSlot &slot) { return static_cast<std::int32_t>((ModemStatus(slot) >> 4) & 0xFu); }

// ---- Clock ----------------------------------------------------------------

// The clock in milliseconds; `counter` gets the raw counter reading.
double ReadClock(std::int64_t &counter) {
  counter = 0;
  os::QueryPerformanceCounter(&counter);
  // The difference wraps as 64-bit two's complement and is taken as signed.
  const auto ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(counter) -
                                               static_cast<std::uint64_t>(g_timerOrigin));
  // Converted to a double and the product rounded to a double, each through
  // memory: on x87 both would otherwise stay in a wider register, and the
  // caller would get an unrounded result.
  const volatile double elapsed = static_cast<double>(ticks);
  const volatile double ms = elapsed * g_msPerTick;
  return ms;
}

double ReadClock() {
  std::int64_t counter = 0;
  return ReadClock(counter);
}

// Sleeps through most of the `ms` milliseconds still to go after the counter
// read `counter`. The ticks come from the clock's present scale, which before
// the first TIMEINIT is the preset one and not the counter's real rate: the
// layer converts them with the real rate.
void SleepMostOf(double ms, std::int64_t counter) {
  const double ticks = ms / g_msPerTick;
  constexpr double kMostTicks = 9.0e18;  // below INT64_MAX, which a double cannot hold exactly
  if (!(ticks >= 1.0)) return;
  os::SleepMostOf(counter, ticks >= kMostTicks ? INT64_MAX : static_cast<std::int64_t>(ticks));
}

// While a wait sleeps, the core serves others, and its caches lose what the
// caller of DELAY will touch first when the wait ends: the code it returns to
// and its stack. Touching them again would cost the caller a few tenths of a
// microsecond right after the deadline, more than the whole end of the spin.
// So the lines are fetched ahead, while the spin still has time to spare.
void WarmCaller(const void *returnAddress, const void *frame) {
  constexpr int kLine = 64;
  const char *code = static_cast<const char *>(returnAddress);
  for (int line = -1; line < 3; ++line) __builtin_prefetch(code + kLine * line, 0, 3);
  // The caller's frames lie above this one; a prefetch never faults, even
  // past the top of the stack.
  const char *stack = static_cast<const char *>(frame);
  for (int line = 0; line < 16; ++line) __builtin_prefetch(stack + kLine * line, 1, 3);
}

}  // namespace

void OnProcessAttach() {
  for (PortSlot &slot : g_slots) {
    slot.handle = 0;
    FreeLine(slot.line);
  }
  g_msPerTick = kPresetMsPerTick;
  g_timerOrigin = 0;
}

void OnProcessDetach() {
  // Both slots: a port left in slot 2 would otherwise stay claimed by the
  // process after the unload, and a new load could never open it again.
  for (PortSlot &slot : g_slots) {
    if (slot.handle != 0) CloseSlot(slot);
    FreeLine(slot.line);
  }
}

}  // namespace lineio

using lineio::Slot1;
using lineio::Slot2;

extern "C" {

LINEIO_API int32_t LINEIO_CALL OPENCOM(const char *mode) { return lineio::OpenSlot(Slot1(), mode); }
LINEIO_API int32_t LINEIO_CALL TIMEOUTS(int32_t t) { return lineio::SetTimeouts(Slot1(), t); }
LINEIO_API int32_t LINEIO_CALL BUFFERSIZE(int32_t size) { return lineio::SetBufferSize(Slot1(), size); }
LINEIO_API void LINEIO_CALL CLOSECOM(void) { lineio::CloseSlot(Slot1()); }
LINEIO_API int32_t LINEIO_CALL SENDBYTE(int32_t value) { return lineio::SendByte(Slot1(), value); }
LINEIO_API int32_t LINEIO_CALL READBYTE(void) { return lineio::ReadByte(Slot1()); }
LINEIO_API void LINEIO_CALL SENDSTRING(const char *text) { lineio::SendString(Slot1(), text); }
LINEIO_API const char *LINEIO_CALL READSTRING(void) { return lineio::ReadString(Slot1()); }
LINEIO_API int32_t LINEIO_CALL CLEARBUFFER(void) { return lineio::ClearBuffers(Slot1()); }
LINEIO_API int32_t LINEIO_CALL INBUFFER(void) {
  return static_cast<int32_t>(lineio::QueueStatus(Slot1()).cbInQue);
}
LINEIO_API int32_t LINEIO_CALL OUTBUFFER(void) {
  return static_cast<int32_t>(lineio::QueueStatus(Slot1()).cbOutQue);
}
LINEIO_API int32_t LINEIO_CALL DTR(int32_t state) {
  return lineio::Escape(Slot1(), state, lineio::os::kSetDtr, lineio::os::kClrDtr);
}
LINEIO_API int32_t LINEIO_CALL RTS(int32_t state) {
  return lineio::Escape(Slot1(), state, lineio::os::kSetRts, lineio::os::kClrRts);
}
LINEIO_API int32_t LINEIO_CALL TXD(int32_t state) {
  return lineio::Escape(Slot1(), state, lineio::os::kSetBreak, lineio::os::kClrBreak);
}
LINEIO_API int32_t LINEIO_CALL CTS(void) { return lineio::Line(Slot1(), lineio::os::kMsCtsOn); }
LINEIO_API int32_t LINEIO_CALL DSR(void) { return lineio::Line(Slot1(), lineio::os::kMsDsrOn); }
LINEIO_API int32_t LINEIO_CALL RI(void) { return lineio::Line(Slot1(), lineio::os::kMsRingOn); }
LINEIO_API int32_t LINEIO_CALL DCD(void) { return lineio::Line(Slot1(), lineio::os::kMsRlsdOn); }
LINEIO_API int32_t LINEIO_CALL INPUTS(void) { return lineio::Inputs(Slot1()); }

LINEIO_API int32_t LINEIO_CALL TIMEINIT(void) {
  std::int64_t frequency = 0;
  lineio::os::QueryPerformanceFrequency(&frequency);
  // Without a usable frequency the clock keeps the scale it had.
  if (frequency > 0) lineio::g_msPerTick = 1000.0 / static_cast<double>(frequency);
  std::int64_t counter = 0;
  const int32_t result = lineio::os::QueryPerformanceCounter(&counter);
  lineio::g_timerOrigin = counter;
  return result;
}
LINEIO_API double LINEIO_CALL TIMEREAD(void) { return lineio::ReadClock(); }
LINEIO_API void LINEIO_CALL DELAY(double ms) {
  const double start = lineio::ReadClock();
  std::int64_t counter = 0;
  double now = lineio::ReadClock(counter);
  // A NaN anywhere makes the comparison false and ends the wait.
  if (!(start + ms > now)) return;
  // Asleep for most of the wait, then spinning on the clock to its end.
  lineio::SleepMostOf(start + ms - now, counter);
  lineio::WarmCaller(__builtin_return_address(0), __builtin_frame_address(0));
  do {
    now = lineio::ReadClock();
  } while (start + ms > now);
}
LINEIO_API int32_t LINEIO_CALL REALTIME(void) {
  return lineio::os::SetPriorityClassOfCurrentProcess(lineio::os::kRealtimePriorityClass);
}
LINEIO_API int32_t LINEIO_CALL NORMALTIME(void) {
  return lineio::os::SetPriorityClassOfCurrentProcess(lineio::os::kNormalPriorityClass);
}

LINEIO_API int32_t LINEIO_CALL OPENCOM2(const char *mode) { return lineio::OpenSlot(Slot2(), mode); }
LINEIO_API int32_t LINEIO_CALL TIMEOUTS2(int32_t t) { return lineio::SetTimeouts(Slot2(), t); }
LINEIO_API int32_t LINEIO_CALL BUFFERSIZE2(int32_t size) { return lineio::SetBufferSize(Slot2(), size); }
LINEIO_API void LINEIO_CALL CLOSECOM2(void) { lineio::CloseSlot(Slot2()); }
LINEIO_API int32_t LINEIO_CALL SENDBYTE2(int32_t value) { return lineio::SendByte(Slot2(), value); }
LINEIO_API int32_t LINEIO_CALL READBYTE2(void) { return lineio::ReadByte(Slot2()); }
LINEIO_API void LINEIO_CALL SENDSTRING2(const char *text) { lineio::SendString(Slot2(), text); }
LINEIO_API const char *LINEIO_CALL READSTRING2(void) { return lineio::ReadString(Slot2()); }
LINEIO_API int32_t LINEIO_CALL CLEARBUFFER2(void) { return lineio::ClearBuffers(Slot2()); }
LINEIO_API int32_t LINEIO_CALL INBUFFER2(void) {
  return static_cast<int32_t>(lineio::QueueStatus(Slot2()).cbInQue);
}
LINEIO_API int32_t LINEIO_CALL OUTBUFFER2(void) {
  return static_cast<int32_t>(lineio::QueueStatus(Slot2()).cbOutQue);
}
LINEIO_API int32_t LINEIO_CALL DTR2(int32_t state) {
  return lineio::Escape(Slot2(), state, lineio::os::kSetDtr, lineio::os::kClrDtr);
}
LINEIO_API int32_t LINEIO_CALL RTS2(int32_t state) {
  return lineio::Escape(Slot2(), state, lineio::os::kSetRts, lineio::os::kClrRts);
}
LINEIO_API int32_t LINEIO_CALL TXD2(int32_t state) {
  return lineio::Escape(Slot2(), state, lineio::os::kSetBreak, lineio::os::kClrBreak);
}
LINEIO_API int32_t LINEIO_CALL CTS2(void) { return lineio::Line(Slot2(), lineio::os::kMsCtsOn); }
LINEIO_API int32_t LINEIO_CALL DSR2(void) { return lineio::Line(Slot2(), lineio::os::kMsDsrOn); }
LINEIO_API int32_t LINEIO_CALL RI2(void) { return lineio::Line(Slot2(), lineio::os::kMsRingOn); }
LINEIO_API int32_t LINEIO_CALL DCD2(void) { return lineio::Line(Slot2(), lineio::os::kMsRlsdOn); }
LINEIO_API int32_t LINEIO_CALL INPUTS2(void) { return lineio::Inputs(Slot2()); }

}  // extern "C"
