#include "core/unit_packages.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/files.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::TempDir;

// (type, id, folder below the root, ready, progress) of every entry, in key order.
using Row = std::tuple<int, int, std::string, bool, int>;

std::vector<Row> RowsOf(const UnitPackageMap& packages, const std::string& root) {
  std::vector<Row> rows;
  for (const auto& [key, entry] : packages) {
    EXPECT_EQ(key.first, entry.unitType);
    EXPECT_EQ(key.second, entry.unitId);
    const std::string prefix = root + "/";
    EXPECT_EQ(entry.folder.compare(0, prefix.size(), prefix), 0) << entry.folder;
    rows.emplace_back(entry.unitType, entry.unitId, entry.folder.substr(prefix.size()), entry.ready,
                      entry.progress);
  }
  return rows;
}

TEST(UnitPackagesTest, ScanEntersCompleteUnitFoldersOfKnownTypes) {
  TempDir root;
  // Leading zeros give id 12 with the folder's own name kept in the path; leading digits
  // count; "2/12" and "2/012" share one key, which the name that sorts first gets.
  const char* complete[] = {"1/012", "1/7x", "0/6", "17/2", "91/3", "93/4", "2/12", "2/012"};
  // No id above 0, or a type folder outside the list.
  const char* skipped[] = {"1/abc", "1/0", "1/-4", "18/3", "90/3", "05/3", "abc/3", "-1/3", "1 /3"};
  std::vector<const char*> withMarker(std::begin(complete), std::end(complete));
  withMarker.insert(withMarker.end(), std::begin(skipped), std::end(skipped));
  for (const char* unit : withMarker) root.write(std::string(unit) + "/__ovt__", "");
  root.write("1/5/list.xml", "x");  // an unfinished download: no marker
  root.write("1/9", "a file, not a unit folder");
  root.write("92", "a file, not a type folder");

  const std::vector<Row> expected = {
      {0, 6, "0/6", true, 100},    {1, 7, "1/7x", true, 100},  {1, 12, "1/012", true, 100},
      {2, 12, "2/012", true, 100}, {17, 2, "17/2", true, 100}, {91, 3, "91/3", true, 100},
      {93, 4, "93/4", true, 100},
  };
  EXPECT_EQ(RowsOf(ScanUnitPackages(root.path()), root.path()), expected);
  EXPECT_TRUE(ScanUnitPackages(root.file("missing")).empty());
}

TEST(UnitPackagesTest, AChangedUnitLosesOnlyItsFolderOfTheFirstTypeFrom0To17) {
  TempDir root;
  const char* folders[] = {"2/7", "5/7", "17/9", "91/9", "92/11", "0/0", "3/4", "3/04"};
  for (const char* folder : folders) root.write(std::string(folder) + "/__ovt__", "");

  DeleteModifiedUnitFolders(root.path(), {7, 0, -3, 9, 11, 4, 250});

  struct Case {
    const char* folder;
    bool kept;
  };
  const Case cases[] = {
      {"2/7", false},  {"5/7", true},   // only the first type holding the unit
      {"17/9", false}, {"91/9", true},  // 91 to 93 are not searched
      {"92/11", true}, {"0/0", true},   // an id of 0 deletes nothing
      {"3/4", false},  {"3/04", true},  // the folder is named by the id in decimal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDirectory(root.file(c.folder)), c.kept) << c.folder;
  }
}

}  // namespace
}  // namespace core
