/*
 * Compresses a whole buffer in one zlib call and returns an empty array on failure.
 */
#include "Gzip.h"

#include <zlib.h>

namespace devserver {

QByteArray gzipEncode(const QByteArray& data) {
  z_stream stream{};
  // 15 window bits plus 16 asks zlib for a gzip header and trailer.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return {};
  // deflateBound() gives the largest size the output can reach, so one deflate() call with
  // Z_FINISH can complete the stream; the array is cut to the real length afterwards.
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))),
                 Qt::Uninitialized);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return result == Z_STREAM_END ? out : QByteArray();
}

}  // namespace devserver
