/*
 * Turns a template path and a query into page text: CreatePageModel picks the page class for the
 * file, and that class's render does the rest. Anything thrown on the way is logged to standard
 * error with whatever location the exception carries. It then becomes the empty text, the same
 * answer as for a path with no page class.
 */
#include "pages/render_page.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "db/exception.h"
#include "pages/create_page_model.h"
#include "pages/tmpl/template.h"

namespace pages {

std::string RenderPage(const std::string& templatePath, const std::string& query) {
  // The callers (a resource request, the load-error event) expect a text, never an exception:
  // whatever a page lets out becomes the empty text.
  try {
    std::unique_ptr<PageModel> page = CreatePageModel(templatePath);
    if (!page) return std::string();
    return page->render(query);
  } catch (const tmpl::syntax_ex& e) {
    // A syntax error also logs the template file, the line and the detail, so a broken template
    // can be found from the log.
    std::fprintf(stderr, "RenderPage %s: %s in %s line %d: %s\n", templatePath.c_str(), e.what(),
                 e.fileName().c_str(), e.line(), e.detail().c_str());
  } catch (const tmpl::runtime_ex& e) {
    std::fprintf(stderr, "RenderPage %s: %s: %s\n", templatePath.c_str(), e.what(),
                 e.fileName().c_str());
  } catch (const sql::Exception& e) {
    std::fprintf(stderr, "RenderPage %s: %s\n", templatePath.c_str(), e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "RenderPage %s: %s\n", templatePath.c_str(), e.what());
  } catch (const char* text) {
    std::fprintf(stderr, "RenderPage %s: %s\n", templatePath.c_str(), text);
  } catch (...) {
    std::fprintf(stderr, "RenderPage %s: unknown exception\n", templatePath.c_str());
  }
  return std::string();
}

}  // namespace pages
