/*
 * Finds the documents folder in three steps: an absolute XDG_DOCUMENTS_DIR from the environment,
 * then the last usable entry of the user-dirs file, then $HOME/Documents. The file is read only
 * when HOME is absolute, because its "$HOME/" entries are resolved against it. The chosen folder
 * is created when missing and answered only if it is a directory afterwards.
 */
#include "platform/documents_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs file: a line XDG_DOCUMENTS_DIR="<path>" whose
// path is absolute or starts with "$HOME/".
std::string FromUserDirsFile(const std::string& home) {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  std::string found;
  for (std::string line; std::getline(file, line);) {
    // compare fails on lines shorter than the key, so line.back() is reached only on non-empty
    // lines. Each matching line overwrites `found`, so the last usable one wins.
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 6, "$HOME/") == 0) {
      // substr(5) keeps the slash: home "/h" with "$HOME/Docs" gives "/h/Docs".
      found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
  }
  return found;
}

}  // namespace

std::string DocumentsFolder() {
  std::string home = Environment("HOME");
  std::string folder = Environment("XDG_DOCUMENTS_DIR");
  if (folder.empty() || folder[0] != '/') {
    // Without an absolute home the user-dirs file is not read at all, so not even an absolute
    // entry in it is used.
    folder = home.empty() || home[0] != '/' ? "" : FromUserDirsFile(home);
  }
  if (folder.empty()) {
    if (home.empty() || home[0] != '/') return std::string();
    folder = home + "/Documents";
  }
  std::error_code ec;
  // Errors go to `ec` instead of throwing; a folder that already exists is no error, and only the
  // is_directory check decides the result.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return std::string();
  return folder;
}

}  // namespace platform
