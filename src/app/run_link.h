// The link that plays a run in the browser build's page:
// SITE/index.html#run= followed by the run file in base64url.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runs/run_file.h"

// Reads the run file at `path`: false, with `why` in one line, when it cannot
// be read or is no run.
bool loadRunFile(const char* path, std::vector<std::uint8_t>& bytes, runs::RunFile& run, std::string& why);

// "Aa-_" base64 of RFC 4648 section 5, without padding.
std::string base64Url(const std::uint8_t* bytes, std::size_t size);
// The link of the run file at `path` on the site `site` (http or https; a
// folder, or its index.html). False, with `why`, when the file is no run or
// there is no site.
bool runLink(const char* path, const std::string& site, std::string& link, std::string& why);
