/*
 * Turns the service's JSON replies to the website block-list calls into records, and the records
 * into text. Each fromJSON looks its keys up by name in the reader, and a page reads its lists of
 * BlockData and Link as nested records. Each description builds its text with RecordText, field by
 * field. A key asked for with required must be there for the record to read, while one asked for
 * with optional may be missing.
 */
#include "blocking/BlockWebsiteModels.h"

using decoding::ObjectReader;
using decoding::RecordText;

// Only deleted_at may be absent. Making another key required here affects both the add reply and
// the list page, since both carry this record.
BlockData BlockData::fromJSON(const ObjectReader& reader) {
  BlockData model;
  model.id = reader.required<qint64>("id");
  model.userID = reader.required<qint64>("user_id");
  model.domain = reader.required<QString>("domain");
  model.createdAt = reader.required<QString>("created_at");
  model.updatedAt = reader.required<QString>("updated_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  return model;
}

QString BlockData::description() const {
  return RecordText("BlockData")
      .field("id", id)
      .field("userID", userID)
      .field("domain", domain)
      .field("createdAt", createdAt)
      .field("updatedAt", updatedAt)
      .field("deletedAt", deletedAt)
      .done();
}

Link Link::fromJSON(const ObjectReader& reader) {
  Link model;
  // A paging link may come without a target, so users of url must check that it has a value.
  model.url = reader.optional<QString>("url");
  model.label = reader.required<QString>("label");
  model.active = reader.required<bool>("active");
  return model;
}

QString Link::description() const {
  return RecordText("Link").field("url", url).field("label", label).field("active", active).done();
}

// The order of these reads need not follow the members, because each value is found by its key.
BlockWebsiteModel BlockWebsiteModel::fromJSON(const ObjectReader& reader) {
  BlockWebsiteModel model;
  model.currentPage = reader.optional<qint64>("current_page");
  // An empty list is a valid page, but the key itself must be present. An element that lacks a
  // required key, such as domain, keeps the whole page from being read.
  model.data = reader.required<std::vector<BlockData>>("data");
  model.firstPageURL = reader.required<QString>("first_page_url");
  model.from = reader.optional<qint64>("from");
  model.lastPage = reader.required<qint64>("last_page");
  model.lastPageURL = reader.required<QString>("last_page_url");
  model.links = reader.required<std::vector<Link>>("links");
  model.nextPageURL = reader.optional<QString>("next_page_url");
  model.path = reader.required<QString>("path");
  model.perPage = reader.required<qint64>("per_page");
  model.prevPageURL = reader.optional<QString>("prev_page_url");
  model.to = reader.optional<qint64>("to");
  model.total = reader.optional<qint64>("total");
  model.userID = reader.optional<QString>("user_id");
  model.domain = reader.optional<QString>("domain");
  model.updatedAt = reader.optional<QString>("updated_at");
  model.createdAt = reader.optional<QString>("created_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  model.id = reader.optional<qint64>("id");
  return model;
}

// The two lists go through records, the single values through field. A member added to the struct
// shows up in the text only if it is added here too.
QString BlockWebsiteModel::description() const {
  return RecordText("BlockWebsiteModel")
      .field("currentPage", currentPage)
      .records("data", data)
      .field("firstPageURL", firstPageURL)
      .field("from", from)
      .field("lastPage", lastPage)
      .field("lastPageURL", lastPageURL)
      .records("links", links)
      .field("nextPageURL", nextPageURL)
      .field("path", path)
      .field("perPage", perPage)
      .field("prevPageURL", prevPageURL)
      .field("total", total)
      .field("to", to)
      .field("userID", userID)
      .field("domain", domain)
      .field("updatedAt", updatedAt)
      .field("createdAt", createdAt)
      .field("deletedAt", deletedAt)
      .field("id", id)
      .done();
}

// Here data is a plain number, so a reply that carries an object under that key does not read as
// this model. All five keys are required.
UnblockWebsiteModel UnblockWebsiteModel::fromJSON(const ObjectReader& reader) {
  UnblockWebsiteModel model;
  model.status = reader.required<bool>("status");
  model.code = reader.required<qint64>("code");
  model.msg = reader.required<QString>("msg");
  model.version = reader.required<QString>("version");
  model.data = reader.required<qint64>("data");
  return model;
}

QString UnblockWebsiteModel::description() const {
  return RecordText("UnblockWebsiteModel")
      .field("status", status)
      .field("code", code)
      .field("msg", msg)
      .field("version", version)
      .field("data", data)
      .done();
}
