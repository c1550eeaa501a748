// Seeking to a keyframe and decoding forward to the frame asked for.
#include "media/video_decoder_impl.h"

#include <algorithm>

namespace pathvane {
namespace {

// A forward jump over fewer packets than this decodes on without seeking.
constexpr std::size_t kForwardWindow = 16;

}  // namespace

// The next packet of the video stream from the file, and its index in `packets` (kStray
// for one that is not in the AVI index).
bool VideoDecoder::Impl::read_packet(AVPacket* into, std::size_t& index) {
  for (;;) {
    const int r = av_read_frame(format.get(), into);
    if (r < 0) {  // the end of the file, or it cannot be read further
      note_read_end(r);
      return false;
    }
    if (into->stream_index != stream_index) {
      av_packet_unref(into);
      continue;
    }
    ++counters.packets_read;
    auto found = into->pos >= 0 ? index_by_pos.find(into->pos - pos_offset) : index_by_pos.end();
    if (found != index_by_pos.end() && found->second != kShared) {
      index = found->second;
    } else {
      index = by_avi_index ? kStray : next_read;
    }
    if (index != kStray) next_read = index + 1;
    return true;
  }
}

// Why the file gave no more packets, when that is not its end as opening found it: an
// error of the system, or the end of the file while pictures read on opening remain.
void VideoDecoder::Impl::note_read_end(int code) {
  if (is_system_error(code)) {
    read_failure = av::error_text(code);
    return;
  }
  for (std::size_t i = next_read; i < packets.size(); ++i) {
    if (packets[i].readable && packets[i].size > 0) {
      read_failure = code == AVERROR_EOF ? "it has become shorter since it was opened"
                                         : av::error_text(code);
      return;
    }
  }
}

// Puts the next packet of the file that the decoder is to see into `packet`, stamped with
// the frame at which its picture is first shown. Passed over: empty packets (an empty
// packet would tell the decoder that the stream ends), strays, and for pictures that
// stand alone those before the wanted frame. False at the end of the file.
bool VideoDecoder::Impl::next_file_packet() {
  for (;;) {
    std::size_t index = 0;
    if (pending) {
      av_packet_move_ref(packet.get(), pending.get());
      pending.reset();
      index = pending_index;
    } else if (end_of_file || !read_packet(packet.get(), index)) {
      end_of_file = true;
      return false;
    }
    long long slot = last_output + 1;
    if (index < packets.size()) slot = frames.slot[index];
    if (index == kStray || packet->size <= 0 || slot < 0 || slot < skip_below) {
      av_packet_unref(packet.get());
      continue;
    }
    packet->pts = slot;
    packet->dts = AV_NOPTS_VALUE;
    return true;
  }
}

// Puts the next packet for the decoder into `to_decode`, through the bitstream filter
// where there is one. False when the stream has ended.
bool VideoDecoder::Impl::next_input() {
  if (!bsf) {
    if (!next_file_packet()) return false;
    av_packet_move_ref(to_decode.get(), packet.get());
    return true;
  }
  for (;;) {
    const int r = av_bsf_receive_packet(bsf.get(), to_decode.get());
    if (r == 0) return true;
    if (r == AVERROR_EOF) return false;
    if (r != AVERROR(EAGAIN)) ++counters.packets_refused;  // the packet it had is lost
    // The filter wants more: the next packet, or word that the stream ends.
    if (next_file_packet()) {
      const int sent = av_bsf_send_packet(bsf.get(), packet.get());
      if (sent < 0) {
        // Refused (EAGAIN cannot happen: its output was all taken): skipped.
        ++counters.packets_refused;
        av_packet_unref(packet.get());
      }
    } else if (filter_ended) {
      return false;
    } else {
      filter_ended = true;
      if (av_bsf_send_packet(bsf.get(), nullptr) < 0) return false;
    }
  }
}

// Gives the decoder its next packet, or word that the stream ends. Busy when it must
// first give out pictures (the packet is kept for the next call); Done when it has had
// everything.
VideoDecoder::Impl::Fed VideoDecoder::Impl::feed() {
  if (drained) return Fed::Done;
  if (!waiting) {
    if (!next_input()) {
      const int r = avcodec_send_packet(codec.get(), nullptr);
      drained = true;
      // EOF: it was told before. Anything else leaves no pictures to wait for.
      return r == 0 || r == AVERROR_EOF ? Fed::Sent : Fed::Done;
    }
    waiting = true;
  }
  const int r = avcodec_send_packet(codec.get(), to_decode.get());
  if (r == AVERROR(EAGAIN)) return Fed::Busy;
  waiting = false;
  av_packet_unref(to_decode.get());
  if (r == AVERROR_EOF) {
    drained = true;
    return Fed::Done;
  }
  if (r < 0) ++counters.packets_refused;  // a damaged packet: skipped, decoding goes on
  return Fed::Sent;
}

// The next picture out of the decoder, kept in `frame`; false at the end of the stream.
bool VideoDecoder::Impl::next_frame(long long& slot) {
  int refused = 0;
  for (;;) {
    const int r = avcodec_receive_frame(codec.get(), frame.get());
    if (r == 0) {
      ++counters.frames_decoded;
      slot = frame->pts != AV_NOPTS_VALUE ? frame->pts : last_output + 1;
      last_output = std::max(last_output, slot);
      if (slot >= accept_from) cache.put(slot, *frame);
      return true;
    }
    if (r == AVERROR_EOF) return false;
    const bool wants_input = r == AVERROR(EAGAIN);
    if (!wants_input) {
      // A picture the decoder could not make (damaged data): skipped, decoding goes on.
      ++counters.packets_refused;
      if (++refused > 64) return false;
    }
    const Fed fed = feed();
    if (fed == Fed::Done) return false;
    // Neither taking a packet nor giving a picture: the decoder is stuck.
    if (fed == Fed::Busy && wants_input) return false;
  }
}

// Positions the file so that the next packet decoded is a keyframe from which the
// picture of `slot` (packet target_index) can be decoded.
bool VideoDecoder::Impl::seek_to_key(std::size_t target_index, long long slot, int earlier,
                                     std::size_t& key_index) {
  // The latest keyframe at or before the target whose own picture is not shown later;
  // `earlier` keyframes before that one when a first try came out past the target.
  std::size_t k = target_index;
  while (k > 0 && !(keyframe(k) && frames.slot[k] <= slot)) --k;
  for (; earlier > 0 && k > 0; --earlier) {
    do {
      --k;
    } while (k > 0 && !keyframe(k));
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const PacketEntry& key = packets[k];
    // Demuxers place a seek by presentation time where they know it; landing early is
    // harmless (the packets before the keyframe are read, not decoded).
    const int64_t ts = key.pts != kNoTime ? key.pts : key.dts;
    ++counters.seeks;
    avcodec_flush_buffers(codec.get());
    if (bsf) av_bsf_flush(bsf.get());
    pending.reset();
    av_packet_unref(to_decode.get());
    waiting = false;
    end_of_file = false;
    filter_ended = false;
    drained = false;
    bool placed = false;
    if (ts != kNoTime) {
      placed = av_seek_frame(format.get(), stream_index, ts, AVSEEK_FLAG_BACKWARD) >= 0;
    } else if (key.pos >= 0) {
      placed = av_seek_frame(format.get(), stream_index, key.pos, AVSEEK_FLAG_BYTE) >= 0;
    }
    if (!placed && k == 0) {
      const int64_t start = ts != kNoTime ? ts : 0;
      placed = avformat_seek_file(format.get(), stream_index, INT64_MIN, start, start, 0) >= 0;
    }
    std::size_t index = 0;
    if (placed) {
      // Read forward to the keyframe; packets before it are not decoded.
      av::PacketPtr read(av_packet_alloc());
      bool found = false;
      while (read && read_packet(read.get(), index)) {
        if (index == k) {
          found = true;
          break;
        }
        av_packet_unref(read.get());
        if (index != kStray && index > k) break;
      }
      if (found) {
        pending = std::move(read);
        pending_index = k;
        next_read = k + 1;
        key_index = k;
        return true;
      }
      if (index == kStray || index < k) return false;  // the keyframe was never reached
    }
    // The file landed after the keyframe: start from an earlier one.
    if (k == 0) return false;
    do {
      --k;
    } while (k > 0 && !keyframe(k));
  }
  return false;
}

const AVFrame* VideoDecoder::Impl::decode_slot(long long slot, std::string& error) {
  if (const AVFrame* hit = cache.find(slot)) return hit;
  const std::size_t target = frames.shown[static_cast<std::size_t>(slot)];
  // Continue the current stretch for a short jump forward, or when no keyframe lies
  // between here and the target.
  bool forward = positioned && slot > last_output;
  if (forward && target >= next_read + kForwardWindow) {
    for (std::size_t i = next_read + 1; i <= target && i < packets.size(); ++i) {
      if (keyframe(i) && frames.slot[i] <= slot) {
        forward = false;
        break;
      }
    }
  }
  skip_below = intra_only ? slot : -1;
  read_failure.clear();
  int seeks_tried = 0;
  for (int round = 0; round < 3; ++round) {
    DecodeProgress told;
    if (!forward) {
      std::size_t key = 0;
      positioned = false;
      last_output = -1;
      if (!seek_to_key(target, slot, seeks_tried++, key)) break;
      positioned = true;
      accept_from = frames.slot[key];
      told.needed = pictures_needed(key, accept_from - 1, target, slot);
    } else {
      // Pictures sent to the decoder but not out yet lie a little before next_read.
      const std::size_t back = std::min<std::size_t>(next_read, 64);
      told.needed = pictures_needed(next_read - back, last_output, target, slot);
    }
    long long got = -1;
    while (next_frame(got)) {
      told.decoded = std::min(told.decoded + 1, told.needed);
      if (progress) (*progress)(told);
      if (got == slot) return frame.get();
      if (got > slot) break;  // passed without showing it: start from an earlier keyframe
      if (cancelled && (*cancelled)()) {
        error = "Decoding frame " + std::to_string(slot) + " was cancelled.";
        return nullptr;  // still positioned: the stretch goes on from here
      }
    }
    if (const AVFrame* hit = cache.find(slot)) return hit;
    if (!read_failure.empty()) break;
    forward = false;
  }
  positioned = false;
  if (!read_failure.empty()) {
    error = "The video file \"" + bare_name(path) + "\" could not be read at frame " +
            std::to_string(slot) + ": " + read_failure + ".";
    return nullptr;
  }
  error = "Frame " + std::to_string(slot) + " of \"" + bare_name(path) + "\" cannot be decoded.";
  return nullptr;
}

// The pictures that come out of the decoder on the way to frame `slot` (packet `target`),
// decoding from packet `from` on, when the last picture out was shown at `after_slot`: one
// for a picture that stands alone, else every picture shown from after_slot + 1 to slot.
long long VideoDecoder::Impl::pictures_needed(std::size_t from, long long after_slot,
                                              std::size_t target, long long slot) const {
  if (intra_only) return 1;
  // A picture shown by `slot` is stored at most a reordering depth after the target.
  const std::size_t end = std::min(packets.size(), target + 64);
  long long needed = 0;
  for (std::size_t i = from; i < end; ++i) {
    if (frames.slot[i] > after_slot && frames.slot[i] <= slot) ++needed;
  }
  return std::max(1LL, needed);
}

}  // namespace pathvane
