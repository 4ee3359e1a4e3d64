#pragma once
// The upload-information page and the page shown when a page failed to load. Made by
// CreatePageModel for one rendering: upload information on the IO thread, the load-error page
// on the UI thread (the browser host's load-error event), beside IO renderings. Neither reads a
// database or keeps state.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "upload_info.tpl": the template with no value, whatever the query.
class UploadInfoPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "load_error.tpl" and "load_error_sso.tpl", alike. Query: failedUrl and errorText, each the
// Base64 form of its text ("=" padding may be missing), and errorCode, a decimal number. The
// decoded texts are cut at a zero byte; all three values are HTML-escaped; missing values give
// empty texts.
class LoadErrorPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
