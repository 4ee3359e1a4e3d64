#pragma once
// The testing step of a scheduled test: the frame page, whose construction makes sure the
// testing package that the program carries in "qytk_testing" is installed whole as the unit
// package of type 1 and id 0, and the testing popup. Both hand the query on with the test's
// stored send text. ANSI pages. Made by CreatePageModel on the rendering thread, which renders
// one page at a time: the package check takes no lock.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "right_qytktesting.tpl". The constructor makes sure the testing package (program
// folder/unit_zip_dl/1/0) is complete, creating "unit_zip_dl" and "unit_zip_dl/1" when they are
// missing: a package folder that lacks one of "0.mp3", "0.dat", "entrance.mp3", "MZ0615.webm",
// "MZ0713.webm" (or is a file) is deleted with everything in it and replaced by the content of
// program folder/qytk_testing; without "qytk_testing" it stays deleted. File system failures
// are ignored. render answers "" when the test's row cannot be read.
class RightQytkTestingPage : public PageModel {
 public:
  explicit RightQytkTestingPage(const std::string& templatePath);
  std::string render(const std::string& query) override;
};

// "pop_qytk_testing.tpl": the testing popup, with a fixed length and both flags off. render
// answers "" when the test's row cannot be read.
class PopQytkTestingPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
