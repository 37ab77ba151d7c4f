#pragma once

// libcurl, opened the first time the updater fetches rather than at start:
// it and the libraries it brings (OpenSSL, GnuTLS, LDAP, SSH, RTMP) cost
// every start about a mebibyte although a check runs a few times a day, and
// not at all in a build with updates off.

#include <curl/curl.h>

#include "util/result.hpp"

namespace vantrel {

struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_wakeup) multi_wakeup;
  decltype(&::curl_multi_info_read) multi_info_read;
};

// The library, opened and globally set up once, then kept for the life of
// the process; an error text when it or one of its functions is missing
// (asked again at the next call). Any thread.
Result<const CurlLibrary*> curl_library();

}  // namespace vantrel
