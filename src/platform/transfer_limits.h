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
void SetTransferStallSeconds(long seconds);

}  // namespace platform
