// What the rest of the library needs of the lossless stream.

#pragma once

namespace truv {

// Frees the streams that a program has left unfinished.
void EndLosslessStreams();

}  // namespace truv
