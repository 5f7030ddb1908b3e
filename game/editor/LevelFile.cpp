/*
 * Turns a UserLevel into JSON text for play, for the editor's preview, for hints and for saving,
 * and reads a saved file back. On the way out every part goes through PartObject, and FileJson
 * wraps the resulting tree with the ink and the solution. On the way in Reader checks each value
 * before it is used and recovers the parts from their names, places and colliders, leaving the
 * drawn meshes aside. Writer and reader therefore have to agree on keys, units and defaults. The
 * proof mark is a hash of the file's content without the mark, so any change in what FileJson
 * writes also changes which marks still hold.
 */
#include "game/editor/LevelFile.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include <openssl/evp.h>

#include "engine/physics/Triangulator.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "pelmora-level";
// FileJson writes this number and Reader::Level accepts no other, so raising it makes files
// already saved unreadable unless the reader learns the older form. It is also part of the hashed
// content, so old proof marks stop matching.
constexpr int kVersion = 1;
constexpr const char* kVertexMaterial = "Materials/Level/Vertex";
constexpr const char* kDottedMaterial = "Materials/Level/Dotted";

// A float as the shortest decimal that reads back as the same float, so the file says 0.3
// where the float is 0.3f, and a level read back compares equal to the one written.
double Num(float f) {
  // The shortest form of a float fits well within 32 characters, which leaves room for the
  // terminator that to_chars does not write and strtod needs.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  if (ec != std::errc()) return static_cast<double>(f);
  *end = '\0';
  // Parsing the short decimal as a double is what makes the dump print 0.3. Widening 0.3f directly
  // would print 0.30000001192092896.
  return std::strtod(buf, nullptr);
}

using Rgba = std::array<float, 4>;
constexpr Rgba kGround{0.39f, 0.69f, 0.42f, 1}, kDirt{0.55f, 0.40f, 0.29f, 1}, kShelf{0.63f, 0.47f, 0.34f, 1},
    kShelfTop{0.46f, 0.75f, 0.44f, 1}, kObstacle{0.40f, 0.45f, 0.56f, 1}, kObstacleStripe{0.50f, 0.56f, 0.67f, 1},
    kSpike{0.33f, 0.33f, 0.40f, 1}, kSpikeTip{0.93f, 0.93f, 0.96f, 1}, kRed{0.95f, 0.27f, 0.30f, 0.22f},
    kRedEdge{0.93f, 0.22f, 0.25f, 0.9f}, kZone{1.0f, 0.84f, 0.25f, 0.28f}, kZoneEdge{1.0f, 0.78f, 0.10f, 1},
    kZoneFill{0.30f, 0.86f, 0.45f, 0.55f}, kHoldTrack{0.12f, 0.16f, 0.26f, 0.55f}, kHoldFill{0.36f, 0.90f, 0.50f, 1},
    kLoose{0.85f, 0.62f, 0.30f, 1}, kLooseDark{0.66f, 0.46f, 0.22f, 1};

Json Color(const Rgba& c) { return Json::array({Num(c[0]), Num(c[1]), Num(c[2]), Num(c[3])}); }

// Collects coloured shapes into one mesh. Vertices and colours grow together, one colour for each
// vertex, and triangles index into the vertices, so several shapes can share a mesh as long as
// they go through Add.
struct Mesh {
  Json vertices = Json::array(), triangles = Json::array(), colors = Json::array();
  void Add(const std::vector<std::pair<float, float>>& fan, const Rgba& c) {
    // A convex outline as a fan around its first point.
    const int base = static_cast<int>(vertices.size());
    for (auto [x, y] : fan) {
      vertices.push_back(Json::array({Num(x), Num(y), 0}));
      colors.push_back(Color(c));
    }
    // An outline of n points gives n - 2 triangles. A rectangle added to a mesh that already holds
    // 4 vertices has base 4 and yields 4, 5, 6 and 4, 6, 7. Fewer than three points add vertices
    // but no triangle.
    for (int i = 1; i + 1 < static_cast<int>(fan.size()); ++i) {
      triangles.push_back(base);
      triangles.push_back(base + i);
      triangles.push_back(base + i + 1);
    }
  }
  // The offset is the rectangle's centre, not a corner, and the corners run counter-clockwise from
  // the lower left.
  void Rect(float w, float h, const Rgba& c, float ox = 0, float oy = 0) {
    Add({{ox - w / 2, oy - h / 2}, {ox + w / 2, oy - h / 2}, {ox + w / 2, oy + h / 2}, {ox - w / 2, oy + h / 2}}, c);
  }
  // The fan starts at a point on the rim, so 32 points make 30 triangles and need no vertex in the
  // middle.
  void Circle(float r, const Rgba& c) {
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < 32; ++i) {
      const float a = static_cast<float>(i) * 6.2831853f / 32;
      pts.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    Add(pts, c);
  }
};

// Appends to the array it is given, and that array is what the callers here go on to use. The
// filter goes in before the renderer.
Json MeshComponents(Json& components, const Mesh& m, int order) {
  components.push_back(
      {{"type", "MeshFilter"}, {"mesh", {{"vertices", m.vertices}, {"triangles", m.triangles}, {"colors", m.colors}}}});
  components.push_back({{"type", "MeshRenderer"}, {"material", kVertexMaterial}, {"sortingOrder", order}});
  return components;
}

// A child that carries a second mesh, since the part itself already has its one filter and
// renderer. The small step in z, -0.01 for index 1, sets it apart from a body with the same
// sorting order.
Json Layer(const Mesh& m, int order, int index) {
  Json layer = {{"name", "Layer" + std::to_string(index)},
                {"position", Json::array({0, 0, Num(-0.01f * static_cast<float>(index))})},
                {"components", Json::array()}};
  MeshComponents(layer["components"], m, order);
  return layer;
}

// An outline in the object's own space, so it follows the part's position and rotation. The line
// loops, so four corners close it without repeating the first.
Json Edge(float w, float h, const Rgba& c, int order) {
  Json positions = Json::array();
  for (auto [x, y] :
       std::vector<std::pair<float, float>>{{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}})
    positions.push_back(Json::array({Num(x), Num(y), 0}));
  return {{"type", "LineRenderer"}, {"useWorldSpace", false}, {"loop", true},
          {"startWidth", 0.07},     {"endWidth", 0.07},       {"startColor", Color(c)},
          {"endColor", Color(c)},   {"sortingOrder", order},  {"material", kDottedMaterial},
          {"positions", positions}};
}

Json Box(float w, float h) { return Json::array({Num(w), Num(h)}); }

// A loose prop's body; one that starts moving says so, as the shipped levels' do.
Json Body(const LevelPart& p, float angularDrag) {
  Json body = {{"type", "Rigidbody2D"}, {"bodyType", 0}, {"useAutoMass", true}, {"angularDrag", Num(angularDrag)}};
  // A prop at rest gets no velocity key at all, and Reader::Part takes a missing key as zero
  // speed, so both forms read back alike.
  if (p.vx != 0 || p.vy != 0) body["velocity"] = Json::array({Num(p.vx), Num(p.vy)});
  return body;
}

// Builds the object for one part. The name carries the kind and the collider carries the size, and
// Reader::Part relies on both, so a new kind needs a collider it can measure. Only a finish zone
// uses zoneNumber.
Json PartObject(const LevelPart& p, int zoneNumber, bool preview) {
  Json o = {{"name", std::string(PartKindName(p.kind))},
            {"position", Json::array({Num(p.x), Num(p.y), 0})},
            {"rotation", Num(p.angle)}};
  Json c = Json::array();
  Json children = Json::array();
  const float w = p.width, h = p.height;
  switch (p.kind) {
    case PartKind::Ground: {
      o["tag"] = "obstaculo";
      Mesh body, grass;
      body.Rect(w, h, kDirt);
      // The strip hangs from the top edge: with h = 1 it is 0.34 thick, centred at 0.33, and
      // covers 0.16 to 0.5. The min keeps it inside a piece thinner than that.
      grass.Rect(w, std::min(0.34f, h), kGround, 0, h / 2 - std::min(0.34f, h) / 2);
      MeshComponents(c, body, -5);
      children.push_back(Layer(grass, -5, 1));
      // As the shipped levels' ground: drawn down to the window's bottom, and out to its side
      // where the piece meets the level's edge, and solid as far as it is drawn.
      const bool left = p.x - w / 2 <= -5 + 1e-3f, right = p.x + w / 2 >= 5 - 1e-3f;
      // A piece at x = -3 with width 4 has its left edge at -5 and its right edge at -1, so left
      // is true and right is false. The 1e-3 absorbs float rounding. The preview keeps the
      // authored size, so the editor shows the piece where its handles are.
      if (!preview) {
        c.push_back({{"type", "ViewStretch"}, {"left", left}, {"right", right}, {"bottom", true}});
        // The last child is the grass layer pushed just above. It must widen with the body, but it
        // stays at the top, so it gets no bottom flag.
        if (left || right)
          children.back()["components"].push_back({{"type", "ViewStretch"}, {"left", left}, {"right", right}});
      }
      c.push_back({{"type", "BoxCollider2D"}, {"size", Box(w, h)}, {"friction", 0.6}});
      if (!preview && (left || right)) c.push_back({{"type", "FitBoxToMesh"}});
      break;
    }
    case PartKind::Wall:
      if (preview) {
        // Walls are unseen in play; the editor shows where they stand.
        Mesh body;
        body.Rect(w, h, {0.40f, 0.45f, 0.56f, 0.45f});
        MeshComponents(c, body, -5);
      }
      c.push_back({{"type", "BoxCollider2D"}, {"size", Box(w, h)}, {"friction", 0.3}});
      break;
    case PartKind::Shelf: {
      o["tag"] = "obstaculo";
      Mesh body, cap;
      body.Rect(w, h, kShelf);
      cap.Rect(w, std::min(0.18f, h), kShelfTop, 0, h / 2 - std::min(0.18f, h) / 2);
      MeshComponents(c, body, -5);
      children.push_back(Layer(cap, -5, 1));
      c.push_back({{"type", "BoxCollider2D"}, {"size", Box(w, h)}, {"friction", 0.5}});
      break;
    }
    case PartKind::Obstacle: {
      o["tag"] = "obstaculo";
      Mesh body, stripes;
      body.Rect(w, h, kObstacle);
      // One stripe for each full half unit of width, and at least one. A width of 1.6 gives 3
      // stripes, centred at about -0.53, 0 and 0.53.
      const int k = std::max(1, static_cast<int>(w / 0.5f));
      for (int i = 0; i < k; ++i)
        stripes.Rect(0.12f, std::max(0.1f, h - 0.3f), kObstacleStripe,
                     -w / 2 + (static_cast<float>(i) + 0.5f) * w / static_cast<float>(k));
      MeshComponents(c, body, -4);
      children.push_back(Layer(stripes, -4, 1));
      c.push_back({{"type", "BoxCollider2D"}, {"size", Box(w, h)}, {"friction", 0.5}});
      break;
    }
    case PartKind::Spikes: {
      o["tag"] = "spike";
      Mesh teeth, tips;
      // Rounds to the nearest whole number of teeth and then stretches them to fill the width
      // exactly. A width of 1 gives 1 / 0.45 = 2.2, so 2 teeth of 0.5 each.
      const int n = std::max(1, static_cast<int>(std::lround(w / 0.45f)));
      const float wd = w / static_cast<float>(n);
      teeth.Rect(w, std::min(0.16f, h), kSpike, 0, -h / 2 + std::min(0.16f, h) / 2);
      for (int i = 0; i < n; ++i) {
        const float lx = -w / 2 + static_cast<float>(i) * wd;
        teeth.Add({{lx + 0.03f, -h / 2}, {lx + wd - 0.03f, -h / 2}, {lx + wd / 2, h / 2}}, kSpike);
        // Each tip shares its apex with the tooth under it and reaches 0.16 down from there, on a
        // layer of its own so that the colours do not mix.
        tips.Add({{lx + wd / 2 - 0.07f, h / 2 - 0.16f}, {lx + wd / 2 + 0.07f, h / 2 - 0.16f}, {lx + wd / 2, h / 2}},
                 kSpikeTip);
      }
      MeshComponents(c, teeth, -4);
      children.push_back(Layer(tips, -4, 1));
      // The collider is the whole rectangle, gaps between the teeth included. Its size is also
      // what the reader takes the part's width and height from.
      c.push_back({{"type", "BoxCollider2D"}, {"size", Box(w, h)}});
      break;
    }
    case PartKind::RedZone: {
      o["tag"] = "redzone";
      Mesh body;
      body.Rect(w, h, kRed);
      MeshComponents(c, body, -6);
      c.push_back({{"type", "BoxCollider2D"}, {"size", Box(w, h)}, {"isTrigger", true}});
      c.push_back(Edge(w - 0.06f, h - 0.06f, kRedEdge, -6));
      break;
    }
    case PartKind::FinishZone: {
      // Ids have to differ between the zones of a level, because the trigger below finds its
      // objects by id. Zone 2 gets fill2, fill2hold and fill2holdfill.
      const std::string fid = "fill" + std::to_string(zoneNumber);
      Mesh frame, fill, track, holdFill;
      frame.Rect(w, h, kZone);
      frame.Rect(0.06f, 0.7f, {0.95f, 0.95f, 0.98f, 1}, w / 2 - 0.25f, h / 2 + 0.2f);
      frame.Add({{w / 2 - 0.22f, h / 2 + 0.52f}, {w / 2 - 0.22f, h / 2 + 0.28f}, {w / 2 + 0.2f, h / 2 + 0.4f}},
                kZoneEdge);
      fill.Rect(std::max(0.02f, w - 0.16f), std::max(0.02f, h - 0.16f), kZoneFill);
      // The bar is 0.7 narrower than the zone but never under 0.6. Track and fill are both shifted
      // by half their width, so their local origin is the left end and scaling along x leaves that
      // end in place.
      const float bw = std::max(0.6f, w - 0.7f);
      track.Rect(bw, 0.2f, kHoldTrack, bw / 2, 0);
      holdFill.Rect(bw - 0.08f, 0.12f, kHoldFill, (bw - 0.08f) / 2, 0);
      MeshComponents(c, frame, -7);
      Json fillObj = {{"name", "Fill"},
                      {"id", fid},
                      {"position", Json::array({0, 0, 0})},
                      {"components", Json::array()}};
      MeshComponents(fillObj["components"], fill, -6);
      // The fill is 0.08 smaller than the track both ways, and the 0.04 shift in x centres it with
      // an equal margin all round. Its mesh must be added before the hold bar is built, since the
      // bar takes a copy.
      Json holdFillObj = {{"name", "Fill"},
                          {"id", fid + "holdfill"},
                          {"position", Json::array({0.04, 0, -0.01})},
                          {"components", Json::array()}};
      MeshComponents(holdFillObj["components"], holdFill, 4);
      // The bar starts inactive and sits above the zone's top edge, near its left side. The track
      // mesh is added to it afterwards, but still before the bar is copied into the children.
      Json hold = {{"name", "HoldBar"},
                   {"id", fid + "hold"},
                   {"active", false},
                   {"position", Json::array({Num(-w / 2 + 0.1f), Num(h / 2 + 0.24f), -0.5})},
                   {"components", Json::array()},
                   {"children", Json::array({holdFillObj})}};
      MeshComponents(hold["components"], track, 3);
      children.push_back(fillObj);
      children.push_back(hold);
      c.push_back({{"type", "BoxCollider2D"}, {"size", Box(w, h)}, {"isTrigger", true}});
      c.push_back(Edge(w - 0.05f, h - 0.05f, kZoneEdge, -6));
      // These references must spell the ids given above exactly. Of this component the reader
      // takes back only timeToSucceed.
      c.push_back({{"type", "FinishTrigger"},
                   {"timeToSucceed", Num(p.holdSeconds)},
                   {"fillImage", "#" + fid},
                   {"holdBar", "#" + fid + "hold"},
                   {"holdFill", "#" + fid + "holdfill"}});
      break;
    }
    case PartKind::Crate:
    case PartKind::Domino:
    case PartKind::Lever: {
      Mesh body, inner;
      body.Rect(w, h, kLoose);
      inner.Rect(std::max(0.02f, w * 0.72f), std::max(0.02f, h * 0.72f), kLooseDark);
      MeshComponents(c, body, -3);
      children.push_back(Layer(inner, -3, 1));
      c.push_back(Body(p, 0.3f));
      c.push_back({{"type", "BoxCollider2D"}, {"size", Box(w, h)}, {"friction", 0.5}, {"density", 0.6}});
      // The hinge is at the lever's own centre, the same point where Fulcrum puts the tip of its
      // triangle.
      if (p.kind == PartKind::Lever) c.push_back({{"type", "HingeJoint2D"}, {"anchor", Json::array({0, 0})}});
      break;
    }
    // Only the width counts for a ball. The file holds a radius, and the reader sets width and
    // height to twice that, so a differing height would not survive a save.
    case PartKind::Ball: {
      Mesh body, inner;
      body.Circle(w / 2, kLoose);
      inner.Circle(w / 2 * 0.55f, kLooseDark);
      MeshComponents(c, body, -3);
      children.push_back(Layer(inner, -3, 1));
      c.push_back(Body(p, 0.6f));
      c.push_back({{"type", "CircleCollider2D"}, {"radius", Num(w / 2)}, {"friction", 0.5}, {"density", 0.5}});
      break;
    }
  }
  if (preview) {
    // Only what is drawn: no body falls, no zone fills, no joint pins in the editor.
    Json drawn = Json::array();
    // Only the part's own components are filtered. In a preview the children hold nothing but
    // meshes, because the grass gets its ViewStretch in play alone. A drawn component of a new
    // type has to be named here or the editor will not show it.
    for (Json& comp : c)
      if (comp["type"] == "MeshFilter" || comp["type"] == "MeshRenderer" || comp["type"] == "LineRenderer")
        drawn.push_back(std::move(comp));
    c = std::move(drawn);
    for (Json& child : children)
      if (child["name"] == "HoldBar") child["active"] = false;
  }
  o["components"] = std::move(c);
  // The key is left out for a part without children, which the reader accepts.
  if (!children.empty()) o["children"] = std::move(children);
  return o;
}

// The fulcrum a lever turns on: drawn behind it, part of no collision. Made from the lever,
// never read back.
Json Fulcrum(const LevelPart& lever) {
  // The name is the mark by which Reader::Part knows to skip this object. It has no rotation, so
  // the support stands upright however the lever is turned, with its tip at the lever's centre.
  Json o = {{"name", "Fulcrum"},
            {"position", Json::array({Num(lever.x), Num(lever.y), 0})},
            {"components", Json::array()}};
  Mesh tri;
  tri.Add({{-0.4f, -0.55f}, {0.4f, -0.55f}, {0, 0}}, kObstacle);
  MeshComponents(o["components"], tri, -2);
  return o;
}

// The zone count goes up before the part is built, so the first zone is number 1. A lever adds two
// children, itself and its fulcrum, which is why the child list can be longer than the part list.
Json TemplateJson(const UserLevel& level, bool preview = false) {
  Json children = Json::array();
  int zones = 0;
  for (const LevelPart& p : level.parts) {
    if (p.kind == PartKind::FinishZone) ++zones;
    children.push_back(PartObject(p, zones, preview));
    if (p.kind == PartKind::Lever) children.push_back(Fulcrum(p));
  }
  return {{"name", level.name}, {"tag", "level"}, {"children", children}};
}

Json Point(const LevelPoint& p) { return Json::array({Num(p.x), Num(p.y)}); }

// ---- reading ----

struct Reader {
  // Holds the first failure only. Callers pass false outwards, and a later, vaguer message must
  // not replace the one that names the exact place.
  std::string error;
  bool Fail(const std::string& where, const std::string& why) {
    if (error.empty()) error = where + ": " + why;
    return false;
  }
  // The range is tested on the double, before narrowing, so a value too large for a float never
  // reaches the cast. On failure out keeps its old value.
  bool Number(const Json& j, const std::string& where, float lo, float hi, float& out) {
    if (!j.is_number()) return Fail(where, "is not a number");
    const double d = j.get<double>();
    if (!std::isfinite(d)) return Fail(where, "is not a finite number");
    if (d < lo || d > hi) return Fail(where, "is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    out = static_cast<float>(d);
    return true;
  }
  bool Coordinate(const Json& j, const std::string& where, float& out) {
    return Number(j, where, -LevelFile::kMaxCoordinate, LevelFile::kMaxCoordinate, out);
  }
  bool Pair(const Json& j, const std::string& where, float& x, float& y, bool allowZ) {
    if (!j.is_array() || j.size() < 2 || j.size() > (allowZ ? 3u : 2u))
      return Fail(where, allowZ ? "is not [x, y] or [x, y, z]" : "is not [x, y]");
    // A third coordinate is checked like the others and then dropped, since parts are placed in
    // the plane and PartObject writes 0 for it.
    float z = 0;
    return Coordinate(j[0], where + "[0]", x) && Coordinate(j[1], where + "[1]", y) &&
           (j.size() < 3 || Coordinate(j[2], where + "[2]", z));
  }
  bool Text(const Json& j, const std::string& where, std::size_t maxBytes, std::string& out) {
    if (!j.is_string()) return Fail(where, "is not a text");
    const auto& s = j.get_ref<const std::string&>();
    // The limit counts bytes, not characters, and is tested before the text is walked.
    if (s.size() > maxBytes) return Fail(where, "is longer than " + std::to_string(maxBytes) + " bytes");
    if (!LevelFile::IsText(s)) return Fail(where, "is not UTF-8 text without control characters");
    out = s;
    return true;
  }
  // For required keys: a missing one is recorded as the error and gives null. Optional keys use
  // find directly, so that their absence is no failure. The pointer leads into the parsed tree and
  // is valid only while that tree lives unchanged.
  const Json* Member(const Json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) {
      Fail(where, std::string("has no \"") + key + "\"");
      return nullptr;
    }
    return &*it;
  }

  // Every component in the tree is one a part is made of: a file cannot bring in anything else.
  bool KnownComponents(const Json& o, const std::string& where, int depth) {
    static const std::set<std::string> kKnown = {"MeshFilter",  "MeshRenderer", "BoxCollider2D", "CircleCollider2D",
                                                 "Rigidbody2D", "HingeJoint2D", "LineRenderer",  "FinishTrigger",
                                                 "ViewStretch", "FitBoxToMesh"};
    // The part itself is depth 0, so descendants down to depth 4 pass and the next level is
    // refused. Together with the limit of 8 children this bounds the recursion whatever the file
    // holds.
    if (depth > 4) return Fail(where, "is nested too deep");
    if (!o.is_object()) return Fail(where, "is not an object");
    if (o.contains("template")) return Fail(where, "refers to another template, which a level file may not");
    if (auto it = o.find("components"); it != o.end()) {
      if (!it->is_array()) return Fail(where + ".components", "is not a list");
      for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& comp = (*it)[i];
        const std::string at = where + ".components[" + std::to_string(i) + "]";
        if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string())
          return Fail(at, "has no component type");
        const auto& type = comp["type"].get_ref<const std::string&>();
        if (!kKnown.count(type)) return Fail(at, "unknown component type '" + type.substr(0, 60) + "'");
      }
    }
    if (auto it = o.find("children"); it != o.end()) {
      if (!it->is_array()) return Fail(where + ".children", "is not a list");
      if (it->size() > 8) return Fail(where + ".children", "has more children than a part has");
      for (std::size_t i = 0; i < it->size(); ++i)
        if (!KnownComponents((*it)[i], where + ".children[" + std::to_string(i) + "]", depth + 1)) return false;
    }
    return true;
  }

  // Indexes the type without checking for it, which is valid only after KnownComponents has
  // accepted the object. Returns the first match, so a second collider of the same type is
  // ignored.
  const Json* Component(const Json& o, const char* type) {
    if (auto it = o.find("components"); it != o.end())
      for (const Json& c : *it)
        if (c["type"] == type) return &c;
    return nullptr;
  }

  bool Part(const Json& o, const std::string& where, LevelPart& p, bool& derived) {
    // Has to come first: the lookups below depend on it, and it also covers a fulcrum, which is
    // otherwise skipped without a look at its contents.
    if (!KnownComponents(o, where, 0)) return false;
    const Json* name = Member(o, "name", where);
    if (!name) return false;
    if (!name->is_string()) return Fail(where + ".name", "is not a text");
    const auto& kindName = name->get_ref<const std::string&>();
    // A fulcrum succeeds with p left unfilled, so the caller must test derived before using the
    // part.
    derived = kindName == "Fulcrum";
    if (derived) return true;
    if (!PartKindFromName(kindName, p.kind))
      return Fail(where + ".name", "'" + kindName.substr(0, 60) + "' is no level part");
    const Json* pos = Member(o, "position", where);
    if (!pos || !Pair(*pos, where + ".position", p.x, p.y, true)) return false;
    p.angle = 0;
    if (auto it = o.find("rotation"); it != o.end() && !Number(*it, where + ".rotation", -3600, 3600, p.angle))
      return false;
    if (p.kind == PartKind::Ball) {
      const Json* circle = Component(o, "CircleCollider2D");
      if (!circle) return Fail(where, "a ball has no CircleCollider2D");
      const Json* r = Member(*circle, "radius", where + ".CircleCollider2D");
      float radius = 0;
      // Half the size limits, so that the diameter obeys the same range as a box side. A radius of
      // 0.4 becomes a width and height of 0.8.
      if (!r ||
          !Number(*r, where + ".CircleCollider2D.radius", LevelFile::kMinSize / 2, LevelFile::kMaxSize / 2, radius))
        return false;
      p.width = p.height = radius * 2;
    } else {
      const Json* box = Component(o, "BoxCollider2D");
      if (!box) return Fail(where, "a " + kindName + " has no BoxCollider2D");
      const Json* size = Member(*box, "size", where + ".BoxCollider2D");
      if (!size) return false;
      if (!size->is_array() || size->size() != 2) return Fail(where + ".BoxCollider2D.size", "is not [width, height]");
      if (!Number((*size)[0], where + ".BoxCollider2D.size[0]", LevelFile::kMinSize, LevelFile::kMaxSize, p.width) ||
          !Number((*size)[1], where + ".BoxCollider2D.size[1]", LevelFile::kMinSize, LevelFile::kMaxSize, p.height))
        return false;
    }
    // Speeds are reset for every kind, then read only for the loose ones, so a velocity on a fixed
    // part has no effect.
    p.vx = p.vy = 0;
    if (IsLoose(p.kind)) {
      const Json* body = Component(o, "Rigidbody2D");
      if (!body) return Fail(where, "a " + kindName + " has no Rigidbody2D");
      if (auto it = body->find("velocity"); it != body->end()) {
        if (!it->is_array() || it->size() != 2) return Fail(where + ".Rigidbody2D.velocity", "is not [x, y]");
        if (!Number((*it)[0], where + ".Rigidbody2D.velocity[0]", -LevelFile::kMaxSpeed, LevelFile::kMaxSpeed, p.vx) ||
            !Number((*it)[1], where + ".Rigidbody2D.velocity[1]", -LevelFile::kMaxSpeed, LevelFile::kMaxSpeed, p.vy))
          return false;
      }
    }
    // The hold time used when a zone's trigger names none. Other kinds carry it too, without it
    // being written to the file.
    p.holdSeconds = 3;
    if (p.kind == PartKind::FinishZone) {
      const Json* trigger = Component(o, "FinishTrigger");
      if (!trigger) return Fail(where, "a finish zone has no FinishTrigger");
      if (auto it = trigger->find("timeToSucceed");
          it != trigger->end() && !Number(*it, where + ".FinishTrigger.timeToSucceed", 0.1f, 60, p.holdSeconds))
        return false;
    }
    return true;
  }

  bool Outline(const Json& j, const std::string& where, std::vector<LevelPoint>& out, std::size_t& budget) {
    if (!j.is_array() || j.size() < 2) return Fail(where, "is not a list of at least two points");
    // The budget is shared by all outlines of the file, so many middling strokes are limited just
    // as one huge stroke is. Testing before subtracting keeps the unsigned count from wrapping.
    if (j.size() > budget) return Fail(where, "has more points than a level may hold");
    budget -= j.size();
    for (std::size_t i = 0; i < j.size(); ++i) {
      LevelPoint pt;
      if (!Pair(j[i], where + "[" + std::to_string(i) + "]", pt.x, pt.y, false)) return false;
      out.push_back(pt);
    }
    return true;
  }

  // Fills the level piece by piece and may leave it half filled on failure, so it must be given a
  // fresh one, as Read does.
  bool Level(const Json& root, UserLevel& level) {
    if (!root.is_object()) return Fail("the file", "is not a JSON object");
    const Json* format = Member(root, "format", "the file");
    if (!format) return false;
    // A format that is a number or a list also compares unequal here, so no separate type check is
    // needed.
    if (*format != kFormat) return Fail("format", "is not \"" + std::string(kFormat) + "\"");
    const Json* version = Member(root, "version", "the file");
    if (!version) return false;
    // The integer test runs first, so get is not called on a text, and 1.0 is refused as well as
    // 2.
    if (!version->is_number_integer() || version->get<long long>() != kVersion)
      return Fail("version", "is not " + std::to_string(kVersion) + ", the one this game reads");
    const Json* ink = Member(root, "ink", "the file");
    if (!ink || !Number(*ink, "ink", 0.1f, 1000, level.ink)) return false;

    const Json* tpl = Member(root, "template", "the file");
    if (!tpl) return false;
    if (!tpl->is_object()) return Fail("template", "is not an object");
    const Json* children = Member(*tpl, "children", "template");
    if (!children) return false;
    if (!children->is_array()) return Fail("template.children", "is not a list");
    // Twice the part limit, because a level made of levers has a fulcrum for each. This bounds the
    // work up front, while the check in the loop counts the real parts.
    if (children->size() > 2 * LevelFile::kMaxParts)
      return Fail("template.children", "has more than " + std::to_string(LevelFile::kMaxParts) + " parts");
    for (std::size_t i = 0; i < children->size(); ++i) {
      LevelPart part;
      bool derived = false;
      if (!Part((*children)[i], "template.children[" + std::to_string(i) + "]", part, derived)) return false;
      if (derived) continue;
      if (level.parts.size() >= LevelFile::kMaxParts)
        return Fail("template.children", "has more than " + std::to_string(LevelFile::kMaxParts) + " parts");
      level.parts.push_back(part);
    }

    const Json* sol = Member(root, "solution", "the file");
    if (!sol) return false;
    if (!sol->is_object()) return Fail("solution", "is not an object");
    const Json* name = Member(*sol, "name", "solution");
    if (!name || !Text(*name, "solution.name", LevelFile::kMaxNameBytes, level.name)) return false;
    // The name has already passed Text, so quoting it in the message cannot bring control
    // characters into it.
    if (!LevelFile::IsValidName(level.name))
      return Fail("solution.name", "'" + level.name + "' is not a level name (letters, digits, '_', '-', spaces)");
    if (auto it = sol->find("idea");
        it != sol->end() && !Text(*it, "solution.idea", LevelFile::kMaxTipBytes, level.tip))
      return false;
    // Outlines are read before the steps whatever their order in the file, because a draw step
    // refers to them by number.
    std::vector<std::vector<LevelPoint>> outlines;
    std::size_t budget = LevelFile::kMaxOutlinePoints;
    if (auto it = sol->find("outlines"); it != sol->end()) {
      if (!it->is_array()) return Fail("solution.outlines", "is not a list");
      if (it->size() > LevelFile::kMaxSteps)
        return Fail("solution.outlines", "has more outlines than a level may hold");
      for (std::size_t i = 0; i < it->size(); ++i) {
        outlines.emplace_back();
        if (!Outline((*it)[i], "solution.outlines[" + std::to_string(i) + "]", outlines.back(), budget)) return false;
      }
    }
    const Json* steps = Member(*sol, "steps", "solution");
    if (!steps) return false;
    if (!steps->is_array()) return Fail("solution.steps", "is not a list");
    if (steps->size() > LevelFile::kMaxSteps)
      return Fail("solution.steps", "has more than " + std::to_string(LevelFile::kMaxSteps) + " steps");
    for (std::size_t i = 0; i < steps->size(); ++i) {
      const Json& s = (*steps)[i];
      const std::string at = "solution.steps[" + std::to_string(i) + "]";
      // Exactly one key is allowed, so a step with both draw and tap is refused instead of one of
      // them being silently chosen.
      if (!s.is_object() || s.size() != 1) return Fail(at, "is not one of {draw}, {tap}, {wait}");
      SolutionStep step;
      if (auto d = s.find("draw"); d != s.end()) {
        if (!d->is_number_integer() || d->get<long long>() < 1 ||
            d->get<long long>() > static_cast<long long>(outlines.size()))
          return Fail(at + ".draw", "names no outline of the solution");
        step.kind = SolutionStep::Kind::Draw;
        // Numbers in the file start at 1, so draw 1 takes outlines[0]. The step gets its own copy,
        // which lets two steps name the same outline.
        step.outline = outlines[static_cast<std::size_t>(d->get<long long>() - 1)];
      } else if (auto t = s.find("tap"); t != s.end()) {
        step.kind = SolutionStep::Kind::Tap;
        if (!Pair(*t, at + ".tap", step.at.x, step.at.y, false)) return false;
      } else if (auto w = s.find("wait"); w != s.end()) {
        step.kind = SolutionStep::Kind::Wait;
        if (!Number(*w, at + ".wait", 0, 120, step.seconds)) return false;
      } else {
        return Fail(at, "is not one of {draw}, {tap}, {wait}");
      }
      level.solution.push_back(std::move(step));
    }
    if (auto it = root.find("proven"); it != root.end()) {
      const Json* hash = it->is_object() ? Member(*it, "sha256", "proven") : nullptr;
      if (!it->is_object()) return Fail("proven", "is not an object");
      if (!hash) return false;
      // Only lower-case digits pass, because ContentHash writes them so and the two are compared
      // as text. Whether the mark belongs to this level is decided later, in Read.
      if (!hash->is_string() || hash->get_ref<const std::string&>().size() != 64 ||
          hash->get_ref<const std::string&>().find_first_not_of("0123456789abcdef") != std::string::npos)
        return Fail("proven.sha256", "is not a SHA-256 in hex");
      level.proof = hash->get<std::string>();
    }
    return true;
  }
};

}  // namespace

// Decodes one UTF-8 character at the given byte and returns how many bytes it took. Zero means the
// end of the text or malformed bytes, and out is then untouched. Callers that loop while at is
// below the size can therefore read zero as malformed.
std::size_t LevelFile::NextCharacter(std::string_view text, std::size_t at, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at >= text.size()) return 0;
  const unsigned char lead = byte(at);
  std::size_t len = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
  // A character cut off by the end of the text is refused here, before its missing bytes would be
  // read.
  if (len == 0 || at + len > text.size()) return 0;
  char32_t c = len == 1 ? lead : len == 2 ? lead & 0x1F : len == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits. For C3 A9 the lead gives 3, and 3 shifted by six plus
    // 0x29 is 0xE9.
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // The shortest form only, and no surrogate halves or code points past Unicode's.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // Indexed by length: C0 AF decodes to 0x2F, which is below 0x80 and so should have been one
  // byte. Without this the same character could be spelled in several ways.
  if (c < kLeast[len] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  out = c;
  return len;
}

bool LevelFile::IsNameCharacter(char32_t c) {
  // Of ASCII only these pass, so a dot, a slash, a backslash or a colon cannot be part of a name.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ')
    return true;
  // Letters of the scripts a player may name a level in, and nothing that steers the text's
  // direction, hides itself or means something to a file system.
  return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||       // Latin with accents
         (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x4FF) ||  // Greek, Cyrillic
         (c >= 0x3040 && c <= 0x30FF) ||                              // kana
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||  // CJK
         (c >= 0xAC00 && c <= 0xD7A3);                                                                    // Hangul
}

bool LevelFile::IsValidName(std::string_view name) {
  // The limit is in bytes, and a Chinese character takes three of them. Spaces are allowed inside
  // a name but not at either end. The empty test must precede front and back, which need at least
  // one character.
  if (name.empty() || name.size() > kMaxNameBytes || name.front() == ' ' || name.back() == ' ') return false;
  for (std::size_t at = 0; at < name.size();) {
    char32_t c = 0;
    const std::size_t len = NextCharacter(name, at, c);
    if (len == 0 || !IsNameCharacter(c)) return false;
    at += len;
  }
  return true;
}

bool LevelFile::IsText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    const std::size_t len = NextCharacter(text, at, c);
    // Tabs and line breaks are below 0x20 and are refused too, so accepted text stays on one line.
    // An empty text passes, as the loop does not run.
    if (len == 0 || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    at += len;
  }
  return true;
}

// The play form of the tree, the same one the saved file holds. dump throws on text that is not
// UTF-8, so the name must be valid by now.
std::string LevelFile::TemplateText(const UserLevel& level) { return TemplateJson(level).dump(); }

std::vector<std::string> LevelFile::HintTexts(const UserLevel& level) {
  std::vector<std::string> out;
  int k = 0;
  for (const SolutionStep& s : level.solution) {
    // The reader accepts a stroke of two points, but that encloses no area to fill, so it gets no
    // hint. The number rises only for strokes that are kept, so names run Hint_1, Hint_2 without
    // gaps.
    if (s.kind != SolutionStep::Kind::Draw || s.outline.size() < 3) continue;
    ++k;
    Json positions = Json::array(), vertices = Json::array();
    std::vector<pel::Vec2> outline;
    for (const LevelPoint& p : s.outline) {
      positions.push_back(Json::array({Num(p.x), Num(p.y), 0}));
      vertices.push_back(Json::array({Num(p.x), Num(p.y), 0}));
      outline.push_back({p.x, p.y});
    }
    // A stroke that crosses itself has no fill; its outline still shows and traces.
    Json triangles = Json::array();
    // The indices refer to the outline's points, so the vertices above must be pushed in the same
    // order, with none left out.
    for (int i : pel::Triangulator::Triangulate(outline)) triangles.push_back(i);
    const Json white = Json::array({1, 1, 1, 0.9});
    Json hint = {{"name", "Hint_" + std::to_string(k)},
                 {"tag", "hint"},
                 {"components",
                  Json::array({{{"type", "LineRenderer"},
                                {"useWorldSpace", true},
                                {"loop", true},
                                {"startWidth", 0.12},
                                {"endWidth", 0.12},
                                {"startColor", white},
                                {"endColor", white},
                                {"sortingOrder", 2},
                                {"positions", positions}},
                               {{"type", "MeshFilter"}, {"mesh", {{"vertices", vertices}, {"triangles", triangles}}}},
                               {{"type", "MeshRenderer"}, {"material", "Materials/Level/Hint"}, {"sortingOrder", -2}},
                               {{"type", "Rigidbody2D"},
                                {"bodyType", 1},
                                {"useAutoMass", true},
                                {"gravityScale", 1},
                                {"angularDrag", 0.05}}})}};
    out.push_back(hint.dump());
  }
  return out;
}

std::string LevelFile::PreviewText(const UserLevel& level) {
  Json tpl = TemplateJson(level, true);
  tpl.erase("tag");  // not a level: nothing that looks for the level finds the preview
  return tpl.dump();
}

namespace {
// The whole file except the proof mark. Both ContentHash and Write start from it, so the mark must
// stay out, or adding it would change the hash it records. Keys keep their insertion order, and
// reordering them here changes every hash.
Json FileJson(const UserLevel& level) {
  Json zones = Json::array();
  for (const LevelPart& p : level.parts) {
    if (p.kind != PartKind::FinishZone) continue;
    // Axis-aligned bounds: what the level check's zone probes aim at.
    const float a = p.angle * 3.14159265f / 180, c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    // A zone of 4 by 1 turned by 90 degrees has c near 0 and s = 1, so hw is 0.5 and hh is 2.
    // These boxes are worked out again at each write, and the reader does not read them.
    const float hw = (p.width * c + p.height * s) / 2, hh = (p.width * s + p.height * c) / 2;
    zones.push_back({{"box", Json::array({Num(p.x - hw), Num(p.y - hh), Num(p.x + hw), Num(p.y + hh)})},
                     {"guarded", false},
                     {"time", Num(p.holdSeconds)}});
  }
  Json steps = Json::array(), outlines = Json::array();
  for (const SolutionStep& s : level.solution) {
    switch (s.kind) {
      case SolutionStep::Kind::Draw: {
        Json outline = Json::array();
        for (const LevelPoint& p : s.outline) outline.push_back(Point(p));
        outlines.push_back(outline);
        // The size is taken after the push, which gives the number from 1 that the reader expects.
        // Swapping the two lines would make the first step name outline 0.
        steps.push_back({{"draw", outlines.size()}});
        break;
      }
      case SolutionStep::Kind::Tap: steps.push_back({{"tap", Point(s.at)}}); break;
      case SolutionStep::Kind::Wait: steps.push_back({{"wait", Num(s.seconds)}}); break;
    }
  }
  Json file = {{"format", kFormat},
               {"version", kVersion},
               {"ink", Num(level.ink)},
               {"template", TemplateJson(level)},
               {"solution",
                {{"level", 0},
                 {"name", level.name},
                 {"tutorial", false},
                 {"idea", level.tip},
                 {"zones", zones},
                 {"steps", steps},
                 {"outlines", outlines}}}};
  return file;
}
}  // namespace

std::string LevelFile::ContentHash(const UserLevel& level) {
  // Hashes the compact dump, while Write indents the file, so the mark depends on the content and
  // not on the file's spacing.
  const std::string text = FileJson(level).dump();
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // A failed digest gives an empty text, which IsProven never takes for a match.
  if (EVP_Digest(text.data(), text.size(), md, &size, EVP_sha256(), nullptr) != 1 || size != 32) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    // High half first: the byte 0xA7 becomes a7. The 32 bytes make the 64 digits the reader asks
    // for.
    hex += kHex[md[i] >> 4];
    hex += kHex[md[i] & 15];
  }
  return hex;
}

// The empty test matters when hashing fails, since two empty texts would otherwise compare equal.
// Each call writes out and hashes the whole level, so it is not something to call for every frame.
bool LevelFile::IsProven(const UserLevel& level) { return !level.proof.empty() && level.proof == ContentHash(level); }

std::string LevelFile::Write(const UserLevel& level) {
  Json file = FileJson(level);
  // A mark that no longer fits, because the level was edited after the proof, is left out of the
  // file, though the level in memory keeps it.
  if (IsProven(level)) file["proven"] = {{"sha256", level.proof}};
  return file.dump(1) + "\n";
}

bool LevelFile::Read(std::string_view text, UserLevel& out, std::string& error) {
  // The size is tested before parsing, so an oversized file costs no parse and no memory for its
  // tree.
  if (text.size() > kMaxBytes) {
    error = "the file is " + std::to_string(text.size()) + " bytes, more than a level may be (" +
            std::to_string(kMaxBytes) + ")";
    return false;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value and is reported
  // like other refusals.
  Json root = Json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded()) {
    error = "the file is not JSON";
    return false;
  }
  Reader reader;
  UserLevel level;
  if (!reader.Level(root, level)) {
    error = reader.error;
    return false;
  }
  // A mark for other content than the file holds is no proof of this level.
  if (!level.proof.empty() && !IsProven(level)) level.proof.clear();
  // The caller's level is replaced only here, after every check, so a refused file leaves it as it
  // was. Error is set only on failure.
  out = std::move(level);
  return true;
}
