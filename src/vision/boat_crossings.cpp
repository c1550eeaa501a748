#include "vision/boat_crossings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace pathvane::vision {

PictureToTwips PictureToTwips::of_capture(int video_width, int video_height, int capture_width,
                                          int capture_height) {
  PictureToTwips p;
  if (video_width < 1 || video_height < 1 || capture_width < 1 || capture_height < 1) return p;
  p.scale_x = 15.0 * capture_width / video_width;
  p.scale_y = 15.0 * capture_height / video_height;
  p.offset_x = -7.5;
  p.offset_y = -7.5;
  return p;
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The course as the gate buoys' survey values lay it out: distances along it from the
// near gate's middle towards the far gate's, and across it from that line.
struct CourseAxes {
  cv::Point2d near_mid, along, across;
  double length = 0;

  static std::optional<CourseAxes> of(const std::array<CalibrationPoint, 5>& p) {
    const cv::Point2d far_mid((p[1].survey_x + p[3].survey_x) / 2,
                              (p[1].survey_y + p[3].survey_y) / 2);
    const cv::Point2d near((p[2].survey_x + p[4].survey_x) / 2,
                           (p[2].survey_y + p[4].survey_y) / 2);
    const cv::Point2d d = far_mid - near;
    const double length = std::hypot(d.x, d.y);
    if (!(length > 1) || !std::isfinite(length)) return std::nullopt;
    CourseAxes axes;
    axes.near_mid = near;
    axes.along = d / length;
    axes.across = {axes.along.y, -axes.along.x};
    axes.length = length;
    return axes;
  }
  cv::Point2d local(cv::Point2d course) const {
    const cv::Point2d r = course - near_mid;
    return {r.dot(along), r.dot(across)};  // (along, across)
  }
  cv::Point2d course(double s, double w) const { return near_mid + along * s + across * w; }
};

// Pixels of the reduced picture to the course and back.
class PictureMap {
 public:
  PictureMap(const CrossingSearch& search, int width, int height, cv::Size reduced)
      : search_(search),
        width_(width),
        height_(height),
        picture_(
            PictureToTwips::of_capture(width, height, search.capture_width, search.capture_height)),
        reduce_x_(static_cast<double>(width) / reduced.width),
        reduce_y_(static_cast<double>(height) / reduced.height) {}

  int width() const { return width_; }
  int height() const { return height_; }

  std::optional<cv::Point2d> to_course(cv::Point2d reduced) const {
    const PictureToTwips& t = picture_;
    const double tx = t.scale_x * reduced.x * reduce_x_ + t.offset_x;
    const double ty = t.scale_y * reduced.y * reduce_y_ + t.offset_y;
    const std::optional<MappedPoint> m = screen_to_course(search_.mapping, tx, ty);
    if (!m || !std::isfinite(m->x) || !std::isfinite(m->y)) return std::nullopt;
    return cv::Point2d(m->x, m->y);
  }
  std::optional<cv::Point2d> to_picture(cv::Point2d course) const {
    const std::optional<MappedPoint> m = course_to_screen(search_.mapping, course.x, course.y);
    if (!m || !std::isfinite(m->x) || !std::isfinite(m->y)) return std::nullopt;
    const PictureToTwips& t = picture_;
    return cv::Point2d((m->x - t.offset_x) / t.scale_x / reduce_x_,
                       (m->y - t.offset_y) / t.scale_y / reduce_y_);
  }

 private:
  const CrossingSearch& search_;
  int width_, height_;
  PictureToTwips picture_;
  double reduce_x_, reduce_y_;
};

// One frame's sight of the boat: its nearest water-line point's distance along the course
// and how many reduced pixels a metre along the course spans there.
struct Sighting {
  double frame = 0;
  double along = 0;
  double pixels_per_metre = 0;
};

cv::Mat median_picture(const std::vector<cv::Mat>& frames) {
  const int rows = frames.front().rows, cols = frames.front().cols;
  cv::Mat out(rows, cols, CV_8UC1);
  std::vector<unsigned char> values(frames.size());
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  for (int y = 0; y < rows; ++y) {
    unsigned char* o = out.ptr<unsigned char>(y);
    for (int x = 0; x < cols; ++x) {
      for (std::size_t k = 0; k < frames.size(); ++k)
        values[k] = frames[k].ptr<unsigned char>(y)[x];
      std::nth_element(values.begin(), middle, values.end());
      o[x] = *middle;
    }
  }
  return out;
}

class Search {
 public:
  Search(FrameSource& source, const CrossingSearch& search, const CourseAxes& axes,
         const std::function<bool(double)>& keep_going)
      : source_(source), search_(search), axes_(axes), keep_going_(keep_going) {}

  BoatCrossings run();

 private:
  bool reduced(long long n, cv::Mat& out);
  bool tell(double fraction) { return !keep_going_ || keep_going_(fraction); }
  void make_corridor();
  std::optional<Sighting> sight(long long n, const cv::Mat& grey) const;
  BoatCrossings conclude(std::vector<Sighting> sightings) const;

  FrameSource& source_;
  const CrossingSearch& search_;
  CourseAxes axes_;
  const std::function<bool(double)>& keep_going_;
  cv::Size size_;
  std::optional<PictureMap> map_;
  cv::Mat background_, corridor_;
};

bool Search::reduced(long long n, cv::Mat& out) {
  PixelBuffer buffer;
  if (!source_.frame(n, buffer)) return false;
  const cv::Mat grey = grey_picture(buffer);
  if (grey.empty()) return false;
  if (size_.empty()) {
    const double factor = std::max(1.0, static_cast<double>(grey.cols) / search_.analysis_width);
    size_ = cv::Size(std::max(1, static_cast<int>(std::lround(grey.cols / factor))),
                     std::max(1, static_cast<int>(std::lround(grey.rows / factor))));
    map_.emplace(search_, grey.cols, grey.rows, size_);
  }
  if (map_ && (grey.cols != map_->width() || grey.rows != map_->height())) return false;
  if (grey.size() == size_) {
    out = grey;
  } else {
    cv::resize(grey, out, size_, 0, 0, cv::INTER_AREA);
  }
  return out.size() == size_;
}

void Search::make_corridor() {
  corridor_ = cv::Mat::zeros(size_, CV_8UC1);
  for (int y = 0; y < size_.height; ++y) {
    unsigned char* row = corridor_.ptr<unsigned char>(y);
    for (int x = 0; x < size_.width; ++x) {
      const std::optional<cv::Point2d> c = map_->to_course({x + 0.5, y + 0.5});
      if (!c) continue;
      const cv::Point2d l = axes_.local(*c);
      if (std::abs(l.y) <= search_.corridor_half && l.x >= -15 && l.x <= axes_.length + 30)
        row[x] = 255;
    }
  }
}

std::optional<Sighting> Search::sight(long long n, const cv::Mat& grey) const {
  cv::Mat diff, moving;
  cv::absdiff(grey, background_, diff);
  cv::compare(diff, search_.threshold, moving, cv::CMP_GE);
  cv::bitwise_and(moving, corridor_, moving);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(moving, labels, stats, centroids, 8, CV_32S);
  int best = 0, best_bottom = -1;
  for (int k = 1; k < count; ++k) {
    if (stats.at<int>(k, cv::CC_STAT_AREA) < 6) continue;
    const int bottom = stats.at<int>(k, cv::CC_STAT_TOP) + stats.at<int>(k, cv::CC_STAT_HEIGHT) - 1;
    if (bottom > best_bottom) {
      best_bottom = bottom;
      best = k;
    }
  }
  if (best == 0 || best_bottom + 1 >= grey.rows) return std::nullopt;  // none, or cut by the edge
  // The lowest row of the blob: its middle column, and the edge between rows found where
  // the difference falls through the threshold.
  const int* labelled = labels.ptr<int>(best_bottom);
  double sum = 0;
  int columns = 0;
  for (int x = 0; x < grey.cols; ++x) {
    if (labelled[x] != best) continue;
    sum += x;
    ++columns;
  }
  if (columns == 0) return std::nullopt;
  const int x = static_cast<int>(std::lround(sum / columns));
  // Below the blob the corridor must go on: a blob cut by the corridor's end is not the
  // boat's nearest point.
  if (corridor_.at<unsigned char>(best_bottom + 1, x) == 0) return std::nullopt;
  const double d0 = diff.at<unsigned char>(best_bottom, x);
  const double d1 = diff.at<unsigned char>(best_bottom + 1, x);
  double edge = best_bottom + 1.0;
  if (d0 > d1)
    edge = best_bottom + 0.5 + std::clamp((d0 - search_.threshold) / (d0 - d1), 0.0, 1.0);
  const cv::Point2d point(sum / columns + 0.5, edge);
  const std::optional<cv::Point2d> course = map_->to_course(point);
  if (!course) return std::nullopt;
  const cv::Point2d l = axes_.local(*course);
  const auto nearer = map_->to_picture(axes_.course(l.x - 0.5, l.y));
  const auto farther = map_->to_picture(axes_.course(l.x + 0.5, l.y));
  if (!nearer || !farther) return std::nullopt;
  const double span = std::hypot(nearer->x - farther->x, nearer->y - farther->y);
  if (!(span > 0) || !std::isfinite(span)) return std::nullopt;
  return Sighting{static_cast<double>(n), l.x, span};
}

// The boat's progress along the course: along = a + b * frame + c / pixels_per_metre,
// fitted by least squares on the misfit in pixels (each sighting weighted by its pixels
// per metre squared). The last term takes up what the blob's edge gains or loses against
// the true water line, a fraction of a pixel whatever the distance, which at the far end is
// metres. Sightings more than three robust spreads (and a pixel) off are dropped and the
// line fitted again.
struct Line {
  double a = 0, b = 0, c = 0;
  std::vector<Sighting> kept;
};

std::optional<Line> fit_line(std::vector<Sighting> s, bool edge_term) {
  Line line;
  for (int round = 0; round < 5; ++round) {
    if (s.size() < 10) return std::nullopt;
    cv::Matx33d normal = cv::Matx33d::zeros();
    cv::Vec3d right(0, 0, 0);
    for (const Sighting& o : s) {
      const double w = o.pixels_per_metre * o.pixels_per_metre;
      const cv::Vec3d row(1.0, o.frame, edge_term ? 1.0 / o.pixels_per_metre : 0.0);
      normal += w * row * row.t();
      right += w * o.along * row;
    }
    cv::Vec3d solved;
    if (!edge_term) normal(2, 2) = 1;  // c stays 0
    if (!cv::solve(normal, right, solved, cv::DECOMP_SVD)) return std::nullopt;
    line.a = solved[0];
    line.b = solved[1];
    line.c = solved[2];
    std::vector<double> misfit;
    for (const Sighting& o : s) {
      const double fitted = line.a + line.b * o.frame + line.c / o.pixels_per_metre;
      misfit.push_back(std::abs((o.along - fitted) * o.pixels_per_metre));
    }
    std::vector<double> sorted = misfit;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double limit = std::max(1.0, 3 * 1.4826 * sorted[sorted.size() / 2]);
    std::vector<Sighting> kept;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (misfit[i] <= limit) kept.push_back(s[i]);
    }
    const bool settled = kept.size() == s.size();
    s = std::move(kept);
    if (settled) break;
  }
  line.kept = std::move(s);
  return line;
}

BoatCrossings Search::conclude(std::vector<Sighting> sightings) const {
  BoatCrossings result;
  result.entrance_time = result.exit_time = kNaN;
  // The edge term can be told apart from the speed only where the picture's scale along
  // the course changes many times over through the pass (a camera close to the near gate);
  // through a long lens from far off it changes little and the term is left out.
  double least = std::numeric_limits<double>::infinity(), most = 0;
  for (const Sighting& o : sightings) {
    least = std::min(least, o.pixels_per_metre);
    most = std::max(most, o.pixels_per_metre);
  }
  const std::optional<Line> line =
      fit_line(sightings, most > search_.edge_term_scale_ratio * least);
  if (!line) {
    result.note = "the boat was not seen moving through the course";
    return result;
  }
  result.frames_seen = static_cast<int>(line->kept.size());
  if (!(line->b < -0.01)) {
    result.note = line->b > 0.01
                      ? "the boat moves away from the camera: the search follows a boat coming "
                        "towards it; select the frames by hand"
                      : "the boat was not seen moving through the course";
    return result;
  }
  // The pylon stands behind the nearest point the camera sees.
  const double a = line->a + search_.bow_ahead;
  const double b = line->b;
  double first = line->kept.front().frame, last = first;
  for (const Sighting& o : line->kept) {
    first = std::min(first, o.frame);
    last = std::max(last, o.frame);
  }
  const double frames = static_cast<double>(source_.frame_count());
  auto crossing = [&](double along, double& time, const char* gate) -> std::optional<long long> {
    time = (along - a) / b;
    if (!std::isfinite(time) || time < first - 1.5 || time > last + 1.5 || time < -0.5 ||
        time > frames - 0.5) {
      if (!result.note.empty()) result.note += "; ";
      result.note += std::string("the boat was not seen crossing the ") + gate + " gate";
      return std::nullopt;
    }
    return static_cast<long long>(std::floor(time + 0.5));
  };
  result.entrance = crossing(axes_.length, result.entrance_time, "entrance");
  result.exit = crossing(0.0, result.exit_time, "exit");
  return result;
}

BoatCrossings Search::run() {
  BoatCrossings result;
  const long long count = source_.frame_count();
  if (count < 3) {
    result.outcome = BoatCrossings::Outcome::Refused;
    result.note = "the video has too few frames";
    return result;
  }
  // The still picture: the median of the first frames. A boat coming towards the camera
  // has not yet been on the water nearer than where it is now, so below its lowest point
  // these frames show the water as it is without it (a median of frames spread through the
  // pass keeps the boat wherever it covers a pixel for more than half of them, as a long
  // lens from low down makes it do).
  const long long still_count = std::clamp<long long>(search_.background_frames, 1, count);
  const double total = static_cast<double>(count);
  std::vector<cv::Mat> stills;
  std::vector<long long> still_frames;
  long long n = 0;
  for (; n < still_count; ++n) {
    cv::Mat grey;
    if (reduced(n, grey)) {
      stills.push_back(grey.clone());
      still_frames.push_back(n);
    }
    if (!tell(static_cast<double>(n + 1) / total)) {
      result.outcome = BoatCrossings::Outcome::Cancelled;
      return result;
    }
  }
  if (stills.empty()) {
    result.note = "the frames of the video could not be read";
    result.entrance_time = result.exit_time = kNaN;
    return result;
  }
  background_ = median_picture(stills);
  make_corridor();
  if (cv::countNonZero(corridor_) == 0) {
    result.outcome = BoatCrossings::Outcome::Refused;
    result.note = "the set-up puts no part of the course in the picture";
    return result;
  }
  std::vector<Sighting> sightings;
  for (std::size_t k = 0; k < stills.size(); ++k) {
    if (const std::optional<Sighting> s = sight(still_frames[k], stills[k]))
      sightings.push_back(*s);
  }
  stills.clear();
  for (; n < count; ++n) {
    cv::Mat grey;
    if (reduced(n, grey)) {
      if (const std::optional<Sighting> s = sight(n, grey)) sightings.push_back(*s);
    }
    if (!tell(static_cast<double>(n + 1) / total)) {
      result.outcome = BoatCrossings::Outcome::Cancelled;
      return result;
    }
  }
  return conclude(std::move(sightings));
}

}  // namespace

BoatCrossings find_boat_crossings(FrameSource& source, const CrossingSearch& search,
                                  const std::function<bool(double)>& keep_going) {
  BoatCrossings refused;
  refused.outcome = BoatCrossings::Outcome::Refused;
  refused.entrance_time = refused.exit_time = kNaN;
  const std::optional<CourseAxes> axes = CourseAxes::of(search.points);
  if (!is_mapping(search.mapping) || !axes) {
    refused.note = "there is no set-up of this video";
    return refused;
  }
  // Every gate buoy must have a place in the picture.
  for (std::size_t k = 1; k <= 4; ++k) {
    const auto m =
        course_to_screen(search.mapping, search.points[k].survey_x, search.points[k].survey_y);
    if (!m || !std::isfinite(m->x) || !std::isfinite(m->y)) {
      refused.note = "the set-up does not map the gate buoys into the picture";
      return refused;
    }
  }
  Search run(source, search, *axes, keep_going);
  return run.run();
}

}  // namespace pathvane::vision
