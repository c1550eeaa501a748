#pragma once
// An operator's hand on the measurement screen: moves the measurement line with left and
// right arrow-key events, as a person holding the key would, on a simulated clock so that
// the distance moved does not depend on how fast the machine is.
#include <cstdint>

namespace pathvane {
class MeasureScreen;
}

namespace pathvane::testing {

class ArrowKeyOperator {
 public:
  // Gives the screen this operator's clock for as long as the operator lives.
  // An operator who places every line by hand works with the screen's suggestions off:
  // where the line starts (a suggestion may or may not have come yet) would otherwise
  // change where the whole-pixel steps end. keep_suggestions leaves them as they are.
  explicit ArrowKeyOperator(MeasureScreen& screen, bool keep_suggestions = false);
  ~ArrowKeyOperator();
  ArrowKeyOperator(const ArrowKeyOperator&) = delete;
  ArrowKeyOperator& operator=(const ArrowKeyOperator&) = delete;

  // Where the measurement line stands (twips).
  double line_x() const;

  // Holds the arrow key towards target_x_twips just long enough for the line to end as
  // near to it as its 15-twip steps allow, and returns the line's new x. The screen is
  // made the active window first: the keys move the line only there.
  double move_line_to(double target_x_twips);
  // The same, then taps with Shift until the line is as near as eighths of a pixel
  // (1.875 twips) allow.
  double move_line_finely_to(double target_x_twips);

  // The key presses made so far (a held key counts once, each Shift tap once).
  int key_presses() const { return presses_; }

 private:
  void activate();

  MeasureScreen& screen_;
  std::int64_t now_ms_ = 1'000'000;
  int presses_ = 0;
};

}  // namespace pathvane::testing
