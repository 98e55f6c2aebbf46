// SPDX-License-Identifier: MIT
#include "fake_os.h"

#include <cstdio>

#include "mode_text.h"

namespace fakeos {

// One shared World is the whole state behind this fake, and it lives until the process ends. A
// test sets it up with Reset, opens a port for a handle, and each later call finds its port
// through that handle. Most calls write their log entry first, then look up the port and the
// forced failures, so a call that fails still shows in the log. Calls that change output lines
// pass the new levels on to the wired port, and readings, sleeps and empty reads move the one
// counter.
World &W() {
  static World world;
  return world;
}

// Replacing the whole World also restarts the handle numbers and clears forced failures, the log
// and wiring. References or pointers to ports taken earlier are dead afterwards.
void Reset() {
  W() = World{};
  for (const char *name : {"COM1", "COM2"}) {
    Port port;
    port.state.BaudRate = 9600;
    port.state.ByteSize = 8;
    port.state.flags = 0x3011;  // as a port might be left: DTR and RTS control enabled
    port.state.XonChar = 0x11;
    port.state.XoffChar = 0x13;
    port.state.XonLim = 2048;
    port.state.XoffLim = 512;
    W().ports[name] = port;
  }
}

Port *PortOf(lineio::os::Handle handle) {
  const auto it = W().handles.find(handle);
  // Zero, the failure value and a closed handle all end here, which is how the calls below reject
  // them without separate checks.
  if (it == W().handles.end()) return nullptr;
  return &W().ports[it->second];
}

std::vector<std::string> Calls(const std::string &prefix) {
  std::vector<std::string> out;
  for (const std::string &entry : W().log) {
    // rfind from position 0 compares the start of the entry only. A short prefix can match several
    // functions: "SetComm" returns the SetCommState and the SetCommTimeouts entries.
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
  }
  return out;
}

std::string HandleName(lineio::os::Handle handle) {
  if (handle == 0) return "h0";
  if (handle == lineio::os::kInvalidHandle) return "hX";
  // Handles count up from 0x100, so 0x100 - 0xFF gives "h1" and 0x101 gives "h2". A different
  // starting value for nextHandle needs this offset changed with it.
  return "h" + std::to_string(handle - 0xFF);
}

}  // namespace fakeos

namespace lineio::os {
namespace {

using fakeos::W;

void Log(const std::string &entry) { W().log.push_back(entry); }
// The name must be exactly the string a call passes here, without arguments.
bool Fails(const char *function) { return W().failing.count(function) != 0; }

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

// Shows the port's output lines on the status inputs of the port it is
// wired to, if any.
void Reflect(const fakeos::Port &port) {
  // Leaving early keeps the modemStatus a test has set by hand on an unwired setup.
  if (port.wiredTo.empty()) return;
  fakeos::Port &to = W().ports[port.wiredTo];
  // Only the three wired inputs are rebuilt; other status bits, such as ring, keep their value.
  // With a loop plug `to` is the port itself, which works because dtr and rts are only read here.
  to.modemStatus &= ~(kMsCtsOn | kMsDsrOn | kMsRlsdOn);
  if (port.rts) to.modemStatus |= kMsCtsOn;
  if (port.dtr) to.modemStatus |= kMsDsrOn | kMsRlsdOn;
}

// The level a DTR or RTS control code drives its line to: on for enable and
// handshake (ready to receive), off for disable and for RTS toggle at rest.
bool ControlledLevel(std::uint32_t control) {
  return control == kControlEnable || control == kControlHandshake;
}

// Drives DTR and RTS as the port's settings say, and shows them at the far end.
void DriveLines(fakeos::Port &port) {
  port.dtr = ControlledLevel(ControlOf(port.state.flags, kDtrControlShift));
  port.rts = ControlledLevel(ControlOf(port.state.flags, kRtsControlShift));
  Reflect(port);
}

std::string DcbText(const Dcb &d) {
  char text[200];
  std::snprintf(text, sizeof text,
                "len=%u baud=%u flags=0x%X xonlim=%u xofflim=%u size=%u parity=%u stop=%u xon=%d xoff=%d "
                "err=%d eof=%d evt=%d",
                static_cast<unsigned>(d.DCBlength), static_cast<unsigned>(d.BaudRate),
                static_cast<unsigned>(d.flags), static_cast<unsigned>(d.XonLim), static_cast<unsigned>(d.XoffLim),
                static_cast<unsigned>(d.ByteSize), static_cast<unsigned>(d.Parity),
                static_cast<unsigned>(d.StopBits), d.XonChar, d.XoffChar, d.ErrorChar, d.EofChar, d.EvtChar);
  return text;
}

}  // namespace

Handle CreateFileA(const char *name) {
  Log(std::string("CreateFileA(") + name + ")");
  const auto it = W().ports.find(name);
  // A held port refuses a second open until CloseHandle frees it. Using find above keeps an
  // unknown name from being created as a new port.
  if (Fails("CreateFileA") || it == W().ports.end() || it->second.held) return kInvalidHandle;
  it->second.held = true;
  // An open drives the lines as the port's settings say.
  DriveLines(it->second);
  // Numbers are not reused before the next Reset, so a stale handle cannot reach a port that was
  // opened again.
  const Handle handle = W().nextHandle++;
  W().handles[handle] = name;
  return handle;
}

int CloseHandle(Handle handle) {
  Log("CloseHandle(" + fakeos::HandleName(handle) + ")");
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr) return 0;
  // Only the hold and the lines change at a close. Settings, timeouts and queued bytes stay for
  // the next open.
  port->held = false;
  // A closed port drives no line.
  port->dtr = false;
  port->rts = false;
  Reflect(*port);
  W().handles.erase(handle);
  return 1;
}

int GetCommState(Handle handle, Dcb *dcb) {
  Log("GetCommState(" + fakeos::HandleName(handle) + ")");
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr || Fails("GetCommState")) return 0;
  *dcb = port->state;
  return 1;
}

int BuildCommDCBA(const char *mode, Dcb *dcb) {
  Log(std::string("BuildCommDCBA(") + mode + ")");
  // The result depends on the parser alone; the set of forced failures is not consulted.
  return lineio::modetext::Parse(mode, *dcb) ? 1 : 0;
}

int SetCommState(Handle handle, const Dcb *dcb) {
  // The settings are read for the log before the handle is checked, so dcb must be valid even when
  // the call is going to fail.
  Log("SetCommState(" + fakeos::HandleName(handle) + ", " + DcbText(*dcb) + ")");
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr || Fails("SetCommState")) return 0;
  port->state = *dcb;
  // New settings override line levels left by EscapeCommFunction, while a break stays as it was.
  DriveLines(*port);
  return 1;
}

int SetCommTimeouts(Handle handle, const CommTimeouts *t) {
  Log("SetCommTimeouts(" + fakeos::HandleName(handle) + ", " + std::to_string(t->ReadIntervalTimeout) + " " +
      std::to_string(t->ReadTotalTimeoutMultiplier) + " " + std::to_string(t->ReadTotalTimeoutConstant) + " " +
      std::to_string(t->WriteTotalTimeoutMultiplier) + " " + std::to_string(t->WriteTotalTimeoutConstant) + ")");
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr || Fails("SetCommTimeouts")) return 0;
  port->timeouts = *t;
  return 1;
}

int SetupComm(Handle handle, std::uint32_t inQueue, std::uint32_t outQueue) {
  Log("SetupComm(" + fakeos::HandleName(handle) + ", " + std::to_string(inQueue) + ", " + std::to_string(outQueue) +
      ")");
  // The queue sizes are only logged; neither queue of the port is limited by them.
  return fakeos::PortOf(handle) != nullptr && !Fails("SetupComm") ? 1 : 0;
}

int PurgeComm(Handle handle, std::uint32_t flags) {
  Log("PurgeComm(" + fakeos::HandleName(handle) + ", " + Hex(flags) + ")");
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr || Fails("PurgeComm")) return 0;
  // Other flag bits show in the log but have no effect.
  if ((flags & kPurgeRxClear) != 0) port->incoming.clear();
  if ((flags & kPurgeTxClear) != 0) port->outQueue = 0;
  return 1;
}

int ClearCommError(Handle handle, std::uint32_t *errors, ComStat *stat) {
  Log("ClearCommError(" + fakeos::HandleName(handle) + ")");
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr || Fails("ClearCommError")) return 0;
  *errors = 0;
  stat->flags = 0;
  stat->cbInQue = static_cast<std::uint32_t>(port->incoming.size());
  stat->cbOutQue = port->outQueue;
  return 1;
}

int ReadFile(Handle handle, void *buffer, std::uint32_t size, std::uint32_t *read) {
  Log("ReadFile(" + fakeos::HandleName(handle) + ", " + std::to_string(size) + ")");
  *read = 0;
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr || Fails("ReadFile")) return 0;
  auto *bytes = static_cast<std::uint8_t *>(buffer);
  // Bytes already queued are delivered at once, even if fewer than asked for, and take no time on
  // the clock.
  while (*read < size && !port->incoming.empty()) {
    bytes[(*read)++] = port->incoming.front();
    port->incoming.pop_front();
  }
  if (*read == 0) {
    // Nothing came: the call takes its total timeout on the fake's clock.
    const std::uint64_t ms = static_cast<std::uint64_t>(port->timeouts.ReadTotalTimeoutMultiplier) * size +
                             port->timeouts.ReadTotalTimeoutConstant;
    // Milliseconds become ticks, rounded down: a constant of 500 with multiplier 0 at 131072 ticks
    // per second adds 65536. The product above is widened to 64 bits first so that a large size
    // cannot wrap it.
    W().counter += static_cast<std::int64_t>(ms) * W().frequency / 1000;
  }
  return 1;
}

int WriteFile(Handle handle, const void *buffer, std::uint32_t size, std::uint32_t *written) {
  const auto *bytes = static_cast<const std::uint8_t *>(buffer);
  std::string shown;
  for (std::uint32_t i = 0; i < size; ++i) {
    char hex[4];
    // Four characters hold a space, two digits and the terminator. Bytes 0x41 0x0D are logged as
    // "41 0D".
    std::snprintf(hex, sizeof hex, "%s%02X", i == 0 ? "" : " ", bytes[i]);
    shown += hex;
  }
  Log("WriteFile(" + fakeos::HandleName(handle) + ", " + std::to_string(size) + ": " + shown + ")");
  *written = 0;
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr || Fails("WriteFile")) return 0;
  // A write is taken whole or not at all. Passing the size keeps zero bytes in the record.
  port->written.append(reinterpret_cast<const char *>(bytes), size);
  if (!port->wiredTo.empty()) {
    auto &incoming = W().ports[port->wiredTo].incoming;
    // A loop plug queues the bytes on the writing port itself, so its next read returns them.
    incoming.insert(incoming.end(), bytes, bytes + size);
  }
  *written = size;
  return 1;
}

int EscapeCommFunction(Handle handle, std::uint32_t function) {
  Log("EscapeCommFunction(" + fakeos::HandleName(handle) + ", " + std::to_string(function) + ")");
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr || Fails("EscapeCommFunction")) return 0;
  switch (function) {
    case kSetDtr: port->dtr = true; break;
    case kClrDtr: port->dtr = false; break;
    case kSetRts: port->rts = true; break;
    case kClrRts: port->rts = false; break;
    case kSetBreak: port->breakOn = true; break;
    case kClrBreak: port->breakOn = false; break;
    // An unknown code fails with the lines untouched and nothing passed to the far end.
    default: return 0;
  }
  Reflect(*port);
  return 1;
}

int GetCommModemStatus(Handle handle, std::uint32_t *status) {
  Log("GetCommModemStatus(" + fakeos::HandleName(handle) + ")");
  fakeos::Port *port = fakeos::PortOf(handle);
  if (port == nullptr || Fails("GetCommModemStatus")) return 0;
  *status = port->modemStatus;
  return 1;
}

int QueryPerformanceFrequency(std::int64_t *frequency) {
  Log("QueryPerformanceFrequency()");
  *frequency = W().frequency;
  // The frequency is stored even when failure is forced; only the return value tells the caller.
  return Fails("QueryPerformanceFrequency") ? 0 : 1;
}

int QueryPerformanceCounter(std::int64_t *counter) {
  // The counter moves whether or not the reading is logged, so turning the log off does not change
  // timing.
  if (W().logCounter) Log("QueryPerformanceCounter()");
  // Wraps as the 64-bit register would.
  W().counter = static_cast<std::int64_t>(static_cast<std::uint64_t>(W().counter) +
                                          static_cast<std::uint64_t>(W().counterStep));
  *counter = W().counter;
  return Fails("QueryPerformanceCounter") ? 0 : 1;
}

void SleepMostOf(std::int64_t from, std::int64_t ticks) {
  Log("SleepMostOf(" + std::to_string(from) + ", " + std::to_string(ticks) + ")");
  // A wait no longer than the early margin does not move the clock: 3 ticks with a wake 3 early
  // returns at once.
  if (W().sleepWakesEarly < 0 || ticks <= W().sleepWakesEarly) return;
  // The wait is measured from the caller's reading, not from the current counter. From 1001 for 99
  // ticks, waking 3 early, gives 1001 + 96 = 1097, three before the end at 1100.
  const std::int64_t wake = from + (ticks - W().sleepWakesEarly);
  if (wake > W().counter) W().counter = wake;
}

int SetPriorityClassOfCurrentProcess(std::uint32_t priorityClass) {
  Log("SetPriorityClass(" + Hex(priorityClass) + ")");
  // Forced failure goes by the shorter name "SetPriorityClass", the same one the log shows.
  return Fails("SetPriorityClass") ? 0 : 1;
}

}  // namespace lineio::os
