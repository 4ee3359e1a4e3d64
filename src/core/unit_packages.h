#pragma once
// The installed unit packages under the program folder's "unit_zip_dl": one folder per unit
// type, in it one folder per unit id, complete once it holds the marker "__ovt__". Stateless;
// any thread, though start-up is the only caller.

#include <string>
#include <vector>

#include "core/engine_units.h"

namespace core {

// The complete packages under unitRoot. Only the type folders named exactly "0" to "17", "91",
// "92" and "93" are read; in them, a folder whose name begins with a decimal number above 0
// (read as atoi does) and that holds "__ovt__" is entered under (type, that number) as
// {type, id, unitRoot/<type folder>/<unit folder>, ready, 100}. Two folders of one type and
// number ("12" and "012") give the entry of the name that sorts first byte-wise. Empty when
// unitRoot cannot be read.
UnitPackageMap ScanUnitPackages(const std::string& unitRoot);

// For each id above 0, in order: deletes unitRoot/<t>/<id> for the first unit type t from 0 to
// 17 where that is a folder; further types, and types 91 to 93, keep theirs.
void DeleteModifiedUnitFolders(const std::string& unitRoot, const std::vector<int>& unitIds);

}  // namespace core
