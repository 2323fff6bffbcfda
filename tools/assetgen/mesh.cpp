// Mesh building and the Metasequoia text writer.
#include <cmath>
#include <cstdio>

#include "assetgen.h"

namespace assetgen {

int Mesh::material(const std::string& name, float r, float g, float b, float dif, float amb,
                   float emi, float spc, float power) {
    MeshMaterial m{name, {r, g, b, 1.0f}, dif, amb, emi, spc, power};
    materials.push_back(m);
    return static_cast<int>(materials.size()) - 1;
}

int Mesh::vertex(double x, double y, double z) {
    vertices.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    return static_cast<int>(vertices.size()) - 1;
}

void Mesh::tri(int a, int b, int c, int m) { faces.push_back({3, {a, b, c, 0}, m}); }

void Mesh::quad(int a, int b, int c, int d, int m) { faces.push_back({4, {a, b, c, d}, m}); }

void Mesh::box(double x0, double y0, double z0, double x1, double y1, double z1, int m,
               int sides) {
    // Eight corners: bit 0 x, bit 1 y, bit 2 z.
    int v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = vertex(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
    // Each face in the file's order: normal (c - a) x (b - a) pointing outwards.
    if (sides & kFront) quad(v[0], v[1], v[3], v[2], m);   // z0, faces -z
    if (sides & kBack) quad(v[5], v[4], v[6], v[7], m);    // z1, faces +z
    if (sides & kLeft) quad(v[4], v[0], v[2], v[6], m);    // x0, faces -x
    if (sides & kRight) quad(v[1], v[5], v[7], v[3], m);   // x1, faces +x
    if (sides & kTop) quad(v[2], v[3], v[7], v[6], m);     // y1, faces +y
    if (sides & kBottom) quad(v[4], v[5], v[1], v[0], m);  // y0, faces -y
}

int Mesh::triangleCount() const {
    int n = 0;
    for (const MeshFace& f : faces) n += f.count == 4 ? 2 : 1;
    return n;
}

namespace {

// Short, exact-enough decimal text; "-0.0000" is written as "0.0000".
std::string num(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    bool zero = true;
    for (char ch : s)
        if (ch >= '1' && ch <= '9') zero = false;
    if (zero && !s.empty() && s[0] == '-') s.erase(0, 1);
    return s;
}

}  // namespace

std::string mqoText(const Mesh& mesh) {
    std::string out;
    out.reserve(256 + mesh.vertices.size() * 40 + mesh.faces.size() * 32);
    out += "Metasequoia Document\nFormat Text Ver 1.0\n\n";
    out += "Material " + std::to_string(mesh.materials.size()) + " {\n";
    for (const MeshMaterial& m : mesh.materials) {
        out += "\t\"" + m.name + "\" col(" + num(m.col[0], 3) + " " + num(m.col[1], 3) + " " +
               num(m.col[2], 3) + " " + num(m.col[3], 3) + ") dif(" + num(m.dif, 3) + ") amb(" +
               num(m.amb, 3) + ") emi(" + num(m.emi, 3) + ") spc(" + num(m.spc, 3) + ") power(" +
               num(m.power, 2) + ")\n";
    }
    out += "}\n";
    // Flat shading: the facets are meant to read as facets.
    out += "Object \"obj1\" {\n\tvisible 15\n\tshading 0\n\tfacet 59.5\n";
    out += "\tvertex " + std::to_string(mesh.vertices.size()) + " {\n";
    for (const auto& v : mesh.vertices)
        out += "\t\t" + num(v[0], 4) + " " + num(v[1], 4) + " " + num(v[2], 4) + "\n";
    out += "\t}\n";
    out += "\tface " + std::to_string(mesh.faces.size()) + " {\n";
    for (const MeshFace& f : mesh.faces) {
        out += "\t\t" + std::to_string(f.count) + " V(";
        for (int i = 0; i < f.count; ++i) {
            if (i) out += " ";
            out += std::to_string(f.v[i]);
        }
        out += ") M(" + std::to_string(f.material) + ")\n";
    }
    out += "\t}\n}\nEof\n";
    return out;
}

}  // namespace assetgen
