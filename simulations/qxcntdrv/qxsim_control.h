/* Control interface of the simulated controller driver, for in-process tests.
   Every function is safe to call from any thread. */
#ifndef QXSIM_CONTROL_H
#define QXSIM_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QXSIM_FUNCTION_NAME_SIZE 48

/* One driver call as the simulator saw it. */
struct qxsim_call {
  char function[QXSIM_FUNCTION_NAME_SIZE]; /* e.g. "QXCNTDRV_getAttributeUTF8" */
  uint32_t attribute;                      /* valid when has_attribute */
  int32_t has_attribute;
  int32_t buffer_null;   /* the text buffer or payload pointer was null */
  int32_t buffer_zeroed; /* a text buffer held only zero bytes within *size */
  uint64_t size;         /* *size on entry to getAttributeUTF8, byte count of updateFirmware2 */
  uint64_t value;        /* set value, force flag or self-test mode */
};

/* Back to the defaults, then the configuration named by QXSIM_CONFIG and the state
   file; forgets faults, counts, the call log and open handles.
   Returns 0, or -26937 when the configuration is malformed. */
int32_t qxsim_reset(void);
/* The last configuration problem ("" when none); returns the full length. */
uint64_t qxsim_configError(char* buffer, uint64_t capacity);

/* Attribute values, as if configured; not persisted. */
int32_t qxsim_setText(uint32_t attribute, const char* value);
int32_t qxsim_setU32(uint32_t attribute, uint32_t value);
int32_t qxsim_setI32(uint32_t attribute, int32_t value);
int32_t qxsim_setDouble(uint32_t attribute, double value);
int32_t qxsim_removeAttribute(uint32_t attribute);
/* Copies the text (cut to fit, always NUL-terminated when capacity > 0); returns
   its length + 1, or 0 when the attribute holds no text. */
uint64_t qxsim_getText(uint32_t attribute, char* buffer, uint64_t capacity);
/* 0, or -26934 when the attribute holds no unsigned number. */
int32_t qxsim_getU32(uint32_t attribute, uint32_t* value);

/* Faults: answer status instead of doing the work, on every call (nth 0) or only on
   the nth call counted from now. A function fault wins over an attribute fault. */
int32_t qxsim_setFunctionFault(const char* function, int32_t status, uint32_t nth);
int32_t qxsim_setAttributeFault(uint32_t attribute, int32_t status, uint32_t nth);
void qxsim_clearFaults(void);

/* Behaviours. */
void qxsim_setSelfTestResult(int32_t status);
void qxsim_setFirmwareUpdate(uint32_t duration_ms, int32_t status);
void qxsim_setPayloadMagic(const char* magic); /* null or "" accepts every payload */
void qxsim_setTextWithoutNul(int32_t enabled);
/* While held, QXCNTDRV_updateFirmware2 waits inside the driver until released. */
void qxsim_holdFirmwareUpdates(int32_t hold);
/* Blocks until at least count updates are waiting in a hold. */
void qxsim_waitForHeldUpdates(uint32_t count);
/* While attribute is held (0: none), QXCNTDRV_getAttributeU32 of it waits inside the driver. */
void qxsim_holdReads(uint32_t attribute);
/* Blocks until at least count reads are waiting in that hold. */
void qxsim_waitForHeldReads(uint32_t count);
/* The size query of the text attribute answers -26930 with size, whatever it holds;
   until the next reset or a call with attribute 0. */
void qxsim_reportTextSize(uint32_t attribute, uint64_t size);

/* Observation. */
uint64_t qxsim_callCount(const char* function);
uint64_t qxsim_callLogSize(void);
int32_t qxsim_callLogEntry(uint64_t index, struct qxsim_call* entry); /* 0, or -1 past the end */
uint32_t qxsim_openControllerCount(void);
/* Copies the start of the last accepted update payload; returns its full byte count. */
uint64_t qxsim_lastPayload(void* buffer, uint64_t capacity);
/* The same bytes as the driver read them again at the end of that write; returns how
   many were kept. Differs from qxsim_lastPayload when they changed during the write. */
uint64_t qxsim_writtenPayload(void* buffer, uint64_t capacity);

#ifdef __cplusplus
}
#endif

#endif
