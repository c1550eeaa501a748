#include "media/frame_index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace pathvane {
namespace {

bool holds_picture(const PacketEntry& p) {
  return p.size > 0;
}

// A cut end: at least this many steady gaps, then longer ones among the last few only.
constexpr std::size_t kSteadyBeforeCut = 4;
constexpr std::size_t kLostAtCut = 3;

// The packets whose picture decodes as it should. A packet is damaged when its data could
// not be read, or when its data ends in zeros right before a packet that could not be
// read (the damaged stretch began inside it). Unless every picture stands alone, a damaged
// picture spoils every picture decoded after it up to the next sound keyframe, and the
// B-pictures right after that keyframe, which still refer to the pictures before it.
std::vector<bool> intact_packets(const std::vector<PacketEntry>& packets, const StreamFacts& facts) {
  const std::size_t count = packets.size();
  std::vector<bool> bad(count, false);
  std::optional<std::size_t> next_picture;
  for (std::size_t i = count; i-- > 0;) {
    if (!holds_picture(packets[i])) continue;
    const PacketEntry& p = packets[i];
    bad[i] = !p.readable ||
             (p.zero_tail && next_picture && !packets[*next_picture].readable);
    next_picture = i;
  }
  std::vector<bool> intact(count, true);
  for (std::size_t i = 0; i < count; ++i) intact[i] = !bad[i];
  if (facts.intra_only) return intact;

  bool spoiled = false;     // the pictures referred to may be damaged
  bool leading_b = false;   // B-pictures after a sound keyframe that follows damage
  std::optional<std::size_t> held;  // reordering: the reference picture not yet shown
  for (std::size_t i = 0; i < count; ++i) {
    const PacketEntry& p = packets[i];
    if (!holds_picture(p)) continue;
    const bool b_picture = p.picture == PictureKind::Bidirectional;
    if (p.key && !bad[i]) {
      leading_b = spoiled && facts.reorders;
      spoiled = false;
    } else if (!b_picture) {
      leading_b = false;
    }
    if (bad[i]) {
      // A lost picture of unknown kind may or may not have shown the held reference
      // before it: the frame at which that reference is shown is no longer certain.
      if (facts.reorders && p.picture == PictureKind::Unknown && held) intact[*held] = false;
      spoiled = true;
    }
    if (spoiled || (leading_b && b_picture)) intact[i] = false;
    if (!b_picture) held = i;
  }
  return intact;
}

// AVI: the k-th picture shown takes the k-th chunk time. Pictures are shown in the order
// stored, or, when the codec reorders, a reference picture once the next reference has
// been decoded and a B-picture at once.
bool number_avi(const std::vector<PacketEntry>& packets, const std::vector<std::size_t>& pictures,
                const StreamFacts& facts, std::vector<std::size_t>& display,
                std::vector<long long>& slot) {
  display.clear();
  if (facts.reorders) {
    std::optional<std::size_t> held;
    for (std::size_t i : pictures) {
      if (packets[i].picture == PictureKind::Bidirectional) {
        display.push_back(i);
      } else {
        if (held) display.push_back(*held);
        held = i;
      }
    }
    if (held) display.push_back(*held);
  } else {
    display = pictures;
  }
  std::vector<std::int64_t> chunk;
  chunk.reserve(pictures.size());
  for (std::size_t i : pictures) {
    chunk.push_back(packets[i].dts != kNoTime ? packets[i].dts : static_cast<std::int64_t>(i));
  }
  std::sort(chunk.begin(), chunk.end());
  const std::int64_t first = chunk.front();
  for (std::size_t k = 0; k < display.size(); ++k) {
    std::int64_t at = 0;
    if (__builtin_sub_overflow(chunk[k], first, &at)) return false;
    slot[display[k]] = at;
  }
  return true;
}

// Other containers: pictures in presentation order. A steady stream numbers them one
// after another; a stream whose picture spacing varies numbers them by time at the
// average rate. Without timestamps the pictures are shown in the order stored.
//
// A steady stream whose last few pictures come after longer gaps was cut off inside a
// keyframe interval (the B-pictures stored after the last reference picture are lost):
// it ends before the first such gap, and `cut_after` tells the last frame kept.
bool number_by_time(const std::vector<PacketEntry>& packets,
                    const std::vector<std::size_t>& pictures, const StreamFacts& facts,
                    std::vector<std::size_t>& display, std::vector<long long>& slot,
                    bool& variable_rate, long long& cut_after) {
  auto time_of = [&](std::size_t i) {
    return packets[i].pts != kNoTime ? packets[i].pts : packets[i].dts;
  };
  display = pictures;
  const bool timed = std::none_of(pictures.begin(), pictures.end(),
                                  [&](std::size_t i) { return time_of(i) == kNoTime; });
  if (timed) {
    std::stable_sort(display.begin(), display.end(),
                     [&](std::size_t a, std::size_t b) { return time_of(a) < time_of(b); });
  }
  std::vector<std::int64_t> gaps;
  for (std::size_t k = 1; timed && k < display.size(); ++k) {
    std::int64_t gap = 0;
    if (__builtin_sub_overflow(time_of(display[k]), time_of(display[k - 1]), &gap)) gap = -1;
    gaps.push_back(gap);
  }
  variable_rate = false;
  if (!gaps.empty()) {
    std::vector<std::int64_t> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    const double median = static_cast<double>(sorted[sorted.size() / 2]);
    const auto irregular = [&](std::int64_t gap) {
      return median <= 0 || std::fabs(static_cast<double>(gap) - median) > 0.25 * median;
    };
    variable_rate = std::any_of(gaps.begin(), gaps.end(), irregular);
    // Irregular only in the last gaps, and only longer: pictures lost at a cut end.
    const std::size_t first_odd = static_cast<std::size_t>(
        std::find_if(gaps.begin(), gaps.end(), irregular) - gaps.begin());
    const bool cut_end =
        variable_rate && median > 0 && first_odd >= kSteadyBeforeCut &&
        first_odd + kLostAtCut >= gaps.size() &&
        std::all_of(gaps.begin() + static_cast<std::ptrdiff_t>(first_odd), gaps.end(),
                    [&](std::int64_t gap) { return !irregular(gap) || gap > median; });
    if (cut_end) {
      variable_rate = false;
      for (std::size_t k = first_odd + 1; k < display.size(); ++k) slot[display[k]] = -1;
      display.resize(first_odd + 1);
      cut_after = static_cast<long long>(first_odd);
    }
  }
  if (!variable_rate) {
    for (std::size_t k = 0; k < display.size(); ++k) slot[display[k]] = static_cast<long long>(k);
    return true;
  }
  if (facts.time_base_num <= 0 || facts.time_base_den <= 0) return false;
  const double per_tick = static_cast<double>(facts.time_base_num) /
                          static_cast<double>(facts.time_base_den) * facts.rate;
  const double first = static_cast<double>(time_of(display.front()));
  for (std::size_t i : display) {
    const double t = (static_cast<double>(time_of(i)) - first) * per_tick;
    if (!std::isfinite(t) || t < 0 || t > static_cast<double>(kMaxFrames)) return false;
    slot[i] = std::llround(t);
  }
  return true;
}

// Outside AVI, the pictures that carry the timestamp of another picture: two pictures at
// one time would share one frame number, the one shown under the number of the other.
long long pictures_sharing_times(const std::vector<PacketEntry>& packets,
                                 const std::vector<std::size_t>& pictures) {
  std::vector<std::int64_t> times;
  times.reserve(pictures.size());
  for (std::size_t i : pictures) {
    const std::int64_t t = packets[i].pts != kNoTime ? packets[i].pts : packets[i].dts;
    if (t != kNoTime) times.push_back(t);
  }
  std::sort(times.begin(), times.end());
  long long shared = 0;
  for (std::size_t k = 1; k < times.size(); ++k) shared += times[k] == times[k - 1] ? 1 : 0;
  return shared;
}

std::vector<FrameRange> ranges_where(long long frames, const std::vector<bool>& flagged) {
  std::vector<FrameRange> ranges;
  for (long long n = 0; n < frames; ++n) {
    if (!flagged[static_cast<std::size_t>(n)]) continue;
    if (!ranges.empty() && ranges.back().last == n - 1) {
      ranges.back().last = n;
    } else {
      ranges.push_back({n, n});
    }
  }
  return ranges;
}

void add_sentence(std::string& note, const std::string& sentence) {
  if (!note.empty()) note += ' ';
  note += sentence;
}

}  // namespace

std::string describe_frames(const std::vector<FrameRange>& ranges, std::size_t most) {
  std::string text;
  const std::size_t shown = std::min(ranges.size(), std::max<std::size_t>(most, 1));
  for (std::size_t k = 0; k < shown; ++k) {
    if (k > 0) text += k + 1 == ranges.size() ? " and " : ", ";
    text += std::to_string(ranges[k].first);
    if (ranges[k].last != ranges[k].first) {
      text += '-';
      text += std::to_string(ranges[k].last);
    }
  }
  if (shown < ranges.size()) {
    const std::size_t more = ranges.size() - shown;
    text += " and ";
    text += std::to_string(more);
    text += more == 1 ? " more stretch" : " more stretches";
  }
  return text;
}

FrameIndex index_frames(const std::vector<PacketEntry>& packets, const StreamFacts& facts) {
  FrameIndex index;
  std::vector<std::size_t> pictures;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (holds_picture(packets[i])) pictures.push_back(i);
  }
  if (pictures.empty()) {
    index.problem = IndexProblem::NoPictures;
    return index;
  }
  if (!facts.avi) {
    index.shared_times = pictures_sharing_times(packets, pictures);
    if (index.shared_times > 0) {
      index.problem = IndexProblem::SharedTimes;
      return index;
    }
  }
  index.slot.assign(packets.size(), -1);
  std::vector<std::size_t> display;
  long long cut_after = -1;
  const bool timed = facts.avi ? number_avi(packets, pictures, facts, display, index.slot)
                               : number_by_time(packets, pictures, facts, display, index.slot,
                                                index.variable_rate, cut_after);
  long long last_slot = 0;
  for (long long s : index.slot) last_slot = std::max(last_slot, s);
  // A stream that claims far more frame times than it has pictures is not followed.
  const long long most =
      std::min<long long>(kMaxFrames, 64LL * static_cast<long long>(pictures.size()) + 1000);
  if (!timed || last_slot >= most) {
    index.problem = IndexProblem::BadTiming;
    return index;
  }
  index.frames = last_slot + 1;
  index.intact = intact_packets(packets, facts);

  // Frame N shows the latest picture (in presentation order) first shown at or before N.
  std::vector<long long> first_shown(static_cast<std::size_t>(index.frames), -1);
  for (std::size_t i : display) {
    first_shown[static_cast<std::size_t>(index.slot[i])] = static_cast<long long>(i);
  }
  index.shown.assign(static_cast<std::size_t>(index.frames), display.front());
  std::size_t current = display.front();
  std::vector<bool> missing(static_cast<std::size_t>(index.frames), false);
  bool any_intact = false;
  for (long long n = 0; n < index.frames; ++n) {
    const long long first = first_shown[static_cast<std::size_t>(n)];
    if (first >= 0) current = static_cast<std::size_t>(first);
    index.shown[static_cast<std::size_t>(n)] = current;
    missing[static_cast<std::size_t>(n)] = !index.intact[current];
    any_intact = any_intact || index.intact[current];
  }
  if (!any_intact) {
    index.problem = IndexProblem::NothingReadable;
    return index;
  }
  index.damaged = ranges_where(index.frames, missing);

  if (index.variable_rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", facts.rate);
    add_sentence(index.note,
                 "The video has a variable frame rate; its frame numbers follow the average "
                 "rate of " +
                     std::string(text) + " frames per second.");
  }
  if (!index.damaged.empty()) {
    const bool one = index.damaged.size() == 1 && index.damaged[0].first == index.damaged[0].last;
    add_sentence(index.note, std::string("The video file is damaged: ") +
                                 (one ? "frame " : "frames ") + describe_frames(index.damaged) +
                                 " cannot be read.");
  }
  if (cut_after >= 0) {
    add_sentence(index.note, "The video file ends early (it may have been cut short): the "
                             "pictures after frame " +
                                 std::to_string(cut_after) + " are lost.");
  }
  if (facts.avi && facts.announced_frames > index.frames) {
    add_sentence(index.note, "The video file announces " + std::to_string(facts.announced_frames) +
                                 " frames but holds pictures up to frame " +
                                 std::to_string(index.frames - 1) + " only; it may be incomplete.");
  }
  return index;
}

}  // namespace pathvane
