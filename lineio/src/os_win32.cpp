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

// How long before the end of a wait its sleep ends; DELAY spins the rest.
// Measured with bench_lineio's "sleep" rows under Wine 8.0 on a shared
// 15-core Linux machine, the only Windows the tests run on, three runs: the
// high-resolution timer woke 0.2 to 0.6 ms late at the median in waits of
// 10 ms, 0.8 to 1.5 ms in waits of 100 ms and 1 s, and 1.8 ms late at most
// but for one run's p99 of 3.4 ms at 10 ms. 2 ms covers that; on Windows
// itself such a timer wakes sooner, and DELAY spins a little longer.
constexpr std::int64_t kSleepMarginUs = 2000;

using CreateTimerFunction = HANDLE(WINAPI *)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD);

HANDLE CreateHighResolutionTimer(CreateTimerFunction create) {
  return create(nullptr, nullptr, kHighResolutionTimer, TIMER_MODIFY_STATE | SYNCHRONIZE);
}

// CreateWaitableTimerExW where the system makes high-resolution timers with
// it, else null (then every wait is spun whole, as fine as ever). Looked up
// at the first sleep, at run time, so that the library still loads on a
// system without it and imports nothing but kernel32. Plain atomics rather
// than a function's static: that links the C++ runtime's guard into the DLL,
// and with it every load leaves a handle open after the unload (the unload
// tests see it).
std::atomic<bool> g_timerLookedUp{false};
std::atomic<CreateTimerFunction> g_createTimer{nullptr};

CreateTimerFunction HighResolutionTimers() {
  if (g_timerLookedUp.load(std::memory_order_acquire)) return g_createTimer.load(std::memory_order_relaxed);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const auto found = kernel == nullptr ? nullptr
                                       : reinterpret_cast<CreateTimerFunction>(reinterpret_cast<void *>(
                                             ::GetProcAddress(kernel, "CreateWaitableTimerExW")));
  const HANDLE probe = found == nullptr ? nullptr : CreateHighResolutionTimer(found);
  if (probe != nullptr) ::CloseHandle(probe);
  const CreateTimerFunction create = probe != nullptr ? found : nullptr;
  g_createTimer.store(create, std::memory_order_relaxed);
  g_timerLookedUp.store(true, std::memory_order_release);
  return create;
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
  const CreateTimerFunction create = HighResolutionTimers();
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  if (create == nullptr || !::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 ||
      !::QueryPerformanceCounter(&now)) {
    return;
  }
  const std::int64_t margin = frequency.QuadPart * kSleepMarginUs / kMicrosecondsPerSecond;
  const std::int64_t elapsed =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(now.QuadPart) - static_cast<std::uint64_t>(from));
  if (elapsed < 0 || ticks - elapsed <= margin) return;
  // The time is given relative to now: an absolute one would count in the
  // system's wall-clock time, which can be set meanwhile.
  const std::int64_t hundredNs = HundredNsOf(ticks - elapsed - margin, frequency.QuadPart);
  const HANDLE timer = hundredNs > 0 ? CreateHighResolutionTimer(create) : nullptr;
  if (timer == nullptr) return;
  LARGE_INTEGER due;
  due.QuadPart = -hundredNs;  // negative: relative
  if (::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) ::WaitForSingleObject(timer, INFINITE);
  ::CloseHandle(timer);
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
