#pragma once

#include "DevServer.h"

#include <optional>

namespace devserver {

// The web pages behind the live chat and web site settings: "/livechat/",
// "/politique-de-confidentialite/" and "/conditions-dutilisation/". With a pages directory a
// path is the file of the same relative path in it (a folder gives its "index.html");
// without one, small built-in pages answer. Other paths: none.
std::optional<DevServer::Reply> servePage(const QString& pagesDir,
                                          const DevServer::Request& request);

}  // namespace devserver
