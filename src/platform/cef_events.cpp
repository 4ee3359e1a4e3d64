/*
 * Implements the engine's context-menu model, kept as an ordered vector of items, and its drag
 * data of file paths and a link. Lookups by command id scan for the first command item with that
 * id. Lookups by index go through at(), which checks bounds so callers get -1, an empty label or
 * MENUITEMTYPE_NONE for an index out of range.
 */
#include "platform/cef_events.h"

CefRefPtr<CefMenuModel> CefMenuModel::Create() { return CefRefPtr<CefMenuModel>(new CefMenuModel); }

bool CefMenuModel::Clear() {
  items_.clear();
  return true;
}

bool CefMenuModel::AddSeparator() {
  // Separators carry id -1, and the type test in SetEnabled and IsEnabled keeps a lookup of -1
  // from ever matching one.
  items_.push_back({MENUITEMTYPE_SEPARATOR, -1, u"", true});
  return true;
}

bool CefMenuModel::AddItem(int commandId, const std::u16string& label) {
  items_.push_back({MENUITEMTYPE_COMMAND, commandId, label, true});
  return true;
}

bool CefMenuModel::SetEnabled(int commandId, bool enabled) {
  for (Item& item : items_) {
    if (item.type == MENUITEMTYPE_COMMAND && item.commandId == commandId) {
      item.enabled = enabled;
      return true;
    }
  }
  return false;
}

bool CefMenuModel::IsEnabled(int commandId) const {
  for (const Item& item : items_) {
    if (item.type == MENUITEMTYPE_COMMAND && item.commandId == commandId) return item.enabled;
  }
  return false;
}

const CefMenuModel::Item* CefMenuModel::at(int index) const {
  // Testing index >= 0 first keeps a negative index from being cast to a huge size_t.
  return index >= 0 && static_cast<size_t>(index) < items_.size() ? &items_[index] : nullptr;
}

int CefMenuModel::GetCommandIdAt(int index) const {
  const Item* item = at(index);
  return item ? item->commandId : -1;
}

std::u16string CefMenuModel::GetLabelAt(int index) const {
  const Item* item = at(index);
  return item ? item->label : std::u16string();
}

CefMenuItemType CefMenuModel::GetTypeAt(int index) const {
  const Item* item = at(index);
  return item ? item->type : MENUITEMTYPE_NONE;
}

CefRefPtr<CefDragData> CefDragData::Create() { return CefRefPtr<CefDragData>(new CefDragData); }

bool CefDragData::GetFileNames(std::vector<std::u16string>& names) const {
  names = files_;
  return !files_.empty();
}
