#pragma once
// The state of one open video, shared by the files that do the decoder's jobs: opening
// (video_decoder.cpp), numbering the frames from the container's index
// (container_index.cpp) or from a scan of every packet (stream_scan.cpp), and seeking and
// decoding (frame_seeking.cpp). Private to src/media.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/av_handles.h"
#include "media/frame_cache.h"
#include "media/frame_index.h"
#include "media/picture_converter.h"
#include "media/picture_shape.h"
#include "media/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace pathvane {

inline constexpr std::size_t kShared = static_cast<std::size_t>(-1);  // several packets, one place
inline constexpr std::size_t kStray = static_cast<std::size_t>(-2);   // a packet not in the index

// The file's name without its folder, as messages show it.
std::string bare_name(const std::string& path);
// A libav result that is an error of the system (an errno: the disk, the file system, the
// memory), not libav's word on the file's contents or its end.
inline bool is_system_error(int code) { return code < 0 && code > -4096; }

struct VideoDecoder::Impl {
  // One entry of an AVI file's index, as read with the header.
  struct IndexEntry {
    int64_t pos = 0;  // of the chunk
    int64_t timestamp = 0;
    int64_t size = 0;
    bool key = false;
  };
  // What the decoder did with its last input.
  enum class Fed { Sent, Busy, Done };

  std::string path;
  DecoderOptions options;
  av::InputPtr format;
  av::CodecPtr codec;
  av::BsfPtr bsf;
  av::PacketPtr packet{av_packet_alloc()};
  av::PacketPtr to_decode{av_packet_alloc()};  // the next packet for the decoder
  av::FramePtr frame{av_frame_alloc()};
  AVStream* stream = nullptr;
  int stream_index = -1;
  bool avi = false;
  std::vector<std::vector<IndexEntry>> header_index;  // by stream, as the header gave it
  std::vector<IndexEntry> avi_index;                  // of the video stream

  // The video stream's packets in file order (for an AVI file with an index, one for
  // each index entry) and the frames they are shown at.
  std::vector<PacketEntry> packets;
  FrameIndex frames;
  std::unordered_map<int64_t, std::size_t> index_by_pos;
  int64_t pos_offset = 0;    // a packet's position less its entry's in index_by_pos
  bool by_avi_index = false;  // packets are the index entries; others are strays
  bool by_container_index = false;  // packets are the container's index, not read
  bool checked_packets = false;     // packets were read to check that table
  double rate = 0;
  std::string codec_label;
  PixelShape shape;
  int turn = 0;            // clockwise degrees to stand upright
  long long interval = 1;  // the longest keyframe interval, in pictures
  int thread_count = 1;
  std::string note;  // frames.note and what opening found about the picture's shape

  // Decoding position.
  bool positioned = false;     // the decoder continues a known stretch
  std::size_t next_read = 0;   // index of the next packet the file gives
  long long last_output = -1;  // slot of the last picture out of the decoder
  long long accept_from = 0;   // pictures before this slot lead in from an earlier stretch
  bool end_of_file = false;
  // Why the file stopped giving packets before its end during the current picture()
  // call; "" when it did not.
  std::string read_failure;
  bool filter_ended = false;  // the bitstream filter was told that the stream ends
  bool drained = false;       // the decoder was told that the stream ends
  bool waiting = false;       // to_decode holds a packet the decoder could not take yet
  av::PacketPtr pending;          // a packet read while positioning, not yet decoded
  std::size_t pending_index = 0;
  bool intra_only = false;    // every picture stands alone: jumps skip decoding
  long long skip_below = -1;  // intra-only: pictures before this slot need no decoding

  FrameCache cache;
  DecoderCounters counters;
  PictureConverter converter;
  // Asked between pictures during one picture() call that may be cancelled; else null.
  const std::function<bool()>* cancelled = nullptr;
  // Told after every picture during one picture() call that reports progress; else null.
  const std::function<void(const DecodeProgress&)>* progress = nullptr;

  bool open(std::string& error);
  void read_avi_index();
  bool scan(std::string& error);
  void map_positions();
  bool number_frames(bool cut_short, std::string& error);
  bool packets_from_container_index();
  bool packets_from_avi_index();
  bool agrees_with_entry(const AVPacket& read, const IndexEntry& entry, bool first);
  bool read_chunk_for_check(AVPacket* into);
  bool read_for_check(AVPacket* into);
  bool reopen_input();
  bool use_avi_index(const std::vector<PacketEntry>& read, const std::vector<bool>& matched);
  bool read_packet(AVPacket* into, std::size_t& index);
  void note_read_end(int code);
  bool next_file_packet();
  bool next_input();
  Fed feed();
  bool next_frame(long long& slot);
  bool seek_to_key(std::size_t target_index, long long slot, int earlier, std::size_t& key_index);
  const AVFrame* decode_slot(long long slot, std::string& error);
  long long pictures_needed(std::size_t from, long long after_slot, std::size_t target,
                            long long slot) const;
  void note_shape(const std::string& name);
  void choose_cache_budget();
  bool keyframe(std::size_t i) const {
    return packets[i].key && frames.intact[i] && frames.slot[i] >= 0;
  }
};

}  // namespace pathvane
