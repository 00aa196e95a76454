#include "platform/HttpGzip.h"

#include <zlib.h>

#include <limits>

namespace platform {

std::variant<QByteArray, GunzipError> gunzip(const QByteArray& encoded, qsizetype maxBytes) {
  if (encoded.size() > std::numeric_limits<uInt>::max()) return GunzipError::tooLarge;
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return GunzipError::invalid;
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
    const auto produced = static_cast<qsizetype>(sizeof chunk - stream.avail_out);
    // Stops at the limit: a small body may inflate to any size.
    if (decoded.size() + produced > maxBytes) {
      inflateEnd(&stream);
      return GunzipError::tooLarge;
    }
    decoded.append(chunk, produced);
  } while (result != Z_STREAM_END && (stream.avail_in > 0 || stream.avail_out == 0));
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return GunzipError::invalid;
  return decoded;
}

}  // namespace platform
