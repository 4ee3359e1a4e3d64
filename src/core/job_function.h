#pragma once
// JobFunction: the job type of the worker pools, in its own header so that the engine's header
// can name it without the pool's threads and locks.

#include <functional>

namespace core {

// A job of a worker pool: called on a worker thread with the argument it was added with.
using JobFunction = std::function<void(int)>;

}  // namespace core
