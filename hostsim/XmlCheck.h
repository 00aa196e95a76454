#pragma once

// A well-formedness check of XML documents that needs nothing beyond the C++ standard library,
// for the stand-ins that must start without loading Qt. It reads the document the way a
// namespace-aware, non-validating reader does and only tells whether it could be read to the
// end: nothing is built or kept.

#include <string_view>

namespace trevlin::hostsim {

// True when `document` is a well-formed XML document (UTF-8, an optional byte order mark, or
// a declared single-byte encoding) whose root element's local name is `rootName`.
bool isWellFormedXml(std::string_view document, std::string_view rootName);

}  // namespace trevlin::hostsim
