// The largest replies the HTTP client accepts, in three shapes: one wide object (as many keys
// as fit), objects nested to the depth limit (as many as fit) and one long string. For each,
// times the request core's handling of the arrived reply (the diagnostic record with the
// reply's line, then the status sync's reply handler, which decodes it) and the diagnostic line
// alone, beside the strict parse of the same body; and the handling of the whole body beside
// eight times that of an eighth of it, which stays near 1 only when the time is linear in the
// size. Prints the medians and the ratios beside their targets on standard error (the
// diagnostic lines go to standard output). RUNS sets the timed runs of each (default 5).

#include "BenchReport.h"
#include "BenchSupport.h"
#include "common/Diagnostics.h"
#include "common/JsonText.h"
#include "platform/UserDefaults.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"
#include "service/HttpSession.h"
#include "service/JsonDecoding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const QByteArray envelopeHead = R"({"status":true,"code":200,"msg":"ok","version":"3","data":)";

// An envelope whose data is `element` repeated, in an object (`wide`) or an array, as often as
// fits in `bytes`.
QByteArray filled(qsizetype bytes, const std::function<QByteArray(int)>& element, bool wide) {
  QByteArray body = envelopeHead + (wide ? '{' : '[');
  body.reserve(bytes);
  const qsizetype tail = 2;
  for (int i = 0;; ++i) {
    const QByteArray next = (i ? QByteArray(",") : QByteArray()) + element(i);
    if (body.size() + next.size() + tail > bytes) break;
    body += next;
  }
  return body + (wide ? '}' : ']') + '}';
}

QByteArray wideObject(qsizetype bytes) {
  return filled(bytes, [](int i) { return "\"k" + QByteArray::number(i) + "\":1"; }, true);
}

// Each element nests to the limit: the envelope and the array hold two levels.
QByteArray deepToTheLimit(qsizetype bytes) {
  const int levels = jsontext::maxDepth - 2;
  QByteArray chain;
  for (int i = 0; i < levels; ++i) chain += "{\"d\":";
  chain += "null" + QByteArray(levels, '}');
  return filled(bytes, [&chain](int) { return chain; }, false);
}

QByteArray longString(qsizetype bytes) {
  const QByteArray head = envelopeHead + R"(null,"msg":")";
  return head + QByteArray(bytes - head.size() - 2, 'a') + "\"}";
}

template <class Work>
double medianMs(int runs, Work work) {
  std::vector<qint64> times;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    work();
    times.push_back(timer.nsecsElapsed());
  }
  return bench::median(times) / 1e6;
}

// The request core's handling of an arrived status-sync reply.
void handle(const QByteArray& body) {
  ApiManager::Outcome outcome;
  outcome.url = QUrl(WebService(WebService::syncURL).url());
  outcome.status = 200;
  outcome.body = body;
  ApiManager::shared().handlePostResponse(
      outcome, WebService::syncURL, {{"platform_unique_id", "bench"}}, &CommonWS::printApiError,
      [](const std::optional<QByteArray>& reply) {
        CommonWS::shared().handleSyncURLResponse(reply, {});
      });
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs =
      qEnvironmentVariableIsSet("RUNS") ? std::max(1, qEnvironmentVariableIntValue("RUNS")) : 5;
  QTemporaryDir dir;
  platform::UserDefaults::setStandardPath(dir.filePath("defaults.json"));

  struct Shape {
    const char* name;
    QByteArray (*body)(qsizetype);
  };
  const Shape shapes[] = {{"wide object", wideObject},
                          {"nested to the limit", deepToTheLimit},
                          {"one long string", longString}};
  const qsizetype largest = HttpSession::maxBodyBytes;
  bool allMet = true;
  for (const Shape& shape : shapes) {
    const QByteArray body = shape.body(largest);
    const QByteArray eighth = shape.body(largest / 8);
    if (body.size() > largest || jsontext::notJSONReason(body)) {
      std::fprintf(stderr, "%s: the body is not one the client accepts\n", shape.name);
      return 1;
    }
    const double parse = medianMs(runs, [&] { (void)decoding::parse(body); });
    const double print = medianMs(runs, [&] { printJSON(body, QStringLiteral("sync-url")); });
    const double whole = medianMs(runs, [&] { handle(body); });
    const double part = medianMs(runs, [&] { handle(eighth); });
    std::fprintf(stderr,
                 "%s, %lld bytes: strict parse %.1f ms, diagnostic line %.1f ms, handling %.1f ms"
                 " (an eighth of it: %.1f ms)\n",
                 shape.name, static_cast<long long>(body.size()), parse, print, whole, part);
    const QByteArray what = shape.name;
    allMet &= bench::reportRatio((what + ": diagnostic line beside the strict parse").constData(),
                                 print / parse, 3.0);
    allMet &= bench::reportRatio((what + ": handling beside the strict parse").constData(),
                                 whole / parse, 3.0);
    allMet &= bench::reportRatio((what + ": handling beside eight eighths").constData(),
                                 whole / (8 * part), 2.0);
  }
  return allMet ? 0 : 2;
}
