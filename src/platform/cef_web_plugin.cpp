/*
 * Implements the plug-in visit over a process-wide store guarded by its own mutex. The visit runs
 * as a task on FILE over a snapshot of the store. ResetCookiesAndPlugins empties the store and
 * clears the cookie schemes.
 */
#include "platform/cef_web_plugin.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/cef_cookie_manager.h"
#include "platform/cef_internal.h"
#include "platform/cef_thread.h"

using platform::detail::plugins;

bool CefVisitWebPluginInfo(CefRefPtr<CefWebPluginInfoVisitor> visitor) {
  if (!visitor) return false;
  return PostTask(TID_FILE, [visitor = std::move(visitor)] {
    std::vector<platform::WebPluginDescription> list;
    {
      // Copied under the lock so each Visit call runs with the mutex released.
      std::lock_guard<std::mutex> lock(plugins().mutex);
      list = plugins().list;
    }
    int total = static_cast<int>(list.size());
    for (int i = 0; i < total; ++i) {
      const platform::WebPluginDescription& p = list[i];
      CefRefPtr<CefWebPluginInfo> info(
          new CefWebPluginInfo(p.name, p.path, p.version, p.description));
      if (!visitor->Visit(info, i, total)) break;
    }
  });
}

namespace platform {

namespace detail {

Plugins& plugins() {
  // Allocated once and never deleted, so the store is still usable during static destruction.
  static Plugins* p = new Plugins;
  return *p;
}

void ResetCookiesAndPlugins() {
  CefCookieManager::GetGlobalManager()->SetSupportedSchemes({});
  std::lock_guard<std::mutex> lock(plugins().mutex);
  plugins().list.clear();
}

}  // namespace detail

}  // namespace platform
