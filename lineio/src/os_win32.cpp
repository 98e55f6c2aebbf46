// SPDX-License-Identifier: MIT
// The operating-system layer on Windows: each function is the Win32 call of
// the same name (the open reaches the system for the port names COM1 to
// COM255 only). The layer's structures are laid out as the system's own and are
// converted as whole objects (std::bit_cast), since the flag words of DCB and
// COMSTAT are bit fields that cannot be copied member by member.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "os.h"
#include "port_name.h"
#include "sleep_margin.h"

namespace lineio::os {
namespace {

static_assert(sizeof(Handle) == sizeof(HANDLE), "a handle must fit the layer's handle exactly");

static_assert(sizeof(Dcb) == sizeof(DCB));
static_assert(offsetof(Dcb, DCBlength) == offsetof(DCB, DCBlength));
static_assert(offsetof(Dcb, BaudRate) == offsetof(DCB, BaudRate));
static_assert(offsetof(Dcb, flags) == 8);  // the bit fields fBinary ... fDummy2
static_assert(offsetof(Dcb, wReserved) == offsetof(DCB, wReserved));
static_assert(offsetof(Dcb, XonLim) == offsetof(DCB, XonLim));
static_assert(offsetof(Dcb, XoffLim) == offsetof(DCB, XoffLim));
static_assert(offsetof(Dcb, ByteSize) == offsetof(DCB, ByteSize));
static_assert(offsetof(Dcb, Parity) == offsetof(DCB, Parity));
static_assert(offsetof(Dcb, StopBits) == offsetof(DCB, StopBits));
static_assert(offsetof(Dcb, XonChar) == offsetof(DCB, XonChar));
static_assert(offsetof(Dcb, XoffChar) == offsetof(DCB, XoffChar));
static_assert(offsetof(Dcb, ErrorChar) == offsetof(DCB, ErrorChar));
static_assert(offsetof(Dcb, EofChar) == offsetof(DCB, EofChar));
static_assert(offsetof(Dcb, EvtChar) == offsetof(DCB, EvtChar));
static_assert(offsetof(Dcb, wReserved1) == offsetof(DCB, wReserved1));

static_assert(sizeof(CommTimeouts) == sizeof(COMMTIMEOUTS));
static_assert(offsetof(CommTimeouts, ReadIntervalTimeout) == offsetof(COMMTIMEOUTS, ReadIntervalTimeout));
static_assert(offsetof(CommTimeouts, ReadTotalTimeoutMultiplier) ==
              offsetof(COMMTIMEOUTS, ReadTotalTimeoutMultiplier));
static_assert(offsetof(CommTimeouts, ReadTotalTimeoutConstant) ==
              offsetof(COMMTIMEOUTS, ReadTotalTimeoutConstant));
static_assert(offsetof(CommTimeouts, WriteTotalTimeoutMultiplier) ==
              offsetof(COMMTIMEOUTS, WriteTotalTimeoutMultiplier));
static_assert(offsetof(CommTimeouts, WriteTotalTimeoutConstant) ==
              offsetof(COMMTIMEOUTS, WriteTotalTimeoutConstant));

static_assert(sizeof(ComStat) == sizeof(COMSTAT));
static_assert(offsetof(ComStat, cbInQue) == offsetof(COMSTAT, cbInQue));
static_assert(offsetof(ComStat, cbOutQue) == offsetof(COMSTAT, cbOutQue));

static_assert(kPurgeTxAbort == PURGE_TXABORT && kPurgeRxAbort == PURGE_RXABORT &&
              kPurgeTxClear == PURGE_TXCLEAR && kPurgeRxClear == PURGE_RXCLEAR);
static_assert(kSetRts == SETRTS && kClrRts == CLRRTS && kSetDtr == SETDTR && kClrDtr == CLRDTR &&
              kSetBreak == SETBREAK && kClrBreak == CLRBREAK);
static_assert(kMsCtsOn == MS_CTS_ON && kMsDsrOn == MS_DSR_ON && kMsRingOn == MS_RING_ON &&
              kMsRlsdOn == MS_RLSD_ON);
static_assert(kControlDisable == DTR_CONTROL_DISABLE && kControlEnable == DTR_CONTROL_ENABLE &&
              kControlHandshake == DTR_CONTROL_HANDSHAKE && kControlDisable == RTS_CONTROL_DISABLE &&
              kControlEnable == RTS_CONTROL_ENABLE && kControlHandshake == RTS_CONTROL_HANDSHAKE &&
              kRtsControlToggle == RTS_CONTROL_TOGGLE);
static_assert(kNormalPriorityClass == NORMAL_PRIORITY_CLASS &&
              kRealtimePriorityClass == REALTIME_PRIORITY_CLASS);

HANDLE ToSystem(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

DCB ToSystem(const Dcb &dcb) { return std::bit_cast<DCB>(dcb); }

void FromSystem(const DCB &system, Dcb *dcb) { *dcb = std::bit_cast<Dcb>(system); }

}  // namespace

Handle CreateFileA(const char *name) {
  // Only a port name reaches the system's open, and always in the device
  // namespace: "COMn" alone names a port for n up to 9 only, and any other
  // text would name a file in the current folder or another device (NUL, CON,
  // LPT1, ...), which a port slot must never open for writing.
  const int number = name != nullptr ? ComPortNumber(name) : 0;
  if (number == 0) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return kInvalidHandle;
  }
  const HANDLE handle = ::CreateFileA(PortPathOf(number, "\\\\.\\").text, GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kInvalidHandle;
  return reinterpret_cast<Handle>(handle);
}

int CloseHandle(Handle handle) { return ::CloseHandle(ToSystem(handle)); }

int GetCommState(Handle handle, Dcb *dcb) {
  DCB system = ToSystem(*dcb);
  const BOOL ok = ::GetCommState(ToSystem(handle), &system);
  FromSystem(system, dcb);
  return ok;
}

int BuildCommDCBA(const char *mode, Dcb *dcb) {
  // The system's parser leaves the block as it was when it rejects the text.
  DCB system = ToSystem(*dcb);
  const BOOL ok = ::BuildCommDCBA(mode, &system);
  FromSystem(system, dcb);
  return ok;
}

int SetCommState(Handle handle, const Dcb *dcb) {
  DCB system = ToSystem(*dcb);
  return ::SetCommState(ToSystem(handle), &system);
}

int SetCommTimeouts(Handle handle, const CommTimeouts *timeouts) {
  COMMTIMEOUTS system = std::bit_cast<COMMTIMEOUTS>(*timeouts);
  return ::SetCommTimeouts(ToSystem(handle), &system);
}

int SetupComm(Handle handle, std::uint32_t inQueue, std::uint32_t outQueue) {
  return ::SetupComm(ToSystem(handle), inQueue, outQueue);
}

int PurgeComm(Handle handle, std::uint32_t flags) { return ::PurgeComm(ToSystem(handle), flags); }

int ClearCommError(Handle handle, std::uint32_t *errors, ComStat *stat) {
  DWORD systemErrors = 0;
  COMSTAT systemStat = std::bit_cast<COMSTAT>(ComStat{});
  const BOOL ok = ::ClearCommError(ToSystem(handle), &systemErrors, &systemStat);
  *errors = systemErrors;
  *stat = std::bit_cast<ComStat>(systemStat);
  return ok;
}

int ReadFile(Handle handle, void *buffer, std::uint32_t size, std::uint32_t *read) {
  DWORD count = 0;
  const BOOL ok = ::ReadFile(ToSystem(handle), buffer, size, &count, nullptr);
  *read = count;
  return ok;
}

int WriteFile(Handle handle, const void *buffer, std::uint32_t size, std::uint32_t *written) {
  DWORD count = 0;
  const BOOL ok = ::WriteFile(ToSystem(handle), buffer, size, &count, nullptr);
  *written = count;
  return ok;
}

int EscapeCommFunction(Handle handle, std::uint32_t function) {
  return ::EscapeCommFunction(ToSystem(handle), function);
}

int GetCommModemStatus(Handle handle, std::uint32_t *status) {
  DWORD word = 0;
  const BOOL ok = ::GetCommModemStatus(ToSystem(handle), &word);
  *status = word;
  return ok;
}

int QueryPerformanceFrequency(std::int64_t *frequency) {
  LARGE_INTEGER value;
  value.QuadPart = 0;
  const BOOL ok = ::QueryPerformanceFrequency(&value);
  *frequency = value.QuadPart;
  return ok;
}

int QueryPerformanceCounter(std::int64_t *counter) {
  LARGE_INTEGER value;
  value.QuadPart = 0;
  const BOOL ok = ::QueryPerformanceCounter(&value);
  *counter = value.QuadPart;
  return ok;
}

namespace {

// Windows 10 (1803) and later make timers with this flag as fine as the
// performance counter; older systems refuse the flag.
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr std::int64_t kHundredNsPerSecond = 10000000;
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

using CreateTimerFunction = HANDLE(WINAPI *)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD);
using DelayExecutionFunction = LONG(WINAPI *)(BOOLEAN alertable, const LARGE_INTEGER *interval);

// How this system sleeps through most of a wait, found on the first sleep.
// - A high-resolution waitable timer on Windows: NtDelayExecution and Sleep
//   there end only on a tick of the system timer (1 to 15.6 ms), far too
//   coarse for a margin.
// - Under Wine, NtDelayExecution: it is the host's own timed sleep and wakes
//   about 0.1 ms late, while a waitable timer is an object of the Wine server
//   that wakes 0.2 to 0.6 ms late, and much later when every core is busy,
//   because the server process must be scheduled first.
// - Neither: the caller spins the whole wait, as fine as ever.
enum SleepWay : int { kSleepUnknown, kSleepTimer, kSleepDelayExecution, kSleepNone };
std::atomic<int> g_sleepWay{kSleepUnknown};
// The function that sleeps, looked up once with the way.
std::atomic<DelayExecutionFunction> g_delayExecution{nullptr};
std::atomic<CreateTimerFunction> g_createTimer{nullptr};
// Each thread learns for itself: how late it wakes depends on its priority
// and on what else runs where it is scheduled. The margin is in counter
// ticks, 0 until the thread's first sleep knows the counter's rate.
thread_local SleepState t_sleep;

// The functions are looked up at run time, so that the library still loads
// on a system without them and imports nothing but kernel32.
template <typename Function>
Function Lookup(const wchar_t *module, const char *name) {
  const HMODULE handle = ::GetModuleHandleW(module);
  return handle == nullptr ? nullptr
                           : reinterpret_cast<Function>(reinterpret_cast<void *>(::GetProcAddress(handle, name)));
}

HANDLE CreateHighResolutionTimer(CreateTimerFunction create) {
  return create(nullptr, nullptr, kHighResolutionTimer, TIMER_MODIFY_STATE | SYNCHRONIZE);
}

SleepWay FindSleepWay() {
  // Wine's ntdll names itself with an export of its own.
  const auto delay = Lookup<DelayExecutionFunction>(L"ntdll.dll", "NtDelayExecution");
  if (delay != nullptr && Lookup<void *>(L"ntdll.dll", "wine_get_version") != nullptr) {
    g_delayExecution.store(delay);
    return kSleepDelayExecution;
  }
  const auto create = Lookup<CreateTimerFunction>(L"kernel32.dll", "CreateWaitableTimerExW");
  const HANDLE probe = create == nullptr ? nullptr : CreateHighResolutionTimer(create);
  if (probe == nullptr) return kSleepNone;
  ::CloseHandle(probe);
  g_createTimer.store(create);
  return kSleepTimer;
}

// Sleeps for `hundredNs` (more than 0) in the way of this system; false if it
// could not.
bool SleepFor(SleepWay way, std::int64_t hundredNs) {
  LARGE_INTEGER due;
  due.QuadPart = -hundredNs;  // negative: relative to now
  if (way == kSleepDelayExecution) return g_delayExecution.load()(FALSE, &due) >= 0;
  const HANDLE timer = CreateHighResolutionTimer(g_createTimer.load());
  if (timer == nullptr) return false;
  const bool slept = ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
                     ::WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
  ::CloseHandle(timer);
  return slept;
}

// `ticks` of a counter running at `frequency`, in the timer's 100 ns units
// (rounded down, so that the timer never runs longer than asked).
std::int64_t HundredNsOf(std::int64_t ticks, std::int64_t frequency) {
  const std::int64_t seconds = ticks / frequency;
  if (seconds >= INT64_MAX / kHundredNsPerSecond - 1) return INT64_MAX;
  return seconds * kHundredNsPerSecond + (ticks % frequency) * kHundredNsPerSecond / frequency;
}

}  // namespace

void SleepMostOf(std::int64_t from, std::int64_t ticks) {
  if (ticks <= 0) return;
  int way = g_sleepWay.load(std::memory_order_acquire);
  if (way == kSleepUnknown) {
    way = FindSleepWay();
    g_sleepWay.store(way, std::memory_order_release);
  }
  if (way == kSleepNone || !MaySleep(t_sleep)) return;  // the caller spins, as exact as ever
  LARGE_INTEGER frequency;
  if (!::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return;
  // Either sleep wakes well within a millisecond; the first wait wakes 1 ms
  // early, and the margin then follows what is seen, from 50 us up to its
  // ceiling, which is also the longest a wait ever spins. Under Wine that is
  // 1 ms: Linux takes the core from a thread that has woken and then spins
  // for more than a few milliseconds while others wait for it, and such a
  // wait ends late by their turn. A wake-up that late is rare there and
  // cannot be helped by spinning longer.
  const std::int64_t perSecond = frequency.QuadPart;
  const std::int64_t ceilingUs = way == kSleepDelayExecution ? 1000 : 4000;
  const MarginBounds bounds{perSecond * 50 / kMicrosecondsPerSecond, perSecond * ceilingUs / kMicrosecondsPerSecond};
  if (t_sleep.margin == 0) t_sleep.margin = perSecond / 1000;
  // The host's sleep under Wine is select(), which Linux lets end late by a
  // thousandth of its length: a second of sleep may wake a millisecond late.
  // A sleep is asked that much shorter. A long one stops a further 20 ms
  // early, and a last sleep of its own ends the wait: its lateness is the
  // fixed one that the margin is learnt from. That last sleep is kept long,
  // because with every core busy a thread that sleeps again briefly right
  // after waking wakes milliseconds late: it has not yet earned its turn.
  const bool proportionalSlack = way == kSleepDelayExecution;
  const std::int64_t rest = perSecond / 50;
  constexpr int kMostSleeps = 4;
  for (int round = 0; round < kMostSleeps; ++round) {
    LARGE_INTEGER now;
    if (!::QueryPerformanceCounter(&now)) return;
    const std::int64_t elapsed =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(now.QuadPart) - static_cast<std::uint64_t>(from));
    if (elapsed < 0 || elapsed >= ticks) return;
    const std::int64_t sleep = SleepTicks(ticks - elapsed, t_sleep.margin);
    if (sleep <= bounds.floor) return;
    const std::int64_t allowance = proportionalSlack ? sleep / 1000 : 0;
    const bool last = allowance <= bounds.floor;
    const std::int64_t asked = last ? sleep - allowance : sleep - allowance - rest;
    const std::int64_t hundredNs = HundredNsOf(asked, perSecond);
    if (hundredNs <= 0 || !SleepFor(static_cast<SleepWay>(way), hundredNs)) return;
    LARGE_INTEGER woke;
    if (!::QueryPerformanceCounter(&woke)) return;
    if (last) {
      AfterWakeUp(t_sleep, woke.QuadPart - (now.QuadPart + asked), bounds);
      return;
    }
    // A long sleep that overran even what was left for the last one.
    if (woke.QuadPart > now.QuadPart + sleep) AfterWakeUp(t_sleep, woke.QuadPart - (now.QuadPart + sleep), bounds);
  }
}

int SetPriorityClassOfCurrentProcess(std::uint32_t priorityClass) {
  return ::SetPriorityClass(::GetCurrentProcess(), priorityClass);
}

}  // namespace lineio::os

// Load and unload. Thread attach and detach leave the library alone.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      lineio::OnProcessAttach();
      break;
    case DLL_PROCESS_DETACH:
      lineio::OnProcessDetach();
      break;
    default:
      break;
  }
  return TRUE;
}
