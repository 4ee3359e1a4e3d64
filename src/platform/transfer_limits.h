#pragma once
// What every libcurl transfer of the program shares: http and https only, and a cut-off for a
// transfer that stalls. Stateless apart from the stall window; any thread.

#include <curl/curl.h>

namespace platform {

// Lets curl speak http and https only, for the first request and for every redirect: an
// address from a page or a reply must reach neither local files nor other protocols.
void LimitToWebProtocols(CURL* curl);

// Ends a transfer of curl that stays below 1 byte/s for TransferStallSeconds(), waiting for an
// answer included: without a total time-out, a server that stops sending or never answers
// would hold the transfer's thread until the program ends.
void CutOffStalls(CURL* curl);

// The seconds a transfer may stall; 60 unless a test shortened it with SetTransferStallSeconds.
long TransferStallSeconds();
// Tests: a transfer stalls when it stays below floorBytesPerSecond (1 in the program) for
// seconds. libcurl judges the speed over the last five seconds or so, so a test that shortens
// the window to a second also raises the floor above what its few bytes average out to;
// otherwise the stall would still take five seconds or more to tell.
void SetTransferStallSeconds(long seconds, long floorBytesPerSecond = 1);

}  // namespace platform
