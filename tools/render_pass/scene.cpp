#include "render_pass/scene.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace pathvane::render {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kShoreY = 180.0;      // the far shore, course y
constexpr double kBuoyRadius = 0.115;  // metres: a buoy of 23 cm

struct Rgb {
  float r, g, b;
};

struct P2 {
  double x, y;
};

// Smooth value noise in two dimensions, the same on every machine: a hash of the lattice
// point gives each corner a value, joined by a smoothstep.
double lattice(long long i, long long j) {
  std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^
                    (static_cast<std::uint64_t>(j) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
}

double noise(double x, double y) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const long long i = static_cast<long long>(fx);
  const long long j = static_cast<long long>(fy);
  const double tx = x - fx;
  const double ty = y - fy;
  const double sx = tx * tx * (3 - 2 * tx);
  const double sy = ty * ty * (3 - 2 * ty);
  const double a = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * sx;
  const double b = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * sx;
  return a + (b - a) * sy;
}

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

Rgb mix(Rgb a, Rgb b, double t) {
  const float f = static_cast<float>(t);
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

Rgb shade(Rgb c, double k) {
  const float f = static_cast<float>(k);
  return {c.r * f, c.g * f, c.b * f};
}

// An RGB picture (3 bytes a pixel) with anti-aliased convex fills.
class Canvas {
 public:
  Canvas(int width, int height, std::vector<std::uint8_t>& pixels)
      : width_(width), height_(height), px_(pixels) {}

  // Fills the convex hull of the points; coverage at the edges from the distance of each
  // pixel centre to the hull's edges.
  void fill(std::vector<P2> points, Rgb colour, double alpha) {
    std::vector<P2> hull = convex_hull(std::move(points));
    if (hull.size() < 3) return;
    double area = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
      const P2& a = hull[i];
      const P2& b = hull[(i + 1) % hull.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (std::abs(area) < 1e-9) return;
    struct Edge {
      double a, b, c;
    };
    std::vector<Edge> edges;
    double min_x = hull[0].x, max_x = hull[0].x, min_y = hull[0].y, max_y = hull[0].y;
    for (std::size_t i = 0; i < hull.size(); ++i) {
      const P2& p = hull[i];
      const P2& q = hull[(i + 1) % hull.size()];
      double nx = -(q.y - p.y);
      double ny = q.x - p.x;
      const double len = std::hypot(nx, ny);
      if (len < 1e-12) continue;
      nx /= len;
      ny /= len;
      if (area < 0) nx = -nx, ny = -ny;
      edges.push_back({nx, ny, -(nx * p.x + ny * p.y)});
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    if (!(max_x >= 0 && max_y >= 0 && min_x <= width_ && min_y <= height_)) return;
    // Points close to the camera's plane project far outside the picture.
    min_x = std::max(min_x, -2.0), max_x = std::min(max_x, width_ + 2.0);
    min_y = std::max(min_y, -2.0), max_y = std::min(max_y, height_ + 2.0);
    const int x0 = std::max(0, static_cast<int>(std::floor(min_x)) - 1);
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(max_x)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(min_y)) - 1);
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(max_y)) + 1);
    // A shape thinner than a pixel covers at most its own width.
    const double thin = std::min(1.0, std::min(max_x - min_x, max_y - min_y));
    for (int y = y0; y <= y1; ++y) {
      const double cy = y + 0.5;
      // On this row, the pixel centres x + 0.5 with every edge distance above -0.5 (some
      // coverage) lie in [lo, hi]; those with every distance at least 0.5 (full coverage)
      // in [full_lo, full_hi].
      double lo = x0 + 0.5, hi = x1 + 0.5, full_lo = lo, full_hi = hi;
      bool empty = false;
      for (const Edge& e : edges) {
        const double base = e.b * cy + e.c;
        if (std::abs(e.a) < 1e-12) {
          if (base < -0.5) empty = true;
          if (base < 0.5) full_lo = 1e9, full_hi = -1e9;
          continue;
        }
        const double edge_at = (-0.5 - base) / e.a;  // distance -0.5
        const double full_at = (0.5 - base) / e.a;   // distance 0.5
        if (e.a > 0) {
          lo = std::max(lo, edge_at);
          full_lo = std::max(full_lo, full_at);
        } else {
          hi = std::min(hi, edge_at);
          full_hi = std::min(full_hi, full_at);
        }
      }
      if (empty || lo > hi) continue;
      const int xa = std::max(x0, static_cast<int>(std::floor(lo - 0.5)));
      const int xb = std::min(x1, static_cast<int>(std::ceil(hi - 0.5)));
      for (int x = xa; x <= xb; ++x) {
        const double cx = x + 0.5;
        double coverage;
        if (cx >= full_lo && cx <= full_hi) {
          coverage = thin;
        } else {
          double d = 1e9;
          for (const Edge& e : edges) d = std::min(d, e.a * cx + e.b * cy + e.c);
          coverage = std::min(clamp01(d + 0.5), thin);
        }
        if (coverage > 0) blend(x, y, colour, alpha * coverage);
      }
    }
  }

  // An ellipse, or its upper (half < 0) or lower (half > 0) half; coverage at the rim
  // from the approximate distance to it.
  void ellipse(P2 c, double rx, double ry, Rgb colour, double alpha, int half = 0) {
    if (!(rx > 0.05 && ry > 0.05)) return;
    if (!(c.x + rx >= 0 && c.x - rx <= width_ && c.y + ry >= 0 && c.y - ry <= height_)) return;
    if (rx > 4.0 * width_ || ry > 4.0 * height_) return;  // a buoy at the lens: not drawn
    const int x0 = std::max(0, static_cast<int>(std::floor(c.x - rx)) - 1);
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(c.x + rx)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(half > 0 ? c.y : c.y - ry)) - 1);
    const int y1 =
        std::min(height_ - 1, static_cast<int>(std::ceil(half < 0 ? c.y : c.y + ry)) + 1);
    const double scale = std::min(rx, ry);
    for (int y = y0; y <= y1; ++y) {
      const double dy = (y + 0.5 - c.y) / ry;
      // Beyond the rim by more than a pixel nothing is covered.
      const double reach = 1.0 + 1.0 / scale;
      if (std::abs(dy) > reach) continue;
      const double half_width = rx * std::sqrt(reach * reach - dy * dy);
      const int xa = std::max(x0, static_cast<int>(std::floor(c.x - half_width)));
      const int xb = std::min(x1, static_cast<int>(std::ceil(c.x + half_width)));
      for (int x = xa; x <= xb; ++x) {
        const double dx = (x + 0.5 - c.x) / rx;
        double d = (1.0 - std::sqrt(dx * dx + dy * dy)) * scale;
        if (half < 0) d = std::min(d, c.y - (y + 0.5));
        if (half > 0) d = std::min(d, (y + 0.5) - c.y);
        const double coverage = clamp01(d + 0.5);
        if (coverage > 0) blend(x, y, colour, alpha * coverage);
      }
    }
  }

  void line(P2 a, P2 b, double width, Rgb colour, double alpha) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len < 1e-9) return;
    const double w = std::max(width, 1.0) / 2;
    const double nx = -(b.y - a.y) / len * w;
    const double ny = (b.x - a.x) / len * w;
    fill({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
         colour, alpha * std::min(1.0, width));
  }

 private:
  void blend(int x, int y, Rgb c, double alpha) {
    std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    const float a = static_cast<float>(alpha);
    const float mixed[3] = {p[0] + (c.r - p[0]) * a, p[1] + (c.g - p[1]) * a,
                            p[2] + (c.b - p[2]) * a};
    for (int k = 0; k < 3; ++k) {
      p[k] = static_cast<std::uint8_t>(static_cast<int>(std::clamp(mixed[k], 0.0f, 255.0f) + 0.5f));
    }
  }

  static std::vector<P2> convex_hull(std::vector<P2> p) {
    std::sort(p.begin(), p.end(),
              [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3) return p;
    std::vector<P2> h(2 * p.size());
    std::size_t k = 0;
    auto turn = [](const P2& o, const P2& a, const P2& b) {
      return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    for (std::size_t i = 0; i < p.size(); ++i) {
      while (k >= 2 && turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
      h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
      while (k >= t && turn(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
      h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
  }

  int width_, height_;
  std::vector<std::uint8_t>& px_;
};

// Colour of the world seen along a ray from the camera (no boat, no buoys).
Rgb world_colour(const Camera& camera, Vec3 dir) {
  const Vec3 c = camera.position();
  const Rgb deep{34, 88, 112};
  const Rgb sky_reflection{146, 172, 190};
  if (dir.z < 0) {
    const double t = -c.z / dir.z;
    const Vec3 w = c + dir * t;
    if (w.y < kShoreY) {
      // Water: more of the sky reflected at low angles, ripples whose crests run across
      // the view, faded where a pixel covers more than a ripple.
      const double grazing = -dir.z;
      const double along = t / (camera.focal_y() * grazing);  // metres per pixel along y
      Rgb colour = mix(deep, sky_reflection, std::clamp(0.78 - 14.0 * grazing, 0.3, 0.75));
      double ripple = 0;
      const double lengths[3] = {1.1, 2.7, 6.3};
      const double weights[3] = {0.45, 0.35, 0.3};
      const double warp = noise(w.x * 0.4, w.y * 0.05) * 2.5 + noise(w.x * 0.09, w.y * 0.02) * 4;
      for (int k = 0; k < 3; ++k) {
        const double fade = clamp01(1.0 - along / (0.7 * lengths[k]));
        ripple += weights[k] * fade * std::sin(2 * kPi * (w.y / lengths[k] + warp * (k + 1) * 0.3));
      }
      const double fine = noise(w.x * 3.0, w.y * 0.6) * clamp01(1.0 - along / 1.2);
      const double patch = noise(w.x / 14.0, w.y / 55.0);
      const double k = 1.0 + 0.11 * ripple + 0.05 * fine + 0.06 * patch;
      return shade(colour, k);
    }
  }
  // The far shore: a low bank and a line of trees, then the sky.
  if (dir.y > 1e-9) {
    const double t = (kShoreY - c.y) / dir.y;
    const double x = c.x + dir.x * t;
    const double z = c.z + dir.z * t;
    const double trees = 9.0 + 3.5 * noise(x / 9.0, 0.5) + 1.6 * noise(x / 2.2, 3.5);
    if (z < 0.7) {
      return shade(Rgb{150, 140, 105}, 1.0 + 0.08 * noise(x / 1.5, z * 4));
    }
    if (z < trees) {
      const double n = noise(x / 1.3, z / 1.1) * 0.6 + noise(x / 0.4, z / 0.4) * 0.4;
      // Far trees, a little hazy.
      const Rgb leaves =
          shade(mix(Rgb{66, 100, 62}, Rgb{92, 120, 80}, clamp01(z / trees)), 1.0 + 0.14 * n);
      return mix(leaves, Rgb{176, 192, 206}, 0.22);
    }
  }
  return mix(Rgb{206, 218, 230}, Rgb{168, 192, 220}, clamp01(dir.z * 40));
}

class Painter {
 public:
  Painter(const Camera& camera, Canvas& canvas) : camera_(camera), canvas_(canvas) {}

  std::optional<PicturePoint> at(Vec3 p) const { return camera_.project(p); }

  // Fills the projected convex hull of the world points; nothing when a point is behind
  // the camera.
  void solid(const std::vector<Vec3>& points, Rgb colour, double alpha = 1.0) {
    std::vector<P2> pts;
    for (const Vec3& p : points) {
      const auto q = at(p);
      if (!q) return;
      pts.push_back({q->x, q->y});
    }
    canvas_.fill(std::move(pts), colour, alpha);
  }

  // A box in a local frame: origin, forward, right, up (unit vectors) and the extents.
  void box(Vec3 o, Vec3 f, Vec3 r, Vec3 u, double f0, double f1, double r0, double r1, double z0,
           double z1, Rgb colour, double alpha = 1.0) {
    std::vector<Vec3> pts;
    for (double a : {f0, f1})
      for (double b : {r0, r1})
        for (double c : {z0, z1}) pts.push_back(o + f * a + r * b + u * c);
    solid(pts, colour, alpha);
  }

  void rope(Vec3 a, Vec3 b, double thickness, Rgb colour, double alpha) {
    const auto p = at(a);
    const auto q = at(b);
    if (!p || !q) return;
    const double depth = 0.5 * (p->depth + q->depth);
    canvas_.line({p->x, p->y}, {q->x, q->y}, thickness * camera_.focal_x() / depth, colour, alpha);
  }

  // A round post seen from the side, from its foot to its top, with a ball on top: shaded
  // across its width as a cylinder lit from the camera's side and above (brightest down its
  // middle, dark at its edges), the ball with a highlight above its centre.
  void post(Vec3 foot, Vec3 top, double radius, double ball, Rgb colour) {
    const auto a = at(foot);
    const auto b = at(top);
    if (!a || !b) return;
    const double half = radius * camera_.focal_x() / b->depth;
    // Nested bands, the whole post first: on a post narrower than a pixel the bands then
    // still cover it as one dark post.
    for (const double band : {1.0, 0.75, 0.5, 0.25}) {
      const double lit = std::sqrt(1.0 - 0.5 * (band + (band - 0.25)) * 0.5 * (band + (band - 0.25)));
      canvas_.fill({{a->x - band * half, a->y}, {a->x + band * half, a->y},
                    {b->x + band * half, b->y}, {b->x - band * half, b->y}},
                   shade(colour, 0.6 + 1.4 * lit), 1.0);
    }
    const double rx = ball * camera_.focal_x() / b->depth;
    const double ry = ball * camera_.focal_y() / b->depth;
    canvas_.ellipse({b->x, b->y}, rx, ry, shade(colour, 0.7), 1.0);
    canvas_.ellipse({b->x, b->y - 0.05 * ry}, 0.6 * rx, 0.5 * ry, shade(colour, 1.8), 0.8);
    canvas_.ellipse({b->x, b->y - 0.2 * ry}, 0.25 * rx, 0.2 * ry, shade(colour, 2.6), 0.6);
  }

  // A cloud of spray: white blobs round a point, some see-through.
  void spray(Vec3 centre, double size, unsigned seed) {
    const auto c = at(centre);
    if (!c) return;
    const double r = size * camera_.focal_x() / c->depth;
    for (unsigned k = 0; k < 7; ++k) {
      const double t = 2 * kPi * lattice(seed, k);
      const double d = 0.6 * r * std::abs(lattice(k, seed));
      canvas_.ellipse({c->x + d * std::cos(t), c->y + 0.6 * d * std::sin(t)},
                      r * (0.45 + 0.25 * std::abs(lattice(seed + 7, k))), r * 0.4,
                      Rgb{246, 248, 250}, 0.65 + 0.3 * std::abs(lattice(k + 3, seed)));
    }
  }

  // A buoy floating half under water: a dome over its water-line centre, a foam ring and a
  // faint reflection.
  void buoy(double x, double y, Rgb colour) {
    const auto c = at({x, y, 0});
    if (!c) return;
    const double rx = kBuoyRadius * camera_.focal_x() / c->depth;
    const double ry = kBuoyRadius * camera_.focal_y() / c->depth;
    std::vector<P2> ring;
    for (int i = 0; i < 24; ++i) {
      const double t = 2 * kPi * i / 24;
      const auto p =
          at({x + 1.25 * kBuoyRadius * std::cos(t), y + 1.25 * kBuoyRadius * std::sin(t), 0});
      if (p) ring.push_back({p->x, p->y});
    }
    canvas_.fill(ring, Rgb{225, 232, 235}, 0.45);
    canvas_.ellipse({c->x, c->y}, rx, 0.55 * ry, shade(colour, 0.55), 0.35, 1);
    canvas_.ellipse({c->x, c->y}, rx, ry, colour, 1.0, -1);
    canvas_.ellipse({c->x - 0.3 * rx, c->y - 0.55 * ry}, 0.32 * rx, 0.2 * ry, Rgb{255, 250, 235},
                    0.5);
  }

 private:
  const Camera& camera_;
  Canvas& canvas_;
};

struct Drawable {
  double depth;
  std::function<void(Painter&)> draw;
};

}  // namespace

Scene::Scene(const Pass& pass, const Camera& camera) : pass_(pass), camera_(camera) {
  const int w = camera.width();
  const int h = camera.height();
  background_.assign(static_cast<std::size_t>(w) * h * 3, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float sum[3] = {0, 0, 0};
      for (double sy : {0.25, 0.75}) {
        for (double sx : {0.25, 0.75}) {
          const Rgb c = world_colour(camera, camera.ray(x + sx, y + sy));
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
      }
      std::uint8_t* p = &background_[(static_cast<std::size_t>(y) * w + x) * 3];
      for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<std::uint8_t>(
            static_cast<int>(std::clamp(sum[k] / 4, 0.0f, 255.0f) + 0.5f));
      }
    }
  }
}

void Scene::render(int frame, std::vector<std::uint8_t>& rgb) const {
  rgb = background_;
  Canvas canvas(camera_.width(), camera_.height(), rgb);
  Painter paint(camera_, canvas);
  const Vec3 up{0, 0, 1};
  const BoatState boat = pass_.boat(frame);
  const Vec3 bf = boat.forward;
  const Vec3 br = cross(bf, up);
  const Vec3 bc = boat.centre;
  auto local = [&](double f, double r, double z) { return bc + bf * f + br * r + up * z; };

  // The wake on the water: a foam trail behind the stern along the path the boat came,
  // and two faint diverging waves.
  {
    const Rgb foam{232, 238, 240};
    const double step = 1.5;
    for (int k = 0; k < 60; ++k) {
      const double b0 = 3.0 + k * step;
      const double b1 = b0 + step;
      const BoatState s0 = pass_.boat_at_distance(boat.distance - b0);
      const BoatState s1 = pass_.boat_at_distance(boat.distance - b1);
      const Vec3 r0 = cross(s0.forward, up);
      const Vec3 r1 = cross(s1.forward, up);
      const double w0 = 0.9 + 0.035 * b0;
      const double w1 = 0.9 + 0.035 * b1;
      const double a = 0.55 * std::exp(-b0 / 28.0);
      paint.solid(
          {s0.centre + r0 * w0, s0.centre - r0 * w0, s1.centre + r1 * w1, s1.centre - r1 * w1},
          foam, a);
      for (double side : {-1.0, 1.0}) {
        const double o0 = 1.1 + 0.36 * (b0 - 3.0);
        const double o1 = 1.1 + 0.36 * (b1 - 3.0);
        const double wave = 0.25;
        paint.solid({s0.centre + r0 * (side * o0), s0.centre + r0 * (side * (o0 + wave)),
                     s1.centre + r1 * (side * o1), s1.centre + r1 * (side * (o1 + wave))},
                    foam, 0.22 * std::exp(-b0 / 30.0));
      }
    }
  }

  std::vector<Drawable> items;
  auto depth_of = [&](Vec3 p) {
    const auto q = camera_.project(p);
    return q ? q->depth : -1.0;
  };

  // Buoys.
  for (int k = 1; k <= 4; ++k) {
    const Point2 g = gate_buoys()[static_cast<std::size_t>(k)];
    items.push_back({depth_of({g.x, g.y, 0}), [g](Painter& p) {
                       p.buoy(g.x, g.y, Rgb{214, 52, 38});
                     }});
  }
  for (const Point2& g : guide_buoys()) {
    items.push_back({depth_of({g.x, g.y, 0}), [g](Painter& p) {
                       p.buoy(g.x, g.y, Rgb{242, 196, 40});
                     }});
  }
  for (const Point2& g : skier_buoys(pass_.options().direction)) {
    items.push_back({depth_of({g.x, g.y, 0}), [g](Painter& p) {
                       p.buoy(g.x, g.y, Rgb{246, 130, 30});
                     }});
  }

  // The boat.
  const bool bow_seen = dot(bf, camera_.position() - bc) > 0;
  items.push_back(
      {depth_of(bc), [&, bow_seen](Painter& p) {
         const Rgb white{238, 238, 234};
         const Rgb stripe{38, 108, 192};
         // Shadow on the water around the hull.
         p.solid({local(-3.3, -1.35, 0), local(-3.3, 1.35, 0), local(1.2, -1.35, 0),
                  local(1.2, 1.35, 0), local(3.5, 0, 0)},
                 Rgb{44, 70, 84}, 0.35);
         // The hull's reflection just below it, then the hull.
         p.solid({local(-3.0, -0.8, 0), local(-3.0, 0.8, 0), local(-3.0, -0.9, -0.3),
                  local(-3.0, 0.9, -0.3), local(1.2, -0.8, 0), local(1.2, 0.8, 0),
                  local(1.2, -0.9, -0.3), local(1.2, 0.9, -0.3), local(3.05, 0, -0.2),
                  local(3.2, 0, -0.35)},
                 Rgb{196, 204, 210}, 0.16);
         // Hull.
         p.solid({local(-3.0, -0.8, 0), local(-3.0, 0.8, 0), local(-3.0, -1.15, 0.85),
                  local(-3.0, 1.15, 0.85), local(1.2, -0.8, 0), local(1.2, 0.8, 0),
                  local(1.2, -1.15, 0.85), local(1.2, 1.15, 0.85), local(3.05, 0, 0.25),
                  local(3.2, 0, 0.95)},
                 white);
         auto side_r = [](double z) { return 0.8 + 0.35 * z / 0.85; };
         auto bow_f = [](double z) { return 3.05 + 0.15 * (z - 0.25) / 0.7; };
         if (bow_seen) {
           for (double side : {-1.0, 1.0}) {
             const Rgb face = side < 0 ? Rgb{222, 225, 228} : Rgb{244, 244, 240};
             p.solid({local(1.2, side * 0.8, 0), local(1.2, side * 1.15, 0.85), local(3.2, 0, 0.95),
                      local(3.05, 0, 0.25)},
                     face);
             p.solid({local(1.2, side * side_r(0.42), 0.42), local(1.2, side * side_r(0.56), 0.56),
                      local(bow_f(0.56), 0, 0.56), local(bow_f(0.42), 0, 0.42)},
                     stripe);
           }
           // Bow wave.
           for (double side : {-1.0, 1.0}) {
             p.solid({local(3.1, 0, 0.0), local(1.6, side * 1.0, 0), local(1.6, side * 0.98, 0.12),
                      local(2.7, side * 0.4, 0.16)},
                     Rgb{240, 244, 245}, 0.35);
           }
         } else {
           p.solid({local(-3.0, -0.8, 0), local(-3.0, 0.8, 0), local(-3.0, -1.15, 0.85),
                    local(-3.0, 1.15, 0.85)},
                   Rgb{216, 218, 220});
           p.solid({local(-3.0, -side_r(0.42), 0.42), local(-3.0, side_r(0.42), 0.42),
                    local(-3.0, -side_r(0.56), 0.56), local(-3.0, side_r(0.56), 0.56)},
                   stripe);
           p.solid({local(-3.0, -1.0, 0.18), local(-3.0, 1.0, 0.18), local(-3.5, -1.0, 0.22),
                    local(-3.5, 1.0, 0.22), local(-3.0, -1.0, 0.28), local(-3.5, 1.0, 0.28)},
                   Rgb{158, 118, 78});
           // Prop wash right behind the transom.
           p.solid({local(-3.1, -1.0, 0), local(-3.1, 1.0, 0), local(-7.0, -1.5, 0),
                    local(-7.0, 1.5, 0), local(-3.4, 0, 0.25)},
                   Rgb{238, 242, 244}, 0.7);
         }
         // A darker band where the hull meets the water.
         if (bow_seen) {
           for (double side : {-1.0, 1.0}) {
             p.solid({local(1.2, side * 0.8, 0), local(1.2, side * side_r(0.1), 0.1),
                      local(bow_f(0.1), 0, 0.1), local(3.05, 0, 0.0)},
                     Rgb{172, 178, 184}, 0.8);
           }
         } else {
           p.solid({local(-3.0, -0.8, 0), local(-3.0, 0.8, 0), local(-3.0, -side_r(0.1), 0.1),
                    local(-3.0, side_r(0.1), 0.1)},
                   Rgb{172, 178, 184}, 0.8);
         }
         // Rub rail along the gunwale.
         const Rgb rail{150, 152, 158};
         if (bow_seen) {
           for (double side : {-1.0, 1.0})
             p.rope(local(1.2, side * 1.15, 0.84), local(3.2, 0, 0.94), 0.06, rail, 1.0);
         } else {
           p.rope(local(-3.0, -1.15, 0.84), local(-3.0, 1.15, 0.84), 0.06, rail, 1.0);
         }
         // What stands above the deck, far to near.
         std::vector<Drawable> parts;
         auto add = [&](Vec3 centre, std::function<void(Painter&)> draw) {
           parts.push_back({depth_of(centre), std::move(draw)});
         };
         add(local(-1.5, 0, 1.0), [&](Painter& q) {
           q.box(bc, bf, br, up, -2.4, -0.8, -1.0, 1.0, 0.85, 1.2, Rgb{226, 220, 202});
         });
         add(local(-0.28, 0.5, 1.1), [&](Painter& q) {
           q.box(bc, bf, br, up, -0.36, -0.22, 0.2, 0.85, 0.85, 1.42, Rgb{232, 226, 210});
         });
         add(local(0, 0.52, 1.2), [&](Painter& q) {
           q.box(bc, bf, br, up, -0.14, 0.14, 0.3, 0.74, 0.9, 1.48, Rgb{198, 56, 50});
           q.box(bc, bf, br, up, -0.09, 0.09, 0.43, 0.61, 1.48, 1.68, Rgb{214, 170, 140});
           q.box(bc, bf, br, up, -0.1, 0.08, 0.42, 0.62, 1.64, 1.73, Rgb{122, 88, 58});
         });
         add(local(0.78, 0, 1.05), [&](Painter& q) {
           q.solid({local(0.9, -1.0, 0.85), local(0.9, 1.0, 0.85), local(0.65, -0.95, 1.25),
                    local(0.65, 0.95, 1.25)},
                   Rgb{128, 152, 168}, 0.78);
           q.box(bc, bf, br, up, 0.63, 0.68, -0.96, 0.96, 1.22, 1.27, Rgb{205, 207, 212});
         });
         add(local(0, 0, 1.4), [&](Painter& q) {
           // The pylon: a dark round post at the boat's centre with a ball on top, its top
           // at the pylon's height.
           q.post(bc + up * 0.85, bc + up * (kPylonHeight - 0.065), 0.045, 0.065,
                  Rgb{18, 18, 20});
         });
         std::sort(parts.begin(), parts.end(),
                   [](const Drawable& a, const Drawable& b) { return a.depth > b.depth; });
         for (const Drawable& d : parts) d.draw(p);
       }});

  // The skier on the rope.
  if (pass_.options().skier) {
    const SkierState skier = pass_.skier(frame);
    const Vec3 sp = skier.position;
    const Vec3 sf = skier.forward;
    const Vec3 sr = cross(sf, up);
    items.push_back(
        {depth_of(sp), [=, &bc](Painter& p) {
           const Vec3 handle = sp + sf * 0.5 + up * 1.05;
           p.rope(bc + up * (kPylonHeight - 0.04), handle, 0.012, Rgb{236, 214, 86}, 0.9);
           std::vector<Vec3> spray;
           for (int i = 0; i < 16; ++i) {
             const double t = 2 * kPi * i / 16;
             spray.push_back(sp + sf * (0.9 * std::cos(t) - 0.4) + sr * (0.7 * std::sin(t)));
           }
           p.solid(spray, Rgb{240, 244, 246}, 0.6);
           p.solid({sp + sr * 0.2 + up * 0.05, sp - sr * 0.2 + up * 0.05,
                    sp - sf * 1.4 + sr * 0.6 + up * 0.9, sp - sf * 1.4 - sr * 0.6 + up * 0.9,
                    sp - sf * 0.9},
                   Rgb{240, 244, 246}, 0.35);
           p.box(sp, sf, sr, up, -0.9, 0.8, -0.09, 0.09, 0.0, 0.06, Rgb{190, 44, 44});
           p.box(sp, sf, sr, up, -0.12, 0.12, -0.16, 0.16, 0.05, 0.9, Rgb{64, 84, 164});
           p.solid({sp + up * 0.9 + sr * 0.2, sp + up * 0.9 - sr * 0.2,
                    sp - sf * 0.25 + up * 1.45 + sr * 0.2, sp - sf * 0.25 + up * 1.45 - sr * 0.2,
                    sp + sf * 0.1 + up * 1.1 + sr * 0.2, sp + sf * 0.1 + up * 1.1 - sr * 0.2},
                   Rgb{246, 200, 36});
           p.box(sp, sf, sr, up, -0.38, -0.2, -0.1, 0.1, 1.45, 1.68, Rgb{214, 170, 140});
           for (double side : {-1.0, 1.0}) {
             p.rope(sp - sf * 0.2 + up * 1.38 + sr * (0.2 * side), handle + sr * (0.12 * side),
                    0.08, Rgb{214, 170, 140}, 1.0);
           }
         }});
  }

  std::sort(items.begin(), items.end(),
            [](const Drawable& a, const Drawable& b) { return a.depth > b.depth; });
  for (const Drawable& d : items) {
    if (d.depth > 0) d.draw(paint);
  }

  // Now and then a burst of spray over the pylon.
  const int every = pass_.options().spray;
  if (every > 0 && frame % every == every / 2) {
    paint.spray(bc + up * (kPylonHeight - 0.2), 0.3, static_cast<unsigned>(frame));
  }
  // The sensor's grain: the same noise for the same frame on every machine.
  const double sigma = pass_.options().noise;
  if (sigma > 0) {
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      // Box and Muller from two hashed uniforms.
      const double u1 = 0.5 * (lattice(frame, static_cast<long long>(i)) + 1.0) + 1e-12;
      const double u2 = 0.5 * (lattice(static_cast<long long>(i), frame + 7919) + 1.0);
      const double n = sigma * std::sqrt(-2.0 * std::log(std::min(u1, 1.0))) * std::cos(2 * kPi * u2);
      for (int k = 0; k < 3; ++k) {
        rgb[i + k] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(rgb[i + k] + n)), 0, 255));
      }
    }
  }
}

}  // namespace pathvane::render
