#pragma once

#include "service/JsonDecoding.h"

#include <QString>
#include <optional>

// The Graph API's user record: the Facebook identifier and, when shared, the e-mail address.
struct FacebokGraphAPIModel {
  QString id;
  std::optional<QString> email;

  static FacebokGraphAPIModel fromJSON(const decoding::ObjectReader& reader) {
    FacebokGraphAPIModel model;
    model.id = reader.required<QString>("id");
    model.email = reader.optional<QString>("email");
    return model;
  }
};

// What the Graph API step hands to the login step.
struct FacebookData {
  QString id;
  std::optional<QString> email;
  std::optional<QString> access_token;
};
