#pragma once
// Every engine file opens `namespace SPEECH_ENGINE_NAMESPACE`. The build chooses the name (speech
// for the program), so that the scoring library can compile a second copy of the engine with its
// own name and hidden symbols, and each copy keeps its own process-wide state.

#ifndef SPEECH_ENGINE_NAMESPACE
#error "SPEECH_ENGINE_NAMESPACE names the engine's namespace; brevalle_speech_engine defines it"
#endif
