/*
 * Wraps the dynamic loader so that a failed dlopen or dlsym becomes an error in the caller's
 * StatusRecord, with members naming what was tried and what the loader said. Loading and symbol
 * lookup take the same path: skip when the status already holds an error, call the loader, copy
 * its message, then report. Because of that skip, a caller can chain a load and several lookups on
 * one status and check it once at the end.
 */
#include "includes/qxdynlib/dynload.h"

#include <dlfcn.h>

#include <string>

#include "qx/util/RaiseSiteLines.h"
#include "status/JsonWriter.h"
#include "status/StatusNames.h"
#include "status/StatusSource.h"

namespace {

struct FailureDetail {
  const char* debug;       // what we tried
  const char* subjectKey;  // "path" or "qxdynlib_symbol"
  const char* subject;
};

// The loader's text must be copied before any other dl* call replaces it.
std::string TakeLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string();
}

void ReportFailure(StatusRecord& status, const SourceInfo& where, const FailureDetail& detail,
                   const std::string& loaderError) {
  bool complete = true;
  if (SetError(status, qxstatus::kInvalidParameter, MakeStatusSource(where, qxstatus::kInvalidParameterName),
               &complete)) {
    // Each call hands back the position the next one writes at, so the order here is the order of
    // the members.
    char* pos = PayloadEnd(status, 0);
    pos = AddObjectMember(pos, "qxdynlib_debug", GrowRecord, &status);
    pos = AddStringMember(pos, "debug", detail.debug, GrowRecord, &status);
    pos = AddStringMember(pos, detail.subjectKey, detail.subject != nullptr ? detail.subject : "", GrowRecord, &status);
    pos = StepOut(pos);
    pos = AddObjectMember(pos, "internal_error", GrowRecord, &status);
    pos = AddStringMember(pos, "api", "dlerror", GrowRecord, &status);
    AddStringMember(pos, "string", loaderError.c_str(), GrowRecord, &status);
  }
  // Leave no loader error pending for whoever asks next.
  dlerror();
}

}  // namespace

void* qxdynlib_load(const char* path, int flags, StatusRecord& status) {
  if (status.code < 0) return nullptr;
  void* library = dlopen(path, flags);
  if (library != nullptr) return library;
  const std::string loaderError = TakeLoaderError();
  ReportFailure(status, QX_HERE_AT(qxline::dynload::kLoadFailure), {"failed to qxdynlib_load library", "path", path},
                loaderError);
  return nullptr;
}

void* qxdynlib_symbol(void* library, const char* name, StatusRecord& status) {
  if (status.code < 0) return nullptr;
  void* symbol = dlsym(library, name);
  if (symbol != nullptr) return symbol;
  const std::string loaderError = TakeLoaderError();
  ReportFailure(status, QX_HERE_AT(qxline::dynload::kSymbolFailure), {"failed to get symbol", "qxdynlib_symbol", name},
                loaderError);
  return nullptr;
}

// Gives back one reference to the library; its symbols must not be used once it is unmapped. Null
// is ignored, so the result of a failed load may be passed.
void qxdynlib_unload(void* library) {
  if (library != nullptr) dlclose(library);
}
