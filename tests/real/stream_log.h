// Watches the renderer's vertex streams from the driver's side: which ranges
// each buffer mapping writes, which draws follow, which fences are set and
// waited for and deleted. A range may be written again only after a fence set
// after the draws that could read its last contents has been waited for.
#pragma once

#include <string>
#include <vector>

namespace streamlog {

// Wraps the renderer's entry points; from then on every call is logged.
void start();
// Puts the renderer's own entry points back.
void stop();
// Each range written over while a draw might still read it, described.
std::vector<std::string> unsafeRewrites();
// How many mappings wrote over earlier contents.
int rewrites();
// The most fences set and not yet deleted at one time.
int mostFencesLive();

}  // namespace streamlog
