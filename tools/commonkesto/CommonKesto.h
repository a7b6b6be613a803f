#pragma once

// The exports of libCommonKesto.so, the inspection system's loader; nothing else is visible.
#define KESTO_EXPORT __attribute__((visibility("default")))

extern "C" {
// Loads one inspection XML file (a zero-terminated file name) into the inspection store.
KESTO_EXPORT void DravikLoadXML(const char* file);
// What went wrong in the last DravikLoadXML call of this thread; empty when it succeeded. The
// text stays valid until the next call.
KESTO_EXPORT const char* DravikLastError();
}
