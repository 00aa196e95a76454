/*
 * Feeds raw response bytes to HttpResponseReader and checks the state, status, body, error and
 * leftover bytes that result. The caller owns the buffer: read() takes what it can use off the
 * front, takeBody() hands over decoded bytes, and end() reports that the connection closed. A
 * table of cases drives one parameterized test, which gives each case to two fresh readers;
 * separate tests cover an end before or within the head and the time a very large reply takes.
 */
#include "platform/network/HttpResponseReader.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using State = HttpResponseReader::State;

// In rows that expect State::failed, keepsConnection and left are not compared. The body still is,
// and holds what was decoded before the failure: chunkLongerThanItsSize announces 3 bytes, sends
// "hello" and expects "hel".
struct ReaderCase {
  const char* name;
  QByteArray bytes;
  bool connectionEnds;  // the connection ends after the bytes
  State state;
  int status;
  QByteArray body;
  bool keepsConnection;
  QByteArray left = {};  // what stays for the next response
};

// Must stay above readerCases, whose rows append to it: both are initialized at run time, in the
// order of their definitions.
const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// The end of the connection gives done when neither a length nor chunks frame the body, cutShort
// when a framed body is incomplete, and failed when it falls within the head. A failure after the
// status line keeps status 200; without a status line it is 0.
const ReaderCase readerCases[] = {
    {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, State::done, 200,
     "hello", true},
    {"lengthThenTheNextResponse", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nokHTTP/1.1", false,
     State::done, 200, "ok", true, "HTTP/1.1"},
    {"lengthCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", true, State::cutShort,
     200, "hello", true},
    {"lengthStillComing", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", false, State::body,
     200, "hello", true},
    {"chunksWithExtensionAndTrailer",
     chunkedHead + "5;x=y\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n", false, State::done,
     200, "hello world", true},
    {"chunksWithoutTheLastOne", chunkedHead + "5\r\nhello\r\n6\r\n world\r\n", true,
     State::cutShort, 200, "hello world", true},
    {"chunksWithoutTheTrailerEnd", chunkedHead + "5\r\nhello\r\n0\r\n", true, State::cutShort, 200,
     "hello", true},
    {"chunkLongerThanItsSize", chunkedHead + "3\r\nhello\r\n", false, State::failed, 200, "hel",
     true},
    {"chunkSizeNotHexadecimal", chunkedHead + "zz\r\nhello\r\n", false, State::failed, 200, "",
     true},
    {"untilTheConnectionEnds", "HTTP/1.1 200 OK\r\n\r\nabc", true, State::done, 200, "abc", false},
    {"http10WithLength", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false, State::done, 200,
     "x", false},
    {"connectionClose", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", false,
     State::done, 200, "", false},
    {"interimThenNoContent", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", false,
     State::done, 204, "", true},
    {"notModifiedWithALength", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", false,
     State::done, 304, "", true},
    {"conflictingLengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
     false, State::failed, 200, "", true},
    {"signedLength", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello", false, State::failed,
     200, "", true},
    {"notHttp", "<html>hello</html>\r\n", false, State::failed, 0, "", true},
    {"headCutShort", "HTTP/1.1 200 OK\r\nContent-", true, State::failed, 200, "", true},
    {"headLargerThan64KiB", "HTTP/1.1 200 OK\r\nX-Padding: " + QByteArray(70000, 'a') + "\r\n\r\n",
     false, State::failed, 200, "", true},
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class Reader : public ::testing::TestWithParam<ReaderCase> {};

// Whole, and one byte at a time: the same response either way.
TEST_P(Reader, readsTheResponseAsItsFramingSays) {
  const ReaderCase& c = GetParam();
  for (const bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
    HttpResponseReader reader;
    QByteArray body;
    QByteArray pending;
    for (qsizetype at = 0; at < c.bytes.size() && reader.state() != State::failed;) {
      const qsizetype step = byteByByte ? 1 : c.bytes.size();
      pending += c.bytes.mid(at, step);
      at += step;
      // Bytes the reader does not take stay in pending and are offered again with the next ones.
      // Byte by byte, the 8 bytes after "ok" in lengthThenTheNextResponse arrive when the reader
      // is done and must pile up here untouched.
      reader.read(pending);
      // Called after each read, so takeBody() has to hand over each byte once; a repeated byte
      // would show up twice in body.
      body += reader.takeBody();
    }
    if (c.connectionEnds) reader.end();
    EXPECT_EQ(reader.state(), c.state) << reader.error().toStdString();
    EXPECT_EQ(reader.status(), c.status);
    EXPECT_EQ(body, c.body);
    if (c.state != State::failed) {
      EXPECT_EQ(reader.keepsConnection(), c.keepsConnection);
      EXPECT_EQ(pending, c.left);
    } else {
      EXPECT_FALSE(reader.error().isEmpty());
    }
  }
}

// The case names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Responses, Reader, ::testing::ValuesIn(readerCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ReaderEnd, tellsAnEndBeforeAnyByteFromOneWithinTheHead) {
  HttpResponseReader nothing;
  EXPECT_EQ(nothing.end(), State::failed);
  EXPECT_FALSE(nothing.started());
  HttpResponseReader some;
  QByteArray bytes = "HTTP/1.1 2";
  some.read(bytes);
  EXPECT_EQ(some.end(), State::failed);
  EXPECT_TRUE(some.started());
  // Both readers end as failed, so started() and the error text are what tell the two situations
  // apart.
  EXPECT_NE(some.error(), nothing.error());

  HttpResponseReader length;
  QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{}";
  length.read(head);
  EXPECT_EQ(length.announcedLength(), 1000);
  // Counts the two bytes "{}" received so far, not the 1000 announced, and does so before
  // takeBody() is called.
  EXPECT_EQ(length.bodyBytes(), 2);
}

// A hostile server's reply that comes in one buffer: thousands of header lines, then four
// megabytes of one-byte chunks. The reader takes it in time linear in its size (QByteArray
// drops bytes from its front without moving the rest); a reader that moved the rest of the
// buffer for each piece would copy for minutes.
TEST(ReaderPass, manySmallPiecesInOneBufferAreReadInLinearTime) {
  QByteArray bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";
  // Four bytes a line make a head of about 40 KB, which stays below the 64 KiB of the
  // headLargerThan64KiB case.
  for (int i = 0; i < 10000; ++i) bytes += "a:\r\n";
  bytes += "\r\n";
  constexpr int chunks = 4 * 1024 * 1024;
  // Six bytes for each one-byte chunk, about 25 million in total, and five for the last chunk with
  // its closing blank line.
  bytes.reserve(bytes.size() + qsizetype(chunks) * 6 + 5);
  for (int i = 0; i < chunks; ++i) bytes += "1\r\nx\r\n";
  bytes += "0\r\n\r\nHTTP/1.1";

  QElapsedTimer timer;
  timer.start();
  HttpResponseReader reader;
  EXPECT_EQ(reader.read(bytes), State::done) << reader.error().toStdString();
  const QByteArray body = reader.takeBody();
  EXPECT_LT(timer.elapsed(), 60000) << "linear, this takes about a second";
  EXPECT_EQ(body.size(), chunks);
  EXPECT_EQ(body.count('x'), chunks);
  EXPECT_EQ(bytes, "HTTP/1.1") << "what belongs to the next response stays";
}

}  // namespace
