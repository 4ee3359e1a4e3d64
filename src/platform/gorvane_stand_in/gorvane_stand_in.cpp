// A stand-in for the outside evaluator, for tests: installed as "gorvane/Gorvane.exe" of a test
// program folder and started as the program starts the evaluator (task file name, then the
// list file, both relative to its working folder). The first line of the task file picks what it
// does: "ok23" (a complete evaluation; the lines the program does not read report its
// arguments, the list file and the task), "lines22", "lines24", "crlf", "no-final-lf",
// "silent", "blank23" (23 lines that match nothing), "sleep N" (writes its pid to "sleep.pid",
// then sleeps N seconds before "ok23"), "huge" (more than 64 KiB), "exit N" ("ok23", exit code
// N), "orphan" (leaves a child behind that writes its pid to "orphan.pid" and sleeps ten
// minutes, then "ok23"). Output is in code page 936, as the evaluator's.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "result:  Part A 语音语调得分：12.5 信息得分：8 总分：20.5 (错漏单词: apple, 嘰 )"; the last
// character's second byte is "\".
const char kPartA[] =
    "result:  Part A \xD3\xEF\xD2\xF4\xD3\xEF\xB5\xF7\xB5\xC3\xB7\xD6\xA3\xBA" "12.5 "
    "\xD0\xC5\xCF\xA2\xB5\xC3\xB7\xD6\xA3\xBA" "8 \xD7\xDC\xB7\xD6\xA3\xBA" "20.5 "
    "(\xB4\xED\xC2\xA9\xB5\xA5\xB4\xCA: apple, \x87\x5C )";
// 问题一, 问题二, 问题三, 回答一 .. 回答五
const char* const kQuestions[] = {
    "\xCE\xCA\xCC\xE2\xD2\xBB", "\xCE\xCA\xCC\xE2\xB6\xFE", "\xCE\xCA\xCC\xE2\xC8\xFD",
    "\xBB\xD8\xB4\xF0\xD2\xBB", "\xBB\xD8\xB4\xF0\xB6\xFE", "\xBB\xD8\xB4\xF0\xC8\xFD",
    "\xBB\xD8\xB4\xF0\xCB\xC4", "\xBB\xD8\xB4\xF0\xCE\xE5"};
// "result:  Part C 10个信息点得分：(1 2 3 4 5 6 7 8 9 10)=55；综合得分：4。总分：59。"
const char kPartC[] =
    "result:  Part C 10\xB8\xF6\xD0\xC5\xCF\xA2\xB5\xE3\xB5\xC3\xB7\xD6\xA3\xBA"
    "(1 2 3 4 5 6 7 8 9 10)=55\xA3\xBB\xD7\xDB\xBA\xCF\xB5\xC3\xB7\xD6\xA3\xBA" "4"
    "\xA1\xA3\xD7\xDC\xB7\xD6\xA3\xBA" "59\xA1\xA3";

// "result:  Part B <question>语言：<n>.1 信息：<n>.2 得分：<n>.3。" for question n (from 1).
std::string PartB(int n) {
  const std::string v = std::to_string(n);
  return std::string("result:  Part B ") + kQuestions[n - 1] + "\xD3\xEF\xD1\xD4\xA3\xBA" + v +
         ".1 \xD0\xC5\xCF\xA2\xA3\xBA" + v + ".2 \xB5\xC3\xB7\xD6\xA3\xBA" + v + ".3\xA1\xA3";
}

struct ListReport {
  int lines = 0;
  int crlf = 0;
  int present = 0;
};

ListReport ReadList(const std::string& path) {
  ListReport report;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    ++report.lines;
    if (!line.empty() && line.back() == '\r') {
      ++report.crlf;
      line.pop_back();
    }
    struct stat info {};
    if (::stat(line.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ++report.present;
  }
  return report;
}

std::vector<std::string> Evaluation(const std::string& task, const std::string& listPath,
                                    const ListReport& list) {
  std::vector<std::string> lines;
  lines.push_back("args " + task + " " + listPath);
  lines.push_back(kPartA);
  lines.push_back("listed " + std::to_string(list.lines) + " present " +
                  std::to_string(list.present) + " crlf " + std::to_string(list.crlf));
  for (int n = 1; n <= 8; ++n) {
    lines.push_back(PartB(n));
    lines.push_back("-");
  }
  lines.push_back(kPartC);
  lines.push_back("output:a\tb\tc\td\te");
  lines.push_back("-");
  lines.push_back("-");
  return lines;
}

void Print(const std::vector<std::string>& lines, const char* end, bool finalEnd) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || finalEnd) text += end;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: Gorvane.exe <task file> <list file>\n");
    return 2;
  }
  std::ifstream taskFile(argv[1], std::ios::binary);
  std::string task;
  if (!taskFile || !std::getline(taskFile, task)) {
    std::fprintf(stderr, "cannot read the task file %s\n", argv[1]);
    return 2;
  }
  if (!task.empty() && task.back() == '\r') task.pop_back();
  std::istringstream words(task);
  std::string command;
  long number = 0;
  words >> command >> number;

  const ListReport list = ReadList(argv[2]);
  std::vector<std::string> lines = Evaluation(argv[1], argv[2], list);
  lines[4] = "task " + task;

  if (command == "lines22") lines.pop_back();
  if (command == "lines24") lines.push_back("-");
  if (command == "blank23") lines.assign(23, "nothing to read here");
  if (command == "silent") return 0;
  if (command == "huge") {
    const std::string row(99, 'h');
    for (int i = 0; i < 1000; ++i) std::printf("%s\n", row.c_str());
    return 0;
  }
  if (command == "orphan") {
    int written[2];
    if (::pipe(written) != 0) return 2;
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
      ::close(written[0]);
      std::ofstream("orphan.pid") << ::getpid() << "\n";
      ::close(written[1]);  // the file is complete
      ::sleep(600);
      std::_Exit(0);
    }
    ::close(written[1]);
    char byte;
    while (::read(written[0], &byte, 1) > 0) {
    }
    ::close(written[0]);
  }
  if (command == "sleep") {
    std::ofstream("sleep.pid") << ::getpid() << "\n";
    ::sleep(static_cast<unsigned>(number));
  }
  Print(lines, command == "crlf" ? "\r\n" : "\n", command != "no-final-lf");
  return command == "exit" ? static_cast<int>(number) : 0;
}
