#pragma once
// The player's command strings, as the extra player controls send them: read into what
// they ask for, and answered by a player. The commands:
//   "play from A to B"        show A, play to B and stop there (A = B: show A and stay)
//   "play from A to B wait"   the same; returns only once frame B is decoded and painted
//   "status position"         the current frame number
//   "status length"           the number of frames
//   "status mode"             "stopped", "playing" or "not ready"
//   "seek to N", "stop", "play"
// Words are read whatever their case and the blanks between them. An unknown or malformed
// command changes nothing and is answered with a short error text.
#include <QString>

namespace pathvane {

class PlayerWidget;

// The frame number nearest value, halves up, as the player's typed calls take it: 0 for a
// value below one half or not a number, the largest number for one too large to hold. The
// command strings read their numbers with it.
long long nearest_frame(double value);

// One command string, read: what it asks for and its frame numbers (as typed, not yet
// made whole frames).
struct PlayerCommand {
  enum class Kind {
    Unknown,
    NotANumber,  // a landing or play whose frame number is no number
    StatusMode,
    StatusPosition,
    StatusLength,
    StatusOther,  // "status" and anything else: unknown, or no video open
    Stop,
    Play,
    Seek,        // to `to`
    PlayFromTo,  // from `from` to `to`, with or without `wait`
  };
  Kind kind = Kind::Unknown;
  double from = 0, to = 0;
  bool wait = false;
};

PlayerCommand read_player_command(const QString& text);

// Carries out the command on player and gives its answer: a status, "" when done, or a
// text starting "error: ".
QString answer_player_command(PlayerWidget& player, const QString& text);

}  // namespace pathvane
