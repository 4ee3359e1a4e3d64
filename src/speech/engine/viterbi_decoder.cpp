#include "speech/engine/viterbi_decoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "speech/engine/binary_io.h"

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

// A memory limit is shared out at the in-memory size of a node's three cells.
constexpr uint64_t kNodeBytes = kCellsPerNode * sizeof(TrellisCell);
static_assert(kNodeBytes == 72);
constexpr uint64_t kMegabyte = 1048576;
constexpr int kExitState = kHmmStates;
constexpr int kEntryState = 1;
constexpr int kFirstEmittingState = 2;

// mkdtemp's template for the private cache folder.
constexpr char kCacheFolderTemplate[] = "tolq-trellis-XXXXXX";

}  // namespace

ViterbiDecoder::~ViterbiDecoder() { removeCacheFolder(); }

void ViterbiDecoder::prepare(int frames) {
  if (network_ == nullptr || model_ == nullptr) return;
  reset();
  const size_t nodes = network_->nodes().size();
  if (memoryLimit_ > 0) {
    const uint64_t ring = static_cast<uint64_t>(memoryLimit_) * kMegabyte /
                          (std::max<uint64_t>(nodes, 1) * kNodeBytes);
    // The step needs the previous row, so a ring of 0 rows would hold nothing.
    ringSize_ = static_cast<int>(std::clamp<uint64_t>(ring, 1, INT_MAX));
  }
  frames = std::max(frames, 0);
  rows_.assign(std::min(frames, ringSize_), std::vector<TrellisCell>(nodes * kCellsPerNode));
  frameBest_.assign(frames, 0);
  frameMean_.assign(frames, 0);
}

void ViterbiDecoder::decodeFrames(const FeatureMatrix& features, int first, int end) {
  assert(features.columns() == kFeatureColumns);
  end = std::min(end, features.rows());
  for (int a = std::max(first, 0); a < end; ++a) {
    const int t = framesDecoded_;
    if (t >= static_cast<int>(frameBest_.size())) return;  // every prepared frame is decoded
    model_->resetFrame();
    step(features.row(a), t);
    frameBest_[t] = model_->frameBest();
    frameMean_[t] = model_->frameCount() > 0 ? model_->frameSum() / model_->frameCount() : 0;
    ++framesDecoded_;
  }
}

// Frame 0 enters the start nodes at state 2 without their entry transition:
//   φ_0(s, 2) = ln b_{s,2}(x_0)
// Frame t > 0 extends every cell j active in frame t − 1 (node n, state b, score φ_{t−1}(j)):
//   φ_t(n, i) = max_j [ φ_{t−1}(j) + ln a_n(b, i) + ln b_{n,i}(x_t) ]          i = 2, 3, 4
// and through n's exit into each successor s within the same frame, from s's entry state:
//   φ_t(s, i) = max_j [ φ_{t−1}(j) + ln a_n(b, 5) + ln a_s(1, i) + ln b_{s,i}(x_t) ]
// A successor with an entry-to-exit transition passes the path on to its own successors the same
// way. Transitions of probability 0 are never taken. The previous row is expanded in index order
// and only a strictly better score replaces a cell's, so ties keep the lower source cell.
void ViterbiDecoder::step(const float* features, int t) {
  const std::vector<NetworkNode>& nodes = network_->nodes();
  assert(!rows_.empty() && rows_[0].size() == nodes.size() * kCellsPerNode);
  if (t == 0) {
    for (int start : network_->startNodes()) {
      TrellisCell& cell = rows_[0][start * kCellsPerNode];
      cell.emission = model_->stateLogLikelihood(features, nodes[start].model, 2);
      cell.score += cell.emission;
      cell.backPointer = 0;
    }
    return;
  }
  if (failed_) return;  // nothing decoded from here on could be traced back

  const int row = t % ringSize_;
  const int previous = (t - 1) % ringSize_;
  // The whole ring is saved before its first row is reused for a new block.
  if (row == 0 && !writeCacheFile(t / ringSize_)) {
    failed_ = true;
    return;
  }
  // A ring of one row is its own previous row: expand from a copy.
  std::vector<TrellisCell> previousCopy;
  const std::vector<TrellisCell>* from = &rows_[previous];
  if (row == previous) {
    previousCopy = rows_[previous];
    from = &previousCopy;
  }
  std::vector<TrellisCell>& current = rows_[row];
  for (TrellisCell& cell : current) cell.backPointer = -1;
  for (int j = 0; j < static_cast<int>(from->size()) && !failed_; ++j) {
    const TrellisCell& source = (*from)[j];
    if (source.backPointer < 0) continue;
    expand(features, &current, source.score, j, j / kCellsPerNode,
           j % kCellsPerNode + kFirstEmittingState, 0);
  }
}

void ViterbiDecoder::expand(const float* features, std::vector<TrellisCell>* current, double score,
                            int source, int node, int fromState, int depth) {
  const std::vector<NetworkNode>& nodes = network_->nodes();
  // A chain of entry-to-exit passes longer than the network repeats a node: a loop that would
  // never end. The recording then gets no alignment.
  if (depth >= static_cast<int>(nodes.size())) {
    failed_ = true;
    return;
  }
  const NetworkNode& n = nodes[node];
  for (int to = kFirstEmittingState; to <= kExitState; ++to) {
    const float transition = model_->transitionLogProb(n.model, fromState, to);
    if (transition <= kLogZero) continue;
    if (to < kExitState) {
      const double emission = model_->stateLogLikelihood(features, n.model, to);
      TrellisCell& cell = (*current)[node * kCellsPerNode + to - kFirstEmittingState];
      cell.emission = emission;
      const double s = score + transition + emission;
      if (cell.backPointer < 0 || s > cell.score) {
        cell.score = s;
        cell.backPointer = source;
      }
    } else {
      for (int successor : n.successors) {
        expand(features, current, score + transition, source, successor, kEntryState, depth + 1);
        if (failed_) return;
      }
    }
  }
}

std::optional<Alignment> ViterbiDecoder::backTrace(int start, int end) {
  // Whatever the outcome, the cache files have served. Once blocks were spilled, the ring no
  // longer holds the last block, so no later back-trace may read it.
  struct CacheFolderRemover {
    ViterbiDecoder* decoder;
    ~CacheFolderRemover() {
      if (!decoder->cacheFolder_.empty()) decoder->cacheSpent_ = true;
      decoder->removeCacheFolder();
    }
  } remover{this};

  if (network_ == nullptr || failed_ || cacheSpent_ || framesDecoded_ <= 0) return std::nullopt;
  const std::vector<int>& starts = network_->startNodes();
  const std::vector<int>& ends = network_->endNodes();
  if (start < 0 || start >= static_cast<int>(starts.size()) || end < 0 ||
      end >= static_cast<int>(ends.size())) {
    return std::nullopt;
  }
  const int n = framesDecoded_;
  const int cells = static_cast<int>(rows_[0].size());
  const std::vector<TrellisCell>& last = rows_[(n - 1) % ringSize_];
  const int lowest = starts[start] * kCellsPerNode;
  int j = ends[end] * kCellsPerNode + kCellsPerNode - 1;
  while (j >= lowest && last[j].backPointer < 0) --j;
  if (j < lowest) return std::nullopt;

  Alignment a;
  a.wordTags.assign(n, 0);
  a.models.assign(n, 0);
  a.modelStates.assign(n, 0);
  a.pathScores.assign(n, 0);
  a.emissions.assign(n, 0);
  a.frameBest.assign(n, 0);
  a.frameMean.assign(n, 0);
  for (int i = n - 1; i >= 0; --i) {
    const int r = i % ringSize_;
    const TrellisCell& cell = rows_[r][j];
    const NetworkNode& node = network_->nodes()[j / kCellsPerNode];
    a.wordTags[i] = node.wordTag;
    a.models[i] = node.model;
    a.modelStates[i] = node.model * 10 + j % kCellsPerNode + kFirstEmittingState;
    a.pathScores[i] = cell.score;
    a.emissions[i] = cell.emission;
    a.frameBest[i] = frameBest_[i];
    a.frameMean[i] = frameMean_[i];
    j = cell.backPointer;
    if (j < 0 || j >= cells) break;
    // Frame i − 1 lies in the block before this one.
    if (r == 0 && i > 0 && !readCacheFile(i / ringSize_)) {
      failed_ = true;
      return std::nullopt;
    }
  }
  return a;
}

int ViterbiDecoder::bestEndNode(int first) const {
  // After a failure the last rows were not decoded; after a spilled back-trace the ring holds
  // the first block.
  if (network_ == nullptr || failed_ || cacheSpent_ || framesDecoded_ <= 0) return -1;
  const std::vector<TrellisCell>& last = rows_[(framesDecoded_ - 1) % ringSize_];
  const std::vector<int>& ends = network_->endNodes();
  int best = -1;
  double bestScore = 0;
  for (int e = std::max(first, 0); e < static_cast<int>(ends.size()); ++e) {
    for (int c = 0; c < kCellsPerNode; ++c) {
      const TrellisCell& cell = last[ends[e] * kCellsPerNode + c];
      if (cell.backPointer < 0 || cell.score == 0) continue;
      if (best < 0 || cell.score > bestScore) {
        best = e;
        bestScore = cell.score;
      }
    }
  }
  return best;
}

void ViterbiDecoder::reset() {
  std::vector<std::vector<TrellisCell>>().swap(rows_);
  std::vector<double>().swap(frameBest_);
  std::vector<double>().swap(frameMean_);
  framesDecoded_ = 0;
  failed_ = false;
  cacheSpent_ = false;
  removeCacheFolder();
}

// File k holds the ring as it stood at frame k × ring size, frames (k − 1) × ring size …
// k × ring size − 1: row by row, cell by cell, emission and score as float64 and the back-pointer
// as int32, little-endian.
bool ViterbiDecoder::writeCacheFile(int block) {
  if (cacheFolder_.empty()) {
    std::string base = cacheDirectory_;
    if (base.empty()) {
      std::error_code error;
      base = std::filesystem::temp_directory_path(error).string();
      if (error) return false;
    }
    // The folder's name is in place before mkdtemp makes it: nothing that can throw comes
    // between the folder and its record, so the clean-up always finds it.
    cacheFolder_ = base + "/" + kCacheFolderTemplate;
    if (::mkdtemp(cacheFolder_.data()) == nullptr) {
      cacheFolder_.clear();
      return false;
    }
  }
  const std::string name = cacheFileName(block);
  cacheBlocks_ = std::max(cacheBlocks_, block);  // before the file can exist
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  std::string bytes;
  for (const std::vector<TrellisCell>& row : rows_) {
    bytes.clear();
    for (const TrellisCell& cell : row) {
      AppendDouble(&bytes, cell.emission);
      AppendDouble(&bytes, cell.score);
      AppendInt32(&bytes, cell.backPointer);
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  out.close();
  return static_cast<bool>(out);
}

// Only a file of exactly the ring's size is taken; anything else is not the block written.
bool ViterbiDecoder::readCacheFile(int block) {
  if (cacheFolder_.empty()) return false;
  std::ifstream in(cacheFileName(block), std::ios::binary);
  if (!in) return false;
  std::string bytes(rows_[0].size() * kCacheCellBytes, '\0');
  for (std::vector<TrellisCell>& row : rows_) {
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    ByteReader reader(bytes.data(), bytes.size());
    for (TrellisCell& cell : row) {
      int32_t backPointer = 0;
      reader.readDouble(&cell.emission);
      reader.readDouble(&cell.score);
      reader.readInt32(&backPointer);
      cell.backPointer = backPointer;
    }
  }
  return in.peek() == std::ifstream::traits_type::eof();
}

std::string ViterbiDecoder::cacheFileName(int block) const {
  return cacheFolder_ + "/" + kCacheFilePrefix + std::to_string(block);
}

// Runs in destructors, also while an allocation failure unwinds: it allocates nothing and
// cannot throw. The files are known by name, so no listing of the folder is needed. errno is
// kept, as it tells why a spill failed.
void ViterbiDecoder::removeCacheFolder() noexcept {
  if (cacheFolder_.empty()) return;
  const int spillError = errno;
  const int folder = ::open(cacheFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    char name[sizeof kCacheFilePrefix + 16];
    for (int block = 1; block <= cacheBlocks_; ++block) {
      std::snprintf(name, sizeof name, "%s%d", kCacheFilePrefix, block);
      ::unlinkat(folder, name, 0);
    }
    ::close(folder);
  }
  ::rmdir(cacheFolder_.c_str());
  cacheFolder_.clear();
  cacheBlocks_ = 0;
  errno = spillError;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
