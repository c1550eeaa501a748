/*
 * Reads command strings into PlayerCommand and carries them out on a PlayerWidget.
 * read_player_command lower-cases the text and collapses its blanks, then tries fixed word
 * patterns in order. answer_player_command maps each kind to a player call or a status, and turns
 * a failed landing or play into "error: " followed by the player's last error.
 */
#include "platform/player_commands.h"

#include <QStringList>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "platform/player_widget.h"

namespace pathvane {
namespace {

// A frame number from command text: a plain decimal number, fractions kept.
bool parse_frame(const QString& text, double& value) {
  bool ok = false;
  value = text.toDouble(&ok);
  return ok && std::isfinite(value);
}

}  // namespace

long long nearest_frame(double value) {
  // Written as !(value > 0) so that NaN, zero and negatives all give frame 0.
  if (!(value > 0)) return 0;
  // Halves round up: 2.5 gives 3, and 0.4 gives 0.
  const double rounded = std::floor(value + 0.5);
  // 2^63: the first value a long long cannot hold.
  constexpr double kBeyond = 9223372036854775808.0;
  // Values from 2^63 upwards would overflow the cast, so they give LLONG_MAX instead.
  return rounded >= kBeyond ? LLONG_MAX : static_cast<long long>(rounded);
}

PlayerCommand read_player_command(const QString& text) {
  using Kind = PlayerCommand::Kind;
  const QStringList words = text.simplified().toLower().split(' ', Qt::SkipEmptyParts);
  // The words match expected, "#" standing for any word.
  auto is = [&](std::initializer_list<const char*> expected) {
    // Word counts must match exactly, so "stop now" is not a stop.
    if (words.size() != static_cast<qsizetype>(expected.size())) return false;
    int i = 0;
    for (const char* word : expected) {
      if (word[0] != '#' && words[i] != word) return false;
      ++i;
    }
    return true;
  };
  PlayerCommand command;
  if (is({"status", "mode"})) {
    command.kind = Kind::StatusMode;
  } else if (is({"status", "position"})) {
    command.kind = Kind::StatusPosition;
  } else if (is({"status", "length"})) {
    command.kind = Kind::StatusLength;
  } else if (words.size() >= 2 && words[0] == "status" && words[1] != "mode") {
    command.kind = Kind::StatusOther;
  } else if (is({"stop"})) {
    command.kind = Kind::Stop;
  } else if (is({"play"})) {
    command.kind = Kind::Play;
  } else if (is({"seek", "to", "#"})) {
    // For example, "seek to 12.6" keeps 12.6; rounding to a frame happens only when the command is
    // answered.
    command.kind = parse_frame(words[2], command.to) ? Kind::Seek : Kind::NotANumber;
  } else if (is({"play", "from", "#", "to", "#"}) || is({"play", "from", "#", "to", "#", "wait"})) {
    // Only the six-word pattern, the one ending in "wait", sets wait.
    command.wait = words.size() == 6;
    command.kind = parse_frame(words[2], command.from) && parse_frame(words[4], command.to)
                       ? Kind::PlayFromTo
                       : Kind::NotANumber;
  }
  return command;
}

QString answer_player_command(PlayerWidget& player, const QString& text) {
  using Kind = PlayerCommand::Kind;
  const PlayerCommand c = read_player_command(text);
  // Any mode other than NotReady counts as having a video open.
  const bool open = player.mode() != PlayerMode::NotReady;
  const QString no_video = "error: no video is open";
  const auto done = [&player](bool landed) {
    return landed ? QString() : "error: " + player.last_error();
  };
  switch (c.kind) {
    case Kind::StatusMode:
      switch (player.mode()) {
        case PlayerMode::NotReady:
          return "not ready";
        case PlayerMode::Stopped:
          return "stopped";
        case PlayerMode::Playing:
          return "playing";
      }
      // A mode not listed falls through to the unknown-command answer.
      break;
    case Kind::StatusPosition:
      return open ? QString::number(player.position()) : no_video;
    case Kind::StatusLength:
      return open ? QString::number(player.frame_count()) : no_video;
    case Kind::StatusOther:
      return open ? "error: unknown command" : no_video;
    case Kind::Stop:
      // stop and play are carried out and answered "" whether or not a video is open.
      player.stop();
      return "";
    case Kind::Play:
      player.Play();
      return "";
    case Kind::NotANumber:
      // This answer is given even when no video is open.
      return "error: the frame number is not a number";
    case Kind::Seek:
      return open ? done(player.land_on(nearest_frame(c.to))) : no_video;
    case Kind::PlayFromTo:
      if (!open) return no_video;
      if (c.wait) return done(player.land_on(nearest_frame(c.to)));
      return done(player.play(nearest_frame(c.from), nearest_frame(c.to)));
    case Kind::Unknown:
      break;
  }
  // Unknown, and a status mode outside the listed ones, end here.
  return "error: unknown command";
}

}  // namespace pathvane
