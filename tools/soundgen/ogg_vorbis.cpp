/*
 * Encodes a mono clip into Ogg Vorbis bytes in memory, then writes them out in a single step.
 * Samples pass through libvorbis's analysis buffer, blocks and packets, and libogg gathers the
 * packets into pages whose bytes are appended to the result. An empty result is how the encoder
 * tells the saving function that it failed.
 */
#include "tools/soundgen/ogg_vorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "engine/file_io.h"
#include "engine/log.h"

namespace tesserae::soundgen {

namespace {

constexpr int kSerial = 0x7e55e7a3;
constexpr int kBlock = 1024;

// The page only points into memory libogg owns and reuses, so its bytes are copied before the next
// stream call.
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOggVorbis(const AudioClip& clip, float quality) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, clip.sampleRate, quality) != 0) {
    vorbis_info_clear(&info);
    Log::Error("Couldn't encode sound " + clip.name + ": libvorbis refuses " + std::to_string(clip.sampleRate) + " Hz");
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", clip.name.c_str());
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kSerial);

  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  // The headers end a page of their own, so audio starts on a fresh one.
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

  size_t at = 0;
  bool ended = false;
  while (!ended) {
    // 2500 samples go in as 1024, 1024 and 452; the next pass gets 0, which marks the end.
    const size_t n = std::min<size_t>(kBlock, clip.samples.size() - at);
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // the end of the stream
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) buffer[0][i] = static_cast<float>(clip.samples[at + i]) / 32768.0f;
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      at += n;
    }
    // One write may complete no block or several, so this drains whatever is ready.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        // Pages come out once enough data has gathered, or when the last packet arrives; that
        // final page ends the outer loop.
        while (ogg_stream_pageout(&stream, &page) != 0) {
          Append(out, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }

  // The info goes last because the encoder state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

bool SaveOggVorbis(const std::string& path, const AudioClip& clip, float quality) {
  const std::vector<uint8_t> bytes = EncodeOggVorbis(clip, quality);
  std::string error;
  // With no bytes nothing is written, and `error` stays empty because the encoder has already
  // logged the cause.
  if (bytes.empty() || !FileIo::WriteAtomically(path, bytes, error)) {
    Log::Error("Couldn't save sound: " + path + (error.empty() ? "" : ": " + error));
    return false;
  }
  return true;
}

}  // namespace tesserae::soundgen
