#pragma once
// Time-synchronous Viterbi search of one recording's feature frames through a decoding network,
// keeping per frame the best and the mean log likelihood of the states it evaluated, and the best
// path through the item as a frame-by-frame alignment. The trellis is a ring of frames; blocks of
// a longer recording go to cache files in a private folder of the decoder's own, which is removed
// after the back-trace. The engine owns one decoder; one caller at a time.

#include <optional>
#include <string>
#include <vector>

#include "speech/engine/acoustic_model.h"
#include "speech/engine/decoding_network.h"
#include "speech/engine/engine_namespace.h"
#include "speech/engine/front_end.h"

namespace SPEECH_ENGINE_NAMESPACE {

constexpr int kDefaultRingFrames = 20000;  // 200 s
constexpr int kCellsPerNode = 3;           // one per emitting state 2, 3, 4
constexpr int kCacheCellBytes = 20;        // emission and score as float64, back-pointer as int32
constexpr char kCacheFilePrefix[] = "TolqCacheMap_";

// One emitting state of one node in one frame; cell index = node × 3 + state − 2.
struct TrellisCell {
  double score = 0;      // of the best path ending here; meaningless while inactive
  double emission = 0;   // the state's log likelihood in this frame
  int backPointer = -1;  // cell index in the previous frame's row; −1 = inactive
};

// The best path through the item, one entry per frame in each list.
struct Alignment {
  std::vector<int> wordTags;
  std::vector<int> models;
  std::vector<int> modelStates;  // model × 10 + state (2, 3 or 4)
  std::vector<double> pathScores;
  std::vector<double> emissions;
  std::vector<double> frameBest;
  std::vector<double> frameMean;
};

class ViterbiDecoder {
 public:
  ViterbiDecoder() = default;
  // Removes the cache folder and its files; allocates nothing, so also after an allocation
  // failure.
  ~ViterbiDecoder();
  ViterbiDecoder(const ViterbiDecoder&) = delete;
  ViterbiDecoder& operator=(const ViterbiDecoder&) = delete;

  // The folder in which the decoder makes its private cache folder; "" (as the program gives)
  // means the system's temporary folder.
  void setCacheDirectory(const std::string& directory) { cacheDirectory_ = directory; }
  // Megabytes for the ring; above 0, the next prepare sizes the ring to it (at least 1 frame),
  // and the ring keeps that size afterwards.
  void setMemoryLimit(int megabytes) { memoryLimit_ = megabytes; }
  // Borrowed until the decoder is reset or given others; both must be set before prepare.
  void setNetwork(const DecodingNetwork* network) { network_ = network; }
  void setModel(AcousticModel* model) { model_ = model; }

  // Resets, then makes min(frames, ring size) inactive rows and frames entries of 0 in both
  // per-frame lists. Does nothing without a network or a model.
  void prepare(int frames);
  // Decodes feature rows first…end − 1 as the next frames, within the rows of features and the
  // frames prepared.
  void decodeFrames(const FeatureMatrix& features, int first, int end);
  // The best path from the node at position start of the network's start nodes to the node at
  // position end of its end nodes, ending in the end node's last state or, when that is inactive
  // in the last frame, in the nearest lower active cell of the path. None when a position names
  // no node, nothing was decoded, no cell at or above the start node's is active in the last
  // frame, a cache block could not be written or read back whole, or a loop of models that pass
  // from entry to exit made the search give up. Removes the cache folder, keeping errno (which
  // tells why a block was lost), and allocates nothing to do so; when blocks were spilled to it,
  // later back-traces of the recording answer none.
  std::optional<Alignment> backTrace(int start, int end);
  // The position, from first on, of the end node whose cells hold the highest score in the last
  // frame decoded (the earliest on a tie); inactive cells and a score of exactly 0 do not count.
  // -1 when no end node there has such a cell, nothing was decoded, the search failed (see
  // failed) or a back-trace read spilled blocks back into the ring.
  int bestEndNode(int first) const;
  // True once a cache block could not be written or read back, or a loop of models made the
  // search give up (see backTrace); false again after prepare or reset. It tells a lost search
  // from one that reached no end node, also after the back-trace.
  bool failed() const { return failed_; }
  // Frees the rows and per-frame lists and removes the cache folder; nothing decoded.
  void reset();

  int ringSize() const { return ringSize_; }
  int framesDecoded() const { return framesDecoded_; }
  const std::vector<double>& frameBest() const { return frameBest_; }
  const std::vector<double>& frameMean() const { return frameMean_; }
  // The cell of frame t while its row is in the ring (t > framesDecoded − 1 − ring size).
  const TrellisCell& cell(int t, int index) const { return rows_[t % ringSize_][index]; }
  // The private folder holding the cache files; "" until the first block is written.
  const std::string& cacheFolder() const { return cacheFolder_; }

 private:
  void step(const float* features, int t);
  void expand(const float* features, std::vector<TrellisCell>* current, double score, int source,
              int node, int fromState, int depth);
  bool writeCacheFile(int block);
  bool readCacheFile(int block);
  std::string cacheFileName(int block) const;
  void removeCacheFolder() noexcept;

  int ringSize_ = kDefaultRingFrames;
  int memoryLimit_ = 0;
  AcousticModel* model_ = nullptr;
  const DecodingNetwork* network_ = nullptr;
  std::vector<std::vector<TrellisCell>> rows_;  // frame t in row t mod ringSize_
  std::vector<double> frameBest_;
  std::vector<double> frameMean_;
  int framesDecoded_ = 0;
  std::string cacheDirectory_;
  std::string cacheFolder_;
  int cacheBlocks_ = 0;  // the highest block whose cache file may exist in cacheFolder_
  // A cache block was lost or the expansion gave up on a loop: this recording has no alignment.
  bool failed_ = false;
  // A back-trace read spilled blocks back into the ring: the ring no longer holds the last block.
  bool cacheSpent_ = false;
};

}  // namespace SPEECH_ENGINE_NAMESPACE
