// A model's arrangement for drawing, and its file beside the model: read back
// whole, only for the model bytes it was made from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assetgen.h"
#include "platform/assets/formats/model_arrange.h"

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
    // A vertex naming a look the file does not hold: refused, not read out of bounds.
    ArrangedModel unnamed = arranged;
    unnamed.vertices.back().material = static_cast<std::uint32_t>(unnamed.materials.size());
    const std::vector<std::uint8_t> missing = arrangedModelFile(unnamed, source.data(), source.size());
    EXPECT_FALSE(readArrangedModelFile(missing.data(), missing.size(), source.data(), source.size(), back));
}

// A model file that holds an arrangement (the browser's DATA) loads as the
// model it was made from, with no text beside it; a cut one is refused.
TEST(ModelArrange, AnArrangementUnderTheModelsNameLoadsAsThatModel) {
    const std::vector<assetgen::OutputFile> files = assetgen::generateDataFiles();
    const assetgen::OutputFile* model = fileNamed(files, "coinlite.mqo");
    ASSERT_TRUE(model);
    MqoModel parsed;
    ArrangedModel arranged, loaded;
    ASSERT_TRUE(parseMqo(reinterpret_cast<const char*>(model->bytes.data()), model->bytes.size(), parsed));
    ASSERT_TRUE(arrangeModel(parsed, arranged));
    const std::vector<std::uint8_t> file = arrangedModelFile(arranged, model->bytes.data(), model->bytes.size());
    const std::string path = ::testing::TempDir() + "arrangement_as_model.mqo";
    const auto write = [&](std::size_t size) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(file.data(), 1, size, out), size);
        std::fclose(out);
    };
    write(file.size());
    ASSERT_TRUE(loadArrangedModel(path.c_str(), loaded));
    EXPECT_TRUE(sameArrangement(arranged, loaded));
    write(file.size() - 5);
    EXPECT_FALSE(loadArrangedModel(path.c_str(), loaded));
    std::remove(path.c_str());
}

// A model of one triangle per material, every second material repeating the
// one before.
MqoModel trianglesOfMaterials(int materials) {
    MqoModel m;
    for (int i = 0; i < materials; ++i) {
        MqoMaterial material;
        material.col[0] = static_cast<float>(i / 2) / 1024.0f;
        m.materials.push_back(material);
        MqoBatch batch{i, static_cast<std::uint32_t>(m.vertices.size()), 3};
        for (int k = 0; k < 3; ++k)
            m.vertices.push_back(MqoVertex{{static_cast<float>(i + k), static_cast<float>(k % 2), 0}, {0, 0, -1}});
        m.batches.push_back(batch);
    }
    return m;
}

// Every vertex is lit by its own material's terms; equal looks share a row
// of the table, and a model of more looks than the table holds is refused.
TEST(ModelArrange, VerticesNameTheirLookInATableOfDistinctLooks) {
    const MqoModel model = trianglesOfMaterials(10);
    ArrangedModel arranged;
    ASSERT_TRUE(arrangeModel(model, arranged));
    EXPECT_EQ(arranged.materials.size(), 5u);
    ASSERT_EQ(arranged.vertices.size(), 30u);
    for (const ArrangedVertex& v : arranged.vertices) ASSERT_LT(v.material, arranged.materials.size());
    // Triangle i starts at x = i and has material i, of colour (i / 2) / 1024.
    for (std::size_t t = 0; t < 10; ++t) {
        const ArrangedVertex& first = arranged.vertices[t * 3];
        const int triangle = static_cast<int>(first.position[0]);
        const ArrangedMaterial& look = arranged.materials[first.material];
        EXPECT_FLOAT_EQ(look.diffuse[0], static_cast<float>(triangle / 2) / 1024.0f * 0.8f) << triangle;
        EXPECT_FLOAT_EQ(look.base[1], 0.6f * 0.33f) << triangle;
    }

    const MqoModel many = trianglesOfMaterials(2 * static_cast<int>(kMaxArrangedMaterials));
    EXPECT_TRUE(arrangeModel(many, arranged));
    EXPECT_EQ(arranged.materials.size(), kMaxArrangedMaterials);
    const MqoModel tooMany = trianglesOfMaterials(2 * static_cast<int>(kMaxArrangedMaterials) + 2);
    EXPECT_FALSE(arrangeModel(tooMany, arranged));
}

}  // namespace
