/*
 * Keeps track of the browsers this client creates and answers their resource requests.
 * OnAfterCreated stores the first browser, created while none is held, as the main browser and
 * later popups in a list. OnBeforeClose removes them and counts the live browsers down, so the
 * last closure ends the message loop. That state is shared under lock_ with the getters.
 * GetResourceHandler, on the IO thread, splits requests three ways: local pseudo-origin addresses
 * go to localFileAnswer, the single-sign-on frame goes to singleSignOnAnswer, and remote pages are
 * either queued for caching while online or answered from the cache while offline.
 */
#include "shell/browser_client.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <exception>
#include <optional>

#include "core/service_origins.h"
#include "core/text.h"
#include "db/exception.h"
#include "db/text_constants.h"
#include "pages/render_page.h"
#include "platform/cef_app.h"
#include "platform/cef_thread.h"
#include "platform/system_opener.h"
#include "shell/main_window.h"
#include "shell/page_cache.h"
#include "shell/process_message_delegates.h"
#include "shell/resource_answers.h"

namespace shell {
namespace {

// Relative to the local origin root; the constructor puts that root in front of it to build
// startUrl_.
constexpr char kStartPage[] = "webteacher/login.html";
// Appended to the program folder by singleSignOnAnswer, hence the leading slash.
constexpr char kSsoSuccessPage[] = "/webteacher/sso_success.html";
constexpr char kTokenKey[] = "Token";
// How long a cache download the pool refused waits before it is offered again.
constexpr int64_t kCacheRetryMs = 100;

// Bytes that may form a pair name in TokenOfQuery; any other byte ends the name being collected.
bool IsWordByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '+' || c == '%';
}

}  // namespace

// Walks the query once, remembering where the current run of name bytes began. At an '=' after a
// name, the value runs to the next '&' or to the end. For any other name the scan jumps past that
// value, so its bytes never start a name. Example: "a=1&Token=xyz&b=2" skips "a=1", then at the
// '=' at index 9 sees the name Token and returns substr(10, 3), which is "xyz".
std::optional<std::string> TokenOfQuery(const std::string& query) {
  size_t nameStart = std::string::npos;
  for (size_t i = 0; i < query.size(); ++i) {
    const char c = query[i];
    if (IsWordByte(c)) {
      if (nameStart == std::string::npos) nameStart = i;
      continue;
    }
    if (c == '=' && nameStart != std::string::npos) {
      size_t valueEnd = query.find('&', i + 1);
      if (valueEnd == std::string::npos) valueEnd = query.size();
      if (query.compare(nameStart, i - nameStart, kTokenKey) == 0) {
        return query.substr(i + 1, valueEnd - i - 1);
      }
      // Setting i to the '&' lets the loop's ++i resume just after it; when the value ran to the
      // end, the loop simply stops.
      i = valueEnd;
    }
    // Any other byte, including an '=' with no name before it, drops the current name. So in
    // "x-Token=v" the name restarts after the '-' and still matches, while "xToken=v" never does.
    nameStart = std::string::npos;
  }
  return std::nullopt;
}

// delegates_ is filled here, before any message can arrive, because OnProcessMessageReceived reads
// it without the lock.
BrowserClient::BrowserClient(core::RunningEngine& engine)
    : engine_(engine),
      startUrl_(core::WideToAnsi(core::kLocalOriginRoot) + kStartPage),
      errorPageRenderer_(&pages::RenderPage) {
  CreateProcessMessageDelegates(delegates_);
}

void BrowserClient::setMainWindow(platform::HWND window) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  mainWindow_ = window;
}

platform::HWND BrowserClient::getMainWindow() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return mainWindow_;
}

CefRefPtr<CefBrowser> BrowserClient::getBrowser() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return mainBrowser_;
}

bool BrowserClient::isClosing() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return closing_;
}

std::string BrowserClient::getStartUrl() const { return startUrl_; }

std::string BrowserClient::getLastDownloadFile() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return lastDownloadFile_;
}

void BrowserClient::closeAllBrowsers(bool force) {
  // The re-posted task holds a reference, so the client lives until the task has run.
  if (!CurrentlyOn(TID_UI)) {
    CefRefPtr<BrowserClient> self(this);
    PostTask(TID_UI, [self, force] { self->closeAllBrowsers(force); });
    return;
  }
  // Works on copies taken under the lock, so the loop stays valid even if a close edits popups_
  // meanwhile; popups are closed before the main browser.
  std::vector<CefRefPtr<CefBrowser>> popups;
  CefRefPtr<CefBrowser> main;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    popups = popups_;
    main = mainBrowser_;
  }
  for (const CefRefPtr<CefBrowser>& popup : popups) popup->GetHost()->CloseBrowser(force);
  if (main) main->GetHost()->CloseBrowser(force);
}

bool BrowserClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                             CefProcessId sourceProcess,
                                             CefRefPtr<CefProcessMessage> message) {
  assert(CurrentlyOn(TID_UI));
  // Tried in registration order; the first delegate that claims the message ends the search.
  for (const CefRefPtr<handlers::ProcessMessageDelegate>& delegate : delegates_) {
    if (delegate->OnProcessMessageReceived(this, browser, sourceProcess, message)) return true;
  }
  return false;
}

bool BrowserClient::OnBeforePopup(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                  const std::u16string& targetUrl,
                                  const std::u16string& /*targetFrameName*/) {
  // Answering false lets the engine create the popup, which then reaches OnAfterCreated as a popup
  // of this client.
  if (engine_.debugMode) return false;
  // The system opener takes web addresses only; anything else is not opened at all.
  if (!targetUrl.empty()) platform::OpenWithSystem(targetUrl);
  return true;
}

void BrowserClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  assert(CurrentlyOn(TID_UI));
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Once the main browser has closed, the next browser created becomes the main one again. A
  // non-popup browser arriving while a main browser is held is counted as live but kept in neither
  // list.
  if (!mainBrowser_) {
    mainBrowser_ = browser;
    mainBrowserId_ = browser->GetIdentifier();
    if (mainWindow_) {
      // SendMessage waits, so the main window handles the resize before this method returns, still
      // under lock_.
      platform::SendMessage(mainWindow_, platform::WM_SIZE, platform::SIZE_RESTORED, 0);
    }
  } else if (browser->IsPopup()) {
    popups_.push_back(browser);
  }
  // Counted for every browser, so it matches the decrement in OnBeforeClose.
  ++liveBrowsers_;
}

bool BrowserClient::DoClose(CefRefPtr<CefBrowser> browser) {
  assert(CurrentlyOn(TID_UI));
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (browser->GetIdentifier() == mainBrowserId_) {
    browser->GetHost()->ParentWindowWillClose();
    closing_ = true;
  }
  return false;
}

void BrowserClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  assert(CurrentlyOn(TID_UI));
  bool last = false;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (browser->GetIdentifier() == mainBrowserId_) {
      mainBrowser_ = nullptr;
    } else if (browser->IsPopup()) {
      // A developer-tools popup shows the address showDevTools recorded, so dropping it here
      // enables the context-menu item again.
      devToolsUrls_.erase(browser->GetMainFrame()->GetURL());
      // Matched by IsSame, not by pointer; only the first match is removed.
      auto same = std::find_if(popups_.begin(), popups_.end(),
                               [&](const CefRefPtr<CefBrowser>& p) { return p->IsSame(browser); });
      if (same != popups_.end()) popups_.erase(same);
    }
    // Decided under the lock but acted on after it. Example: the main browser and one popup make
    // 2, and the second close takes the count to 0 and quits the loop.
    last = --liveBrowsers_ == 0;
  }
  if (last) AppQuitMessageLoop();
}

void BrowserClient::OnLoadStart(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/) {
  assert(CurrentlyOn(TID_UI));
}

void BrowserClient::OnLoadEnd(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                              int /*httpStatusCode*/) {
  assert(CurrentlyOn(TID_UI));
}

CefRefPtr<CefResourceHandler> BrowserClient::GetResourceHandler(CefRefPtr<CefBrowser> /*browser*/,
                                                                CefRefPtr<CefFrame> frame,
                                                                CefRefPtr<CefRequest> request) {
  assert(CurrentlyOn(TID_IO));
  const std::u16string url = request->GetURL();
  // The pseudo-origin's name may resolve on the local network, and a page served from there
  // would run with the native API: the program answers every such address itself.
  const bool local = core::IsLocalOriginHost(url);
  // Nothing thrown here may reach the engine: a failure is no answer (404 for a local one).
  try {
    if (local) {
      CefURLParts parts;
      CefRefPtr<CefResourceHandler> answer;
      // A pseudo-origin host address that is not a local origin URL, or that fails to parse, gets
      // no file answer and falls to the 404.
      if (core::IsLocalOriginUrl(url) && CefParseURL(url, parts)) {
        answer = localFileAnswer(parts, request);
      }
      return answer ? answer : NotFoundAnswer();
    }
    // With no frame or address, the engine handles the request itself.
    if (!frame || url.empty()) return nullptr;
    // The single-sign-on frame is recognised by its name; its requests never go to the page cache.
    if (frame->GetName() == core::AnsiToWide(sql::kPopupBoxSso)) return singleSignOnAnswer(url);
    const std::string address = core::WideToAnsi(url);
    // While online, the page is queued for caching and the null answer lets the engine fetch it
    // normally.
    if (engine_.isNetOnLine()) {
      schedulePageCache(kBrowserPageCache, address);
      return nullptr;
    }
    // While offline, a Range header, when present, is passed on so the cached answer can serve
    // just those bytes.
    CefRequest::HeaderMap headers;
    request->GetHeaderMap(headers);
    auto range = headers.find(u"Range");
    return CachedPageAnswer(engine_, address,
                            range == headers.end()
                                ? std::nullopt
                                : std::optional<std::string>(core::WideToAnsi(range->second)));
  } catch (const sql::Exception& e) {
    std::fprintf(stderr, "GetResourceHandler: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "GetResourceHandler: %s\n", e.what());
  }
  // Reached only after an exception; local addresses still get 404, so the pseudo-origin never
  // reaches the network.
  return local ? NotFoundAnswer() : nullptr;
}

void BrowserClient::schedulePageCache(int number, const std::string& url) {
  assert(CurrentlyOn(TID_IO));
  // The key is built from the URL and the current user id; an empty key, or a page already marked
  // cached, ends scheduling here.
  const std::string escapedKey = EscapedKeyOf(PageKeyOf(url, engine_.getCurUserId()));
  if (escapedKey.empty() || engine_.isPageCached(RegistryKeyOf(number, escapedKey))) return;
  core::RunningEngine& engine = engine_;
  // addCacheJob answers false when the pool refuses the job; the job lambda captures only the
  // engine.
  if (engine_.addCacheJob([&engine](int jobId) { PageCacheJob(engine, jobId); }, number, url)) {
    return;
  }
  // The queue frees up as downloads end; the engine drops the retry once it shuts down.
  CefRefPtr<BrowserClient> self(this);
  // The retry holds a reference to the client and a copy of url, so both outlive this call.
  PostDelayedTask(
      TID_IO, [self, number, url] { self->schedulePageCache(number, url); }, kCacheRetryMs);
}

CefRefPtr<CefResourceHandler> BrowserClient::localFileAnswer(const CefURLParts& url,
                                                             const CefRefPtr<CefRequest>& request) {
  // An empty path means the request is not mapped, which GetResourceHandler turns into a 404.
  const std::string file = LocalFilePath(engine_.getProgramFolder(), url.path);
  if (file.empty()) return nullptr;

  if (ExtensionOfPath(file) == "tpl") {
    // Pages read the user's data and include files by relative names: only the installed web
    // application's templates are pages, never a file of the same name from a package.
    if (!InWebApplicationFolder(engine_.getProgramFolder(), file)) return nullptr;
    CefRefPtr<CefStreamReader> page = renderTemplateStream(file, core::WideToAnsi(url.query));
    if (!page) return nullptr;
    return new CefStreamResourceHandler(u"text/html", page);
  }
  const std::string mimeType = MimeTypeOfFile(engine_, file);
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  auto range = headers.find(u"Range");
  // With a Range header only the requested bytes are sent; otherwise the whole file.
  if (range != headers.end()) return RangeAnswer(file, mimeType, core::WideToAnsi(range->second));
  return FileAnswer(file, mimeType);
}

CefRefPtr<CefResourceHandler> BrowserClient::singleSignOnAnswer(const std::u16string& url) {
  CefURLParts parts;
  if (!CefParseURL(url, parts)) return nullptr;
  const std::string query = core::WideToAnsi(parts.query);
  // A quick substring test before the full scan. A query with "Token=" only inside a longer name,
  // such as "xToken=v", passes it, stores no token, and still gets the success page.
  if (parts.path != core::AnsiToWide(sql::kOrluSsoPath) ||
      query.find("Token=") == std::string::npos) {
    return nullptr;
  }
  // A login token is taken only from the service's own pages.
  if (!core::IsServiceHost(engine_, core::WideToAnsi(parts.host))) return nullptr;
  if (std::optional<std::string> token = TokenOfQuery(query)) engine_.setZorqToken(*token);

  const std::string folder = engine_.getProgramFolder();
  // Without a program folder there is no success page to serve.
  if (folder.empty()) return nullptr;
  return FileAnswer(folder + kSsoSuccessPage, "text/html");
}

CefRefPtr<CefStreamReader> BrowserClient::renderTemplateStream(const std::string& path,
                                                               const std::string& query) {
  const std::string html = pages::RenderPage(path, query);
  // Empty HTML counts as failure, so the caller answers 404.
  if (html.empty()) return nullptr;
  return CefStreamReader::CreateForData(html.data(), html.size());
}

}  // namespace shell
