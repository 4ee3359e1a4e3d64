/*
 * Runs DocumentsFolder against table cases, each in a fresh temporary home with HOME,
 * XDG_CONFIG_HOME and XDG_DOCUMENTS_DIR set or cleared just for that case. "<home>" in case values
 * is replaced by the temporary folder's path, so expected paths can be written before that path
 * exists. Each non-empty answer must also exist as a directory afterwards, which checks the
 * creation step.
 */
#include "platform/documents_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace {

// "<home>" in a value stands for the test's home folder.
struct DocumentsCase {
  std::string name;
  std::optional<std::string> home;
  std::optional<std::string> xdgDocuments;
  std::string userDirsFile;  // written to <home>/.config/user-dirs.dirs when not empty
  std::string expected;
};

class Documents : public testing::TestWithParam<DocumentsCase> {};

// Replaces only the first "<home>" (6 is its length); each case value uses it at most once.
std::string Expand(std::string text, const std::string& home) {
  size_t at = text.find("<home>");
  return at == std::string::npos ? text : text.replace(at, 6, home);
}

TEST_P(Documents, FollowsTheDesktopSettingsAndCreatesTheFolder) {
  const DocumentsCase& c = GetParam();
  testsupport::TempDir home;
  testsupport::ScopedEnvironment environment;
  environment.set("HOME",
                  c.home ? std::optional<std::string>(Expand(*c.home, home.path())) : std::nullopt);
  // Cleared so that the user-dirs file is looked for in <home>/.config, where the case writes it.
  environment.set("XDG_CONFIG_HOME", std::nullopt);
  environment.set("XDG_DOCUMENTS_DIR",
                  c.xdgDocuments ? std::optional<std::string>(Expand(*c.xdgDocuments, home.path()))
                                 : std::nullopt);
  if (!c.userDirsFile.empty()) {
    home.write(".config/user-dirs.dirs", Expand(c.userDirsFile, home.path()));
  }

  std::string folder = platform::DocumentsFolder();
  EXPECT_EQ(folder, Expand(c.expected, home.path()));
  if (!folder.empty()) {
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
}

// In UserDirsRelativeToHome the comment line and the desktop entry are skipped because they do not
// start with the key. In RelativeSettingsAreIgnored both sources give the relative "Docs", so both
// are passed over and the fallback applies. RelativeHome is not absolute, so neither the file nor
// the fallback can be used and the answer is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, Documents,
    testing::Values(DocumentsCase{"HomeDocuments", "<home>", std::nullopt, "", "<home>/Documents"},
                    DocumentsCase{"EnvironmentFirst", "<home>", "<home>/Mine", "", "<home>/Mine"},
                    DocumentsCase{"UserDirsRelativeToHome", "<home>", std::nullopt,
                                  "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                  "XDG_DOCUMENTS_DIR=\"$HOME/\xE6\x96\x87\xE6\xA1\xA3\"\n",
                                  "<home>/\xE6\x96\x87\xE6\xA1\xA3"},
                    DocumentsCase{"UserDirsAbsolute", "<home>", std::nullopt,
                                  "XDG_DOCUMENTS_DIR=\"<home>/elsewhere\"\n", "<home>/elsewhere"},
                    DocumentsCase{"RelativeSettingsAreIgnored", "<home>", "Docs",
                                  "XDG_DOCUMENTS_DIR=\"Docs\"\n", "<home>/Documents"},
                    DocumentsCase{"NoHome", std::nullopt, std::nullopt, "", ""},
                    DocumentsCase{"RelativeHome", "home", std::nullopt, "", ""}),
    testsupport::CaseName<DocumentsCase>);

}  // namespace
