// Key scripts of the replay tool: one key hold per line,
//   FIRST LAST KEY[,KEY...]    # comment
// keys down in loop iterations FIRST..LAST inclusive, counted from 1.
#pragma once

#include <string>
#include <vector>

struct ScriptHold {
    int first;
    int last;
    std::vector<int> scanCodes;
};

// Parses the whole text; on the first bad line returns false with a message
// naming the line ("line 3: ...").
bool parseKeyScript(const std::string& text, std::vector<ScriptHold>& holds, std::string& error);

// Keys down in each iteration, without searching every hold for every key test.
class KeySchedule {
public:
    explicit KeySchedule(const std::vector<ScriptHold>& holds);
    // Keys down in iteration n; n must rise by one from 1 with each call.
    const std::vector<int>& keysAt(int n);

private:
    std::vector<ScriptHold> byFirst_;   // sorted by first
    std::size_t nextStart_ = 0;
    std::vector<const ScriptHold*> active_;
    std::vector<int> keys_;
};
