#pragma once
// The staging folder of one package install. A package is unpacked into a folder beside its
// package folder and swapped in by one atomic exchange, so whenever the process dies the
// package folder holds the old package or the new one, never nothing or a part of one. Where
// the file system cannot exchange, two renames through an aside name swap it; a process that
// dies between them leaves the old package aside, and it is moved back when that package is
// next installed and at start-up, where every other staging folder that a dead install left
// behind is removed. Paths are ANSI texts joined with "/". Any thread; one object
// belongs to one install.

#include <string>

namespace core {

class PackageStaging {
 public:
  // Creates the staging folder parent/".new-<uuid>-<name>" for an install of the package folder
  // parent/name (parent must exist), after deleting the staging folders that earlier installs
  // of name left in parent; those of installs still running in this process are kept. uuid is
  // the install's own UUID text.
  PackageStaging(std::string parent, std::string name, const std::string& uuid);
  // Deletes the staging folder with what it holds: the replaced package after a swap, the
  // unfinished new one after a failure.
  ~PackageStaging();
  PackageStaging(const PackageStaging&) = delete;
  PackageStaging& operator=(const PackageStaging&) = delete;

  // False when the staging folder could not be made.
  bool created() const { return created_; }
  const std::string& path() const { return path_; }

  // Puts the folder staged (path() or a folder inside it) in place of parent/name: by one
  // exchange when the package folder exists, which leaves the replaced package at staged and
  // then deletes it there, or, where the file system has no exchange, by moving the package
  // folder aside to parent/".old-<uuid>-<name>" and staged into its place, then deleting the
  // replaced package aside; by a rename when there is none yet. False, with the package folder
  // as it was, when neither succeeds.
  bool swapIn(const std::string& staged);

 private:
  std::string parent_;
  std::string name_;
  std::string path_;
  std::string aside_;  // where a swap of two renames sets the replaced package
  bool created_ = false;
};

// True when name has the shape of a staging folder's name (".new-<uuid>", ".old-<uuid>", either
// followed by "-" and a package name). Start-up takes such a folder for a dead install's
// leftover, so no package may be installed under that name.
bool IsStagingFolderName(const std::string& name);

// Clears every staging folder below unitRoot: those beside the package folders in its folders
// (one per unit type or library kind) and in the folders of "WordExLib". A replaced package
// whose package folder is missing goes back in its place, or stays where it is for a later
// start when it cannot (it is the only whole copy); the others are deleted. For start-up,
// before any install runs.
void RemoveStagingLeftovers(const std::string& unitRoot);

}  // namespace core
