// SPDX-License-Identifier: MIT
// The behaviour of the exports over the operating-system layer of os.h. Each
// port function is written once for both slots, and the exports of both
// slots come from one expansion of the export list (at the end).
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

// ---- The exports ------------------------------------------------------------

// What each port function does with its slot, once for both slots. The
// expansion of the export list below defines every slot-1 export and its
// slot-2 twin, the same name with the suffix 2, from these lines; the build
// checks that the list holds each twin with the same result and parameters,
// and lineio.h declares both from the list, so a definition that strayed from
// it would not compile. Each line names its parameter as the list does.
#define LINEIO_ON_SLOT_OPENCOM(slot) lineio::OpenSlot(slot, mode)
#define LINEIO_ON_SLOT_TIMEOUTS(slot) lineio::SetTimeouts(slot, t)
#define LINEIO_ON_SLOT_BUFFERSIZE(slot) lineio::SetBufferSize(slot, size)
#define LINEIO_ON_SLOT_CLOSECOM(slot) lineio::CloseSlot(slot)
#define LINEIO_ON_SLOT_SENDBYTE(slot) lineio::SendByte(slot, value)
#define LINEIO_ON_SLOT_READBYTE(slot) lineio::ReadByte(slot)
#define LINEIO_ON_SLOT_SENDSTRING(slot) lineio::SendString(slot, text)
#define LINEIO_ON_SLOT_READSTRING(slot) lineio::ReadString(slot)
#define LINEIO_ON_SLOT_CLEARBUFFER(slot) lineio::ClearBuffers(slot)
#define LINEIO_ON_SLOT_INBUFFER(slot) static_cast<int32_t>(lineio::QueueStatus(slot).cbInQue)
#define LINEIO_ON_SLOT_OUTBUFFER(slot) static_cast<int32_t>(lineio::QueueStatus(slot).cbOutQue)
#define LINEIO_ON_SLOT_DTR(slot) lineio::Escape(slot, state, lineio::os::kSetDtr, lineio::os::kClrDtr)
#define LINEIO_ON_SLOT_RTS(slot) lineio::Escape(slot, state, lineio::os::kSetRts, lineio::os::kClrRts)
#define LINEIO_ON_SLOT_TXD(slot) lineio::Escape(slot, state, lineio::os::kSetBreak, lineio::os::kClrBreak)
#define LINEIO_ON_SLOT_CTS(slot) lineio::Line(slot, lineio::os::kMsCtsOn)
#define LINEIO_ON_SLOT_DSR(slot) lineio::Line(slot, lineio::os::kMsDsrOn)
#define LINEIO_ON_SLOT_RI(slot) lineio::Line(slot, lineio::os::kMsRingOn)
#define LINEIO_ON_SLOT_DCD(slot) lineio::Line(slot, lineio::os::kMsRlsdOn)
#define LINEIO_ON_SLOT_INPUTS(slot) lineio::Inputs(slot)

// By the slot column of the list: slot-1 entries define both exports; slot-2
// entries come with their twins; the timing functions follow by hand.
#define LINEIO_EXPORT(ordinal, name, slot, result, parameters) LINEIO_DEFINE_SLOT_##slot(name, result, parameters)
#define LINEIO_DEFINE_SLOT_0(name, result, parameters)
#define LINEIO_DEFINE_SLOT_1(name, result, parameters)                                                \
  LINEIO_API result LINEIO_CALL name parameters { return LINEIO_ON_SLOT_##name(lineio::g_slots[0]); }    \
  LINEIO_API result LINEIO_CALL name##2 parameters { return LINEIO_ON_SLOT_##name(lineio::g_slots[1]); }
#define LINEIO_DEFINE_SLOT_2(name, result, parameters)

extern "C" {

#include "lineio_exports.h"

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
  // Asleep until shortly before the end, then spinning on the clock to it.
  lineio::SleepMostOf(start + ms - now, counter);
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

}  // extern "C"

#undef LINEIO_EXPORT
#undef LINEIO_DEFINE_SLOT_0
#undef LINEIO_DEFINE_SLOT_1
#undef LINEIO_DEFINE_SLOT_2
