// The board's verifier: the game's own rules, through run_verify.
#pragma once

#include "board_server.h"

namespace board {

VerifyFn rulesVerifier();
std::uint32_t rulesVersion();

}  // namespace board
