#include "media/video_decoder.h"

#include "media/memory_budget.h"
#include "media/video_decoder_impl.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

namespace pathvane {
namespace {

// Most decoding threads: more gain nothing on a picture and cost memory.
constexpr int kMostThreads = 16;

// The display matrix the file gives for the stream, or null.
const int32_t* display_matrix(const AVStream* stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 30, 100)
  const AVPacketSideData* data =
      av_packet_side_data_get(stream->codecpar->coded_side_data,
                              stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  if (!data || data->size < static_cast<std::size_t>(9 * sizeof(int32_t))) return nullptr;
  return reinterpret_cast<const int32_t*>(data->data);
#else
  size_t size = 0;
  const uint8_t* data =
      av_stream_get_side_data(const_cast<AVStream*>(stream), AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return nullptr;
  return reinterpret_cast<const int32_t*>(data);
#endif
}

// How the decoder's threads serve a codec when the caller leaves their number to the
// decoder: what a landing and the steps after it cost on each, measured against one
// thread in the player benchmark (bare libav, two cores; processor time of the whole
// process, and wall time; the median of three runs). Frame threading costs H.264 2 % (480
// lines) to 21 % (1080 lines) more processor time, HEVC at 4K 24 %, MPEG-4 Part 2 9 %,
// with no steady gain in wall time; slice threading stays within 3 % of one thread. A
// codec not measured keeps both kinds.
struct Threading {
  int type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  bool one_thread = false;
};

Threading threading_for(AVCodecID codec) {
  switch (codec) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
      return {FF_THREAD_SLICE, false};
    case AV_CODEC_ID_MPEG4:
      return {FF_THREAD_SLICE, true};
    default:
      return {};
  }
}

}  // namespace

std::string bare_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool VideoDecoder::Impl::open(std::string& error) {
  const std::string name = bare_name(path);
  std::error_code ec;
  if (path.empty()) {
    error = "No video file was given.";
    return false;
  }
  if (!std::filesystem::exists(path, ec)) {
    error = "The video file \"" + name + "\" does not exist.";
    return false;
  }
  if (std::filesystem::is_directory(path, ec)) {
    error = "\"" + name + "\" is a folder, not a video file.";
    return false;
  }
  // A pipe or a device would be read without end, or wait for ever for a writer.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "\"" + name + "\" is not a regular file (a pipe or a device), not a video file.";
    return false;
  }
  if (std::filesystem::file_size(path, ec) == 0 && !ec) {
    error = "The video file \"" + name + "\" is empty.";
    return false;
  }
  if (!packet || !to_decode || !frame) {
    error = "Out of memory while opening \"" + name + "\".";
    return false;
  }

  AVFormatContext* raw = nullptr;
  int r = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (r < 0) {
    error = r == AVERROR(EACCES)
                ? "The video file \"" + name + "\" cannot be read (no permission)."
                : "The file \"" + name + "\" is not a video this program can read.";
    return false;
  }
  format.reset(raw);
  avi = std::string(format->iformat->name).find("avi") != std::string::npos;
  // Before anything is read: reading adds entries of its own to an index.
  if (avi) read_avi_index();
  r = avformat_find_stream_info(format.get(), nullptr);
  if (r < 0) {
    error = "The file \"" + name + "\" is not a video this program can read.";
    return false;
  }
  r = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (r < 0) {
    error = "The file \"" + name + "\" holds no pictures (it may be sound only).";
    return false;
  }
  stream_index = r;
  stream = format->streams[r];
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVCodecParameters* par = stream->codecpar;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par->codec_id);
  if (descriptor) {
    codec_label = descriptor->name;
  } else {
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(tag, par->codec_tag);
    codec_label = tag;
  }
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  if (!decoder) {
    error =
        "The video in \"" + name + "\" uses the codec " + codec_label + ", which is not supported.";
    return false;
  }
  if (par->width <= 0 || par->height <= 0) {
    error = "The video in \"" + name + "\" gives no picture size (" +
            std::to_string(std::max(0, par->width)) + " x " + std::to_string(std::max(0, par->height)) +
            "), so it cannot be shown.";
    return false;
  }
  if (par->width > kMaxPictureSide || par->height > kMaxPictureSide) {
    error = "The video in \"" + name + "\" is " + std::to_string(par->width) + " x " +
            std::to_string(par->height) + " pixels; this program shows videos of at most " +
            std::to_string(kMaxPictureSide) + " pixels a side.";
    return false;
  }
  // The container's word on the pixel shape first, else the codec's.
  AVRational sar = stream->sample_aspect_ratio;
  if (sar.num <= 0 || sar.den <= 0) sar = par->sample_aspect_ratio;
  shape = pixel_shape(par->width, par->height, sar.num, sar.den);
  turn = upright_turn(display_matrix(stream));
  note_shape(name);
  codec.reset(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), par) < 0) {
    error = "The decoder for " + codec_label + " could not be prepared.";
    return false;
  }
  // Threads asked for by number decode on both kinds; left to the decoder, on the kind
  // that pays for this codec.
  const Threading chosen = options.threads > 0 ? Threading{} : threading_for(par->codec_id);
  thread_count = options.threads > 0 ? options.threads
                 : chosen.one_thread
                     ? 1
                     : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  thread_count = std::clamp(thread_count, 1, kMostThreads);
  codec->thread_count = thread_count;
  codec->thread_type = chosen.type;
  codec->pkt_timebase = stream->time_base;
  r = avcodec_open2(codec.get(), decoder, nullptr);
  if (r < 0) {
    error = "The video in \"" + name + "\" uses the codec " + codec_label +
            ", which cannot be decoded here (" + av::error_text(r) + ").";
    return false;
  }
  intra_only = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
  if (par->codec_id == AV_CODEC_ID_MPEG4) {
    // DivX-style packed B-frames become one picture per packet.
    const AVBitStreamFilter* filter = av_bsf_get_by_name("mpeg4_unpack_bframes");
    AVBSFContext* raw_bsf = nullptr;
    if (filter && av_bsf_alloc(filter, &raw_bsf) >= 0) {
      bsf.reset(raw_bsf);
      bsf->time_base_in = stream->time_base;
      // Without the filter, packed pictures still decode; only their order may suffer.
      if (avcodec_parameters_copy(bsf->par_in, par) < 0 || av_bsf_init(bsf.get()) < 0) bsf.reset();
    }
  }
  AVRational fps = stream->avg_frame_rate;
  if (fps.num <= 0 || fps.den <= 0) fps = stream->r_frame_rate;
  if (fps.num <= 0 || fps.den <= 0) fps = av_inv_q(stream->time_base);
  rate = av_q2d(fps);
  if (!std::isfinite(rate) || rate <= 0 || rate > 1000) rate = 25;
  by_container_index = avi ? packets_from_avi_index() : packets_from_container_index();
  if (by_container_index) return number_frames(false, error);
  pos_offset = 0;
  // The check read packets: the scan starts from the file opened afresh.
  if (checked_packets && !reopen_input()) {
    error = "The file \"" + name + "\" is not a video this program can read.";
    return false;
  }
  return scan(error);
}

// Opens the file again, as it stood before any packet was read.
bool VideoDecoder::Impl::reopen_input() {
  format.reset();
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return false;
  format.reset(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return false;
  if (static_cast<unsigned>(stream_index) >= format->nb_streams) return false;
  stream = format->streams[stream_index];
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  return true;
}

// A note for the operator when the file's word on the picture's shape cannot be right.
void VideoDecoder::Impl::note_shape(const std::string& name) {
  if (shape.absurd) {
    note = "The video in \"" + name + "\" gives its pixels a shape that cannot be right; " +
           "they are taken as square.";
  }
  if (turn < 0) {
    turn = 0;
    const std::string turned = "The video in \"" + name +
                               "\" asks to be turned or mirrored in a way this program does " +
                               "not follow; it is shown as stored.";
    note = note.empty() ? turned : note + " " + turned;
  }
}

// The longest keyframe interval, and from it and the machine the cache budget.
void VideoDecoder::Impl::choose_cache_budget() {
  interval = 1;
  if (!intra_only) {
    long long run = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      if (frames.slot[i] < 0) continue;  // an empty packet shows no picture of its own
      if (keyframe(i)) run = 0;
      interval = std::max(interval, ++run);
    }
  }
  const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(stream->codecpar->format),
                                            stream->codecpar->width, stream->codecpar->height, 1);
  // A format not known before decoding: counted as 8-bit 4:2:0.
  const std::size_t picture_bytes =
      size > 0 ? static_cast<std::size_t>(size)
               : static_cast<std::size_t>(stream->codecpar->width) * stream->codecpar->height * 3 / 2;
  const std::uint64_t memory =
      options.physical_memory != 0 ? options.physical_memory : physical_memory();
  cache.set_limit(cache_budget(picture_bytes, interval, memory));
}

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::open(const std::string& path, std::string& error,
                                                 const DecoderOptions& options) {
  std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
  decoder->impl_->path = path;
  decoder->impl_->options = options;
  decoder->impl_->converter.set_layout(options.layout);
  if (!decoder->impl_->open(error)) return nullptr;
  return decoder;
}

long long VideoDecoder::frame_count() const {
  return impl_->frames.frames;
}
double VideoDecoder::frame_rate() const {
  return impl_->rate;
}
int VideoDecoder::width() const {
  return impl_->stream->codecpar->width;
}
int VideoDecoder::height() const {
  return impl_->stream->codecpar->height;
}
const std::string& VideoDecoder::codec_name() const {
  return impl_->codec_label;
}
const std::string& VideoDecoder::warning() const {
  return impl_->note;
}
int VideoDecoder::sample_aspect_num() const {
  return impl_->shape.num;
}
int VideoDecoder::sample_aspect_den() const {
  return impl_->shape.den;
}
int VideoDecoder::rotation() const {
  return impl_->turn;
}
int VideoDecoder::display_width() const {
  return impl_->turn % 180 == 0 ? impl_->shape.display_width : impl_->shape.display_height;
}
int VideoDecoder::display_height() const {
  return impl_->turn % 180 == 0 ? impl_->shape.display_height : impl_->shape.display_width;
}
long long VideoDecoder::keyframe_interval() const {
  return impl_->interval;
}
int VideoDecoder::threads() const {
  return impl_->thread_count;
}
bool VideoDecoder::numbered_by_container_index() const {
  return impl_->by_container_index;
}
const std::vector<PacketEntry>& VideoDecoder::packet_table() const {
  return impl_->packets;
}
const std::vector<long long>& VideoDecoder::packet_slots() const {
  return impl_->frames.slot;
}
bool VideoDecoder::frame_missing(long long n) const {
  return n >= 0 && n < impl_->frames.frames && impl_->frames.missing(n);
}
DecoderCounters VideoDecoder::counters() const {
  const std::lock_guard lock(busy_);
  return impl_->counters;
}
void VideoDecoder::reset_counters() {
  const std::lock_guard lock(busy_);
  impl_->counters = {};
}
std::size_t VideoDecoder::cache_limit() const {
  const std::lock_guard lock(busy_);
  return impl_->cache.limit();
}
std::size_t VideoDecoder::cache_bytes() const {
  const std::lock_guard lock(busy_);
  return impl_->cache.bytes();
}

void VideoDecoder::set_cache_limit(std::size_t bytes) {
  const std::lock_guard lock(busy_);
  impl_->cache.set_limit(bytes);
}

void VideoDecoder::clear_cache() {
  const std::lock_guard lock(busy_);
  impl_->cache.clear();
}

bool VideoDecoder::picture(long long n, RgbPicture& out, std::string& error) {
  return picture(n, out, error, {});
}

bool VideoDecoder::picture(long long n, RgbPicture& out, std::string& error,
                           const std::function<bool()>& cancelled) {
  return picture(n, out, error, cancelled, {});
}

bool VideoDecoder::picture(long long n, RgbPicture& out, std::string& error,
                           const std::function<bool()>& cancelled,
                           const std::function<void(const DecodeProgress&)>& progress) {
  const long long count = impl_->frames.frames;
  if (n < 0 || n >= count) {
    error = "Frame " + std::to_string(n) + " is outside the video, which ends at frame " +
            std::to_string(count - 1) + ".";
    return false;
  }
  if (impl_->frames.missing(n)) {
    error = "Frame " + std::to_string(n) + " of \"" + bare_name(impl_->path) +
            "\" cannot be read: the file is damaged there.";
    return false;
  }
  const std::lock_guard lock(busy_);
  if (cancelled && cancelled()) {
    error = "Decoding frame " + std::to_string(n) + " was cancelled.";
    return false;
  }
  const long long slot = impl_->frames.slot[impl_->frames.shown[static_cast<std::size_t>(n)]];
  struct Asking {  // cancelled is asked and progress told for this call only, whatever way it ends
    Impl& impl;
    ~Asking() {
      impl.cancelled = nullptr;
      impl.progress = nullptr;
    }
  } asking{*impl_};
  if (cancelled) impl_->cancelled = &cancelled;
  if (progress) impl_->progress = &progress;
  const AVFrame* picture = impl_->decode_slot(slot, error);
  if (!picture) return false;
  if (!impl_->converter.convert(*picture, out, impl_->counters)) {
    error = "Frame " + std::to_string(n) + " could not be converted for display.";
    return false;
  }
  return true;
}

}  // namespace pathvane
