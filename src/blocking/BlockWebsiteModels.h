#pragma once

#include "service/JsonDecoding.h"

#include <QString>
#include <optional>
#include <vector>

// The records of the service's replies to the website block-list calls. Each reads as a whole
// or not at all (see service/JsonDecoding.h).

// One blocked website: an element of the list page and the data of the add reply.
struct BlockData {
  qint64 id = 0;  // sent back as "domain_id" to unblock the domain
  qint64 userID = 0;
  QString domain;
  QString createdAt;
  QString updatedAt;
  std::optional<QString> deletedAt;

  static BlockData fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// One paging link of the list page.
struct Link {
  std::optional<QString> url;
  QString label;
  bool active = false;

  static Link fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// One page of the user's blocked websites: the data of the list reply.
struct BlockWebsiteModel {
  std::optional<qint64> currentPage;
  std::vector<BlockData> data;
  QString firstPageURL;
  std::optional<qint64> from;
  qint64 lastPage = 0;
  QString lastPageURL;
  std::vector<Link> links;
  std::optional<QString> nextPageURL;
  QString path;
  qint64 perPage = 0;
  std::optional<QString> prevPageURL;
  std::optional<qint64> total;
  std::optional<qint64> to;
  std::optional<QString> userID;  // text at page level, a number in BlockData
  std::optional<QString> domain;
  std::optional<QString> updatedAt;
  std::optional<QString> createdAt;
  std::optional<QString> deletedAt;
  std::optional<qint64> id;

  static BlockWebsiteModel fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// The whole reply of the unblock call: the envelope's keys, with a whole number as "data",
// required.
struct UnblockWebsiteModel {
  bool status = false;
  qint64 code = 0;
  QString msg;
  QString version;
  qint64 data = 0;

  static UnblockWebsiteModel fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};
