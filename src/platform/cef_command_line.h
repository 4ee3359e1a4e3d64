#pragma once
// A command-line object of the browser engine stand-in: switches ("--name" or "--name=value")
// read from a text. Used by one thread at a time.

#include <map>
#include <string>

#include "platform/cef_ref.h"

class CefCommandLine : public virtual CefBaseRefCounted {
 public:
  // An empty command line.
  static CefRefPtr<CefCommandLine> CreateCommandLine();

  // Replaces the switches with those of text: blank-separated words, of which those that
  // begin with "--" are switches; a later switch of the same name wins. Other words are
  // ignored.
  void InitFromString(const std::u16string& text);

  bool HasSwitch(const std::u16string& name) const { return switches_.count(name) != 0; }
  // The switch's value; empty when the switch is absent or has none.
  std::u16string GetSwitchValue(const std::u16string& name) const;

 private:
  CefCommandLine() = default;
  std::map<std::u16string, std::u16string> switches_;
};
