#pragma once
// The scoring library's one export: scores one recorded answer of the oral test's Part A, Part B
// or information points against its expected answer texts and answers with a fixed result text.
// The library (libTarnwick.so) holds its own copy of the speech engine, started and released in
// every call, and exports nothing else; it has no initialisation of its own. Any thread: calls
// are served one at a time.

#include <string>
#include <vector>

enum tarnwickType {
  tarnwickPartA = 0,  // the first template; "语音语调得分: %.1f 信息得分: %.1f 总分: %.1f"
  tarnwickPartB = 1,  // the first 20 templates compete; "发音: %.1f 信息: %.1f 总分: %.1f"
  tarnwickInfoPoints = 2,  // the first template; "信息点得分: %.1f 综合得分: %.1f 总分: %.1f"
};

// The bytes the caller gives result and message; a written text is cut to it with its NUL.
constexpr int kTarnwickTextBytes = 4096;

// Scores count 16-bit samples (one channel, 16000 a second; trimmed and raised in place) against
// templates. factor multiplies every percentage before it becomes points; outside 0.5 … 1.5 it is
// 1.0. dictPath names the pronunciation dictionary, modelPath the acoustic model, cacheDir an
// existing folder for the decoder's spill files. Texts are in code page 936.
//
// true: result holds the result text of the type (its three numbers with one decimal), message
// is unchanged. false: message holds why, result is unchanged:
//   "WAV录音数据为空"          no samples, or count 0 or less
//   "评测样本为空"             no template
//   "文件参数错误"             a path empty, dictPath or modelPath not a file, cacheDir not a
//   folder "语音评测引擎初始化失败"   the model file unreadable or not the one the library ships
//   with "加载词典失败"             the dictionary unreadable or without a pair of tokens
//   "添加评测模版失败"         a template word not in the dictionary, or another type
//   "测评异常 lasterr:%d\n"    an unexpected failure, with the thread's last errno
__attribute__((visibility("default"))) bool Tarnwick(
    tarnwickType type, short* samples, int count, float factor,
    const std::vector<std::string>& templates, const std::string& dictPath,
    const std::string& modelPath, const std::string& cacheDir, char* result, char* message);
