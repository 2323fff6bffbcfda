/*
 * Turns the text of an .mqo model into lit triangles grouped by material. A lexer with one token
 * of lookahead feeds recursive parsers, which fill the material list and one temporary object at a
 * time. Each visible object is then turned into triangles with finished normals and appended to a
 * shared list, which is finally sorted by material and flattened into vertices, batches and
 * bounds. Data flows one way, so materials must be read before the faces that name them, and an
 * object's vertices before its faces. Failure at any depth comes back as false, and the two entry
 * points then hand out an empty model.
 */
#include "platform/assets/formats/mqo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/assets/formats/decimal_float.h"
#include "platform/assets/formats/file_read.h"

namespace {

// ---------------------------------------------------------------------------
// Tokens. The text is a stream of words, numbers, quoted strings and the four
// brackets { } ( ). Line breaks matter only in a few places (an attribute or a
// face ends with its line), so each token remembers whether it opens a line.

enum class Tok { End, Word, String, Open, Close, LParen, RParen, Error };

// The text is a view into the caller's buffer, not a copy, so a token is valid only while that
// buffer lives. For a quoted string the view leaves out the quotes.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    bool lineStart = false;
};

// Holds one token read ahead in cur_, so p_ already stands past the token that peek() shows. The
// constructor reads the first token, which makes peek() valid from the start.
class Lexer {
public:
    Lexer(const char* data, std::size_t size) : p_(data), end_(data + size) { advance(); }

    const Token& peek() const { return cur_; }
    // Counts from behind the token that peek() shows, so that token's own bytes are not included.
    std::size_t bytesLeft() const { return static_cast<std::size_t>(end_ - p_); }
    // Hands back a copy, because advance() overwrites cur_. A reference obtained from peek() shows
    // the following token after this call.
    Token next() {
        Token t = cur_;
        advance();
        return t;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isSpecial(char c) {
        return c == '{' || c == '}' || c == '(' || c == ')' || c == '"';
    }

    void advance() {
        // The first token of the text counts as opening a line although no line break precedes it.
        // After that only '\n' sets the flag; a lone '\r' is plain space.
        bool newline = atStart_;
        atStart_ = false;
        while (p_ < end_ && isSpace(*p_)) {
            if (*p_ == '\n') newline = true;
            ++p_;
        }
        cur_.lineStart = newline;
        if (p_ >= end_) {
            cur_.kind = Tok::End;
            cur_.text = {};
            return;
        }
        const char* s = p_;
        switch (*p_) {
            case '{': cur_.kind = Tok::Open; ++p_; break;
            case '}': cur_.kind = Tok::Close; ++p_; break;
            case '(': cur_.kind = Tok::LParen; ++p_; break;
            case ')': cur_.kind = Tok::RParen; ++p_; break;
            case '"': {
                ++p_;
                const char* q = p_;
                while (q < end_ && *q != '"' && *q != '\n') ++q;
                // A string must close on its own line. Jumping to the end means the Error token is
                // seen once and every later read gives End, so no parser can carry on in the
                // middle of a broken string.
                if (q >= end_ || *q != '"') {
                    cur_.kind = Tok::Error;
                    cur_.text = {};
                    p_ = end_;
                    return;
                }
                cur_.kind = Tok::String;
                cur_.text = std::string_view(p_, static_cast<std::size_t>(q - p_));
                p_ = q + 1;
                return;
            }
            default:
                while (p_ < end_ && !isSpace(*p_) && !isSpecial(*p_)) ++p_;
                cur_.kind = Tok::Word;
                break;
        }
        cur_.text = std::string_view(s, static_cast<std::size_t>(p_ - s));
    }

    const char* p_;
    const char* end_;
    Token cur_;
    bool atStart_ = true;
};

// Folds only the letters A to Z, so the result does not depend on the locale.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Accepts bare words only, so a quoted number fails. A leading '+' is stepped over before the
// parse, and infinities and NaN are refused, which keeps them out of the geometry. The output may
// have been written even when the result is false.
bool toFloat(const Token& t, float& out) {
    if (t.kind != Tok::Word || t.text.empty()) return false;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    if (*b == '+') ++b;
    return decimalfloat::parse(b, e, out) && std::isfinite(out);
}

// The whole word must be an integer: "3.0" stops at the dot and fails, as does a leading '+' or a
// value too large for long long.
bool toInt(const Token& t, long long& out) {
    if (t.kind != Tok::Word || t.text.empty()) return false;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Skips a chunk whose '{' has just been read, nested chunks included.
bool skipChunkBody(Lexer& lx) {
    // Starts at one for the brace already consumed. Counting instead of recursing keeps deep
    // nesting in a damaged file from using up the stack.
    std::size_t depth = 1;
    for (;;) {
        Token t = lx.next();
        switch (t.kind) {
            case Tok::Open: ++depth; break;
            case Tok::Close:
                if (--depth == 0) return true;
                break;
            case Tok::End:
            case Tok::Error: return false;
            default: break;
        }
    }
}

// Skips the rest of a line whose keyword has been read; a line ending in '{'
// opens a chunk, which is skipped whole. Stops before a '}' that closes the
// enclosing chunk.
bool skipLineOrChunk(Lexer& lx) {
    for (;;) {
        const Token& t = lx.peek();
        // A token that opens a line belongs to the next entry and stays unread for the caller. A
        // '{' on a line of its own is therefore not taken as part of the keyword before it.
        if (t.lineStart || t.kind == Tok::End || t.kind == Tok::Close) return true;
        if (t.kind == Tok::Error) return false;
        Token taken = lx.next();
        if (taken.kind == Tok::Open) return skipChunkBody(lx);
    }
}

// Reads "( args )" after an attribute name; the arguments are handed back as
// tokens (at most `cap`; the count is always reported).
bool readParenArgs(Lexer& lx, Token* args, std::size_t cap, std::size_t& count) {
    count = 0;
    if (lx.next().kind != Tok::LParen) return false;
    for (;;) {
        Token t = lx.next();
        if (t.kind == Tok::RParen) return true;
        if (t.kind != Tok::Word && t.kind != Tok::String) return false;
        // Arguments past the cap are counted but not stored, so callers must compare the count
        // with what they expect before they use the array. Six indices with a cap of 4 give four
        // stored tokens and a count of 6.
        if (count < cap) args[count] = t;
        ++count;
    }
}

// A count in the file can never exceed the bytes left to describe its items.
bool plausibleCount(long long n, std::size_t size) {
    // Allows two bytes an item, at the least one character and a separator: a text of 100 bytes
    // may declare 50 items at most. Negative counts end here too, which the unsigned casts in
    // withinLimit and reserveFor rely on.
    return n >= 0 && static_cast<unsigned long long>(n) <= size / 2;
}

// Room for a declared count of entries, but never more than the rest of the
// text could hold at `minBytes` each, whatever a damaged file declares.
std::size_t reserveFor(long long n, const Lexer& lx, std::size_t minBytes) {
    // Only a hint for reserve(): an estimate that is too low costs a reallocation, not
    // correctness.
    return std::min(static_cast<std::size_t>(n), lx.bytesLeft() / minBytes);
}

// ---------------------------------------------------------------------------

bool parseMaterials(Lexer& lx, std::size_t size, std::vector<MqoMaterial>& out) {
    long long n = 0;
    if (!toInt(lx.next(), n) || !plausibleCount(n, size)) return false;
    if (lx.next().kind != Tok::Open) return false;
    for (long long i = 0; i < n; ++i) {
        Token name = lx.next();
        if (name.kind != Tok::String) return false;
        MqoMaterial m;
        m.name.assign(name.text.data(), name.text.size());
        // Attributes run to the end of the line. The next material's name is a string that opens a
        // line, so either test ends the loop.
        while (lx.peek().kind == Tok::Word && !lx.peek().lineStart) {
            Token attr = lx.next();
            Token args[4];
            std::size_t count = 0;
            if (!readParenArgs(lx, args, 4, count)) return false;
            // Stays null for an attribute that is not stored. Its arguments have been consumed by
            // then, so the loop can go on with the next one.
            float* dst = nullptr;
            std::size_t want = 1;
            if (equalsNoCase(attr.text, "col")) {
                dst = m.col;
                want = 4;
            } else if (equalsNoCase(attr.text, "dif")) {
                dst = &m.dif;
            } else if (equalsNoCase(attr.text, "amb")) {
                dst = &m.amb;
            } else if (equalsNoCase(attr.text, "emi")) {
                dst = &m.emi;
            } else if (equalsNoCase(attr.text, "spc")) {
                dst = &m.spc;
            } else if (equalsNoCase(attr.text, "power")) {
                dst = &m.power;
            }
            if (!dst) continue;  // texture, shader and the like: not drawn here
            if (count != want) return false;
            for (std::size_t k = 0; k < want; ++k)
                if (!toFloat(args[k], dst[k])) return false;
        }
        // A material's position in this list is the number that faces refer to, so entries must
        // not be dropped or reordered.
        out.push_back(std::move(m));
    }
    // The brace must follow exactly the declared number of entries; a count that is too low or too
    // high fails the file.
    return lx.next().kind == Tok::Close;
}

struct Vec3 {
    float x, y, z;
};

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Returns false and leaves the vector untouched when it is too short or its length is not finite.
// The negated comparison also catches NaN, which an ordinary "less than" test would let through.
bool normalize(Vec3& v) {
    float len = std::sqrt(dot(v, v));
    if (!(len > 1e-20f) || !std::isfinite(len)) return false;
    v = {v.x / len, v.y / len, v.z / len};
    return true;
}

// Metasequoia lists a face's corners clockwise as seen from its front (in its
// right-handed, Y-up space), so the outward normal is (c - a) x (b - a).
Vec3 outwardCross(const Vec3& a, const Vec3& b, const Vec3& c) {
    // With a at the origin, b = (0,1,0) and c = (1,0,0), the corners run clockwise seen from +Z,
    // and (1,0,0) x (0,1,0) gives (0,0,1), towards the viewer. The length is twice the triangle's
    // area.
    return cross(sub(c, a), sub(b, a));
}

// Corner indices are checked against the object's vertices when the face is read, so
// buildTriangles uses them without a further test. A triangle leaves v[3] at 0. A material of -1
// means none.
struct Face {
    std::uint32_t v[4];
    int corners;  // 3 or 4
    int material;
};

// A finished triangle, independent of the object it came from: positions and normals are copied
// in, so the list can be sorted across objects.
struct Triangle {
    MqoVertex corner[3];
    int material;
};

// What one Object chunk says, with the values that hold when an attribute is absent. It lives only
// until its triangles are built.
struct ObjectData {
    bool visible = true;
    bool smooth = false;
    // Largest angle in degrees between two faces that still share a smooth normal; used only when
    // smooth is set.
    float facet = 59.5f;
    bool mirror = false;
    // Bit set of axes to reflect across: 1 for x, 2 for y, 4 for z, so 3 means x and y.
    int mirrorAxis = 1;
    std::vector<Vec3> vertices;
    std::vector<Face> faces;
    bool haveVertices = false;
    bool haveFaces = false;
};

// No model within the triangle limit needs more corners than three a triangle,
// nor more faces than triangles.
bool withinLimit(long long n, std::size_t perTriangle, std::size_t maxTriangles) {
    // Dividing the count avoids the overflow that multiplying the limit could cause. The division
    // rounds down, so with a limit of 10 triangles and 3 corners each, up to 32 vertices pass.
    return static_cast<unsigned long long>(n) / perTriangle <= maxTriangles;
}

bool parseVertices(Lexer& lx, std::size_t size, std::size_t maxTriangles, ObjectData& obj) {
    long long n = 0;
    // A second list would be appended to the first, and its declared count would no longer
    // describe the whole, so a repeat fails the file.
    if (obj.haveVertices) return false;
    obj.haveVertices = true;
    if (!toInt(lx.next(), n) || !plausibleCount(n, size) || !withinLimit(n, 3, maxTriangles))
        return false;
    if (lx.next().kind != Tok::Open) return false;
    obj.vertices.reserve(reserveFor(n, lx, 6));  // "0 0 0" and a line break
    for (long long i = 0; i < n; ++i) {
        Vec3 v;
        if (!toFloat(lx.next(), v.x) || !toFloat(lx.next(), v.y) || !toFloat(lx.next(), v.z))
            return false;
        obj.vertices.push_back(v);
        // Anything after the three coordinates on the line is not ours.
        while (!lx.peek().lineStart && lx.peek().kind == Tok::Word) lx.next();
    }
    return lx.next().kind == Tok::Close;
}

bool parseFaces(Lexer& lx, std::size_t size, std::size_t maxTriangles, int materialCount,
                ObjectData& obj) {
    long long n = 0;
    if (obj.haveFaces) return false;
    obj.haveFaces = true;
    if (!toInt(lx.next(), n) || !plausibleCount(n, size) || !withinLimit(n, 1, maxTriangles))
        return false;
    if (lx.next().kind != Tok::Open) return false;
    obj.faces.reserve(reserveFor(n, lx, 11));  // "3 V(0 1 2)" and a line break
    for (long long i = 0; i < n; ++i) {
        long long k = 0;
        // Corner count of this polygon, which the argument count of V must match.
        if (!toInt(lx.next(), k) || k < 1 || !plausibleCount(k, size)) return false;
        bool haveV = false;
        long long material = -1;
        Face face{};
        while (lx.peek().kind == Tok::Word && !lx.peek().lineStart) {
            Token attr = lx.next();
            Token args[4];
            std::size_t count = 0;
            if (!readParenArgs(lx, args, 4, count)) return false;
            if (equalsNoCase(attr.text, "V")) {
                // The count is compared before any index is read, so args[0] up to the smaller of
                // k and 4 are known to be filled.
                if (haveV || count != static_cast<std::size_t>(k)) return false;
                haveV = true;
                // Indices of polygons beyond quads are not kept, so only the
                // first four can be checked here; larger polygons are dropped.
                for (std::size_t c = 0; c < count && c < 4; ++c) {
                    long long idx = 0;
                    // Indices start at 0 and must name a vertex already read. A face list placed
                    // before the vertex list therefore fails at its first index.
                    if (!toInt(args[c], idx) || idx < 0 ||
                        static_cast<unsigned long long>(idx) >= obj.vertices.size())
                        return false;
                    face.v[c] = static_cast<std::uint32_t>(idx);
                }
            } else if (equalsNoCase(attr.text, "M")) {
                if (count != 1 || !toInt(args[0], material)) return false;
            }
        }
        if (!haveV) return false;
        // Such an entry still counts towards the declared number and has had its indices checked,
        // so obj.faces may end up shorter than n.
        if (k != 3 && k != 4) continue;  // points, lines and n-gons are not drawn
        face.corners = static_cast<int>(k);
        // A material number outside the list is not an error; the face falls back to no material.
        // Faces read before the Material chunk all do so, since the count is still 0.
        face.material = (material >= 0 && material < materialCount) ? static_cast<int>(material) : -1;
        obj.faces.push_back(face);
    }
    return lx.next().kind == Tok::Close;
}

bool parseObject(Lexer& lx, std::size_t size, std::size_t maxTriangles, int materialCount,
                 ObjectData& obj) {
    if (lx.next().kind != Tok::String) return false;
    if (lx.next().kind != Tok::Open) return false;
    for (;;) {
        Token t = lx.next();
        if (t.kind == Tok::Close) return true;
        if (t.kind != Tok::Word) return false;
        if (equalsNoCase(t.text, "vertex")) {
            if (!parseVertices(lx, size, maxTriangles, obj)) return false;
        } else if (equalsNoCase(t.text, "face")) {
            if (!parseFaces(lx, size, maxTriangles, materialCount, obj)) return false;
        } else if (equalsNoCase(t.text, "facet")) {
            if (!toFloat(lx.next(), obj.facet) || !skipLineOrChunk(lx)) return false;
        } else if (equalsNoCase(t.text, "visible") || equalsNoCase(t.text, "shading") ||
                   equalsNoCase(t.text, "mirror") || equalsNoCase(t.text, "mirror_axis")) {
            // These four share one shape, an integer and then anything else on the line, which is
            // skipped.
            long long value = 0;
            if (!toInt(lx.next(), value)) return false;
            if (equalsNoCase(t.text, "visible")) {
                obj.visible = value != 0;
            } else if (equalsNoCase(t.text, "shading")) {
                obj.smooth = value != 0;
            } else if (equalsNoCase(t.text, "mirror")) {
                obj.mirror = value != 0;
            } else {
                // Keeps the three axis bits and drops the rest: 9 becomes 1, x only.
                obj.mirrorAxis = static_cast<int>(value & 7);
            }
            if (!skipLineOrChunk(lx)) return false;
        } else {
            // Stops before a '}', so the object's own closing brace is left for the loop above to
            // see.
            if (!skipLineOrChunk(lx)) return false;
        }
    }
}

// Appends the object's triangles, normals included. False when the model
// would grow past maxTriangles.
bool buildTriangles(const ObjectData& obj, std::size_t maxTriangles, std::vector<Triangle>& out) {
    const std::size_t objectBegin = out.size();
    const std::size_t nf = obj.faces.size();
    // Grow geometrically: a file may hold thousands of small objects.
    const std::size_t need = std::min(objectBegin + 2 * nf, maxTriangles);
    if (out.capacity() < need) out.reserve(std::min(std::max(need, out.capacity() * 2), maxTriangles));
    std::vector<Vec3> faceNormal(nf);
    for (std::size_t f = 0; f < nf; ++f) {
        const Face& face = obj.faces[f];
        const Vec3& a = obj.vertices[face.v[0]];
        Vec3 n = outwardCross(a, obj.vertices[face.v[1]], obj.vertices[face.v[2]]);
        if (face.corners == 4) {
            // The quad is split along the diagonal from corner 0 to corner 2, as in kTris below.
            // Adding the two products before normalizing weights each half by its area, which
            // gives a bent quad one sensible normal.
            Vec3 m = outwardCross(a, obj.vertices[face.v[2]], obj.vertices[face.v[3]]);
            n = {n.x + m.x, n.y + m.y, n.z + m.z};
        }
        // A face without area keeps a zero normal, so it adds nothing to the sums around its
        // vertices.
        if (!normalize(n)) n = {0, 0, 0};
        faceNormal[f] = n;
    }

    // Faces around each vertex, for smoothing.
    std::vector<std::uint32_t> start, around;
    if (obj.smooth) {
        // Counts go one slot late so that the running sum turns them into offsets: vertices with
        // 2, 1 and 3 faces give start = 0, 2, 3, 6, and vertex 1 owns around[2] alone. The extra
        // last entry lets vi + 1 be read for the last vertex.
        start.assign(obj.vertices.size() + 1, 0);
        for (const Face& face : obj.faces)
            for (int c = 0; c < face.corners; ++c) ++start[face.v[c] + 1];
        for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        around.resize(start.back());
        // Write positions that move forward as faces are filed; a copy, because start must keep
        // marking where each vertex's run begins.
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t f = 0; f < nf; ++f)
            for (int c = 0; c < obj.faces[f].corners; ++c)
                around[fill[obj.faces[f].v[c]]++] = static_cast<std::uint32_t>(f);
    }
    // The cosine falls as the angle grows, so "angle within the limit" becomes dot >= cosFacet,
    // with no arc cosine per pair. 59.5 degrees gives about 0.507. The clamp keeps the angle in
    // the range where that ordering holds.
    const float cosFacet = std::cos(std::clamp(obj.facet, 0.0f, 180.0f) * 3.14159265f / 180.0f);

    // Comparing every pair of faces around a vertex is quadratic; past this
    // many (far beyond any real model) a vertex takes the plain average.
    constexpr std::uint32_t kMaxFacetCompare = 256;
    std::vector<Vec3> plainAverage;
    if (obj.smooth) {
        // Summed once per crowded vertex, so that each of its corners takes the result directly
        // instead of walking the faces again. Other vertices keep a zero entry that is not read.
        plainAverage.assign(obj.vertices.size(), Vec3{0, 0, 0});
        for (std::size_t vi = 0; vi < obj.vertices.size(); ++vi) {
            if (start[vi + 1] - start[vi] <= kMaxFacetCompare) continue;
            Vec3& sum = plainAverage[vi];
            for (std::uint32_t k = start[vi]; k < start[vi + 1]; ++k) {
                const Vec3& other = faceNormal[around[k]];
                sum = {sum.x + other.x, sum.y + other.y, sum.z + other.z};
            }
        }
    }
    // Normal for one corner of face f at vertex vi. The neighbours are chosen relative to f, so
    // two faces meeting at a sharp edge get different normals at the same vertex.
    auto cornerNormal = [&](std::size_t f, std::uint32_t vi, const Vec3& flat) {
        if (!obj.smooth) return flat;
        Vec3 sum = {0, 0, 0};
        if (start[vi + 1] - start[vi] > kMaxFacetCompare) {
            sum = plainAverage[vi];
        } else {
            const Vec3& own = faceNormal[f];
            for (std::uint32_t k = start[vi]; k < start[vi + 1]; ++k) {
                const Vec3& other = faceNormal[around[k]];
                // The face itself is let in without the test: rounding can bring its dot product
                // with itself just under 1, which would shut it out when the facet angle is 0.
                if (around[k] == f || dot(own, other) >= cosFacet)
                    sum = {sum.x + other.x, sum.y + other.y, sum.z + other.z};
            }
        }
        // Normals that cancel out, such as those of two faces back to back, leave no direction,
        // and the triangle's own is used.
        return normalize(sum) ? sum : flat;
    };

    for (std::size_t f = 0; f < nf; ++f) {
        const Face& face = obj.faces[f];
        static const int kTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < face.corners - 2; ++t) {
            const Vec3& a = obj.vertices[face.v[kTris[t][0]]];
            const Vec3& b = obj.vertices[face.v[kTris[t][1]]];
            const Vec3& c = obj.vertices[face.v[kTris[t][2]]];
            Vec3 flat = outwardCross(a, b, c);
            // Tested for each half, so a quad with one collapsed half still draws the other.
            // Skipped triangles do not count against the limit.
            if (!normalize(flat)) continue;  // zero area: nothing to draw
            if (out.size() >= maxTriangles) return false;
            Triangle tri;
            tri.material = face.material;
            for (int k = 0; k < 3; ++k) {
                std::uint32_t vi = face.v[kTris[t][k]];
                const Vec3& p = obj.vertices[vi];
                Vec3 n = cornerNormal(f, vi, flat);
                tri.corner[k] = MqoVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}};
            }
            out.push_back(tri);
        }
    }

    // A mirrored object carries only one half; the other is its reflection
    // across each chosen axis plane (winding flipped to stay outward). Each
    // axis doubles the object, so the whole count is known before any copy.
    if (obj.mirror) {
        std::size_t total = out.size() - objectBegin;
        for (int axis = 0; axis < 3; ++axis) {
            if (!(obj.mirrorAxis & (1 << axis))) continue;
            // Halving the room left avoids overflow and can't go below zero, since out never holds
            // more than maxTriangles. With 100 triangles, three axes and room for 500, the total
            // goes 100, 200, 400 and then fails because 400 > 250.
            if (total > (maxTriangles - objectBegin) / 2) return false;
            total *= 2;
        }
        out.reserve(objectBegin + total);
        for (int axis = 0; axis < 3; ++axis) {
            if (!(obj.mirrorAxis & (1 << axis))) continue;
            // The end is fixed before copies are added, or the loop would chase its own output. A
            // later axis also reflects the copies of earlier ones, so x and y together give four
            // parts, not three.
            const std::size_t end = out.size();
            for (std::size_t i = objectBegin; i < end; ++i) {
                Triangle tri = out[i];
                // A reflection reverses the turn of the corners; swapping two of them restores it.
                // Each normal moves with its corner.
                std::swap(tri.corner[1], tri.corner[2]);
                for (MqoVertex& v : tri.corner) {
                    v.position[axis] = -v.position[axis];
                    v.normal[axis] = -v.normal[axis];
                }
                out.push_back(tri);
            }
        }
    }
    return true;
}

bool parseDocument(const char* data, std::size_t size, std::size_t maxTriangles, MqoModel& out) {
    Lexer lx(data, size);

    // Header: two lines, text format version 1.0 or 1.1.
    Token a = lx.next(), b = lx.next();
    // The header must match in exact case, unlike the chunk keywords further down. The
    // declarations above read their tokens from left to right, so the order of the names is the
    // order in the text.
    if (a.kind != Tok::Word || a.text != "Metasequoia" || b.kind != Tok::Word ||
        b.text != "Document" || b.lineStart)
        return false;
    Token f = lx.next(), ty = lx.next(), ver = lx.next(), num = lx.next();
    if (!f.lineStart || f.text != "Format" || ty.lineStart || ty.text != "Text" ||
        ver.lineStart || ver.text != "Ver" || num.lineStart ||
        (num.text != "1.0" && num.text != "1.1"))
        return false;
    if (!lx.peek().lineStart && lx.peek().kind != Tok::End) return false;

    std::vector<Triangle> tris;
    bool haveMaterials = false;
    for (;;) {
        // The document ends with "Eof"; without it the file was cut short.
        Token t = lx.next();
        if (t.kind != Tok::Word || !t.lineStart) return false;
        if (equalsNoCase(t.text, "Eof")) break;
        if (equalsNoCase(t.text, "Material")) {
            if (haveMaterials) return false;
            haveMaterials = true;
            if (!parseMaterials(lx, size, out.materials)) return false;
        } else if (equalsNoCase(t.text, "Object")) {
            ObjectData obj;
            // The material count is taken at this moment, so it covers only materials that stand
            // earlier in the file.
            if (!parseObject(lx, size, maxTriangles, static_cast<int>(out.materials.size()), obj))
                return false;
            // A hidden object is still parsed in full, so a mistake inside it fails the model, but
            // it adds no triangles.
            if (obj.visible && !buildTriangles(obj, maxTriangles, tris)) return false;
        } else {
            if (!skipLineOrChunk(lx)) return false;
            if (lx.peek().kind == Tok::Close) return false;  // stray '}'
        }
    }

    // One batch per material, in material order (no material first).
    std::stable_sort(tris.begin(), tris.end(),
                     [](const Triangle& x, const Triangle& y) { return x.material < y.material; });
    out.vertices.reserve(tris.size() * 3);
    for (const Triangle& tri : tris) {
        // The sort has put equal materials next to each other, so a change of material starts a
        // batch that is not reopened. Two triangles without material and one with material 0 give
        // batches at vertices 0 and 6, of 6 and 3 vertices.
        if (out.batches.empty() || out.batches.back().material != tri.material) {
            MqoBatch batch;
            batch.material = tri.material;
            batch.first = static_cast<std::uint32_t>(out.vertices.size());
            out.batches.push_back(batch);
        }
        for (const MqoVertex& v : tri.corner) out.vertices.push_back(v);
        out.batches.back().count += 3;
    }
    for (std::size_t i = 0; i < out.vertices.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            float p = out.vertices[i].position[k];
            // The first vertex sets both bounds, so they do not depend on starting values. A model
            // without triangles keeps the bounds it came with.
            if (i == 0 || p < out.boundsMin[k]) out.boundsMin[k] = p;
            if (i == 0 || p > out.boundsMax[k]) out.boundsMax[k] = p;
        }
    }
    return true;
}

}  // namespace

// The result is either a complete model or an empty one. The reset on failure is needed because
// parseDocument writes materials straight into out before it knows whether the rest will parse.
bool parseMqo(const char* data, std::size_t size, MqoModel& out, std::size_t maxTriangles) {
    out = MqoModel{};
    if (!data) return false;
    try {
        if (parseDocument(data, size, maxTriangles, out)) return true;
    } catch (const std::bad_alloc&) {
        // Within the limits and still too much for this machine: not loaded.
    }
    out = MqoModel{};
    return false;
}

bool loadMqoFile(const char* path, MqoModel& out) {
    out = MqoModel{};
    // Covers the memory for the file's bytes; parseMqo deals with its own shortage. The triangle
    // limit is parseMqo's default, as none is passed.
    try {
        std::vector<std::uint8_t> data;
        return readWholeFile(path, data) &&
               parseMqo(reinterpret_cast<const char*>(data.data()), data.size(), out);
    } catch (const std::bad_alloc&) {
        out = MqoModel{};
        return false;
    }
}
