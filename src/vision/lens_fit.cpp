/*
 * Fits one plane projective mapping plus a division-lens k to buoy picture points and their
 * surveyed positions. fit_lens normalises the course per axis and seeds eight mapping parameters
 * with findHomography. It refines them by Levenberg-Marquardt without a lens and records those
 * residuals, then refines all nine parameters. It takes k's standard error from the Jacobian, and
 * coefficients_of turns the result back into Coefficients in the frame's unit.
 */
#include "vision/lens_fit.h"

#include <cmath>
#include <opencv2/calib3d.hpp>

namespace pathvane::vision {
namespace {

// The course normalised per axis about its mean, for a well-conditioned fit.
struct CourseScale {
  double mx = 0, my = 0, sx = 1, sy = 1;
};

struct Problem {
  std::vector<PicturePoint2> seen;    // normalised
  std::vector<PicturePoint2> course;  // normalised
};

// Parameters: g0..g7 of the course-to-ideal mapping (normalised), then k.
using Params = cv::Vec<double, 9>;

// g0..g7 form a 3x3 homography whose last entry is fixed at 1; w is its projective denominator.
PicturePoint2 course_to_ideal(const Params& p, PicturePoint2 c) {
  const double w = p[6] * c.x + p[7] * c.y + 1;
  return {(p[0] * c.x + p[1] * c.y + p[2]) / w, (p[3] * c.x + p[4] * c.y + p[5]) / w};
}

cv::Mat residuals(const Problem& problem, const Params& p) {
  const int n = static_cast<int>(problem.seen.size());
  cv::Mat r(2 * n, 1, CV_64F);
  for (int i = 0; i < n; ++i) {
    const PicturePoint2 s = problem.seen[static_cast<std::size_t>(i)];
    // The division model undistorts the seen point by 1/(1 + k r²) in normalised units; e.g. k =
    // 0.01 and seen (1, 0.5) give r² = 1.25 and a scale of 1/1.0125.
    const double scale = 1.0 / (1.0 + p[8] * (s.x * s.x + s.y * s.y));
    const PicturePoint2 g = course_to_ideal(p, problem.course[static_cast<std::size_t>(i)]);
    r.at<double>(2 * i) = s.x * scale - g.x;
    r.at<double>(2 * i + 1) = s.y * scale - g.y;
  }
  return r;
}

cv::Mat jacobian(const Problem& problem, const Params& p, int unknowns) {
  const cv::Mat r0 = residuals(problem, p);
  cv::Mat j(r0.rows, unknowns, CV_64F);
  for (int k = 0; k < unknowns; ++k) {
    Params q = p;
    // Forward-difference step relative to the parameter's size, never below 1e-7.
    const double step = 1e-7 * std::max(1.0, std::abs(p[k]));
    q[k] += step;
    cv::Mat column = (residuals(problem, q) - r0) / step;
    column.copyTo(j.col(k));
  }
  return j;
}

double cost(const cv::Mat& r) {
  return r.dot(r);
}

// Levenberg-Marquardt over the first `unknowns` parameters (8: k stays 0; 9: with k).
Params solve(const Problem& problem, Params p, int unknowns) {
  double lambda = 1e-3;
  double current = cost(residuals(problem, p));
  for (int iteration = 0; iteration < 100; ++iteration) {
    const cv::Mat j = jacobian(problem, p, unknowns);
    const cv::Mat r = residuals(problem, p);
    const cv::Mat jtj = j.t() * j;
    const cv::Mat jtr = j.t() * r;
    bool improved = false;
    for (int attempt = 0; attempt < 10 && !improved; ++attempt) {
      cv::Mat damped = jtj.clone();
      // Marquardt damping scales the diagonal by 1 + lambda rather than adding lambda.
      for (int k = 0; k < unknowns; ++k) damped.at<double>(k, k) *= 1 + lambda;
      cv::Mat step;
      // A matrix Cholesky cannot factor raises the damping and tries again.
      if (!cv::solve(damped, -jtr, step, cv::DECOMP_CHOLESKY)) {
        lambda *= 10;
        continue;
      }
      Params q = p;
      for (int k = 0; k < unknowns; ++k) q[k] += step.at<double>(k);
      const double next = cost(residuals(problem, q));
      if (next < current) {
        const double gain = current - next;
        p = q;
        current = next;
        lambda = std::max(lambda / 10, 1e-12);
        improved = true;
        // An improvement below about 1e-14 of the cost counts as converged.
        if (gain < 1e-14 * (1 + current)) return p;
      } else {
        lambda *= 10;
      }
    }
    // Ten rejected attempts in a row end the search.
    if (!improved) break;
  }
  return p;
}

Coefficients coefficients_of(const Params& p, const PictureFrame& frame, const CourseScale& s) {
  // g maps normalised course to normalised picture; its inverse, between the two scalings, maps
  // frame-unit picture points to course metres.
  const cv::Matx33d g(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 1);
  const cv::Matx33d to_normal(1 / frame.unit_x, 0, -frame.centre_x / frame.unit_x, 0,
                              1 / frame.unit_y, -frame.centre_y / frame.unit_y, 0, 0, 1);
  const cv::Matx33d to_course(s.sx, 0, s.mx, 0, s.sy, s.my, 0, 0, 1);
  cv::Matx33d m = to_course * g.inv() * to_normal;
  // Rescales so the matrix's last entry is 1.
  m *= 1.0 / m(2, 2);
  Coefficients c;
  c[1] = m(0, 2), c[2] = m(0, 0), c[3] = m(0, 1);
  c[6] = m(1, 2), c[7] = m(1, 0), c[8] = m(1, 1);
  c[4] = m(2, 0), c[5] = m(2, 1);
  return c;
}

double rms(const std::vector<BuoyResidual>& residuals) {
  if (residuals.empty()) return 0;
  double sum = 0;
  for (const BuoyResidual& r : residuals)
    sum += r.picture.x * r.picture.x + r.picture.y * r.picture.y;
  return std::sqrt(sum / static_cast<double>(residuals.size()));
}

}  // namespace

std::vector<BuoyResidual> buoy_residuals(const std::vector<BuoyObservation>& buoys,
                                         const Coefficients& coefficients,
                                         const PictureCorrection& correction) {
  std::vector<BuoyResidual> out;
  for (const BuoyObservation& b : buoys) {
    BuoyResidual r;
    const auto where =
        corrected_course_to_picture(coefficients, correction, b.course_x, b.course_y);
    const auto course = corrected_picture_to_course(coefficients, correction, b.seen);
    if (where) r.picture = {b.seen.x - where->x, b.seen.y - where->y};
    if (course) r.course_x = course->x - b.course_x, r.course_y = course->y - b.course_y;
    // A buoy the mapping cannot carry one way or the other gets a NaN picture residual.
    if (!where || !course) r.picture = {NAN, NAN};
    out.push_back(r);
  }
  return out;
}

LensFit fit_lens(const std::vector<BuoyObservation>& buoys, const PictureFrame& frame,
                 LensFitOptions options) {
  LensFit fit;
  const int n = static_cast<int>(buoys.size());
  // A homography has eight unknowns and each buoy gives two equations, so four buoys are the
  // least.
  if (n < 4) {
    fit.reason = "too few buoys found to determine the lens";
    return fit;
  }
  CourseScale scale;
  for (const BuoyObservation& b : buoys) scale.mx += b.course_x / n, scale.my += b.course_y / n;
  double vx = 0, vy = 0;
  for (const BuoyObservation& b : buoys) {
    vx += (b.course_x - scale.mx) * (b.course_x - scale.mx) / n;
    vy += (b.course_y - scale.my) * (b.course_y - scale.my) / n;
  }
  scale.sx = std::sqrt(vx) > 0 ? std::sqrt(vx) : 1;
  scale.sy = std::sqrt(vy) > 0 ? std::sqrt(vy) : 1;
  Problem problem;
  std::vector<cv::Point2d> from, to;
  for (const BuoyObservation& b : buoys) {
    problem.seen.push_back(frame.to_normal(b.seen));
    problem.course.push_back(
        {(b.course_x - scale.mx) / scale.sx, (b.course_y - scale.my) / scale.sy});
    from.emplace_back(problem.course.back().x, problem.course.back().y);
    to.emplace_back(problem.seen.back().x, problem.seen.back().y);
  }
  // Method 0 fits by least squares over all points, with no outlier rejection.
  const cv::Mat h = cv::findHomography(from, to, 0);
  if (h.empty() || std::abs(h.at<double>(2, 2)) < 1e-12) {
    fit.reason = "the buoys found do not fix the course on the picture";
    return fit;
  }
  Params start;
  // Divided by h22 so the ninth homography entry is 1, matching course_to_ideal.
  for (int k = 0; k < 8; ++k) start[k] = h.at<double>(k / 3, k % 3) / h.at<double>(2, 2);
  start[8] = 0;

  const Params plain = solve(problem, start, 8);
  const Coefficients plain_c = coefficients_of(plain, frame, scale);
  PictureCorrection no_lens{frame, {}, {}};
  fit.residuals_without_lens = buoy_residuals(buoys, plain_c, no_lens);
  fit.rms_without_lens = rms(fit.residuals_without_lens);
  fit.coefficients = plain_c;

  // The lens-free mapping and residuals stay in the result even when k cannot be fitted.
  if (n < options.fewest_buoys) {
    fit.reason = "too few buoys found to determine the lens (" +
                 std::to_string(options.fewest_buoys) + " needed)";
    return fit;
  }
  const Params bent = solve(problem, plain, 9);
  const cv::Mat j = jacobian(problem, bent, 9);
  const cv::Mat r = residuals(problem, bent);
  // Two equations per buoy less nine unknowns; with the default six buoys, 3.
  const double dof = 2.0 * n - 9;
  // The variance is floored at least_point_error squared, e.g. 3e-4 gives 9e-8, so a near-perfect
  // fit cannot claim an overly certain k.
  const double variance =
      std::max(cost(r) / dof, options.least_point_error * options.least_point_error);
  // The SVD pseudo-inverse tolerates a near-singular JᵀJ; k's variance is entry (8, 8).
  const cv::Mat covariance = (j.t() * j).inv(cv::DECOMP_SVD) * variance;
  const double k_error = std::sqrt(std::max(0.0, covariance.at<double>(8, 8)));
  // Written negated so that a NaN k_error is refused as well.
  if (!(k_error <= options.largest_k_error) || !std::isfinite(bent[8])) {
    fit.k_error = k_error;
    fit.reason =
        "the buoys found cannot tell the lens from the view: their rows run nearly through the "
        "picture's centre";
    return fit;
  }
  fit.determinable = true;
  fit.k = bent[8];
  fit.k_error = k_error;
  fit.coefficients = coefficients_of(bent, frame, scale);
  // The residuals with the lens use the fitted k in the correction.
  fit.residuals_with_lens = buoy_residuals(buoys, fit.coefficients, {frame, {fit.k}, {}});
  fit.rms_with_lens = rms(fit.residuals_with_lens);
  return fit;
}

}  // namespace pathvane::vision
