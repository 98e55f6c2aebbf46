// SPDX-License-Identifier: MIT
/*
 * lineio: two serial port slots and a millisecond clock behind flat C
 * functions.
 *
 * Every port function exists twice: the plain name acts on slot 1, the name
 * with the suffix 2 on slot 2, with the same arguments, result and behaviour.
 * The timing functions exist once. No function tests whether its slot is
 * open; on an empty slot the operating system refuses the work and the
 * function returns its failure result. Results called "flag" are the
 * operating system's success value passed on: nonzero on success, 0 on
 * failure. Texts are zero-terminated 8-bit texts in the system's ANSI code
 * page; the library reads them during the call and keeps no reference.
 *
 * On 32-bit Windows the functions use the system's calling convention
 * (__stdcall) and are exported undecorated at the ordinals 1 to 43 that
 * lineio_exports.h gives them.
 */
#ifndef LINEIO_H
#define LINEIO_H

#include <stdint.h>

#if defined(_WIN32)
#define LINEIO_CALL __stdcall
#define LINEIO_API
#elif defined(LINEIO_BUILDING)
#define LINEIO_CALL
#define LINEIO_API __attribute__((visibility("default")))
#else
#define LINEIO_CALL
#define LINEIO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The declarations come from the one list of exports, lineio_exports.h, which
 * gives each function's ordinal, name, slot, result and parameters. What each
 * function does: */

/* ---- Port slot 1 ------------------------------------------------------ */

/* OPENCOM(mode), 1. Closes whatever the slot held, then opens the port that
 * the text names before its first ':' (the whole text when it has none):
 * "COM" and a number from 1 to 255, in any letter case, without sign, blank
 * or leading zero ("COM1", "com12"). Any other name ("COM1abc", "COM 2",
 * "COM0", "COM256", "NUL") opens nothing. The port is opened exclusively, the
 * whole text is applied as line settings ("COM1:19200,N,8,1") with every kind
 * of flow control off, and the timeouts are set as TIMEOUTS(10) does.
 * Result: 1 if the port was opened and its settings applied, else 0. When the
 * settings are rejected (a text the parser refuses, such as "COM1:fast" or
 * "COM1:19200,N,9,1", or settings the port refuses) the port is closed again
 * and the slot is left empty. */
/* TIMEOUTS(t), 2. Read timeout t + 1 ms per byte, write timeout 10 ms per
 * byte + t; t is taken as unsigned. Result: flag. */
/* BUFFERSIZE(size), 3. Asks for input and output queues of `size` bytes
 * each. Result: flag. */
/* CLOSECOM(), 4. Closes what the slot holds and leaves the slot empty. */
/* SENDBYTE(value), 5. Sends the low 8 bits of `value`. Result: flag of the
 * write. */
/* READBYTE(), 6. Reads one byte. Result: the byte 0 to 255, or -1 when none
 * came within the timeout, the read failed or the slot is not open. */
/* SENDSTRING(text), 7. Sends the bytes of `text` before its zero byte,
 * nothing added. A null text sends nothing. */
/* READSTRING(), 8. Reads bytes up to a carriage return (consumed, not stored)
 * or a read that gets no byte. Result: never null; valid until the next
 * READSTRING of this slot or the unload of the library. */
/* CLEARBUFFER(), 9. Discards the output queue, then the input queue. Result:
 * flag of the second. */
/* INBUFFER(), 10. Bytes received and not yet read; 0 if the status cannot be
 * read. Also clears a pending line error. */
/* OUTBUFFER(), 11. Bytes not yet sent; 0 if the status cannot be read. Also
 * clears a pending line error. */
/* DTR(state), 12. DTR on for any nonzero `state`, off for 0. Result: flag. */
/* RTS(state), 13. RTS on for any nonzero `state`, off for 0. Result: flag. */
/* TXD(state), 14. Break on the transmit line for any nonzero `state`, cleared
 * for 0. Result: flag. */
/* CTS(), 15. 1 if CTS is on, else 0 (also when the status cannot be read). */
/* DSR(), 16. 1 if DSR is on, else 0 (also when the status cannot be read). */
/* RI(), 17. 1 if RI is on, else 0 (also when the status cannot be read). */
/* DCD(), 18. 1 if DCD is on, else 0 (also when the status cannot be read). */
/* INPUTS(), 19. CTS + 2 DSR + 4 RI + 8 DCD from one reading of the status; 0
 * if it cannot be read. */

/* ---- Timing and priority ---------------------------------------------- */

/* TIMEINIT(), 20. Calibrates the clock from the performance counter's
 * frequency and restarts it at 0. Result: flag of the counter reading. */
/* TIMEREAD(), 21. Milliseconds since the last TIMEINIT (before it: the raw
 * counter times 0.000838). */
/* DELAY(ms), 22. Waits until the clock has advanced by `ms` milliseconds,
 * never less: asleep until a fixed margin before the end, reading the clock
 * for the rest (for all of it where the system has no fine timer); returns
 * after two clock readings for 0, a negative value or NaN. */
/* REALTIME(), 23. Raises the whole process to the highest priority. Result:
 * flag. */
/* NORMALTIME(), 24. Returns the whole process to normal priority. Result:
 * flag. */

/* ---- Port slot 2 ------------------------------------------------------ */

/* OPENCOM2 (25) to INPUTS2 (43): the same as OPENCOM (1) to INPUTS (19), in
 * the same order, on slot 2 alone. */

/* ---- Unload ----------------------------------------------------------- */

/* Unloading the library closes the ports of both slots and frees the texts
 * that READSTRING and READSTRING2 returned. */

#define LINEIO_EXPORT(ordinal, name, slot, result, parameters) LINEIO_API result LINEIO_CALL name parameters;
#include "lineio_exports.h"
#undef LINEIO_EXPORT

#ifdef __cplusplus
}
#endif

#endif /* LINEIO_H */
