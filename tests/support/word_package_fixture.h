#pragma once
// The list.xml of word units for tests (dictation, listen-and-say, phonetic-symbol units).
// Header-only; test thread.

#include <string>
#include <vector>

namespace testsupport {

// One item of a word list; a null field writes no element. Texts are XML, UTF-8.
struct WordEntry {
  const char* itemId = nullptr;
  const char* content = nullptr;
  const char* phonogram = nullptr;
  const char* annotate = nullptr;
  const char* playUrl = nullptr;
};

// The text of a word unit's list.xml: the lesson, its name, the unit's name and the exercise
// file name, then the items in order.
inline std::string WordListXml(const std::vector<WordEntry>& items,
                               const std::string& lessonNo = "L2",
                               const std::string& lessonName = "Animals",
                               const std::string& unitName = "Unit 3",
                               const std::string& data = "w.dat") {
  const auto element = [](const char* name, const char* text) {
    return text == nullptr ? std::string()
                           : "<" + std::string(name) + ">" + text + "</" + name + ">";
  };
  std::string xml = "<xml><lessonNo>" + lessonNo + "</lessonNo><lessonName>" + lessonName +
                    "</lessonName><unitName>" + unitName + "</unitName><data>" + data +
                    "</data><items>";
  for (const WordEntry& item : items) {
    xml += "<item>" + element("itemId", item.itemId) + element("content", item.content) +
           element("phonogram", item.phonogram) + element("annotate", item.annotate) +
           element("playUrl", item.playUrl) + "</item>";
  }
  return xml + "</items></xml>";
}

}  // namespace testsupport
