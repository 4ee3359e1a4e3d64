/*
 * Checks which addresses reach the opener, and in what form. Most tests swap the process-wide
 * launcher for a recorder, so nothing starts and the argument vectors can be compared. The last
 * test starts a real process: a shell script named xdg-open is placed first on PATH. Each recorder
 * clears the hook when it goes, so the next test starts again from the real launcher.
 */
#include "platform/system_opener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/system_opener_test_controls.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Records the argument vectors instead of starting anything.
class RecordedLaunches {
 public:
  RecordedLaunches() {
    // The lambda captures this, so the recorder must outlive every open made while it is
    // installed; the destructor removes it.
    platform::SetSystemLauncherForTesting([this](const std::vector<std::string>& argv) {
      launches.push_back(argv);
      return true;
    });
  }
  ~RecordedLaunches() { platform::SetSystemLauncherForTesting(nullptr); }
  std::vector<std::vector<std::string>> launches;
};

TEST(SystemOpener, HandsOnlyWebAddressesToTheOpenerAsOneArgument) {
  RecordedLaunches recorded;
  // Semicolon, ampersand, command substitution and backquotes: the recorder must see the address
  // unchanged as a single second argument.
  const std::string tricky = "http://h/?a=1;rm -rf ~&b=$(id)`x`";
  EXPECT_TRUE(platform::OpenWithSystem(u"http://example.com/a?b=c"));
  EXPECT_TRUE(platform::OpenWithSystem(u"HTTPS://example.com/"));
  EXPECT_TRUE(platform::OpenWithSystem(tricky));
  EXPECT_THAT(recorded.launches, ElementsAre(ElementsAre("xdg-open", "http://example.com/a?b=c"),
                                             ElementsAre("xdg-open", "HTTPS://example.com/"),
                                             ElementsAre("xdg-open", tricky)));
}

TEST(SystemOpener, DropsEveryOtherAddress) {
  RecordedLaunches recorded;
  for (const char16_t* url :
       {u"file:///etc/passwd", u"javascript:alert(1)", u"mailto:a@b.c", u"", u"http:",
        u"httpx://h/", u"-http://h/", u"ftp://h/", u"/usr/bin/xterm"}) {
    EXPECT_FALSE(platform::OpenWithSystem(std::u16string(url)))
        << platform::WideToMultiByte(platform::CodePage::kUtf8, url);
  }
  EXPECT_THAT(recorded.launches, IsEmpty());
}

TEST(SystemOpener, AnAnsiAddressReachesTheOpenerAsUtf8) {
  RecordedLaunches recorded;
  // "http://h/中文" in the ANSI code page (GBK).
  EXPECT_TRUE(platform::OpenWithSystem(std::string("http://h/\xD6\xD0\xCE\xC4")));
  EXPECT_THAT(recorded.launches,
              ElementsAre(ElementsAre("xdg-open", "http://h/\xE4\xB8\xAD\xE6\x96\x87")));
}

TEST(SystemOpener, StartsTheOpenerFoundOnThePath) {
  testsupport::TempDir bin;
  std::string out = bin.file("arguments");
  // The script writes each argument on its own line to a .part file and then renames it, so the
  // polling below never reads a half-written file.
  std::string stub =
      bin.write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + out +
                                ".part\nmv " + out + ".part " + out + "\n");
  chmod(stub.c_str(), 0755);
  testsupport::ScopedEnvironment environment;
  environment.set("PATH", bin.path() + ":/usr/bin:/bin");

  // If any shell ran this address, the touch would create the pwned file checked below.
  const std::string url = "https://h/p?q=$(touch " + bin.file("pwned") + ")";
  ASSERT_TRUE(platform::OpenWithSystem(url));
  // A hang guard only: the opener runs on its own.
  for (int i = 0; i < 3000 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream file(out);
  std::stringstream arguments;
  arguments << file.rdbuf();
  EXPECT_EQ(arguments.str(), url + "\n");
  EXPECT_FALSE(std::filesystem::exists(bin.file("pwned")));

  // A folder that does not exist: FindOnPath finds nothing, so nothing starts and the answer is
  // false.
  environment.set("PATH", bin.path() + "/none");
  EXPECT_FALSE(platform::OpenWithSystem(std::string("http://h/"))) << "no opener to start";
}

}  // namespace
