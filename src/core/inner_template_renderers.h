#pragma once
// InnerTemplateRenderers: the four renderers of the reading pop-up's inner template, which live
// above the core. The program entry hands them to RunningEngine::setInnerTemplateRenderers; the
// inner-template natives call them on the renderer thread. Texts in the ANSI code page; a
// renderer answers its failures as the empty text and throws nothing.

#include <functional>
#include <string>

namespace core {

struct InnerTemplateRenderers {
  // (template path, program folder, unit id, unit type) -> the HTML of a unit's clause list.
  std::function<std::string(const std::string&, const std::string&, int, int)>
      renderInnerTplFmtHtml;
  // (program folder, unit id, clause id, unit type) -> the HTML of one clause of a unit.
  std::function<std::string(const std::string&, int, int, int)> renderInnerTplFmtHtmlL2;
  // (template path, program folder, file id) -> the HTML of a contest resource's clause list.
  std::function<std::string(const std::string&, const std::string&, const std::string&)>
      renderActivityInnerTplFmtHtml;
  // (program folder, file id, clause id) -> the HTML of one clause of a contest resource.
  std::function<std::string(const std::string&, const std::string&, int)>
      renderActivityInnerTplFmtHtmlL2;
};

}  // namespace core
