#pragma once

#include "service/JsonDecoding.h"

#include <QString>
#include <optional>
#include <vector>

// The reply envelope of the service: the outcome, a code, the message for the user, a version
// text and, under "data", the call's own record (T; optional: missing or null gives none).
template <class T>
struct BaseModel {
  bool status = false;
  qint64 code = 0;
  QString msg;
  QString version;
  std::optional<T> data;

  static BaseModel fromJSON(const decoding::ObjectReader& reader) {
    BaseModel model;
    model.status = reader.required<bool>("status");
    model.code = reader.required<qint64>("code");
    model.msg = reader.required<QString>("msg");
    model.version = reader.required<QString>("version");
    model.data = reader.optional<T>("data");
    return model;
  }

  QString description() const {
    return decoding::RecordText("BaseModel")
        .field("status", status)
        .field("code", code)
        .field("msg", msg)
        .field("version", version)
        .record("data", data)
        .done();
  }
};

// A reply shaped like the envelope but decoded by itself, in which "data" is a required list of
// texts (the PIN removal and the logout answer this way).
struct TextListReply {
  bool status = false;
  qint64 code = 0;
  QString msg;
  QString version;
  std::vector<QString> data;

  static TextListReply read(const decoding::ObjectReader& reader) {
    TextListReply reply;
    reply.status = reader.required<bool>("status");
    reply.code = reader.required<qint64>("code");
    reply.msg = reader.required<QString>("msg");
    reply.version = reader.required<QString>("version");
    reply.data = reader.required<std::vector<QString>>("data");
    return reply;
  }

  QString describe(const char* name) const {
    return decoding::RecordText(name)
        .field("status", status)
        .field("code", code)
        .field("msg", msg)
        .field("version", version)
        .field("data", data)
        .done();
  }
};
