#pragma once
// Plug-in information of the browser engine stand-in and the visit of the installed plug-ins.

#include <string>
#include <utility>

#include "platform/cef_ref.h"

class CefWebPluginInfo : public virtual CefBaseRefCounted {
 public:
  CefWebPluginInfo(std::u16string name, std::u16string path, std::u16string version,
                   std::u16string description)
      : name_(std::move(name)),
        path_(std::move(path)),
        version_(std::move(version)),
        description_(std::move(description)) {}

  std::u16string GetName() const { return name_; }
  std::u16string GetPath() const { return path_; }
  std::u16string GetVersion() const { return version_; }
  std::u16string GetDescription() const { return description_; }

 private:
  const std::u16string name_;
  const std::u16string path_;
  const std::u16string version_;
  const std::u16string description_;
};

// The program's visitor of the plug-in list.
class CefWebPluginInfoVisitor : public virtual CefBaseRefCounted {
 public:
  // One plug-in, the count-th (from 0) of total. Answers false to end the visit.
  virtual bool Visit(CefRefPtr<CefWebPluginInfo> info, int count, int total) = 0;
};

// Visits the installed plug-ins on FILE, in order, then releases the engine's reference to
// visitor (so a visitor that only the engine holds is destroyed on FILE after the walk).
// Answers false, releasing visitor at once, when visitor is null or the engine is not running.
bool CefVisitWebPluginInfo(CefRefPtr<CefWebPluginInfoVisitor> visitor);
