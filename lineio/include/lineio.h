/*
 * lineio: two serial port slots and a millisecond busy-wait clock behind flat
 * C functions.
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
 * (__stdcall) and are exported undecorated at the ordinals 1 to 43 in the
 * order of this header.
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

/* ---- Port slot 1 ------------------------------------------------------ */

/* 1. Opens the port named by the first four characters of `mode` ("COM1" to
 * "COM9") exclusively, after closing whatever the slot held, applies the whole
 * text as line settings ("COM1:19200,N,8,1") with every kind of flow control
 * off, and sets the timeouts as TIMEOUTS(10) does. Result: 1 if the port was
 * opened and its settings applied, else 0. A port opened whose settings were
 * refused stays held until CLOSECOM or the next OPENCOM. */
LINEIO_API int32_t LINEIO_CALL OPENCOM(const char *mode);
/* 2. Read timeout t + 1 ms per byte, write timeout 10 ms per byte + t; t is
 * taken as unsigned. Result: flag. */
LINEIO_API int32_t LINEIO_CALL TIMEOUTS(int32_t t);
/* 3. Asks for input and output queues of `size` bytes each. Result: flag. */
LINEIO_API int32_t LINEIO_CALL BUFFERSIZE(int32_t size);
/* 4. Closes what the slot holds and leaves the slot empty. */
LINEIO_API void LINEIO_CALL CLOSECOM(void);
/* 5. Sends the low 8 bits of `value`. Result: flag of the write. */
LINEIO_API int32_t LINEIO_CALL SENDBYTE(int32_t value);
/* 6. Reads one byte. Result: the byte 0 to 255, or -1 when none came within
 * the timeout, the read failed or the slot is not open. */
LINEIO_API int32_t LINEIO_CALL READBYTE(void);
/* 7. Sends the bytes of `text` before its zero byte, nothing added. A null
 * text sends nothing. */
LINEIO_API void LINEIO_CALL SENDSTRING(const char *text);
/* 8. Reads bytes up to a carriage return (consumed, not stored) or a read that
 * gets no byte. Result: never null; valid until the next READSTRING of this
 * slot or the unload of the library. */
LINEIO_API const char *LINEIO_CALL READSTRING(void);
/* 9. Discards the output queue, then the input queue. Result: flag of the
 * second. */
LINEIO_API int32_t LINEIO_CALL CLEARBUFFER(void);
/* 10. Bytes received and not yet read; 0 if the status cannot be read. Also
 * clears a pending line error. */
LINEIO_API int32_t LINEIO_CALL INBUFFER(void);
/* 11. Bytes not yet sent; 0 if the status cannot be read. Also clears a
 * pending line error. */
LINEIO_API int32_t LINEIO_CALL OUTBUFFER(void);
/* 12. DTR on for any nonzero `state`, off for 0. Result: flag. */
LINEIO_API int32_t LINEIO_CALL DTR(int32_t state);
/* 13. RTS on for any nonzero `state`, off for 0. Result: flag. */
LINEIO_API int32_t LINEIO_CALL RTS(int32_t state);
/* 14. Break on the transmit line for any nonzero `state`, cleared for 0.
 * Result: flag. */
LINEIO_API int32_t LINEIO_CALL TXD(int32_t state);
/* 15. 1 if CTS is on, else 0 (also when the status cannot be read). */
LINEIO_API int32_t LINEIO_CALL CTS(void);
/* 16. 1 if DSR is on, else 0 (also when the status cannot be read). */
LINEIO_API int32_t LINEIO_CALL DSR(void);
/* 17. 1 if RI is on, else 0 (also when the status cannot be read). */
LINEIO_API int32_t LINEIO_CALL RI(void);
/* 18. 1 if DCD is on, else 0 (also when the status cannot be read). */
LINEIO_API int32_t LINEIO_CALL DCD(void);
/* 19. CTS + 2 DSR + 4 RI + 8 DCD from one reading of the status; 0 if it
 * cannot be read. */
LINEIO_API int32_t LINEIO_CALL INPUTS(void);

/* ---- Timing and priority ---------------------------------------------- */

/* 20. Calibrates the clock from the performance counter's frequency and
 * restarts it at 0. Result: flag of the counter reading. */
LINEIO_API int32_t LINEIO_CALL TIMEINIT(void);
/* 21. Milliseconds since the last TIMEINIT (before it: the raw counter times
 * 0.000838). */
LINEIO_API double LINEIO_CALL TIMEREAD(void);
/* 22. Busy-waits until the clock has advanced by `ms` milliseconds; returns
 * after two clock readings for 0, a negative value or NaN. */
LINEIO_API void LINEIO_CALL DELAY(double ms);
/* 23. Raises the whole process to the highest priority. Result: flag. */
LINEIO_API int32_t LINEIO_CALL REALTIME(void);
/* 24. Returns the whole process to normal priority. Result: flag. */
LINEIO_API int32_t LINEIO_CALL NORMALTIME(void);

/* ---- Port slot 2: the same as 1 to 19, on slot 2 alone ----------------- */

LINEIO_API int32_t LINEIO_CALL OPENCOM2(const char *mode);   /* 25 */
LINEIO_API int32_t LINEIO_CALL TIMEOUTS2(int32_t t);         /* 26 */
LINEIO_API int32_t LINEIO_CALL BUFFERSIZE2(int32_t size);    /* 27 */
LINEIO_API void LINEIO_CALL CLOSECOM2(void);                 /* 28 */
LINEIO_API int32_t LINEIO_CALL SENDBYTE2(int32_t value);     /* 29 */
LINEIO_API int32_t LINEIO_CALL READBYTE2(void);              /* 30 */
LINEIO_API void LINEIO_CALL SENDSTRING2(const char *text);   /* 31 */
LINEIO_API const char *LINEIO_CALL READSTRING2(void);        /* 32 */
LINEIO_API int32_t LINEIO_CALL CLEARBUFFER2(void);           /* 33 */
LINEIO_API int32_t LINEIO_CALL INBUFFER2(void);              /* 34 */
LINEIO_API int32_t LINEIO_CALL OUTBUFFER2(void);             /* 35 */
LINEIO_API int32_t LINEIO_CALL DTR2(int32_t state);          /* 36 */
LINEIO_API int32_t LINEIO_CALL RTS2(int32_t state);          /* 37 */
LINEIO_API int32_t LINEIO_CALL TXD2(int32_t state);          /* 38 */
LINEIO_API int32_t LINEIO_CALL CTS2(void);                   /* 39 */
LINEIO_API int32_t LINEIO_CALL DSR2(void);                   /* 40 */
LINEIO_API int32_t LINEIO_CALL RI2(void);                    /* 41 */
LINEIO_API int32_t LINEIO_CALL DCD2(void);                   /* 42 */
LINEIO_API int32_t LINEIO_CALL INPUTS2(void);                /* 43 */

#ifdef __cplusplus
}
#endif

#endif /* LINEIO_H */
