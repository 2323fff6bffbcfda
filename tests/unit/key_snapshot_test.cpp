/*
 * Plays scripted key messages into the keys module and checks what each frame then reads. Messages
 * change the module's state through press, release and releaseAll; takeSnapshot turns that state
 * into a frame, and frame().isDown reads it, so the order is messages first, then snapshot, then
 * read. The state is shared by the whole process, so the fixture resets it around each test. Other
 * tests add a second device's keys to a snapshot or replace the game's keys in a finished frame.
 */
#include "platform/core/key_snapshot.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

constexpr int kTab = 15;   // a key the game does not read
// What the backend's messages say before one frame's snapshot.
struct Message {
    enum Kind { Press, PressWithAlt, Release, ReleaseAll } kind;
    // Ignored for ReleaseAll, which applies to no single key.
    int code = 0;
};

Message press(int code) { return {Message::Press, code}; }
Message pressWithAlt(int code) { return {Message::PressWithAlt, code}; }
Message release(int code) { return {Message::Release, code}; }
Message releaseAll() { return {Message::ReleaseAll}; }

struct Frame {
    std::vector<Message> messages;
    bool down;   // the key under test, as the frame reads it
};

void deliver(const Message& m) {
    switch (m.kind) {
        case Message::Press: keys::press(m.code); break;
        case Message::PressWithAlt: keys::press(m.code, true); break;
        case Message::Release: keys::release(m.code); break;
        case Message::ReleaseAll: keys::releaseAll(); break;
    }
}

class KeySnapshot : public ::testing::Test {
protected:
    // Resetting on both sides keeps held keys from an earlier test out of this one, and this
    // test's keys out of later ones.
    void SetUp() override { keys::reset(); }
    void TearDown() override { keys::reset(); }
};

TEST_F(KeySnapshot, FramesReadWhatTheMessagesBetweenThemSaid) {
    const int space = kit::kKeySpace, enter = kit::kKeyEnter, v = kit::kKeyV;
    struct Case {
        const char* what;
        int key;
        std::vector<Frame> frames;
    };
    // Each inner pair is one frame: the messages that arrive before its snapshot, then the
    // expected reading. In the first case press and release both come before frame 0, which still
    // reads down, and the two frames without messages read up.
    const Case cases[] = {
        {"a tap between two frames reads down in exactly one", space,
         {{{press(space), release(space)}, true}, {{}, false}, {{}, false}}},
        {"a held key reads down in every frame it is held", space,
         {{{press(space)}, true}, {{}, true}, {{}, true}, {{release(space)}, false}}},
        {"two taps between two frames are still one frame down", space,
         {{{press(space), release(space), press(space), release(space)}, true}, {{}, false}}},
        {"tapped and pressed again: down, and held on", space,
         {{{press(space), release(space), press(space)}, true}, {{}, true}, {{release(space)}, false}}},
        {"let go in the frame after its press: down in one frame only", v,
         {{{press(v)}, true}, {{release(v)}, false}}},
        {"Alt+Enter switches full screen: Enter reads up until released", enter,
         {{{pressWithAlt(enter)}, false}, {{}, false}, {{release(enter)}, false}, {{press(enter)}, true}}},
        {"Alt+Enter tapped between frames is not an Enter", enter,
         {{{pressWithAlt(enter), release(enter)}, false}, {{}, false}}},
        {"the keyboard's repeats of that Enter stay hidden", enter,
         {{{pressWithAlt(enter)}, false}, {{press(enter)}, false}, {{release(enter)}, false}}},
        {"an Enter tapped before Alt+Enter in the same frame still counts", enter,
         {{{press(enter), release(enter), pressWithAlt(enter)}, true}, {{}, false}}},
        {"Alt with any other key is that key", space, {{{pressWithAlt(space)}, true}}},
        {"F11 is the window's: never down", keys::kKeyF11, {{{press(keys::kKeyF11)}, false}, {{}, false}}},
        {"the focus lost lets go of a held key", v, {{{press(v)}, true}, {{releaseAll()}, false}}},
        {"the focus lost drops a tap no frame has seen", space,
         {{{press(space), release(space), releaseAll()}, false}}},
        {"a key-up with no key-down before it changes nothing", space, {{{release(space)}, false}}},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so each case has to clear the keys left by the one
        // before.
        keys::reset();
        int n = 0;
        for (const Frame& frame : c.frames) {
            for (const Message& m : frame.messages) deliver(m);
            // Taken after the whole batch of messages, which is how a press and its release can
            // fall within one frame.
            keys::takeSnapshot();
            EXPECT_EQ(keys::frame().isDown(c.key), frame.down) << c.what << ", frame " << n;
            ++n;
        }
    }
}

TEST_F(KeySnapshot, OtherKeysAndCodesOutOfRangeStayUp) {
    keys::press(kit::kKeySpace);
    // One below the range, the first code past it and one far outside. None may change the state
    // of a valid key, which the loop over all codes checks.
    for (int code : {-1, keys::kCodeCount, 1000}) {
        keys::press(code);
        keys::release(code);
    }
    keys::takeSnapshot();
    for (int code = 0; code < keys::kCodeCount; ++code)
        EXPECT_EQ(keys::frame().isDown(code), code == kit::kKeySpace) << code;
    EXPECT_FALSE(keys::frame().isDown(-1));
    EXPECT_FALSE(keys::frame().isDown(keys::kCodeCount));
}

// Game controllers hold keys beside the keyboard: either keeps a key down.
TEST_F(KeySnapshot, KeysHeldByAnotherDeviceReadDownWhileItHoldsThem) {
    keys::Snapshot pads;
    pads.down[kit::kKeySpace] = 1;
    keys::takeSnapshot(&pads);
    EXPECT_TRUE(keys::frame().isDown(kit::kKeySpace));
    keys::press(kit::kKeySpace);
    // The other device lets go while the keyboard still holds the key, so the next frame must
    // still read down.
    pads.down[kit::kKeySpace] = 0;
    keys::takeSnapshot(&pads);
    EXPECT_TRUE(keys::frame().isDown(kit::kKeySpace)) << "still held on the keyboard";
    keys::release(kit::kKeySpace);
    keys::takeSnapshot(&pads);
    EXPECT_FALSE(keys::frame().isDown(kit::kKeySpace));
}

// A run player puts a file's keys into the frame; keys the game does not
// read stay the device's.
TEST_F(KeySnapshot, ReplacingTheGameKeysLeavesEveryOtherKey) {
    keys::press(kit::kKeySpace);
    keys::press(kit::kKeyEscape);
    keys::takeSnapshot();
    keys::Snapshot recorded;
    recorded.down[kit::kKeyEnter] = 1;
    recorded.down[kTab] = 1;   // not a game key: not taken from the file
    keys::replaceGameKeys(recorded);
    // Space is held on the keyboard but up in the recording, so it must read up here; Enter is the
    // reverse. Escape lies outside this list and keeps the device's state.
    for (int code : keys::kGameKeys)
        EXPECT_EQ(keys::frame().isDown(code), code == kit::kKeyEnter) << code;
    EXPECT_TRUE(keys::frame().isDown(kit::kKeyEscape));
    EXPECT_FALSE(keys::frame().isDown(kTab));
    // The next frame is the device's again.
    keys::takeSnapshot();
    // The replacement touched only that one frame. The keyboard's held state was kept, so Space
    // returns without a new press.
    EXPECT_TRUE(keys::frame().isDown(kit::kKeySpace));
    EXPECT_FALSE(keys::frame().isDown(kit::kKeyEnter));
}

TEST_F(KeySnapshot, ResetForgetsHeldKeysAndTheLastFrame) {
    keys::press(kit::kKeyV);
    keys::takeSnapshot();
    ASSERT_TRUE(keys::frame().isDown(kit::kKeyV));
    keys::reset();
    // Read before another snapshot is taken, so reset itself has to clear the current frame as
    // well as the held keys.
    EXPECT_FALSE(keys::frame().isDown(kit::kKeyV));
    EXPECT_FALSE(keys::held(kit::kKeyV));
    // A further snapshot shows that no press was left waiting to surface in the next frame.
    keys::takeSnapshot();
    EXPECT_FALSE(keys::frame().isDown(kit::kKeyV));
}

}  // namespace
