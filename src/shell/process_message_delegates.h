#pragma once
// The browser client's message handlers: every browser-side handler of the program, created
// once while the client is built.

#include "handlers/process_message_delegate.h"

namespace shell {

// Creates the 33 message handlers, one object of each class, and inserts them into set.
void CreateProcessMessageDelegates(handlers::ProcessMessageDelegateSet& set);

}  // namespace shell
