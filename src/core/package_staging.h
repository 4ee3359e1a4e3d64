#pragma once
// The staging folder of one package install. A package is unpacked into a folder beside its
// package folder and swapped in by one atomic exchange, so whenever the process dies the
// package folder holds the old package or the new one, never nothing or a part of one. Where
// the file system cannot exchange, two renames through an aside name swap it; a process that
// dies between them leaves the old package aside, and it is moved back when that package is
// next installed and at start-up, where every other staging folder that a dead install left
// behind is removed. Paths are ANSI texts joined with "/". Any thread; one object
// belongs to one install.

#include <set>
#include <string>

namespace core {

class PackageStaging {
 public:
  // Creates the staging folder parent/".new-<uuid>-<name>" for an install of the package folder
  // parent/name (parent must exist), after clearing the staging folders that earlier installs
  // of name left in parent as start-up does; those of installs still running in this process
  // are kept. uuid is the install's own UUID text.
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
  // folder aside to parent/".old-<uuid>.<n>-<name>" (n one above that of every other copy of
  // name set aside there; parent/".old-<uuid>-<name>" where that name is too long for the file
  // system and recovery would choose the same copy under either name, after deleting the other
  // copies where a complete package is replaced beside a complete copy) and staged into its
  // place, then moving the replaced package to staged and deleting it there (it stays aside,
  // whole, when it cannot move); by a rename when there is none yet. False, with the package
  // folder as it was, when neither succeeds.
  bool swapIn(const std::string& staged);

 private:
  bool swapByRenames(const std::string& staged, const std::string& folder);
  // Makes aside the path of this install's set-aside copy, registered as running in place of
  // the one before. The caller holds the lock of the running installs.
  void setAside(std::string aside);

  std::string parent_;
  std::string name_;
  std::string uuid_;
  std::string path_;
  std::string aside_;  // where a swap of two renames set the replaced package; empty before
  bool created_ = false;
};

// True when name has the shape of a staging folder's name (".new-<uuid>", ".old-<uuid>", either
// followed by "-" and a package name, or ".old-<uuid>.<n>-" and a package name). Start-up takes
// such a folder for a dead install's leftover, so no package may be installed under that name.
bool IsStagingFolderName(const std::string& name);

// Clears every staging folder below unitRoot: those beside the package folders in its folders
// (one per unit type or library kind) and in the folders of "WordExLib". Of the copies of a
// package set aside by swaps of two renames, all are deleted once the package folder holds a
// complete package (a real folder with the ready marker); otherwise the complete copy set aside
// last goes back in its place, taking in what an incomplete package folder held (its files in
// place of the copy's files of one name), and only then are the others deleted. Where no copy
// is complete, the last one goes back only to a missing package folder; an incomplete folder
// there takes in what it lacks of that copy instead. A copy that cannot go back (a folder of
// the incomplete one that cannot be listed included) stays where it is for a later start, as do
// the others, and the incomplete folder keeps its files. Every other staging folder is deleted.
// For start-up, before any install runs.
void RemoveStagingLeftovers(const std::string& unitRoot);

// The names of the packages of which parent holds copies set aside by swaps of two renames.
// Empty when parent cannot be listed.
std::set<std::string> PackagesSetAside(const std::string& parent);

// Deletes every copy of parent/name that swaps of two renames set aside in parent, for a
// package that must not come back (the server changed it). A copy that cannot be renamed out of
// the set-aside shape first loses its ready marker, then the rest, in place.
void DeleteSetAsideCopies(const std::string& parent, const std::string& name);

// Deletes the package folder parent/name, for a package that must go (the server changed it),
// so that no part of it keeps the ready marker: it leaves the package's name for a staging
// folder's first, which a later start deletes should the deletion stop part way; where it
// cannot be renamed, it goes in place, its marker first (whole, marker and all, where even the
// marker cannot go).
void DeletePackageFolder(const std::string& parent, const std::string& name);

}  // namespace core
