// The replay tool, run as a program: its trace, its exit codes, its golden run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef KESTRAVON_REPLAY

namespace {

namespace fs = std::filesystem;

// The result of one tool run. An exitCode of -1 means the command did not exit normally, and lines
// holds the output split at newlines, without them.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> lines;
};

// A file that cannot be opened reads as an empty string, which the golden test uses to notice a
// missing trace.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the text is written out before the
// tool is started on it.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The number after "name": in a trace line; NaN when the field is missing.
double field(const std::string& line, const std::string& name) {
    // The quotes and the colon are part of the key, so "frame" does not match inside "titleFrame"
    // or "frameIndex". A missing field gives NaN, which equals nothing and so fails any EXPECT_EQ.
    const std::string key = "\"" + name + "\":";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(line.c_str() + at + key.size(), nullptr);
}

class ReplayTool : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kestravon-replay-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // With an error code, remove_all reports a failure without throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the tool on `script` (written to a file, or fed to stdin with "-").
    ToolRun replay(const std::string& script, const std::string& options, bool viaStdin = false) {
        // Every run in a test reuses these file names. That works because the output is read into
        // the ToolRun before the function returns.
        const fs::path scriptPath = dir_ / "script.txt";
        writeText(scriptPath, script);
        const fs::path out = dir_ / "out.jsonl";
        const fs::path err = dir_ / "err.txt";
        std::string command = std::string("'") + KESTRAVON_REPLAY + "' ";
        command += viaStdin ? "- < '" + scriptPath.string() + "'" : "'" + scriptPath.string() + "'";
        command += " " + options + " > '" + out.string() + "' 2> '" + err.string() + "'";
        const int status = std::system(command.c_str());
        ToolRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = readText(out);
        run.err = readText(err);
        std::size_t start = 0;
        while (start < run.out.size()) {
            // A last line without a newline is kept through the npos case, and a final newline
            // adds no empty line: "a\nb\n" gives two lines.
            const std::size_t end = run.out.find('\n', start);
            run.lines.push_back(run.out.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return run;
    }
    // Only names the folder and does not create it, so a test can check whether the tool did.
    std::string work(const char* name) { return "--dir '" + (dir_ / name).string() + "'"; }

    fs::path dir_;
};

TEST_F(ReplayTool, SameScriptAndSeedGiveTheSameBytes) {
    const std::string script = "1 1 ENTER   # start\n100 140 SPACE\n150 150 F1\n";
    // The two runs get separate folders, so the second cannot pick up a save file left by the
    // first.
    const ToolRun a = replay(script, "--frames 300 --seed 7 " + work("a"));
    const ToolRun b = replay(script, "--frames 300 --seed 7 " + work("b"));
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    // One course line, 300 frame lines and one end line. With a single course line at index 0,
    // lines[n] is the trace of frame n.
    ASSERT_EQ(a.lines.size(), 1u + 300u + 1u);
    EXPECT_EQ(a.lines[0].rfind("{\"course\":{\"stageIndex\":0,\"kind\":[", 0), 0u);
    EXPECT_EQ(a.lines[1].rfind("{\"frame\":1,", 0), 0u);
    EXPECT_EQ(a.lines.back(), "{\"end\":\"frames\",\"frames\":300}");

    // The seed draws the course.
    const ToolRun c = replay(script, "--frames 300 --seed 8 " + work("c"));
    EXPECT_NE(a.lines[0], c.lines[0]);
    // The screenshot landed in the working folder.
    EXPECT_TRUE(fs::exists(dir_ / "a" / "KestravonSystemImage1.bmp"));
}

TEST_F(ReplayTool, TitleTraceCarriesTheTitleNumbersBitExact) {
    const ToolRun run = replay("# nobody presses anything\n", "--frames 400 " + work("w"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 402u);
    auto frame = [&](int n) -> const std::string& { return run.lines[static_cast<std::size_t>(n)]; };
    // These helpers repeat the conversion from traced double to drawn whole number: after frame 1
    // the alpha is 255 × 0.9 = 229.5, so the fade is 25.5, cut to 25.
    auto fade = [&](int n) { return static_cast<int>(255.0 - field(frame(n), "titleFadeAlpha")); };
    auto logoX = [&](int n) { return static_cast<int>(600.0 + field(frame(n), "logoOffset")); };
    auto promptX = [&](int n) {
        return static_cast<int>(600.0 + field(frame(n), "promptOffset") - 20.0);
    };

    EXPECT_EQ(fade(1), 25);
    EXPECT_EQ(logoX(1), 1251);
    EXPECT_EQ(promptX(1), 1210);
    EXPECT_EQ(fade(52), 253);
    EXPECT_EQ(fade(53), 254);
    // At frame 355 the alpha is about 1.45e-14, just over half the gap between doubles below 255,
    // so the difference still falls short of 255. One frame later it is under half the gap and the
    // subtraction gives exactly 255.
    EXPECT_EQ(fade(355), 254);
    EXPECT_EQ(fade(356), 255);
    EXPECT_EQ(logoX(90), 601);
    EXPECT_EQ(logoX(91), 600);
    EXPECT_EQ(promptX(62), 581);
    EXPECT_EQ(promptX(63), 580);

    // Every double reads back to the very value the game holds.
    double alpha = 255.0;
    for (int n = 1; n <= 400; ++n) {
        // Repeats the multiplication frame by frame, since a single power of 0.9 could round
        // differently and break the exact comparison.
        alpha *= 0.9;
        ASSERT_EQ(field(frame(n), "titleFadeAlpha"), alpha) << n;
        ASSERT_EQ(field(frame(n), "titleFrame"), n) << n;
        ASSERT_EQ(field(frame(n), "scene"), 0) << n;
    }
    EXPECT_NE(frame(1).find("\"sounds\":[]"), std::string::npos);
}

TEST_F(ReplayTool, EnterStartsThePlaySceneAfterSixtyOneTitleFrames) {
    const ToolRun run = replay("1 1 ENTER\n", "--frames 70 " + work("w"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.lines[1].find("\"sounds\":[\"startSound\"]"), std::string::npos);
    EXPECT_EQ(field(run.lines[60], "scene"), 0);
    EXPECT_EQ(field(run.lines[61], "scene"), 1);       // switched in the 61st frame
    EXPECT_EQ(field(run.lines[61], "frameIndex"), 0);
    EXPECT_EQ(field(run.lines[62], "frameIndex"), 1);  // the 62nd is the first play frame
}

TEST_F(ReplayTool, HeldEnterPlaysThroughToTheFinish) {
    // No --frames is given and the key range reaches far beyond the run, so only the end of the
    // game can stop it.
    const ToolRun run = replay("1 100000 ENTER\n", work("w"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<int> stages;
    for (const std::string& line : run.lines) {
        // A course line is written for each stage, so frame numbers and line indexes no longer
        // agree in this trace.
        if (line.rfind("{\"course\":", 0) == 0) stages.push_back(int(field(line, "stageIndex")));
    }
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(run.lines.back().rfind("{\"end\":\"finished\",\"frames\":", 0), 0u);
    EXPECT_EQ(fs::file_size(dir_ / "w" / "SD.kestravon"), 240u);
    EXPECT_TRUE(fs::exists(dir_ / "w" / "KESTRAVONSCOREBOAD.txt"));
}

TEST_F(ReplayTool, ScriptFromStandardInputActsAsAFile) {
    // Keys can be given as numbers as well as names, several at once with commas.
    const std::string script = "1 1 ENTER\n80 90 57,47\n";
    const ToolRun file = replay(script, "--frames 120 " + work("a"));
    const ToolRun piped = replay(script, "--frames 120 " + work("b"), /*viaStdin=*/true);
    ASSERT_EQ(file.exitCode, 0) << file.err;
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(file.out, piped.out);
}

TEST_F(ReplayTool, BadScriptsAndOptionsStopBeforeAnythingRuns) {
    struct Case {
        std::string script;
        std::string options;
        std::string message;   // part of the error
    } cases[] = {
        {"1 2\n", "", "line 1"},
        {"# fine\n\n5 3 ENTER\n", "", "line 3"},
        {"1 10 SPACE\n1 x SPACE\n", "", "line 2"},
        {"1 2 ENTER\n3 4 ESCAPE\n", "", "unknown key \"ESCAPE\""},
        {"1 2 SPACE,,V\n", "", "line 1"},
        {"0 2 SPACE\n", "", "line 1"},
        {"1 2 SPACE extra\n", "", "line 1"},
        {"1 2 256\n", "", "unknown key \"256\""},
        {"1 2 SPACE\n", "--frames lots", "--frames"},
        {"1 2 SPACE\n", "--date 2014-13-05T21:07:09", "--date"},
        {"1 2 SPACE\n", "--seed -1", "--seed"},
        {"1 2 SPACE\n", "--colour red", "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " " + c.options);
        const ToolRun run = replay(c.script, c.options + " " + work("never"));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(fs::exists(dir_ / "never"));
    }
}

TEST_F(ReplayTool, MissingScriptIsOneClearError) {
    // Builds its own command because replay() always writes the script file first.
    const std::string command = std::string("'") + KESTRAVON_REPLAY + "' '" +
                                (dir_ / "absent.txt").string() + "' > '" +
                                (dir_ / "out").string() + "' 2> '" + (dir_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string err = readText(dir_ / "err");
    EXPECT_NE(err.find("absent.txt"), std::string::npos) << err;
    EXPECT_TRUE(readText(dir_ / "out").empty());
}

TEST_F(ReplayTool, UnwritableFolderStillRuns) {
    // Nobody, root included, creates files in /proc.
    const ToolRun run = replay("1 1 ENTER\n5 5 F1\n", "--frames 80 --dir /proc");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.lines.back(), "{\"end\":\"frames\",\"frames\":80}");
    // F1 is pressed in frame 5 and the count is read from frame 6. It rises even though no picture
    // can be written to this folder.
    EXPECT_EQ(field(run.lines[6], "screenshotCount"), 1);
}

// The trace of title, start and countdown, kept as a file. After an intended
// change of the game, regenerate it with KESTRAVON_REGENERATE_GOLDEN=1.
TEST_F(ReplayTool, GoldenTitleAndCountdownTrace) {
    const fs::path golden = fs::path(KESTRAVON_GOLDEN_DIR) / "title_countdown.jsonl";
    const ToolRun run = replay("1 1 ENTER\n70 71 F1\n80 80 V\n",
                           "--frames 100 --seed 12 --date 2014-03-05T21:07:09 " + work("w"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Only the presence of the variable counts, so even the value 0 rewrites the file. The skip
    // then returns before the comparison.
    if (std::getenv("KESTRAVON_REGENERATE_GOLDEN")) {
        writeText(golden, run.out);
        GTEST_SKIP() << "golden trace rewritten: " << golden;
    }
    const std::string expected = readText(golden);
    ASSERT_FALSE(expected.empty()) << "missing " << golden;
    if (run.out != expected) {
        // Saved outside dir_, because TearDown deletes that folder and the trace is needed
        // afterwards for comparing.
        const fs::path actual = fs::temp_directory_path() / "kestravon-golden-actual.jsonl";
        writeText(actual, run.out);
        FAIL() << "trace differs from " << golden << "; this run's trace is in " << actual;
    }
}

}  // namespace

#endif  // KESTRAVON_REPLAY
