#include "platform/HttpGzip.h"

#include <zlib.h>

namespace platform {

std::optional<QByteArray> gunzip(const QByteArray& encoded) {
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(encoded.constData()));
  stream.avail_in = static_cast<uInt>(encoded.size());
  QByteArray decoded;
  char chunk[16384];
  int result = Z_OK;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    decoded.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
  } while (result != Z_STREAM_END && (stream.avail_in > 0 || stream.avail_out == 0));
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return decoded;
}

}  // namespace platform
