// "JsExt.UzfDownload" sent from a page: single resource files, library item files and the unit
// packages of every layout fetched from the loopback server, with the messages the page
// receives.

#include "handlers/uzf_download_handler.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_services.h"
#include "core/file_transfer.h"
#include "core/files.h"
#include "core/package_staging.h"
#include "core/package_staging_test_controls.h"
#include "core/text.h"
#include "db/record_set.h"
#include "platform/file_calls_test_controls.h"
#include "platform/path_exchange_test_controls.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/job_gate.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace handlers {
namespace {

using testsupport::Reply;

// One argument of a request: an integer or a text.
struct UzfArgument {
  bool isText;
  int number;
  std::string text;
};

UzfArgument UzfInt(int number) { return {false, number, ""}; }
UzfArgument UzfText(std::string text) { return {true, 0, std::move(text)}; }

// Silent MPEG-1 layer III frames (128 kbit/s, 44100 Hz, mono): a header and zero bytes.
std::string SilentUzfMp3() {
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\xC0';
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += frame;
  return bytes;
}

std::string UzfFileBytes(const std::string& path) {
  std::string bytes;
  core::ReadWholeFile(path, &bytes);
  return bytes;
}

std::vector<std::string> UzfFolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const core::FolderEntry& entry : core::ListFolder(folder)) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Every file below folder as its path relative to folder, sorted.
void CollectUzfTree(const std::string& folder, const std::string& prefix,
                    std::vector<std::string>& out) {
  for (const core::FolderEntry& entry : core::ListFolder(folder)) {
    if (entry.isFolder) {
      CollectUzfTree(folder + "/" + entry.name, prefix + entry.name + "/", out);
    } else {
      out.push_back(prefix + entry.name);
    }
  }
}

std::vector<std::string> UzfTree(const std::string& folder) {
  std::vector<std::string> files;
  CollectUzfTree(folder, "", files);
  std::sort(files.begin(), files.end());
  return files;
}

class UzfDownloadTest : public testsupport::HandlerFixture {
 protected:
  UzfDownloadTest() { RegisterUzfDownloadHandler(delegates()); }
  ~UzfDownloadTest() override { engine_.destroyPools(); }

  std::string programFile(const std::string& relative) const {
    return programFolder_.file(relative);
  }

  // Sends "JsExt.UzfDownload" (or another name) with the arguments from the page.
  void sendUzf(const std::vector<UzfArgument>& arguments,
               const std::string& name = "JsExt.UzfDownload") {
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(platform::MultiByteToWide(platform::CodePage::kUtf8, name));
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i].isText) {
        list->SetString(i, core::AnsiToWide(arguments[i].text));
      } else {
        list->SetInt(i, arguments[i].number);
      }
    }
    ASSERT_TRUE(browser_->SendProcessMessage(PID_BROWSER, message));
    platform::RunUntilIdle();
  }

  // Sends a download request and answers the statuses of the messages that followed it once
  // the last one ("OVT_OK" or "OVT_ERROR") arrived; each must carry (unitType, unitId).
  std::vector<std::string> download(int unitType, int unitId, const std::string& url,
                                    const std::string& extra = "") {
    const size_t before = answers().size();
    sendUzf({UzfInt(unitType), UzfInt(unitId), UzfText(url), UzfText(extra)});
    std::vector<std::string> statuses;
    for (size_t count = before + 1;; ++count) {
      if (!recorder_.waitFor(u"JsExt.UzfDownload", count)) {
        ADD_FAILURE() << "no final status";
        return statuses;
      }
      statuses = statusesOf(unitType, unitId, before);
      if (statuses.back() == "OVT_OK" || statuses.back() == "OVT_ERROR") return statuses;
    }
  }

  // The fetch's closing "100" and the final status. A slow run (sanitizers, a loaded machine)
  // also reports percents while the bytes arrive; those are checked to be percents and dropped.
  std::vector<std::string> downloadOutcome(int unitType, int unitId, const std::string& url,
                                           const std::string& extra = "") {
    std::vector<std::string> statuses = download(unitType, unitId, url, extra);
    if (statuses.size() <= 2) return statuses;
    for (size_t i = 0; i + 2 < statuses.size(); ++i) {
      EXPECT_EQ(std::to_string(std::atoi(statuses[i].c_str())), statuses[i]);
    }
    statuses.erase(statuses.begin(), statuses.end() - 2);
    return statuses;
  }

  // The statuses of the answers from index `from` on.
  std::vector<std::string> statusesOf(int unitType, int unitId, size_t from = 0) const {
    std::vector<std::string> statuses;
    const std::vector<testsupport::HandlerAnswer> all = answers();
    for (size_t i = from; i < all.size(); ++i) {
      const testsupport::HandlerAnswer& answer = all[i];
      EXPECT_EQ(answer.name, "JsExt.UzfDownload");
      EXPECT_EQ(answer.arguments->GetSize(), 3u);
      EXPECT_EQ(answer.arguments->GetInt(0), unitType);
      EXPECT_EQ(answer.arguments->GetInt(1), unitId);
      statuses.push_back(core::WideToAnsi(answer.arguments->GetString(2)));
    }
    return statuses;
  }

  // A zip of one MP3 in a subfolder and one text file.
  std::string packageZip() const {
    const std::string path = programFile("package.zip");
    EXPECT_TRUE(testsupport::WriteZip(
        path, {{"media/", ""}, {"media/one.mp3", SilentUzfMp3()}, {"list.xml", "<list/>"}}));
    return UzfFileBytes(path);
  }

  // An installed package unit_zip_dl/3/12 and a dubbing file film_wav_dl/track.mp3.
  void installEarlierFiles() {
    programFolder_.write("unit_zip_dl/3/12/list.xml", "old list");
    programFolder_.write("unit_zip_dl/3/12/__ovt__", "");
    programFolder_.write("film_wav_dl/track.mp3", "old track");
  }

  void expectEarlierFilesKept() {
    EXPECT_EQ(UzfFolderNames(programFile("unit_zip_dl/3")), std::vector<std::string>{"12"});
    EXPECT_EQ(UzfFolderNames(programFile("unit_zip_dl/3/12")),
              (std::vector<std::string>{"__ovt__", "list.xml"}));
    EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/3/12/list.xml")), "old list");
    EXPECT_EQ(UzfFolderNames(programFile("film_wav_dl")), std::vector<std::string>{"track.mp3"});
    EXPECT_EQ(UzfFileBytes(programFile("film_wav_dl/track.mp3")), "old track");
    EXPECT_EQ(UzfFolderNames(programFile("temp")), std::vector<std::string>{});
  }
};

TEST_F(UzfDownloadTest, QueuesOnlyTheExactNameWithItsArgumentLists) {
  // Before the pools exist every queued job is refused, which the page hears at once.
  struct Case {
    const char* name;
    std::string messageName;
    std::vector<UzfArgument> arguments;
    bool queued;
  };
  const std::vector<Case> cases = {
      {"three", "JsExt.UzfDownload", {UzfInt(3), UzfInt(12), UzfText("u")}, true},
      {"four", "JsExt.UzfDownload", {UzfInt(3), UzfInt(12), UzfText("u"), UzfText("x")}, true},
      {"suffixed name", "JsExt.UzfDownload#1", {UzfInt(3), UzfInt(12), UzfText("u")}, false},
      {"two", "JsExt.UzfDownload", {UzfInt(3), UzfInt(12)}, false},
      {"five",
       "JsExt.UzfDownload",
       {UzfInt(3), UzfInt(12), UzfText("u"), UzfText("x"), UzfText("y")},
       false},
      {"text type", "JsExt.UzfDownload", {UzfText("3"), UzfInt(12), UzfText("u")}, false},
      {"integer url", "JsExt.UzfDownload", {UzfInt(3), UzfInt(12), UzfInt(1)}, false},
      {"integer extra",
       "JsExt.UzfDownload",
       {UzfInt(3), UzfInt(12), UzfText("u"), UzfInt(1)},
       false},
  };
  size_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sendUzf(c.arguments, c.messageName);
    if (c.queued) ++expected;
    ASSERT_EQ(answers().size(), expected);
    if (c.queued) {
      EXPECT_EQ(statusesOf(3, 12).back(), "OVT_ERROR");
    }
  }
}

class UzfDownloadJobTest : public UzfDownloadTest {
 protected:
  UzfDownloadJobTest() { engine_.createWorkerPools(); }
};

TEST_F(UzfDownloadJobTest, InstallsAnOrdinaryPackageFlatWithWavsAndTheMarker) {
  installEarlierFiles();
  const std::string zip = packageZip();
  server_.route("GET", "/u/12.zip",
                Reply::text(zip).trickled(zip.size() / 4 + 1, std::chrono::milliseconds(150)));

  const std::vector<std::string> statuses = download(3, 12, server_.baseUrl() + "u/12.zip");

  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses[statuses.size() - 2], "100");
  EXPECT_EQ(statuses.back(), "OVT_OK");
  int last = 0;
  for (size_t i = 0; i + 2 < statuses.size(); ++i) {
    const int percent = std::atoi(statuses[i].c_str());
    EXPECT_EQ(std::to_string(percent), statuses[i]);
    EXPECT_GT(percent, 0);
    EXPECT_LE(percent, 100);
    EXPECT_GE(percent, last);
    last = percent;
  }
  EXPECT_EQ(UzfFolderNames(programFile("unit_zip_dl/3")), std::vector<std::string>{"12"});
  EXPECT_EQ(UzfFolderNames(programFile("unit_zip_dl/3/12")),
            (std::vector<std::string>{"__ovt__", "list.xml", "one.wav"}));
  EXPECT_GT(core::GetFileSize64(programFile("unit_zip_dl/3/12/one.wav")), 44);
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/3/12/list.xml")), "<list/>");
  EXPECT_EQ(UzfFolderNames(programFile("temp")), std::vector<std::string>{});
}

TEST_F(UzfDownloadJobTest, ABodyWithoutLengthGivesNoPercents) {
  const std::string zip = packageZip();
  server_.route("GET", "/u/12.zip",
                Reply::text(zip).withoutLength().trickled(zip.size() / 4 + 1,
                                                          std::chrono::milliseconds(150)));
  EXPECT_EQ(downloadOutcome(3, 12, server_.baseUrl() + "u/12.zip"),
            (std::vector<std::string>{"100", "OVT_OK"}));
  EXPECT_TRUE(core::PathExists(programFile("unit_zip_dl/3/12/__ovt__")));
}

TEST_F(UzfDownloadJobTest, SingleFilesLandInTheirFolderUnconverted) {
  struct Case {
    const char* name;
    int unitType;
    std::string sentPath;  // as the server receives it
    std::string urlPath;   // as the page gives it
    std::string target;
  };
  const std::vector<Case> cases = {
      {"dubbing track", 13, "/a/b/track.mp3", "a/b/track.mp3", "film_wav_dl/track.mp3"},
      {"topic picture", 72, "/img/t%201%C4%E3.png", "img/t 1\xC4\xE3.png",
       "activity_img_dl/topic/t 1\xC4\xE3.png"},
      {"phonics picture", 76, "/img/p.png", "img/p.png", "activity_img_dl/phonics/p.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("GET", c.sentPath, Reply::text(SilentUzfMp3()));
    EXPECT_EQ(downloadOutcome(c.unitType, -5, server_.baseUrl() + c.urlPath),
              (std::vector<std::string>{"100", "OVT_OK"}));
    EXPECT_EQ(server_.lastRequest().path, c.sentPath);
    EXPECT_TRUE(UzfFileBytes(programFile(c.target)) == SilentUzfMp3());
    EXPECT_EQ(UzfFolderNames(programFile("temp")), std::vector<std::string>{});
  }
  EXPECT_EQ(UzfFolderNames(programFile("film_wav_dl")), std::vector<std::string>{"track.mp3"});
}

TEST_F(UzfDownloadJobTest, AFailedTransferKeepsEarlierFilesAndStoresNothing) {
  struct Case {
    const char* name;
    int unitType;
    int unitId;
    std::string url;  // "@" stands for the server's base URL, "!" for a refused one
    bool holdHandles;
  };
  const std::vector<Case> cases = {
      {"missing track", 13, -5, "@a/b/track.mp3", false},
      {"missing package", 3, 12, "@u/12.zip", false},
      {"refused track", 13, -5, "!a/b/track.mp3", false},
      {"refused package", 3, 12, "!u/12.zip", false},
      {"no handle for the track", 13, -5, "@a/b/track.mp3", true},
      {"no handle for the package", 3, 12, "@u/12.zip", true},
      {"track name ..", 13, -5, "@a/b/..", false},
      {"file url", 13, -5, "file://" + programFile("unit_zip_dl/3/12/list.xml"), false},
      {"file url package", 3, 12, "file://" + programFile("package.zip"), false},
      // Answers that are no errors but carry no file.
      {"no content track", 13, -5, "@204/track.mp3", false},
      {"no content package", 3, 12, "@204/12.zip", false},
      {"not modified track", 13, -5, "@304/track.mp3", false},
      {"not modified package", 3, 12, "@304/12.zip", false},
      {"redirect without a target, track", 13, -5, "@302/track.mp3", false},
      {"redirect without a target, package", 3, 12, "@302/12.zip", false},
  };
  installEarlierFiles();
  packageZip();
  for (int status : {204, 304, 302}) {
    for (const char* file : {"track.mp3", "12.zip"}) {
      server_.route("GET", "/" + std::to_string(status) + "/" + file, Reply::text("", status));
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CURL*> held;
    while (c.holdHandles) {
      CURL* curl = engine_.acquireDownloadCurlHandle();
      if (curl == nullptr) break;
      held.push_back(curl);
    }
    std::string url = c.url;
    if (url[0] == '@') url = server_.baseUrl() + url.substr(1);
    if (url[0] == '!') url = server_.refusedBaseUrl() + url.substr(1);
    const size_t requests = server_.requestCount();
    EXPECT_EQ(download(c.unitType, c.unitId, url), std::vector<std::string>{"OVT_ERROR"});
    if (c.holdHandles || c.url[0] != '@') {
      EXPECT_EQ(server_.requestCount(), requests);
    }
    for (CURL* curl : held) engine_.releaseDownloadCurlHandle(curl);
    expectEarlierFilesKept();
  }
}

TEST_F(UzfDownloadJobTest, ACorruptArchiveKeepsTheInstalledPackage) {
  installEarlierFiles();
  server_.route("GET", "/u/12.zip", Reply::text("not a zip archive"));
  EXPECT_EQ(downloadOutcome(3, 12, server_.baseUrl() + "u/12.zip"),
            (std::vector<std::string>{"100", "OVT_ERROR"}));
  expectEarlierFilesKept();
}

TEST_F(UzfDownloadJobTest, AStalledServerEndsInAnError) {
  const long saved = core::TransferStallSeconds();
  core::SetTransferStallSeconds(1, 1 << 20);
  server_.route("GET", "/u/12.zip",
                Reply::text(packageZip()).trickled(1, std::chrono::seconds(30)));
  // Percents may come while it waits; "100" never does.
  const std::vector<std::string> statuses = download(3, 12, server_.baseUrl() + "u/12.zip");
  EXPECT_EQ(statuses.back(), "OVT_ERROR");
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "100"), 0);
  core::SetTransferStallSeconds(saved);
  EXPECT_FALSE(core::PathExists(programFile("unit_zip_dl/3/12")));
  EXPECT_EQ(UzfFolderNames(programFile("temp")), std::vector<std::string>{});
}

// Staging folders that dead installs left: those of the unit go when it is next installed;
// another unit's, and those of the older form that names no unit, wait for the next start.
TEST_F(UzfDownloadJobTest, ALeftoverStagingFolderGoesWhenItsUnitIsNextInstalled) {
  installEarlierFiles();
  const std::vector<std::string> leftovers = {
      ".new-0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d-12",  // this unit's, holding a new package
      ".new-1a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d-12",  // this unit's, holding a replaced one
      ".new-2a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d-13",  // unit 13's
      ".old-3a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d",     // the older form
  };
  for (const std::string& leftover : leftovers) {
    programFolder_.write("unit_zip_dl/3/" + leftover + "/list.xml", "left");
  }
  server_.route("GET", "/u/12.zip", Reply::text(packageZip()));
  EXPECT_EQ(downloadOutcome(3, 12, server_.baseUrl() + "u/12.zip"),
            (std::vector<std::string>{"100", "OVT_OK"}));
  EXPECT_EQ(UzfFolderNames(programFile("unit_zip_dl/3")),
            (std::vector<std::string>{leftovers[2], leftovers[3], "12"}));
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/3/12/list.xml")), "<list/>");
}

TEST_F(UzfDownloadJobTest, UnitsWithoutAPackageFolderAreRefusedUntransferred) {
  for (int unitType : {21, 22, 31, 32, 41, 71, 79}) {
    SCOPED_TRACE(unitType);
    EXPECT_EQ(download(unitType, 4, server_.baseUrl() + "u/4.zip"),
              std::vector<std::string>{"OVT_ERROR"});
  }
  EXPECT_EQ(server_.requestCount(), 0u);
  EXPECT_FALSE(core::PathExists(programFile("unit_zip_dl")));
}

// A zip of the entries (name, bytes) written beside the program's folders; answers its bytes.
std::string UzfZipBytes(const testsupport::TempDir& dir,
                        const std::vector<testsupport::ZipEntry>& entries) {
  const std::string path = dir.file("fixture.zip");
  EXPECT_TRUE(testsupport::WriteZip(path, entries));
  return UzfFileBytes(path);
}

TEST_F(UzfDownloadJobTest, PackagesLandInTheFolderOfTheirLayout) {
  struct Case {
    const char* name;
    int unitType;
    int unitId;
    std::string extra;
    std::string urlPath;
    std::vector<testsupport::ZipEntry> entries;
    std::string folder;  // below the program folder; "old.txt" in it beforehand must go
    std::vector<std::string> files;
    std::string status;
  };
  const std::string mp3 = SilentUzfMp3();
  const std::vector<Case> cases = {
      // An MP3 that does not decode stays, so the unit keeps its audio.
      {"ordinary, keeping paths",
       4,
       2,
       "",
       "u/2.zip",
       {{"top.mp3", mp3},
        {"sub/", ""},
        {"sub/one.mp3", mp3},
        {"list.xml", "l"},
        {"bad.mp3", "no MPEG audio"}},
       "unit_zip_dl/4/2",
       {"__ovt__", "bad.mp3", "list.xml", "sub/one.mp3", "top.wav"},
       "OVT_OK"},
      {"paths kept for 93",
       93,
       2,
       "",
       "u/2.zip",
       {{"sub/one.txt", "t"}},
       "unit_zip_dl/93/2",
       {"__ovt__", "sub/one.txt"},
       "OVT_OK"},
      {"dubbing package, flat and unconverted",
       13,
       7,
       "",
       "u/7.zip",
       {{"media/one.mp3", mp3}, {"list.xml", "l"}},
       "unit_zip_dl/13/7",
       {"__ovt__", "list.xml", "one.mp3"},
       "OVT_OK"},
      {"word exercise",
       23,
       0,
       "12",
       "w/U1.zip",
       {{"top.mp3", mp3}, {"a/b/x.mp3", mp3}, {"q.xml", "q"}},
       "unit_zip_dl/WordExLib/12/U1",
       {"__ovt__", "a/b/x.wav", "q.xml", "t.mp3", "top.wav", "tsub/t.txt"},
       "OVT_OK"},
      {"activity resource",
       53,
       0,
       "",
       "r/res.ZIP",
       {{"d/one.mp3", mp3}, {"list.xml", "l"}},
       "unit_zip_dl/AcitivityRes/res",
       {"__ovt__", "list.xml", "one.wav"},
       "OVT_OK"},
      {"activity resource named .zip.bak",
       53,
       0,
       "",
       "r/a.zip.bak",
       {{"list.xml", "l"}},
       "unit_zip_dl/AcitivityRes/a.zip",
       {"__ovt__", "list.xml"},
       "OVT_OK"},
      // An item XML without the "xml" root fails the import, which the job answers.
      {"listening library",
       20,
       0,
       "ListenLib,5,lib.xml",
       "l/5.zip",
       {{"lib.xml", "<lib/>"}, {"m/one.mp3", mp3}},
       "unit_zip_dl/ListenLib/5",
       {"__ovt__", "lib.xml", "m/one.mp3"},
       "OVT_ERROR"},
  };
  programFolder_.write("wordex_template/t.mp3", "template");
  programFolder_.write("wordex_template/tsub/t.txt", "template");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    programFolder_.write(c.folder + "/old.txt", "old");
    server_.route("GET", "/" + c.urlPath, Reply::text(UzfZipBytes(programFolder_, c.entries)));
    EXPECT_EQ(downloadOutcome(c.unitType, c.unitId, server_.baseUrl() + c.urlPath, c.extra),
              (std::vector<std::string>{"100", c.status}));
    EXPECT_EQ(UzfTree(programFile(c.folder)), c.files);
    EXPECT_EQ(UzfFolderNames(programFile("temp")), std::vector<std::string>{});
  }
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/WordExLib/12/U1/t.mp3")), "template");
  EXPECT_EQ(UzfFolderNames(programFile("unit_zip_dl/AcitivityRes")),
            (std::vector<std::string>{"a.zip", "res"}));
}

TEST_F(UzfDownloadJobTest, AUnitFolderArchiveReplacesItsUnitAndJoinsTheRest) {
  programFolder_.write("unit_zip_dl/10/3/old.txt", "old");
  programFolder_.write("unit_zip_dl/10/shared/keep.txt", "keep");
  programFolder_.write("unit_zip_dl/10/4/__ovt__", "");
  const std::string zip = UzfZipBytes(programFolder_, {{"3/a/b/x.mp3", SilentUzfMp3()},
                                                       {"3/top.mp3", SilentUzfMp3()},
                                                       {"shared/new.txt", "new"},
                                                       {"index.txt", "i"}});
  server_.route("GET", "/u/3.zip", Reply::text(zip));
  EXPECT_EQ(downloadOutcome(10, 3, server_.baseUrl() + "u/3.zip"),
            (std::vector<std::string>{"100", "OVT_OK"}));
  EXPECT_EQ(UzfTree(programFile("unit_zip_dl/10")),
            (std::vector<std::string>{"3/__ovt__", "3/a/b/x.wav", "3/top.wav", "4/__ovt__",
                                      "index.txt", "shared/keep.txt", "shared/new.txt"}));
  EXPECT_GT(core::GetFileSize64(programFile("unit_zip_dl/10/3/a/b/x.wav")), 44);
}

TEST_F(UzfDownloadJobTest, TwoUnitFolderArchivesAtOnceBothInstall) {
  for (int unitId : {3, 4}) {
    const std::string id = std::to_string(unitId);
    const std::string zip = UzfZipBytes(
        programFolder_, {{id + "/a/x.mp3", SilentUzfMp3()}, {id + "/list.xml", "l" + id}});
    // Trickled, so both transfers are under way together.
    server_.route("GET", "/u/" + id + ".zip",
                  Reply::text(zip).trickled(zip.size() / 3 + 1, std::chrono::milliseconds(100)));
  }
  const size_t before = answers().size();
  sendUzf({UzfInt(10), UzfInt(3), UzfText(server_.baseUrl() + "u/3.zip")});
  sendUzf({UzfInt(10), UzfInt(4), UzfText(server_.baseUrl() + "u/4.zip")});
  std::vector<int> okIds;
  for (size_t count = before + 1; okIds.size() < 2; ++count) {
    ASSERT_TRUE(recorder_.waitFor(u"JsExt.UzfDownload", count));
    const testsupport::HandlerAnswer answer = answers()[count - 1];
    const std::string status = core::WideToAnsi(answer.arguments->GetString(2));
    ASSERT_NE(status, "OVT_ERROR");
    if (status == "OVT_OK") okIds.push_back(answer.arguments->GetInt(1));
  }
  std::sort(okIds.begin(), okIds.end());
  EXPECT_EQ(okIds, (std::vector<int>{3, 4}));
  EXPECT_EQ(UzfTree(programFile("unit_zip_dl/10")),
            (std::vector<std::string>{"3/__ovt__", "3/a/x.wav", "3/list.xml", "4/__ovt__",
                                      "4/a/x.wav", "4/list.xml"}));
}

// A package install whose copy of files into an installed package fails is answered OVT_ERROR,
// and the installed package's file that the copy would replace keeps its old bytes, whole.
TEST_F(UzfDownloadJobTest, AFailedCopyIntoAnInstalledPackageIsAnErrorAndLeavesItsFileWhole) {
  using platform::FileCall;
  using platform::FileCallKind;
  struct Case {
    const char* name;
    int unitType;
    int unitId;
    std::string extra;
    std::string urlPath;
    std::vector<testsupport::ZipEntry> entries;
    bool (*fails)(const FileCall& call);  // the first such call fails with error
    int error;
    std::string folder;              // installed beforehand: list.xml "old list" and the marker
    std::vector<std::string> names;  // what its parent holds afterwards
  };
  const std::vector<testsupport::ZipEntry> unitFolders = {{"3/list.xml", "<list/>"},
                                                          {"4/list.xml", "new list"}};
  const std::vector<Case> cases = {
      {"unit folders, a full disk while unit 4's file is copied",
       10,
       3,
       "",
       "u/3.zip",
       unitFolders,
       [](const FileCall& call) {
         return call.kind == FileCallKind::kCopyBytes &&
                call.path.find("/unit_zip_dl/10/4/") != std::string::npos;
       },
       ENOSPC,
       "unit_zip_dl/10/4",
       {"3", "4"}},
      // Listed first once its unit is swapped in: before, only the unit inside it is listed.
      {"unit folders, the staging folder cannot be listed",
       10,
       3,
       "",
       "u/3.zip",
       unitFolders,
       [](const FileCall& call) {
         return call.kind == FileCallKind::kOpenFolder &&
                call.path.compare(call.path.rfind('/') + 1, 5, ".new-") == 0;
       },
       EACCES,
       "unit_zip_dl/10/4",
       {"3", "4"}},
      {"word exercise, a full disk while the template is copied",
       23,
       0,
       "12",
       "w/U1.zip",
       {{"list.xml", "new list"}},
       [](const FileCall& call) {
         return call.kind == FileCallKind::kCopyBytes &&
                call.path.find("/WordExLib/12/.new-") != std::string::npos;
       },
       ENOSPC,
       "unit_zip_dl/WordExLib/12/U1",
       {"U1"}},
  };
  programFolder_.write("wordex_template/t.mp3", "template");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::DeleteTree(programFile("unit_zip_dl"));
    programFolder_.write(c.folder + "/list.xml", "old list");
    programFolder_.write(c.folder + "/__ovt__", "");
    server_.route("GET", "/" + c.urlPath, Reply::text(UzfZipBytes(programFolder_, c.entries)));
    {
      std::atomic<bool> failed{false};
      platform::ScopedFileCallHook failing([&c, &failed](const FileCall& call) {
        return !call.done && c.fails(call) && !failed.exchange(true) ? c.error : 0;
      });
      EXPECT_EQ(downloadOutcome(c.unitType, c.unitId, server_.baseUrl() + c.urlPath, c.extra),
                (std::vector<std::string>{"100", "OVT_ERROR"}));
      EXPECT_TRUE(failed);
    }
    EXPECT_EQ(UzfTree(programFile(c.folder)), (std::vector<std::string>{"__ovt__", "list.xml"}));
    EXPECT_EQ(UzfFileBytes(programFile(c.folder + "/list.xml")), "old list");
    EXPECT_EQ(UzfFolderNames(programFile(c.folder + "/..")), c.names);
  }
}

TEST_F(UzfDownloadJobTest, UnsafeOrIncompleteLayoutsAreRefusedUntransferred) {
  struct Case {
    const char* name;
    int unitType;
    int unitId;
    std::string extra;
    std::string urlPath;
  };
  const std::vector<Case> cases = {
      {"library without xml", 20, 0, "ListenLib,5", "l/5.zip"},
      {"library xml climbing out", 20, 0, "ListenLib,5,../lib.xml", "l/5.zip"},
      {"library xml with a backslash", 30, 0, "LexiconLib,5,a\\lib.xml", "l/5.zip"},
      {"unknown library kind", 40, 0, "../x,5,9", "l/5.zip"},
      {"word exercise named ..", 23, 0, "12", "w/.."},
      {"activity resource named .", 53, 0, "", "r/."},
      {"activity resource without name", 53, 0, "", "r/"},
      {"item of an unknown kind", 22, -41, "Evil,5,9", "i/q.mp3"},
      {"item without its kind folder", 21, -41, "GrammarLib,5,9", "i/c.xml"},
      // Start-up would take these packages for the leftovers of a dead install.
      {"word exercise named like a set-aside package", 23, 0, "12",
       "w/.old-0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d-U1.zip"},
      {"activity resource named like a set-aside package", 53, 0, "",
       "r/.old-0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d-intro.zip"},
      {"activity resource named like a staging folder", 53, 0, "",
       "r/.new-0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d.zip"},
  };
  const std::vector<std::string> tree = {"AcitivityRes/intro/list.xml", "ListenLib/5/old.txt",
                                         "WordExLib/12/U1/list.xml"};
  for (const std::string& path : tree) programFolder_.write("unit_zip_dl/" + path, "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(download(c.unitType, c.unitId, server_.baseUrl() + c.urlPath, c.extra),
              std::vector<std::string>{"OVT_ERROR"});
  }
  EXPECT_EQ(server_.requestCount(), 0u);
  EXPECT_EQ(UzfTree(programFile("unit_zip_dl")), tree);
}

TEST_F(UzfDownloadJobTest, LibraryItemFilesLandBelowTheirKindFolder) {
  programFolder_.write("unit_zip_dl/ListenLib/5/lib.xml", "<lib/>");
  // The items whose files are fetched: row ids are the negated unit ids.
  sql::RecordSet(engine_.openSystemDatabase().getHandle())
      .query(
          "insert into ovt_listenLibItem (_ID, libId, bookId, itemId, itemCnt, itemMp3, "
          "itemCnt_old, itemMp3_old) values (41, 5, 9, 'a', 'c41', 'm41', '', ''), "
          "(42, 5, 9, 'b', 'c42', 'm42', '', '')");
  server_.route("GET", "/i/q.mp3", Reply::text(SilentUzfMp3()));
  server_.route("GET", "/i/c.xml", Reply::text("<item/>"));
  EXPECT_EQ(downloadOutcome(22, -41, server_.baseUrl() + "i/q.mp3", "ListenLib,5,9"),
            (std::vector<std::string>{"100", "OVT_OK"}));
  EXPECT_EQ(downloadOutcome(21, -42, server_.baseUrl() + "i/c.xml", "ListenLib,5,9"),
            (std::vector<std::string>{"100", "OVT_OK"}));
  EXPECT_EQ(UzfTree(programFile("unit_zip_dl/ListenLib/5")),
            (std::vector<std::string>{"9/c.xml", "9/mp3/q.wav", "lib.xml"}));
  EXPECT_GT(core::GetFileSize64(programFile("unit_zip_dl/ListenLib/5/9/mp3/q.wav")), 44);
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/ListenLib/5/9/c.xml")), "<item/>");
  EXPECT_EQ(UzfFolderNames(programFile("temp")), std::vector<std::string>{});

  // The audio marks row 41's audio, the content row 42's content.
  static const sql::Field kMarks[] = {sql::Field("x", sql::FieldType::kText),
                                      sql::Field(sql::FieldUse::kEnd)};
  sql::RecordSet marks(engine_.openSystemDatabase().getHandle(), kMarks);
  marks.query(
      "select group_concat(x, ';') from (select itemCnt_old||'|'||itemMp3_old as x "
      "from ovt_listenLibItem order by _ID)");
  ASSERT_NE(marks.firstValue(), nullptr);
  EXPECT_EQ(marks.firstValue()->asString(), "|m41;c42|");
}

// Library 5 kept aside by a swap that died and could not move back: an item downloaded then
// makes an incomplete "ListenLib/5", and the next start puts the package back with the item.
TEST_F(UzfDownloadJobTest, AnItemDownloadedBesideASetAsideLibraryJoinsItAtTheNextStart) {
  const std::string aside = "unit_zip_dl/ListenLib/.old-0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d-5/";
  programFolder_.write(aside + "lib.xml", "<lib/>");
  programFolder_.write(aside + "9/mp3/q.wav", "wav");
  programFolder_.write(aside + "__ovt__", "");
  server_.route("GET", "/i/c.xml", Reply::text("<item/>"));
  EXPECT_EQ(downloadOutcome(21, -42, server_.baseUrl() + "i/c.xml", "ListenLib,5,9"),
            (std::vector<std::string>{"100", "OVT_OK"}));

  // What start-up does first.
  core::RemoveStagingLeftovers(programFile("unit_zip_dl"));
  EXPECT_EQ(UzfTree(programFile("unit_zip_dl/ListenLib")),
            (std::vector<std::string>{"5/9/c.xml", "5/9/mp3/q.wav", "5/__ovt__", "5/lib.xml"}));
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/ListenLib/5/9/c.xml")), "<item/>");
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/ListenLib/5/lib.xml")), "<lib/>");
}

// As above, with an older item 9 in the set-aside library, on a file system that keeps no entry
// types: a start at which the type of the downloaded item's folder cannot be read leaves the
// copy aside and the item in place, and a later start puts the library back with that item.
TEST_F(UzfDownloadJobTest, AnItemFolderWhoseTypeCannotBeReadWaitsAsideForALaterStart) {
  const std::string aside = "unit_zip_dl/ListenLib/.old-0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d-5/";
  programFolder_.write(aside + "lib.xml", "<lib/>");
  programFolder_.write(aside + "9/c.xml", "old item");
  programFolder_.write(aside + "9/mp3/q.wav", "wav");
  programFolder_.write(aside + "__ovt__", "");
  server_.route("GET", "/i/c.xml", Reply::text("<item/>"));
  EXPECT_EQ(downloadOutcome(21, -42, server_.baseUrl() + "i/c.xml", "ListenLib,5,9"),
            (std::vector<std::string>{"100", "OVT_OK"}));
  const std::vector<std::string> downloaded = UzfTree(programFile("unit_zip_dl/ListenLib"));

  {
    platform::ScopedFileCallHook unreadable([](const platform::FileCall& call) {
      const std::string item = "/ListenLib/5/9";
      const bool isItem = call.path.size() >= item.size() &&
                          call.path.compare(call.path.size() - item.size(), item.size(), item) == 0;
      return !call.done && call.kind == platform::FileCallKind::kReadType && isItem ? EIO : 0;
    });
    core::RemoveStagingLeftovers(programFile("unit_zip_dl"));
  }
  EXPECT_EQ(UzfTree(programFile("unit_zip_dl/ListenLib")), downloaded);
  EXPECT_EQ(UzfFileBytes(programFile(aside + "9/c.xml")), "old item");
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/ListenLib/5/9/c.xml")), "<item/>");

  core::RemoveStagingLeftovers(programFile("unit_zip_dl"));
  EXPECT_EQ(UzfTree(programFile("unit_zip_dl/ListenLib")),
            (std::vector<std::string>{"5/9/c.xml", "5/9/mp3/q.wav", "5/__ovt__", "5/lib.xml"}));
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/ListenLib/5/9/c.xml")), "<item/>");
}

TEST_F(UzfDownloadJobTest, AnEntryClimbingOutFailsEveryLayoutAndKeepsThePackage) {
  struct Case {
    const char* name;
    int unitType;
    std::string extra;
    std::string urlPath;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"flat", 3, "", "u/12.zip", "unit_zip_dl/3/12"},
      {"paths kept", 4, "", "u/12.zip", "unit_zip_dl/4/12"},
      {"unit folder", 10, "", "u/12.zip", "unit_zip_dl/10/12"},
      {"word exercise", 23, "12", "w/U1.zip", "unit_zip_dl/WordExLib/12/U1"},
      {"activity resource", 53, "", "r/res.zip", "unit_zip_dl/AcitivityRes/res"},
      {"library", 20, "ListenLib,5,lib.xml", "l/5.zip", "unit_zip_dl/ListenLib/5"},
  };
  std::vector<std::string> installed;
  for (const Case& c : cases) {
    programFolder_.write(c.folder + "/old.txt", "old");
    installed.push_back(c.folder.substr(sizeof "unit_zip_dl") + "/old.txt");
  }
  std::sort(installed.begin(), installed.end());
  const std::string zip = UzfZipBytes(
      programFolder_, {{"12/ok.txt", "ok"}, {"../evil.txt", "evil"}, {"../../evil.txt", "e"}});
  core::DeleteTree(programFile("fixture.zip"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("GET", "/" + c.urlPath, Reply::text(zip));
    EXPECT_EQ(downloadOutcome(c.unitType, 12, server_.baseUrl() + c.urlPath, c.extra),
              (std::vector<std::string>{"100", "OVT_ERROR"}));
    EXPECT_EQ(UzfTree(programFile("unit_zip_dl")), installed);
    EXPECT_FALSE(core::PathExists(programFile("evil.txt")));
  }
}

TEST(UzfListMp3FilesTest, ListsNamesLessTheirEndingWithTheirSubfolders) {
  testsupport::TempDir dir;
  for (const char* file : {"a.mp3", "b.MP3", "c.wav", "s/d.mp3", "s/t/e.mp3", ".mp3"}) {
    dir.write(file, "x");
  }
  std::vector<std::string> flat;
  ListMp3Files(dir.path(), flat, "", false);
  std::sort(flat.begin(), flat.end());
  EXPECT_EQ(flat, (std::vector<std::string>{"a", "b"}));
  std::vector<std::string> deep;
  ListMp3Files(dir.path(), deep, "p", true);
  std::sort(deep.begin(), deep.end());
  EXPECT_EQ(deep, (std::vector<std::string>{"p/a", "p/b", "p/s/d", "p/s/t/e"}));
}

// --- Installs killed at each point of their swap, in child processes.

// The child's end of the pipe to the test, and the point it stops at.
int uzfKillPipe = -1;
core::SwapPoint uzfKillPoint = core::SwapPoint::kBeforeSwap;

// The child's swap hook: at its point, tells the test and waits to be killed.
void StopForTheKill(core::SwapPoint point) {
  if (point != uzfKillPoint) return;
  const char reached = 'k';
  if (::write(uzfKillPipe, &reached, 1) != 1) ::_exit(1);
  for (;;) ::pause();
}

// In the child: installs the zip as unit 3/12 below programFolder with a job of its own
// engine. Tells the test 'n' and ends when the install ended without meeting the kill point.
[[noreturn]] void InstallUntilKilled(const std::string& programFolder, const std::string& zip) {
  core::SetSwapHookForTesting(StopForTheKill);
  testsupport::TestServer server;
  server.route("GET", "/u/12.zip", Reply::text(zip));
  core::RunningEngine engine;
  engine.configure(programFolder, server.baseUrl(), server.baseUrl(), "1.0.0");
  engine.createWorkerPools();
  testsupport::JobGate ended;
  const bool queued = engine.addDownloadJob(
      "JsExt.UzfDownload", nullptr,
      [&engine, &ended](int jobId) {
        UzfDownloadWorker(engine, jobId);
        ended.pass();
      },
      3, 12, server.baseUrl() + "u/12.zip", "");
  if (queued) ended.waitEntered(1);
  const char outcome = 'n';
  if (::write(uzfKillPipe, &outcome, 1) != 1) ::_exit(1);
  ::_exit(0);
}

// Start-up services that reach no server.
class NoServerServices : public core::EngineServices {
 public:
  bool pingServer() override { return false; }
  bool fetchModifiedUnits(const std::string&, std::vector<int>&, std::string&) override {
    return false;
  }
  void releaseEvalEngine() override {}
};

TEST(UzfDownloadKillTest, AKilledSwapLeavesOnePackageAndTheNextStartNoStagingFolder) {
  struct KillCase {
    const char* name;
    core::SwapPoint point;
    bool earlier;          // unit 3/12 was installed before
    std::string list;      // its list.xml after the kill; empty when there is no package
    bool stagingLeftOver;  // the kill left a staging folder behind
  };
  const std::vector<KillCase> cases = {
      {"before the exchange", core::SwapPoint::kBeforeSwap, true, "old list", true},
      {"after the exchange", core::SwapPoint::kAfterSwap, true, "<list/>", true},
      {"before a first install", core::SwapPoint::kBeforeSwap, false, "", true},
      {"after a first install", core::SwapPoint::kAfterSwap, false, "<list/>", false},
  };
  testsupport::TempDir fixtures;
  const std::string zipPath = fixtures.file("12.zip");
  ASSERT_TRUE(testsupport::WriteZip(zipPath, {{"list.xml", "<list/>"}}));
  const std::string zip = UzfFileBytes(zipPath);

  // Every child is forked before this process starts a thread of its own.
  std::vector<std::unique_ptr<testsupport::TempDir>> folders;
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    folders.push_back(std::make_unique<testsupport::TempDir>());
    const testsupport::TempDir& folder = *folders.back();
    folder.write("temp/.keep", "");
    if (c.earlier) {
      folder.write("unit_zip_dl/3/12/list.xml", "old list");
      folder.write("unit_zip_dl/3/12/__ovt__", "");
    }
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ends[0]);
      uzfKillPipe = ends[1];
      uzfKillPoint = c.point;
      InstallUntilKilled(folder.path(), zip);
    }
    ::close(ends[1]);
    char reached = 0;
    EXPECT_EQ(::read(ends[0], &reached, 1), 1);
    ::close(ends[0]);
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(reached, 'k');
  }

  for (size_t i = 0; i < cases.size(); ++i) {
    const KillCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const testsupport::TempDir& folder = *folders[i];
    const std::vector<std::string> package =
        c.list.empty() ? std::vector<std::string>{} : std::vector<std::string>{"12"};
    std::vector<std::string> named = UzfFolderNames(folder.file("unit_zip_dl/3"));
    const auto staging = std::remove_if(named.begin(), named.end(), [](const std::string& name) {
      return name.compare(0, 5, ".new-") == 0;
    });
    EXPECT_EQ(staging != named.end(), c.stagingLeftOver);
    named.erase(staging, named.end());
    EXPECT_EQ(named, package);
    if (!c.list.empty()) {
      EXPECT_EQ(UzfFolderNames(folder.file("unit_zip_dl/3/12")),
                (std::vector<std::string>{"__ovt__", "list.xml"}));
      EXPECT_EQ(UzfFileBytes(folder.file("unit_zip_dl/3/12/list.xml")), c.list);
    }

    core::RunningEngine engine;
    engine.configure(folder.path(), "http://127.0.0.1:9/", "http://127.0.0.1:9/", "1.0.0");
    NoServerServices services;
    engine.startUp("", services);
    EXPECT_EQ(UzfFolderNames(folder.file("unit_zip_dl/3")), package);
    EXPECT_EQ(engine.isUnitZipFileReady(3, 12), !c.list.empty());
    engine.shutDown();
  }
}

// --- Updates whose replaced package cannot all be deleted, and what joins set-aside units.

// Starts an engine of its own on the program folder, as the next start of the program does.
void UzfStartAgain(const testsupport::TempDir& programFolder, int unitType, int unitId) {
  core::RunningEngine engine;
  engine.configure(programFolder.path(), "http://127.0.0.1:9/", "http://127.0.0.1:9/", "1.0.0");
  NoServerServices services;
  engine.startUp("", services);
  EXPECT_TRUE(engine.isUnitZipFileReady(unitType, unitId));
  engine.shutDown();
}

// Unit 10/3 replaced while a file of the old one cannot be deleted (held open on a share): the
// type folder gets the archive's unit and what the archive holds beside it, and nothing of the
// old unit; what stays of it waits under a staging folder's name for the next start.
TEST_F(UzfDownloadJobTest, AUnitFolderUpdateWhoseOldUnitCannotAllGoIsTheArchivesUnit) {
  struct SwapCase {
    const char* name;
    bool exchange;  // else the file system cannot exchange, and two renames swap the unit
  };
  const std::vector<SwapCase> cases = {{"by exchange", true}, {"by two renames", false}};
  const std::string zip = UzfZipBytes(
      programFolder_, {{"3/list.xml", "<list/>"}, {"3/a/new.txt", "n"}, {"index.txt", "i"}});
  server_.route("GET", "/u/3.zip", Reply::text(zip));
  const std::vector<std::string> installed = {"3/__ovt__", "3/a/new.txt", "3/list.xml",
                                              "index.txt"};
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.name);
    core::DeleteTree(programFile("unit_zip_dl"));
    for (const char* file : {"list.xml", "old.txt", "a/held.wav", "a/old.wav", "__ovt__"}) {
      programFolder_.write(std::string("unit_zip_dl/10/3/") + file, "old");
    }
    {
      std::unique_ptr<platform::ScopedPathExchange> noExchange;
      if (!c.exchange) {
        noExchange = std::make_unique<platform::ScopedPathExchange>(
            [](const std::string&, const std::string&) { return EINVAL; });
      }
      platform::ScopedFileCallHook busy([](const platform::FileCall& call) {
        const bool held = call.path.find("/held.wav") != std::string::npos;
        return !call.done && call.kind == platform::FileCallKind::kDeleteFile && held ? EBUSY : 0;
      });
      EXPECT_EQ(downloadOutcome(10, 3, server_.baseUrl() + "u/3.zip"),
                (std::vector<std::string>{"100", "OVT_OK"}));
    }
    std::vector<std::string> tree = UzfTree(programFile("unit_zip_dl/10"));
    const auto staged = std::stable_partition(tree.begin(), tree.end(), [](const std::string& f) {
      return f.compare(0, 5, ".new-") != 0;
    });
    EXPECT_NE(staged, tree.end());  // the old unit's file that could not go
    tree.erase(staged, tree.end());
    EXPECT_EQ(tree, installed);
    EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/10/3/list.xml")), "<list/>");

    UzfStartAgain(programFolder_, 10, 3);
    EXPECT_EQ(UzfTree(programFile("unit_zip_dl/10")), installed);
  }
}

// Unit 4 is set aside, kept by a swap that died and could not move it back; an archive of unit
// 3 brings new files for unit 4 beside it. At the next start unit 4 comes back with them: they
// are newer than its own files of those names.
TEST_F(UzfDownloadJobTest, AnArchivesFilesForASetAsideSiblingUnitAreItsFilesAfterTheNextStart) {
  const std::string aside = "unit_zip_dl/10/.old-0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d.1-4/";
  programFolder_.write(aside + "list.xml", "old four");
  programFolder_.write(aside + "a/s1.wav", "old sound");
  programFolder_.write(aside + "a/s2.wav", "kept sound");
  programFolder_.write(aside + "__ovt__", "");
  const std::string zip = UzfZipBytes(
      programFolder_,
      {{"3/list.xml", "<list/>"}, {"4/list.xml", "new four"}, {"4/a/s1.wav", "new sound"}});
  server_.route("GET", "/u/3.zip", Reply::text(zip));
  EXPECT_EQ(downloadOutcome(10, 3, server_.baseUrl() + "u/3.zip"),
            (std::vector<std::string>{"100", "OVT_OK"}));

  UzfStartAgain(programFolder_, 10, 4);
  EXPECT_EQ(UzfTree(programFile("unit_zip_dl/10/4")),
            (std::vector<std::string>{"__ovt__", "a/s1.wav", "a/s2.wav", "list.xml"}));
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/10/4/list.xml")), "new four");
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/10/4/a/s1.wav")), "new sound");
  EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/10/4/a/s2.wav")), "kept sound");
  EXPECT_EQ(UzfFolderNames(programFile("unit_zip_dl/10")), (std::vector<std::string>{"3", "4"}));
}

// The longest activity resource names that install (the staging folder's name at the file
// system's limit) are replaced where the file system cannot exchange, by two renames.
TEST_F(UzfDownloadJobTest, ALongActivityResourceNameIsReplacedByTwoRenames) {
  for (const size_t length : {212, 213}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'r');
    for (const char* list : {"first", "second"}) {
      SCOPED_TRACE(list);
      server_.route("GET", "/r/" + name + ".zip",
                    Reply::text(UzfZipBytes(programFolder_, {{"list.xml", list}})));
      platform::ScopedPathExchange noExchange(
          [](const std::string&, const std::string&) { return EINVAL; });
      EXPECT_EQ(downloadOutcome(53, 0, server_.baseUrl() + "r/" + name + ".zip"),
                (std::vector<std::string>{"100", "OVT_OK"}));
      EXPECT_EQ(UzfFileBytes(programFile("unit_zip_dl/AcitivityRes/" + name + "/list.xml")), list);
    }
    EXPECT_EQ(UzfFolderNames(programFile("unit_zip_dl/AcitivityRes")),
              std::vector<std::string>{name});
    core::DeleteTree(programFile("unit_zip_dl/AcitivityRes"));
  }
}

}  // namespace
}  // namespace handlers
