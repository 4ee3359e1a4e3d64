#pragma once
// The conversions between a page's script arrays and the browser engine's list values, used by
// the pages' request messages, their replies and the unit-download relay. Renderer thread: the
// script values belong to it.

#include "platform/cef_v8.h"
#include "platform/cef_values.h"

namespace core {

// Fills list from the script array source, element by element at the same index: arrays become
// nested lists, texts strings, booleans bools, whole numbers that fit 32 bits ints, other
// numbers doubles; anything else (undefined, null, objects, functions, dates) leaves a null
// element, as does an array that holds itself (directly or through others) and an array below
// a nesting depth of 64 lists. An empty array leaves the list as it is; a source that is not an
// array adds nothing.
void V8ArrayToList(CefRefPtr<CefV8Value> source, CefRefPtr<CefListValue> list);

// Sets the elements of the script array target from list, at the same index: bools, ints,
// doubles and strings become booleans, numbers and texts, nested lists new arrays; null, binary
// and dictionary elements become null.
void ListToV8Array(CefRefPtr<CefListValue> list, CefRefPtr<CefV8Value> target);

}  // namespace core
