// A model's arrangement for drawing, and its file beside the model: read back
// whole, only for the model bytes it was made from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assetgen.h"
#include "platform/formats/model_arrange.h"

namespace {

bool sameArrangement(const ArrangedModel& a, const ArrangedModel& b) {
    return a.winding == b.winding && a.radius == b.radius &&
           std::memcmp(a.centre, b.centre, sizeof a.centre) == 0 &&
           std::memcmp(&a.standIn, &b.standIn, sizeof a.standIn) == 0 && a.chunks.size() == b.chunks.size() &&
           std::memcmp(a.chunks.data(), b.chunks.data(), a.chunks.size() * sizeof(ArrangedChunk)) == 0 &&
           a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(ArrangedVertex)) == 0;
}

const assetgen::OutputFile* fileNamed(const std::vector<assetgen::OutputFile>& files, const std::string& name) {
    for (const assetgen::OutputFile& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

// Every model of DATA: its arrangement file gives what parsing and arranging
// the model gives, so the game draws the same either way.
TEST(ModelArrange, DataArrangementsEqualTheParsedModels) {
    const std::vector<assetgen::OutputFile> files = assetgen::generateDataFiles();
    int models = 0;
    for (const assetgen::OutputFile& f : files) {
        if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".mqo") != 0) continue;
        ++models;
        const assetgen::OutputFile* prepared = fileNamed(files, f.name + kArrangedSuffix);
        ASSERT_NE(prepared, nullptr) << f.name;
        MqoModel parsed;
        ArrangedModel fromText, fromFile;
        ASSERT_TRUE(parseMqo(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size(), parsed)) << f.name;
        ASSERT_TRUE(arrangeModel(parsed, fromText)) << f.name;
        ASSERT_TRUE(readArrangedModelFile(prepared->bytes.data(), prepared->bytes.size(), f.bytes.data(),
                                          f.bytes.size(), fromFile))
            << f.name;
        EXPECT_TRUE(sameArrangement(fromText, fromFile)) << f.name;
        EXPECT_FALSE(fromFile.vertices.empty()) << f.name;
    }
    EXPECT_EQ(models, 9);
}

// The file belongs to one model file: another model's bytes, one byte changed
// or a length changed, and a damaged or cut file are refused (the game then
// parses the model itself).
TEST(ModelArrange, FileIsReadOnlyForItsOwnModelAndWhole) {
    const std::vector<assetgen::OutputFile> files = assetgen::generateDataFiles();
    const assetgen::OutputFile* model = fileNamed(files, "coinlite.mqo");
    const assetgen::OutputFile* other = fileNamed(files, "block.mqo");
    ASSERT_TRUE(model && other);
    const std::vector<std::uint8_t>& source = model->bytes;
    MqoModel parsed;
    ArrangedModel arranged, back;
    ASSERT_TRUE(parseMqo(reinterpret_cast<const char*>(source.data()), source.size(), parsed));
    ASSERT_TRUE(arrangeModel(parsed, arranged));
    const std::vector<std::uint8_t> file = arrangedModelFile(arranged, source.data(), source.size());
    ASSERT_TRUE(readArrangedModelFile(file.data(), file.size(), source.data(), source.size(), back));
    EXPECT_TRUE(sameArrangement(arranged, back));

    std::vector<std::uint8_t> edited = source;
    edited[edited.size() / 2] ^= 1;
    std::vector<std::uint8_t> longer = source;
    longer.push_back('\n');
    const std::vector<std::uint8_t>* sources[] = {&other->bytes, &edited, &longer};
    for (const std::vector<std::uint8_t>* s : sources)
        EXPECT_FALSE(readArrangedModelFile(file.data(), file.size(), s->data(), s->size(), back));

    // Cut anywhere, or one byte more: refused.
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{40}, file.size() / 2, file.size() - 1})
        EXPECT_FALSE(readArrangedModelFile(file.data(), cut, source.data(), source.size(), back)) << cut;
    std::vector<std::uint8_t> padded = file;
    padded.push_back(0);
    EXPECT_FALSE(readArrangedModelFile(padded.data(), padded.size(), source.data(), source.size(), back));
    // A piece reaching past the vertices: refused, not drawn out of bounds.
    ArrangedModel broken = arranged;
    broken.chunks[0].count = static_cast<std::int32_t>(broken.vertices.size()) + 3;
    const std::vector<std::uint8_t> bad = arrangedModelFile(broken, source.data(), source.size());
    EXPECT_FALSE(readArrangedModelFile(bad.data(), bad.size(), source.data(), source.size(), back));
}

}  // namespace
